// Entry points for values of standard and registered properties, and the
// adjudication that turns a raw match into valid, invalid or unknown. A pure
// grammar match cannot judge values whose meaning is decided later (var(),
// calc()), vendor extensions, properties still in draft, or standard
// functions written where the grammar names a value type; those become
// unknown rather than invalid, since an invalid verdict makes rules report.
#include "zavel-abstract-value/src/value_grammar.hpp"

#include "zavel-abstract-value/src/registered_property.hpp"
#include "zavel-abstract-value/src/value_grammar/match.hpp"
#include "zavel-spec-audit/src/lib.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <algorithm>
#include <array>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <unordered_map>
#include <vector>

namespace zavel_abstract_value::value_grammar {
namespace {

namespace token_stream = zavel_value_lattice::token_stream;
using token_stream::CssValueComponentKindV0;
using Components = std::vector<CssValueComponentV0>;
using Reason = CssValueGrammarReasonV0;
using Verdict = CssValueGrammarVerdictKindV0;

constexpr MatchLimits LIMITS{};

/// `syntax` trimmed, without one pair of enclosing quotes.
std::string_view unquoted_syntax(std::string_view syntax) {
  syntax = zavel_value_lattice::trim_white_space(syntax);
  if (syntax.size() >= 2 && (syntax.front() == '"' || syntax.front() == '\'') &&
      syntax.back() == syntax.front()) {
    syntax = syntax.substr(1, syntax.size() - 2);
  }
  return syntax;
}

CssValueValidationV0 matched(std::string_view syntax, uint32_t count) {
  CssValueValidationV0 validation;
  validation.kind = CssValueValidationV0::Kind::Matched;
  validation.syntax = std::string(syntax);
  validation.component_count = count;
  return validation;
}

using ComponentStream = std::variant<Components, token_stream::ComponentStreamError>;

/// The components of a read `stream`, or the `Defect` of `syntax` saying why
/// the value cannot be read.
std::variant<Components, CssValueValidationV0> read_components(std::string_view syntax,
                                                               ComponentStream stream) {
  if (const auto* error = std::get_if<token_stream::ComponentStreamError>(&stream)) {
    return grammar_defect(syntax, error->start, "invalidValueTokenStream", error->message);
  }
  return std::get<Components>(std::move(stream));
}

std::variant<Components, CssValueValidationV0> read_components(std::string_view syntax,
                                                               std::string_view value) {
  return read_components(syntax, token_stream::css_value_component_stream(value, 0));
}

/// Whether `value` matches `syntax` once recognised standard functions may
/// stand for value types; only worth asking when such a call is written.
bool matches_leniently(std::string_view syntax, const Components& components) {
  const bool has_standard_function =
      std::any_of(components.begin(), components.end(), [](const auto& c) {
        return c.kind == CssValueComponentKindV0::Function &&
               is_recognized_standard_function_name(c.name);
      });
  if (!has_standard_function) return false;
  const PinnedVdsExpression parsed = cached_pinned_vds_expression(unquoted_syntax(syntax));
  const auto* expression = std::get_if<std::shared_ptr<const VdsExpression>>(&parsed);
  return expression && match_components_with_expression(syntax, components,
                                                        zavel_spec_audit::spec_grammar_registry(),
                                                        LIMITS, **expression, true, true, true)
                               .kind == CssValueValidationV0::Kind::Matched;
}

/// A standard property as validation needs it: its registry entry and, when
/// it has a syntax, the pinned parse of that syntax.
struct StandardProperty {
  const zavel_spec_audit::SpecGrammarEntryV0* entry = nullptr;
  std::optional<PinnedVdsExpression> parsed;
};

/// The standard properties validated so far, by name in normal form. The
/// registry and the pinned cache never change their answers, so one lookup
/// serves the process; only names the registry holds are kept, which bounds
/// the map. Entries are never removed.
struct StandardPropertyCache {
  std::shared_mutex mutex;
  std::unordered_map<std::string, StandardProperty, NameHash, std::equal_to<>>
      by_name;  // GUARDED_BY(mutex)
};

StandardProperty standard_property_uncached(std::string_view property) {
  StandardProperty found{
      .entry = zavel_spec_audit::spec_grammar_registry().entry("properties", property),
      .parsed = std::nullopt};
  if (found.entry && found.entry->syntax)
    found.parsed = cached_pinned_vds_expression(unquoted_syntax(*found.entry->syntax));
  return found;
}

/// The registry entry of `property` with its parsed syntax; a name of up to
/// 64 bytes is looked up in the process-wide cache without allocating.
const StandardProperty& standard_property(std::string_view property, StandardProperty& uncached) {
  static StandardPropertyCache cache;
  // Custom properties, a quarter of the declarations of large style sheets,
  // miss the registry unless it names one: decided once, not per name.
  static const bool registry_names_custom_properties =
      std::ranges::any_of(zavel_spec_audit::spec_grammar_registry().entries("properties"),
                          [](const zavel_spec_audit::SpecGrammarEntryV0& entry) {
                            return entry.name.starts_with("--");
                          });
  const std::string_view trimmed = zavel_value_lattice::trim_white_space(property);
  if (trimmed.starts_with("--") && !registry_names_custom_properties) return uncached;
  // No property name is this long; such a name is looked up without caching.
  constexpr std::size_t LONGEST_CACHED_NAME = 64;
  if (trimmed.size() > LONGEST_CACHED_NAME) return uncached = standard_property_uncached(property);
  const zavel_syntax::keyword::AsciiLowerCased folded(trimmed);
  const std::string_view key = folded.view();
  // Each thread remembers recent hits in a small direct-mapped table, so that
  // the common case takes no lock. Its entries point into the process-wide
  // map, whose nodes never move and are never removed.
  struct RecentHit {
    const std::string* name = nullptr;
    const StandardProperty* property = nullptr;
  };
  thread_local std::array<RecentHit, 64> recent{};
  RecentHit& slot = recent[NameHash{}(key) % recent.size()];
  if (slot.name && *slot.name == key) return *slot.property;
  {
    std::shared_lock lock(cache.mutex);
    if (const auto found = cache.by_name.find(key); found != cache.by_name.end()) {
      slot = {&found->first, &found->second};
      return found->second;
    }
  }
  uncached = standard_property_uncached(property);
  if (!uncached.entry) return uncached;
  std::unique_lock lock(cache.mutex);
  const auto inserted = cache.by_name.try_emplace(std::string(key), std::move(uncached)).first;
  slot = {&inserted->first, &inserted->second};
  return inserted->second;
}

/// The defect of a property the registry cannot check, whose message reads
/// "property \"<property>\" <what> the pinned registry". Built in place:
/// every custom property of a style sheet ends here.
CssValueValidationV0 property_defect(std::string_view code, std::string_view property,
                                     std::string_view what) {
  constexpr std::string_view OPEN = "property \"";
  constexpr std::string_view CLOSE = "\" ";
  constexpr std::string_view REGISTRY = " the pinned registry";
  CssValueValidationV0 validation = grammar_defect("", 0, code, {});
  std::string& message = validation.message;
  message.reserve(OPEN.size() + property.size() + CLOSE.size() + what.size() + REGISTRY.size());
  message.append(OPEN).append(property).append(CLOSE).append(what).append(REGISTRY);
  return validation;
}

/// `match_standard_property_value_v0` of `value`, read as `components` or
/// refused by the reader with `error`, with the registry's answer for
/// `property`.
CssValueValidationV0 match_standard_property(const StandardProperty& standard,
                                             std::string_view property, std::string_view value,
                                             const Components& components,
                                             const token_stream::ComponentStreamError* error) {
  const zavel_spec_audit::SpecGrammarEntryV0* entry = standard.entry;
  if (!entry) return property_defect("unknownProperty", property, "is absent from");
  if (!entry->syntax)
    return property_defect("missingPropertyGrammar", property, "has no syntax in");
  const std::string& syntax = *entry->syntax;
  if (registered_property::is_css_wide_keyword_value(value)) return matched(syntax, 1);
  if (error) return grammar_defect(syntax, error->start, "invalidValueTokenStream", error->message);
  const PinnedVdsExpression& parsed = *standard.parsed;
  if (const auto* error = std::get_if<VdsParseError>(&parsed)) {
    return grammar_defect(syntax, error->offset, error->code, error->message);
  }
  return match_components_with_expression(
      syntax, components, zavel_spec_audit::spec_grammar_registry(), LIMITS,
      *std::get<std::shared_ptr<const VdsExpression>>(parsed), true, false, true);
}

/// The reason and verdict of `verdict.validation`, made of a value read as
/// `components` (none when it could not be read), set in place: the record
/// is never moved.
void adjudicate(const Components& components, CssValueGrammarVerdictV0& verdict,
                bool forward_tier) {
  const CssValueValidationV0& validation = verdict.validation;
  const auto judge = [&](Reason reason, Verdict kind) {
    verdict.reason = reason;
    verdict.verdict = kind;
  };
  const auto lenient = [&] {
    return validation.kind == CssValueValidationV0::Kind::Rejected && !forward_tier &&
           matches_leniently(validation.syntax, components);
  };
  if (!components.empty()) {
    if (std::any_of(components.begin(), components.end(), contains_deferred_css_value)) {
      return judge(Reason::DeferredValue, Verdict::Unknown);
    }
    const CssValueComponentV0& first = components.front();
    if (first.kind == CssValueComponentKindV0::Ident && first.text.starts_with('-')) {
      return judge(Reason::VendorPrefixedValue, Verdict::Unknown);
    }
    if (lenient()) return judge(Reason::StandardFunctionSubstitution, Verdict::Unknown);
  }
  switch (validation.kind) {
  case CssValueValidationV0::Kind::Matched:
    return judge(Reason::Matched, Verdict::Valid);
  case CssValueValidationV0::Kind::Rejected:
    break;
  case CssValueValidationV0::Kind::Inconclusive:
    return judge(Reason::SearchLimit, Verdict::Unknown);
  case CssValueValidationV0::Kind::Defect:
    return judge(Reason::GrammarDefect, Verdict::Unknown);
  }
  if (forward_tier) return judge(Reason::ForwardTierProperty, Verdict::Unknown);
  judge(Reason::Rejected, Verdict::Invalid);
}

const Components& components_or_none(const ComponentStream& stream) {
  static const Components NONE;
  const auto* components = std::get_if<Components>(&stream);
  return components ? *components : NONE;
}

}  // namespace

CssValueValidationV0 match_css_value_grammar_components_v0(
    std::string_view syntax, std::span<const CssValueComponentV0> components,
    const zavel_spec_audit::SpecGrammarRegistryV0& registry, MatchLimits limits) {
  const VdsParseResult parsed = VdsParser::parse(unquoted_syntax(syntax));
  if (const auto* error = std::get_if<VdsParseError>(&parsed)) {
    return grammar_defect(syntax, error->offset, error->code, error->message);
  }
  return match_css_value_grammar_components_with_expression_v0(
      syntax, components, registry, limits, std::get<VdsExpression>(parsed), false);
}

CssValueValidationV0
match_css_value_grammar_v0(std::string_view syntax, std::string_view value,
                           const zavel_spec_audit::SpecGrammarRegistryV0& registry,
                           MatchLimits limits) {
  auto components = read_components(syntax, value);
  if (auto* defect = std::get_if<CssValueValidationV0>(&components)) return std::move(*defect);
  return match_css_value_grammar_components_v0(syntax, std::get<Components>(components), registry,
                                               limits);
}

CssValueValidationV0 match_standard_property_value_v0(std::string_view property,
                                                      std::string_view value) {
  StandardProperty uncached;
  const ComponentStream stream = token_stream::css_value_component_stream(value, 0);
  return match_standard_property(standard_property(property, uncached), property, value,
                                 components_or_none(stream),
                                 std::get_if<token_stream::ComponentStreamError>(&stream));
}

CssValueValidationV0 match_registered_property_value_v0(std::string_view syntax,
                                                        std::string_view value) {
  const std::string_view stripped = zavel_value_lattice::trim_white_space(unquoted_syntax(syntax));
  if (stripped == "*") {
    auto components = read_components(syntax, value);
    if (auto* defect = std::get_if<CssValueValidationV0>(&components)) return std::move(*defect);
    return matched(syntax, static_cast<uint32_t>(std::get<Components>(components).size()));
  }
  if (registered_property::is_css_wide_keyword_value(value)) return matched(syntax, 1);
  return match_css_value_grammar_v0(stripped, value, zavel_spec_audit::spec_grammar_registry(),
                                    LIMITS);
}

bool contains_deferred_css_value(const CssValueComponentV0& component) {
  // Asked of every component of every value, most of which hold nothing.
  if (component.children.empty()) {
    return component.kind == CssValueComponentKindV0::Function &&
           is_deferred_css_function_name(component.name);
  }
  // An explicit stack: values nest as deep as their text. One per thread,
  // kept from call to call: this runs for every call of every value.
  thread_local std::vector<const CssValueComponentV0*> pending;
  pending.assign(1, &component);
  while (!pending.empty()) {
    const CssValueComponentV0& c = *pending.back();
    pending.pop_back();
    switch (c.kind) {
    case CssValueComponentKindV0::Function:
      if (is_deferred_css_function_name(c.name)) return true;
      [[fallthrough]];
    case CssValueComponentKindV0::ParenBlock:
    case CssValueComponentKindV0::BracketBlock:
    case CssValueComponentKindV0::BraceBlock:
      for (const CssValueComponentV0& child : c.children) pending.push_back(&child);
      break;
    default:
      break;
    }
  }
  return false;
}

CssValueGrammarVerdictV0 adjudicate_css_value_validation_with_boundary(
    std::string_view value, const CssValueValidationV0& validation, bool forward_tier) {
  CssValueGrammarVerdictV0 verdict{.validation = validation};
  adjudicate(components_or_none(token_stream::css_value_component_stream(value, 0)), verdict,
             forward_tier);
  return verdict;
}

CssValueGrammarVerdictV0 validate_standard_property_value_v0(std::string_view property,
                                                             std::string_view value) {
  StandardProperty uncached;
  const StandardProperty& standard = standard_property(property, uncached);
  const zavel_spec_audit::SpecGrammarEntryV0* entry = standard.entry;
  const bool forward_tier =
      entry && entry->boundary.classification ==
                   zavel_spec_audit::SpecGrammarBoundaryClassificationV0::ForwardTier;
  // Read once for both the match and the adjudication, into a list each
  // thread keeps: its storage serves value after value. Empty on an error.
  thread_local Components components;
  const std::optional<token_stream::ComponentStreamError> error =
      token_stream::read_css_value_components(value, 0, components);
  CssValueGrammarVerdictV0 verdict{
      .validation = match_standard_property(standard, property, value, components,
                                            error ? &*error : nullptr)};
  adjudicate(components, verdict, forward_tier);
  return verdict;
}

CssValueGrammarVerdictV0 validate_registered_property_value_v0(std::string_view syntax,
                                                               std::string_view value) {
  return adjudicate_css_value_validation_with_boundary(
      value, match_registered_property_value_v0(syntax, value), false);
}

}  // namespace zavel_abstract_value::value_grammar
