/*
 * Turns the declarations, custom properties and registrations of one cascade input into a list of
 * findings. Declarations are first grouped by selector, property and condition context, and the
 * rules about outranking and ties compare only members of the same group. Property values are
 * judged beforehand into verdicts keyed by declaration id, which a caller may supply itself. The
 * evaluation then runs one rule after another and appends to a single vector, so the findings are
 * ordered by rule first. Work tables hold indices and views into the input, which must stay alive
 * and unchanged during the call; nothing is kept between calls.
 */
#include "zavel-checker/src/cascade_rules.hpp"

#include "zavel-abstract-value/src/registered_property.hpp"
#include "zavel-product-hints/src/designer_intent.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>
#include <tuple>
#include <unordered_map>
#include <unordered_set>
#include <utility>

namespace zavel_checker::cascade_rules {

using evaluations::ZavelCheckerCascadeEvaluationV0;
using inputs::ZavelCheckerCascadeDeclarationInputV0;
using inputs::ZavelCheckerCascadeInputV0;
using rule_metadata::ZavelCheckerRuleCodeV0;
using zavel_abstract_value::value_grammar::CssValueGrammarVerdictKindV0;
using zavel_abstract_value::value_grammar::CssValueGrammarVerdictV0;
using Declaration = ZavelCheckerCascadeDeclarationInputV0;

namespace {

constexpr std::string_view UNREACHABLE_MESSAGE =
    "Declaration is always outranked by another declaration with the same selector and property.";
constexpr std::string_view DEAD_LAYER_MESSAGE =
    "Every declaration in this cascade layer is outranked by another layer.";
constexpr std::string_view IACVT_MESSAGE =
    "Declaration references custom properties that may become invalid at computed-value time.";
constexpr std::string_view REGISTRATION_MISMATCH_MESSAGE =
    "Custom property value does not match its same-file @property syntax registration and may be "
    "discarded at computed-value time.";
constexpr std::string_view INVALID_VALUE_MESSAGE =
    "Property value does not match the pinned property grammar.";
constexpr std::string_view CIRCULAR_MESSAGE = "Custom property dependency graph contains a cycle.";
constexpr std::string_view TIE_MESSAGE =
    "Declarations have equal cascade priority except source order; make the intended override "
    "explicit.";
constexpr std::string_view DESIGNER_INTENT_MESSAGE =
    "Variational designer-intent posterior classifies this selector as BEM, but the declarations "
    "rely on source order as the final tie-breaker.";

// Keep these in lower case: value_token_has_vendor_prefix lowers the token's bytes only, so a
// prefix with a capital here would never match.
constexpr std::array<std::string_view, 4> VENDOR_PREFIXES = {"-webkit-", "-moz-", "-ms-", "-o-"};

// Splits the declarations between two checks: names starting with "--" are tested against their
// registration, the others against the standard property grammar.
bool is_custom_property_declaration(const Declaration& declaration) {
  return declaration.property.starts_with("--");
}

// Whether `a` wins over `b` by layer alone, both of importance `important`:
// normal declarations rank later layers and then the unlayered ones higher,
// important ones reverse that order.
bool outranks_by_layer(const Declaration& a, const Declaration& b, bool important) {
  // An unlayered declaration beats a layered one when both are normal and loses to it when both
  // are important. Two unlayered ones do not outrank each other, so this returns false both ways
  // round.
  if (!a.layer_order) return b.layer_order.has_value() && !important;
  if (!b.layer_order) return important;
  // With layers 1 and 2, layer 2 wins for normal declarations and layer 1 for important ones.
  // Equal layers give false in both directions, which is why callers test in_same_layer separately
  // before turning to source order.
  return important ? *a.layer_order < *b.layer_order : *b.layer_order < *a.layer_order;
}

// Two unlayered declarations count as the same layer, since two empty optionals compare equal.
bool in_same_layer(const Declaration& a, const Declaration& b) {
  return a.layer_order == b.layer_order;
}

// The key that makes two declarations compete: selector, property and
// condition context, as exact texts. Hashed, so that grouping a sheet costs
// one look per declaration, however many groups it has.
struct CompetitionKeyHash {
  // Must cover no more than CompetitionKeyEqual compares, or equal keys could land in different
  // buckets and one group would split in two.
  std::size_t operator()(const Declaration* d) const {
    std::size_t hash = std::hash<std::string_view>{}(d->selector);
    const auto mix = [&hash](std::string_view text) {
      // The shifts make the result depend on order. With a bare XOR, a selector and a property
      // that swapped texts would collide, and two equal texts would cancel out.
      hash ^=
          std::hash<std::string_view>{}(text) + 0x9e3779b97f4a7c15ULL + (hash << 6) + (hash >> 2);
    };
    mix(d->property);
    for (const std::string& condition : d->condition_context) mix(condition);
    return hash;
  }
};

// Compares the declarations behind the pointers. The default equality would compare addresses, and
// each declaration would then form a group of its own.
struct CompetitionKeyEqual {
  bool operator()(const Declaration* a, const Declaration* b) const {
    return std::tie(a->selector, a->property, a->condition_context) ==
           std::tie(b->selector, b->property, b->condition_context);
  }
};

// The declarations that compete with each other, as one flat list of groups:
// `members_of(j)` holds the indices (in input order) of the declarations that
// compete with declaration j, itself included. Flat, so that a sheet of many
// small groups costs a few arrays rather than a list per group.
class CompetitionGroups {
public:
  // Takes expected linear time in the number of declarations. The map's keys point into
  // `declarations` but live only during construction; afterwards the object holds plain indices.
  // These are 32 bits wide, so the count of declarations must fit in that.
  explicit CompetitionGroups(std::span<const Declaration> declarations)
      : group_of_(declarations.size()) {
    std::unordered_map<const Declaration*, uint32_t, CompetitionKeyHash, CompetitionKeyEqual>
        group_by_key;
    group_by_key.reserve(declarations.size());
    for (std::size_t index = 0; index < declarations.size(); ++index) {
      // The map's size is read before the insertion, so new groups are numbered 0, 1, 2 in order
      // of first appearance. For a known key the number offered is ignored and the existing one
      // comes back.
      const auto [at, inserted] = group_by_key.try_emplace(
          &declarations[index], static_cast<uint32_t>(group_by_key.size()));
      group_of_[index] = at->second;
    }
    // Counting sort by group keeps each group's members in input order.
    start_.assign(group_by_key.size() + 1, 0);
    // Counts are stored one slot to the right so that the running sum turns them into start
    // positions. For groups 0, 1, 0 the counts are [0, 2, 1], the starts [0, 2, 3] and the members
    // [0, 2, 1].
    for (const uint32_t group : group_of_) ++start_[group + 1];
    for (std::size_t group = 0; group < group_by_key.size(); ++group) {
      start_[group + 1] += start_[group];
    }
    members_.resize(declarations.size());
    // The next free slot of each group. It is a copy because the filling loop advances it, while
    // start_ must keep the beginnings for members_of. With no declarations start_ is just [0] and
    // this is empty.
    std::vector<uint32_t> filled(start_.begin(), start_.end() - 1);
    for (std::size_t index = 0; index < declarations.size(); ++index) {
      members_[filled[group_of_[index]]++] = static_cast<uint32_t>(index);
    }
  }

  // Expects an index below the number of declarations. The span looks into members_, so it is
  // valid only as long as this object is.
  std::span<const uint32_t> members_of(std::size_t declaration) const {
    const uint32_t group = group_of_[declaration];
    return std::span<const uint32_t>(members_).subspan(start_[group],
                                                       start_[group + 1] - start_[group]);
  }

private:
  // The group number of each declaration, by input index.
  std::vector<uint32_t> group_of_;
  std::vector<uint32_t> start_;  // group g's members are members_[start_[g], start_[g + 1])
  std::vector<uint32_t> members_;
};

// The findings below are all built here, so that they have the same shape. Only the
// designer-intent finding passes mechanism products; the other rules leave that list empty.
ZavelCheckerCascadeEvaluationV0
finding(ZavelCheckerRuleCodeV0 code, bool is_hint, std::vector<std::string> declaration_ids,
        std::optional<std::string> layer_name, std::vector<std::string> custom_property_names,
        std::string_view message, std::vector<std::string> mechanism_products = {}) {
  return evaluations::cascade_evaluation_with_mechanism_products(
      code, is_hint, std::move(declaration_ids), std::move(layer_name),
      std::move(custom_property_names), message, std::move(mechanism_products));
}

// The names from which the name itself is reachable through the
// dependencies of `properties` (a name given twice keeps its later list):
// the members of the strongly connected components with more than one name
// or a self edge. Found with one walk that keeps its own stack, in time
// linear in the graph; the names are numbered through a hashed table, as
// only the result needs their order.
std::set<std::string, std::less<>>
cycle_names(std::span<const inputs::ZavelCheckerCustomPropertyInputV0> properties) {
  // Keys and names are views into `properties`, which must outlive the walk; the names in the
  // result are copied into strings.
  std::unordered_map<std::string_view, std::size_t> index_of;
  std::vector<std::string_view> names;
  // Gives a name its number, adding it on first sight, so names[number] leads back to the text. A
  // dependency that is never declared gets a number too, but has no outgoing edges and so cannot
  // be on a cycle.
  const auto node = [&](std::string_view name) {
    const auto [at, inserted] = index_of.try_emplace(name, names.size());
    if (inserted) names.push_back(name);
    return at->second;
  };
  std::vector<std::vector<std::size_t>> edges;
  for (const auto& property : properties) {
    const std::size_t from = node(property.name);
    std::vector<std::size_t> targets;
    for (const auto& dependency : property.dependencies) targets.push_back(node(dependency));
    // node() may have added several names for this property, so the table grows before it is
    // written to. Names known only as dependencies are left with an empty list.
    if (edges.size() < names.size()) edges.resize(names.size());
    // Assigns rather than appends, which is what lets the later list of a repeated name replace
    // the earlier one.
    edges[from] = std::move(targets);
  }
  edges.resize(names.size());

  constexpr std::size_t UNSEEN = static_cast<std::size_t>(-1);
  std::vector<std::size_t> order(names.size(), UNSEEN);
  // The smallest visiting number a node is known to reach through nodes still on component_stack.
  // A node where this equals its own number is the first visited of its component.
  std::vector<std::size_t> low(names.size(), 0);
  std::vector<bool> on_stack(names.size(), false);
  std::vector<std::size_t> component_stack;
  // Stands in for a call frame: next_edge remembers where to resume once a child is done, so a
  // long chain of dependencies uses heap memory and not the call stack.
  struct Frame {
    std::size_t node;
    std::size_t next_edge;
  };
  std::vector<Frame> walk;
  std::size_t counter = 0;
  std::set<std::string, std::less<>> result;
  // Numbers a node and puts it on both stacks. The push may move the frames in memory, so the loop
  // below asks for walk.back() anew instead of holding a reference.
  const auto enter = [&](std::size_t at) {
    order[at] = low[at] = counter++;
    component_stack.push_back(at);
    on_stack[at] = true;
    walk.push_back({at, 0});
  };
  for (std::size_t root = 0; root < names.size(); ++root) {
    if (order[root] != UNSEEN) continue;
    enter(root);
    while (!walk.empty()) {
      const std::size_t at = walk.back().node;
      if (walk.back().next_edge < edges[at].size()) {
        // The edge counter advances before the child is entered; otherwise the walk would return
        // to the same edge over and over.
        const std::size_t next = edges[at][walk.back().next_edge++];
        if (order[next] == UNSEEN) {
          enter(next);
        } else if (on_stack[next]) {
          low[at] = std::min(low[at], order[next]);
        }
        continue;
      }
      // All edges of `at` are done. Its low value is handed to the parent, as the return from a
      // recursive call would do.
      walk.pop_back();
      if (!walk.empty()) low[walk.back().node] = std::min(low[walk.back().node], low[at]);
      if (low[at] != order[at]) continue;
      // Everything above `at` on the stack belongs to its component. With a -> b, b -> a and c ->
      // a, the walk from a collects b and a together; c later finds a already off the stack and
      // ends up alone, so it is not reported although it leads into the cycle.
      std::vector<std::size_t> component;
      std::size_t member = UNSEEN;
      while (member != at) {
        member = component_stack.back();
        component_stack.pop_back();
        on_stack[member] = false;
        component.push_back(member);
      }
      // A component of one name is a cycle only if the name depends on itself.
      const bool self_edge = std::find(edges[at].begin(), edges[at].end(), at) != edges[at].end();
      if (component.size() > 1 || self_edge) {
        for (const std::size_t name : component) result.emplace(names[name]);
      }
    }
  }
  return result;
}

}  // namespace

// Skips leading white space and stops before white space, "(" or ",", so "
// -webkit-linear-gradient(red, blue)" gives "-webkit-linear-gradient". Blank input gives an empty
// view. The result is a view into `value` and must not outlive it.
std::string_view leading_value_token(std::string_view value) {
  std::size_t at = 0;
  while (at < value.size()) {
    const auto code_point = zavel_syntax::utf8::decode(value, at);
    if (!zavel_syntax::utf8::is_white_space(code_point.value)) break;
    at += code_point.length;
  }
  std::size_t end = at;
  while (end < value.size()) {
    const auto code_point = zavel_syntax::utf8::decode(value, end);
    if (zavel_syntax::utf8::is_white_space(code_point.value) || code_point.value == '(' ||
        code_point.value == ',') {
      break;
    }
    end += code_point.length;
  }
  return value.substr(at, end - at);
}

// Compares without regard to ASCII case, so "-WebKit-box" matches. The prefix must open the token;
// one further in does not count.
bool value_token_has_vendor_prefix(std::string_view token) {
  const auto ascii_lower = [](char byte) {
    return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
  };
  for (const std::string_view prefix : VENDOR_PREFIXES) {
    // Guards the indexing below, as a token may be shorter than the prefix.
    if (token.size() < prefix.size()) continue;
    bool matches = true;
    for (std::size_t at = 0; at < prefix.size() && matches; ++at) {
      matches = ascii_lower(token[at]) == prefix[at];
    }
    if (matches) return true;
  }
  return false;
}

// Recognises a fallback pair such as "display: -webkit-box" beside "display: flex", which the
// outranking and tie rules then leave alone. Identical values are not such a pair, so a repeated
// prefixed declaration can still be reported. Only the first token of each value is looked at.
bool is_progressive_enhancement_pair(const Declaration& a, const Declaration& b) {
  if (a.property != b.property || a.value == b.value) return false;
  return value_token_has_vendor_prefix(leading_value_token(a.value)) ||
         value_token_has_vendor_prefix(leading_value_token(b.value));
}

// Asks whether `target` can be reached from `current` by following at least one dependency, so
// passing the same name twice asks whether it lies on a cycle. Names already in `visited` are not
// followed again, so a set left over from another search cuts this one short.
bool custom_property_reaches_name(std::string_view target, std::string_view current,
                                  const CustomPropertyDependencyGraph& graph,
                                  std::set<std::string, std::less<>>& visited) {
  std::vector<std::string_view> pending{current};
  while (!pending.empty()) {
    const auto at = graph.find(pending.back());
    pending.pop_back();
    if (at == graph.end()) continue;
    for (const auto& dependency : at->second) {
      // Tested before the visited set, so the target is found even if the caller's set already
      // contains it.
      if (dependency == target) return true;
      if (visited.insert(dependency).second) pending.push_back(dependency);
    }
  }
  return false;
}

CssValueGrammarVerdictV0 standard_property_value_verdict_v0(std::string_view property,
                                                            std::string_view value) {
  return zavel_abstract_value::value_grammar::validate_standard_property_value_v0(property, value);
}

// Custom properties get no entry, so a missing id does not mean that the value passed. If two
// declarations share an id, the later verdict replaces the earlier.
StandardPropertyValueVerdicts
standard_property_value_verdicts_v0(std::span<const Declaration> declarations) {
  StandardPropertyValueVerdicts verdicts;
  // Sized once: growing would relink the entries out of input order, and
  // every later walk over them would jump about in memory.
  verdicts.reserve(declarations.size());
  for (const auto& declaration : declarations) {
    if (is_custom_property_declaration(declaration)) continue;
    verdicts.insert_or_assign(
        declaration.declaration_id,
        standard_property_value_verdict_v0(declaration.property, declaration.value));
  }
  return verdicts;
}

// Keeps the registrations that can take effect, by name. A later usable one replaces an earlier
// one of the same name, but a later one that is dropped leaves the earlier in force.
ActiveCustomPropertyRegistrations active_zavel_checker_custom_property_registrations_v0(
    std::span<const inputs::ZavelCheckerCustomPropertyRegistrationInputV0> registrations) {
  namespace value_grammar = zavel_abstract_value::value_grammar;
  ActiveCustomPropertyRegistrations active;
  for (const auto& registration : registrations) {
    if (!registration.syntax || !registration.inherits) continue;
    // Trimmed and lowered before the comparison, so " TRUE " counts as true; anything but true or
    // false drops the registration.
    std::string inherits(zavel_syntax::utf8::trim_white_space(*registration.inherits));
    for (char& byte : inherits) {
      if (byte >= 'A' && byte <= 'Z') byte = static_cast<char>(byte - 'A' + 'a');
    }
    if (inherits != "true" && inherits != "false") continue;
    const std::string& syntax = *registration.syntax;
    // Where the syntax calls for an initial value, only a verdict of Valid will do: an undecided
    // value drops the registration just as an invalid one does.
    if (zavel_abstract_value::registered_property::
            registered_property_syntax_requires_initial_value_v0(syntax) &&
        (!registration.initial_value ||
         value_grammar::validate_registered_property_value_v0(syntax, *registration.initial_value)
                 .verdict != CssValueGrammarVerdictKindV0::Valid)) {
      continue;
    }
    active.insert_or_assign(registration.name,
                            inputs::ZavelCheckerActiveCustomPropertyRegistrationV0{
                                .name = registration.name,
                                .syntax = syntax,
                                .initial_value = registration.initial_value,
                                .inherits = inherits == "true"});
  }
  return active;
}

// The entry for callers without verdicts at hand. It judges the standard property values first and
// hands them on, so both entries share one set of rules.
std::vector<ZavelCheckerCascadeEvaluationV0>
evaluate_zavel_checker_cascade_rules(const ZavelCheckerCascadeInputV0& input) {
  const auto verdicts = standard_property_value_verdicts_v0(input.declarations);
  return evaluate_zavel_checker_cascade_rules_with_standard_property_value_verdicts(input,
                                                                                    verdicts);
}

// The verdicts are matched to declarations by id alone, so they must have been computed from these
// same declarations. An id without a verdict yields no invalid-value finding.
std::vector<ZavelCheckerCascadeEvaluationV0>
evaluate_zavel_checker_cascade_rules_with_standard_property_value_verdicts(
    const ZavelCheckerCascadeInputV0& input, const StandardPropertyValueVerdicts& verdicts) {
  const std::span<const Declaration> declarations = input.declarations;
  std::unordered_set<std::string_view> declared_names;
  std::unordered_set<std::string_view> guaranteed_invalid_names;
  for (const auto& property : input.custom_properties) {
    declared_names.insert(property.name);
    // A name listed more than once counts as invalid as soon as one of its entries says so.
    if (property.guaranteed_invalid) guaranteed_invalid_names.insert(property.name);
  }
  const auto cycles = cycle_names(input.custom_properties);
  const auto registrations =
      active_zavel_checker_custom_property_registrations_v0(input.custom_property_registrations);
  const CompetitionGroups groups(declarations);

  std::vector<ZavelCheckerCascadeEvaluationV0> findings;

  for (std::size_t j = 0; j < declarations.size(); ++j) {
    const Declaration& loser = declarations[j];
    // Looks for the first group member, in input order, that outranks declaration j, so a
    // declaration gets at most one such finding however many rivals beat it. The winner named is
    // not necessarily the strongest one.
    for (const std::size_t p : groups.members_of(j)) {
      const Declaration& winner = declarations[p];
      if (p == j || winner.declaration_id == loser.declaration_id ||
          is_progressive_enhancement_pair(winner, loser)) {
        continue;
      }
      // Importance decides first and overrides layers. With equal importance the layer decides,
      // and source order counts only within one layer. Equal source orders there outrank in
      // neither direction.
      const bool outranks =
          winner.important == loser.important
              ? outranks_by_layer(winner, loser, loser.important) ||
                    (in_same_layer(winner, loser) && loser.source_order < winner.source_order)
              : winner.important;
      if (!outranks) continue;
      findings.push_back(finding(ZavelCheckerRuleCodeV0::UnreachableDeclaration, true,
                                 {loser.declaration_id, winner.declaration_id}, loser.layer_name,
                                 {}, UNREACHABLE_MESSAGE));
      break;
    }
  }

  // An ordered map, so that dead layers are reported in name order rather than hash order. A layer
  // gets an entry only with its first declaration, so the all_of below never passes on an empty
  // list.
  std::map<std::string_view, std::vector<std::size_t>> layers;
  for (std::size_t index = 0; index < declarations.size(); ++index) {
    if (declarations[index].layer_name) layers[*declarations[index].layer_name].push_back(index);
  }
  for (const auto& entry : layers) {
    // Named, not bound, so that the lambdas below may capture them.
    const std::string_view layer = entry.first;
    const std::vector<std::size_t>& members = entry.second;
    // The layer is dead only if each of its declarations has a rival elsewhere that wins by layer
    // alone. The rivals may sit in different layers, and one declaration without such a rival
    // keeps the layer alive.
    const bool dead = std::all_of(members.begin(), members.end(), [&](std::size_t z) {
      const Declaration& member = declarations[z];
      const auto rivals = groups.members_of(z);
      return std::any_of(rivals.begin(), rivals.end(), [&](std::size_t s) {
        const Declaration& other = declarations[s];
        // An unlayered rival has no layer name and so differs from `layer`, which lets it count.
        // Rivals of other importance are passed over, because outranks_by_layer assumes both sides
        // share it.
        return other.layer_name != layer && other.important == member.important &&
               !is_progressive_enhancement_pair(other, member) &&
               outranks_by_layer(other, member, member.important);
      });
    });
    if (!dead) continue;
    std::vector<std::string> ids;
    for (const std::size_t member : members) ids.push_back(declarations[member].declaration_id);
    findings.push_back(finding(ZavelCheckerRuleCodeV0::DeadCascadeLayer, true, std::move(ids),
                               std::string(layer), {}, DEAD_LAYER_MESSAGE));
  }

  for (const auto& declaration : declarations) {
    // A set, so a name referenced several times is listed once and the names come out sorted. A
    // name is prone if it is undeclared, marked guaranteed invalid, or itself on a cycle; one that
    // merely leads into a cycle does not qualify by that.
    std::set<std::string_view> prone;
    for (const auto& name : declaration.var_references) {
      if (!declared_names.contains(name) || guaranteed_invalid_names.contains(name) ||
          cycles.contains(name)) {
        prone.insert(name);
      }
    }
    if (prone.empty()) continue;
    findings.push_back(finding(ZavelCheckerRuleCodeV0::IacvtProne, false,
                               {declaration.declaration_id}, declaration.layer_name,
                               std::vector<std::string>(prone.begin(), prone.end()),
                               IACVT_MESSAGE));
  }

  for (const auto& declaration : declarations) {
    if (!is_custom_property_declaration(declaration)) continue;
    const auto registration = registrations.find(declaration.property);
    if (registration == registrations.end()) continue;
    // Only a definite Invalid is reported; an undecided verdict stays silent. Note the contrast
    // with the registrations above, where anything short of Valid is turned away.
    if (zavel_abstract_value::value_grammar::validate_registered_property_value_v0(
            registration->second.syntax, declaration.value)
            .verdict != CssValueGrammarVerdictKindV0::Invalid) {
      continue;
    }
    findings.push_back(finding(ZavelCheckerRuleCodeV0::RegisteredPropertyTypeMismatch, false,
                               {declaration.declaration_id}, declaration.layer_name,
                               {declaration.property}, REGISTRATION_MISMATCH_MESSAGE));
  }

  // Only a rejection gives a finding, and most sheets have few: walking the
  // verdicts once for them spares a look-up per declaration.
  std::unordered_set<std::string_view> rejected_ids;
  for (const auto& [id, verdict] : verdicts) {
    if (verdict.verdict == CssValueGrammarVerdictKindV0::Invalid) rejected_ids.insert(id);
  }
  for (const auto& declaration : declarations) {
    if (rejected_ids.empty()) break;
    // Custom properties are excluded again here because the verdicts may come from the caller, or
    // an id may be shared with a standard declaration.
    if (is_custom_property_declaration(declaration) ||
        !rejected_ids.contains(declaration.declaration_id)) {
      continue;
    }
    findings.push_back(finding(ZavelCheckerRuleCodeV0::InvalidPropertyValue, false,
                               {declaration.declaration_id}, declaration.layer_name,
                               {declaration.property}, INVALID_VALUE_MESSAGE));
  }

  // One finding covers the whole graph: the names of separate cycles are merged into one sorted
  // list, and no declaration or layer is attached.
  if (!cycles.empty()) {
    findings.push_back(finding(ZavelCheckerRuleCodeV0::CircularVar, false, {}, std::nullopt,
                               std::vector<std::string>(cycles.begin(), cycles.end()),
                               CIRCULAR_MESSAGE));
  }

  for (std::size_t q = 0; q < declarations.size(); ++q) {
    const Declaration& first = declarations[q];
    for (const std::size_t r : groups.members_of(q)) {
      // Visits each pair once, from its earlier member. There is no break, so three declarations
      // with three different values can give three ties.
      if (r <= q) continue;
      const Declaration& second = declarations[r];
      // What remains are pairs that differ in value and that source order alone decides. Unless
      // they share an id, the one earlier in source order is also outranked in the first rule, so
      // it can show up under both codes.
      if (first.value == second.value || is_progressive_enhancement_pair(first, second) ||
          first.important != second.important || !in_same_layer(first, second) ||
          first.layer_name != second.layer_name || first.source_order == second.source_order) {
        continue;
      }
      findings.push_back(finding(ZavelCheckerRuleCodeV0::UnspecifiedCascadeTie, true,
                                 {first.declaration_id, second.declaration_id}, first.layer_name,
                                 {}, TIE_MESSAGE));
      // The counts describe just this pair, not the whole selector: two declarations, one tie, and
      // the var() references of both added together.
      const auto posterior = zavel_product_hints::infer_designer_intent_posterior_v0(
          {.selector = first.selector,
           .declaration_count = 2,
           .source_order_tie_count = 1,
           .var_reference_count = first.var_references.size() + second.var_references.size()});
      // Only the first candidate is consulted. When it is Bem, the extra hint is added straight
      // after its tie, so the two kinds of finding alternate in the output.
      if (posterior.candidates.front().intent != zavel_product_hints::DesignerIntentClass::Bem) {
        continue;
      }
      findings.push_back(
          finding(ZavelCheckerRuleCodeV0::DesignerIntentInconsistency, true,
                  {first.declaration_id, second.declaration_id}, first.layer_name, {},
                  DESIGNER_INTENT_MESSAGE,
                  {std::string(zavel_product_hints::DESIGNER_INTENT_POSTERIOR_PRODUCT)}));
    }
  }
  return findings;
}

}  // namespace zavel_checker::cascade_rules
