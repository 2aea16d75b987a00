/*
 * Translates external string type facts into abstract class values and back, and derives labels,
 * counts and certainties from the same facts. The fact kind picks a base value; the other half of
 * the facts, constraints for literals or literals for constraints, is then intersected with it,
 * and both stages leave a derivation step. The way back maps every value shape to facts. Lengths
 * in facts count UTF-16 code units while the class-value domain counts bytes, so outgoing minimums
 * are recomputed as lower bounds. The functions share constant tables but no mutable state, so
 * they can be called in any order.
 */
#include "zavel-abstract-value/src/facts.hpp"

#include "zavel-abstract-value/src/algebra.hpp"
#include "zavel-abstract-value/src/automaton.hpp"
#include "zavel-abstract-value/src/domain.hpp"
#include "zavel-abstract-value/src/selector_projection.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <limits>
#include <string>
#include <type_traits>
#include <utility>
#include <variant>

namespace zavel_abstract_value::facts {
namespace {

namespace utf8 = zavel_syntax::utf8;
using Value = AbstractClassValueV0;
using Kind = AbstractClassValueKind;
using Provenance = AbstractClassValueProvenanceV0;
using Facts = ExternalStringTypeFactsV0;
using Step = ReducedClassValueDerivationStepV0;

// The fallback for facts that say nothing usable: an unrecognised fact kind, an exact fact without
// a literal, or a constraint kind that is absent or not recognised.
Value unconstrained() {
  return Value{.shape = Value::Top{.provenance = Provenance::UnconstrainedInput}};
}

// The subtraction cannot wrap, so an overflow is detected before the sum is formed. The largest
// count less 1, plus 3, stays at the largest count, where plain addition would wrap to 1 and turn
// a high bound into a tiny one.
uint64_t saturating_add(uint64_t a, uint64_t b) {
  return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max()
                                                      : a + b;
}

// Every UTF-16 code unit stands for at most three UTF-8 bytes, so a third of
// a byte count, rounded up, is a lower bound of its code units. Written
// without `+ 2` so that the largest count does not wrap.
uint64_t code_units_for_at_least(uint64_t bytes) { return bytes / 3 + (bytes % 3 != 0 ? 1 : 0); }

// Both bounds are inclusive and count UTF-16 code units: with a minimum of 2 and a maximum of 3,
// "btn" passes and "a" does not. An absent bound restricts nothing, and a minimum above the
// maximum admits no text.
bool passes_length_bounds(const Facts& facts, const std::string& text) {
  if (!facts.min_len && !facts.max_len) return true;
  const uint64_t length = external_utf16_code_unit_length(text);
  return !(facts.min_len && length < *facts.min_len) && !(facts.max_len && length > *facts.max_len);
}

// The finite language of the literals within the length bounds, read no
// further than the operand wall, so that a long list costs no more than the
// wall.
Value finite_values_value(const Facts& facts) {
  automaton::FiniteLanguageWalk walk;
  if (facts.values) {
    for (const std::string& text : *facts.values) {
      // A literal outside the bounds is skipped without reaching the walk, so it does not count
      // towards the wall; a refusal by the walk itself ends the loop.
      if (passes_length_bounds(facts, text) && !walk.add(text)) break;
    }
  }
  // Absent values and an empty list both arrive here with an untouched walk and so give the same
  // result.
  return walk.take_class_value(Provenance::FiniteSetWideningAutomaton);
}

// Presence decides, not content: an empty prefix, a minimum of 0 or a flag holding false counts as
// a detail too.
bool has_constraint_details(const Facts& facts) {
  return facts.constraint_kind || facts.prefix || facts.suffix || facts.min_len || facts.max_len ||
         facts.char_must || facts.char_may || facts.may_include_other_chars;
}

// The tag a derivation step names: the one a constraint kind or automaton
// carries. Bottom, exact and finite sets have none, and a top value's tag
// says nothing of the facts, so it is not reported.
std::optional<Provenance> reported_provenance(const Value& value) {
  return std::visit(
      [](const auto& shape) -> std::optional<Provenance> {
        using Shape = std::decay_t<decltype(shape)>;
        // The kinds without a reported tag are listed by name, so a shape added to the variant
        // lands in the other branch and compiles only if it has a provenance member.
        if constexpr (std::is_same_v<Shape, Value::Bottom> || std::is_same_v<Shape, Value::Exact> ||
                      std::is_same_v<Shape, Value::FiniteSet> ||
                      std::is_same_v<Shape, Value::Top>) {
          return std::nullopt;
        } else {
          return shape.provenance;
        }
      },
      value.shape);
}

// The fixed wording of a derivation step. Both members are views, and the constants below build
// them from string literals, so they stay valid for the whole run.
struct StepText {
  std::string_view operation;
  std::string_view reason;
};

constexpr StepText BASE_STEP = {"baseFromFacts", "mapped input facts to the base abstract value"};
constexpr StepText CONSTRAINT_STEP = {"intersectConstraint",
                                      "refined exact or finite facts with constraint details"};
constexpr StepText FINITE_VALUES_STEP = {"intersectFiniteValues",
                                         "refined constrained facts with explicit finite values"};

// The operand kinds are absent for the base step, which starts from facts rather than from values.
// Kind and tag of the result are read from the result itself, so the record cannot disagree with
// it.
Step step_of(StepText text, std::optional<Kind> input_kind, std::optional<Kind> refinement_kind,
             const Value& result) {
  return Step{.operation = text.operation,
              .input_kind = input_kind,
              .refinement_kind = refinement_kind,
              .result_kind = class_value_kind(result),
              .result_provenance = reported_provenance(result),
              .reason = text.reason};
}

// Intersects `current` with `refinement` and records the step.
Value refine(Value current, const Value& refinement, StepText text, std::vector<Step>& steps) {
  // `current` is passed without a move because the step below still reads its kind.
  Value result = algebra::intersect_abstract_class_values(current, refinement);
  steps.push_back(step_of(text, class_value_kind(current), class_value_kind(refinement), result));
  return result;
}

std::string_view domain_kind_of_reduced(const Facts& facts, const Value& reduced) {
  // Unknown facts are labelled "none" even when they carry literals that refined the value to
  // something narrower than top.
  return facts.kind == "unknown" ? std::string_view("none") : class_value_kind_label(reduced);
}

using Certainty = selector_projection::SelectorProjectionCertaintyV0;

// Rates how well `resolved_count`, the number of selectors the caller resolved, matches what the
// facts allow. The selector certainty name, shape kind and shape label all go through here, so
// they agree for the same arguments.
Certainty certainty_of(const Facts& facts, uint64_t resolved_count) {
  if (facts.kind == "exact") return resolved_count == 1 ? Certainty::Exact : Certainty::Possible;
  if (facts.kind == "finiteSet" && facts.values) {
    const uint64_t distinct = finite_value_count_for_facts(facts);
    // Zero has to be ruled out first: no selector resolved for an empty list would otherwise
    // compare equal below and read as exact.
    if (resolved_count == 0 || distinct == 0) return Certainty::Possible;
    // For the literals "a", "b", "a" there are 2 distinct values, so 2 resolved selectors are
    // exact, while 1 or 3 are inferred.
    return resolved_count == distinct ? Certainty::Exact : Certainty::Inferred;
  }
  if (facts.kind == "constrained") {
    return resolved_count != 0 ? Certainty::Inferred : Certainty::Possible;
  }
  // Finite set facts without a list of values end here as well, along with unrecognised kinds.
  return Certainty::Possible;
}

// What each constraint kind is called in the inferred selector label.
struct ConstraintKindText {
  std::string_view constraint_kind;
  // Ends with an open parenthesis; the label function appends the resolved count and the closing
  // one.
  std::string_view selector_set_opening;
};

// These are the same five kinds that `constrained_class_value_from_facts` tells apart. A kind
// added there but not here would be labelled as a bounded set.
constexpr ConstraintKindText CONSTRAINT_KINDS[] = {
    {"prefix", "constrained prefix selector set ("},
    {"suffix", "constrained suffix selector set ("},
    {"prefixSuffix", "constrained edge selector set ("},
    {"charInclusion", "constrained character selector set ("},
    {"composite", "constrained composite selector set ("},
};

// The result points into the constant table, so it does not depend on the lifetime of `facts`.
// Null stands both for an absent kind and for one the table lacks.
const ConstraintKindText* known_constraint_kind(const Facts& facts) {
  if (!facts.constraint_kind) return nullptr;
  const auto* found = std::ranges::find(CONSTRAINT_KINDS, *facts.constraint_kind,
                                        &ConstraintKindText::constraint_kind);
  return found == std::ranges::end(CONSTRAINT_KINDS) ? nullptr : found;
}

std::string quoted(std::string_view text) { return "`" + std::string(text) + "`"; }

// The fewest code units of a text that meets both affixes and the byte minimum. For "btn-", "-lg"
// and a minimum of 10 bytes, the overlap is 1 and the joined affixes take 6 bytes, which are 6
// units; the 4 bytes left need at least 2 units, so the bound is 8.
uint64_t prefix_suffix_lower_bound(const Value::PrefixSuffix& value) {
  const uint64_t overlap = domain::prefix_suffix_overlap_len(value.prefix, value.suffix);
  const uint64_t joined_bytes = value.prefix.size() + value.suffix.size() - overlap;
  // The comparison guards an unsigned subtraction: a minimum the joined affixes already reach adds
  // nothing instead of wrapping.
  const uint64_t extra = value.min_length > joined_bytes ? value.min_length - joined_bytes : 0;
  return saturating_add(
      external_utf16_code_unit_length(value.prefix) +
          external_utf16_code_unit_length(std::string_view(value.suffix).substr(overlap)),
      code_units_for_at_least(extra));
}

// Works like the prefix and suffix bound, but also accounts for required characters that the
// affixes do not supply. An absent affix is treated as an empty one.
uint64_t composite_lower_bound(const Value::Composite& value) {
  const std::string_view prefix = value.prefix ? std::string_view(*value.prefix) : "";
  const std::string_view suffix = value.suffix ? std::string_view(*value.suffix) : "";
  const uint64_t overlap = domain::prefix_suffix_overlap_len(prefix, suffix);
  const std::string joined = std::string(prefix).append(suffix.substr(overlap));
  // A must-character the joined affixes lack sits between them, so the
  // affixes cannot overlap; its code units are those the required set has
  // beyond the ones the affixes hold.
  const std::string required = domain::normalize_char_set(value.must_chars);
  const std::string held = domain::intersect_char_sets(required, joined);
  // `held` is a subset of `required`, so equal sizes mean that no required character is lacking,
  // and the subtraction cannot wrap. For "btn-", "-lg" and the required characters "bx", only "b"
  // is held, which gives 4 + 3 + 2 - 1 = 8 units; for "b" alone the joined "btn-lg" gives 6.
  const uint64_t base =
      held.size() == required.size()
          ? external_utf16_code_unit_length(joined)
          : external_utf16_code_unit_length(prefix) + external_utf16_code_unit_length(suffix) +
                external_utf16_code_unit_length(required) - external_utf16_code_unit_length(held);
  // This bound is in bytes, like the stored minimum, so the two are compared before anything is
  // converted to code units. In the "bx" case it is 8; a minimum of 12 leaves 4 bytes, hence 2
  // more units and a result of 10.
  const uint64_t forced =
      domain::composite_min_length_for_constraints(prefix, suffix, value.must_chars);
  const uint64_t extra =
      value.min_length && *value.min_length >= forced ? *value.min_length - forced : 0;
  return saturating_add(base, code_units_for_at_least(extra));
}

}  // namespace

uint64_t external_utf16_code_unit_length(std::string_view text) {
  uint64_t units = 0;
  for (std::size_t at = 0; at < text.size();) {
    const utf8::CodePoint code_point = utf8::decode(text, at);
    // A code point above 0xFFFF takes a surrogate pair, so one such character after "a" makes 3
    // units. The marker for an undecodable byte is excluded by name, because such a byte counts as
    // a single unit.
    units += code_point.value > 0xFFFF && code_point.value != utf8::INVALID_BYTE ? 2 : 1;
    // The loop ends only if the decoder reports a length of at least one, for undecodable bytes as
    // well.
    at += code_point.length;
  }
  return units;
}

AbstractClassValueV0 abstract_class_value_from_facts(const ExternalStringTypeFactsV0& facts) {
  if (facts.kind == "exact") {
    // An exact fact without a literal gives top, unlike a finite set without literals, which goes
    // through an empty walk. When several literals are present, only the first is used.
    if (!facts.values || facts.values->empty()) return unconstrained();
    const std::string& first = facts.values->front();
    if (!passes_length_bounds(facts, first)) return Value{};
    return Value{.shape = Value::Exact{.value = first}};
  }
  if (facts.kind == "finiteSet") return finite_values_value(facts);
  if (facts.kind == "constrained") return constrained_class_value_from_facts(facts);
  return unconstrained();
}

// Reads the constraint fields alone, whatever the fact kind, because literal facts are refined
// through it too. The maximum length plays no part here; it acts where literals are filtered. The
// minimum is used by the prefixSuffix and composite kinds only.
AbstractClassValueV0 constrained_class_value_from_facts(const ExternalStringTypeFactsV0& facts) {
  if (!facts.constraint_kind) return unconstrained();
  const std::string& kind = *facts.constraint_kind;
  // An absent flag means that other characters are refused. A charInclusion constraint with
  // neither character set and no flag therefore becomes bottom, not top.
  const bool may_include_other_chars = facts.may_include_other_chars.value_or(false);
  // Built directly rather than through the constructors, so that an empty
  // affix stays the constraint the facts name.
  if (kind == "prefix") return Value{.shape = Value::Prefix{.prefix = facts.prefix.value_or("")}};
  if (kind == "suffix") return Value{.shape = Value::Suffix{.suffix = facts.suffix.value_or("")}};
  // A minimum in UTF-16 code units is also one in bytes, which are never
  // fewer.
  if (kind == "prefixSuffix") {
    // Here, unlike in the two branches above, empty affixes do change the shape: two empty ones
    // give top, and a single one gives a plain prefix or suffix value without the minimum.
    return domain::prefix_suffix_class_value(facts.prefix.value_or(""), facts.suffix.value_or(""),
                                             facts.min_len, std::nullopt);
  }
  if (kind == "charInclusion") {
    return domain::char_inclusion_class_value(facts.char_must.value_or(""),
                                              facts.char_may.value_or(""), std::nullopt,
                                              may_include_other_chars);
  }
  if (kind == "composite") {
    // The affixes stay optional because the constructor treats an absent one and an empty one
    // alike. It also raises a minimum that is lower than what the affixes and required characters
    // force.
    return domain::composite_class_value({.prefix = facts.prefix,
                                          .suffix = facts.suffix,
                                          .min_length = facts.min_len,
                                          .must_chars = facts.char_must.value_or(""),
                                          .may_chars = facts.char_may.value_or(""),
                                          .may_include_other_chars = may_include_other_chars});
  }
  return unconstrained();
}

ReducedClassValueWithSteps
reduce_abstract_class_value_with_steps(const ExternalStringTypeFactsV0& facts) {
  std::vector<Step> steps;
  Value current = abstract_class_value_from_facts(facts);
  // The base step is recorded before any refinement, so the list holds one step, or two when the
  // facts carry both literals and constraints.
  steps.push_back(step_of(BASE_STEP, std::nullopt, std::nullopt, current));
  if (facts.kind == "exact" || facts.kind == "finiteSet") {
    // The literals are already the base; only constraints can narrow it.
    if (has_constraint_details(facts)) {
      // Facts with length bounds but no constraint kind also come this way. Their literals were
      // already filtered in the base, so the refinement is top, and the step is recorded all the
      // same.
      current = refine(std::move(current), constrained_class_value_from_facts(facts),
                       CONSTRAINT_STEP, steps);
    }
  } else if (facts.values && !facts.values->empty()) {
    // An empty list does not get this far, so it leaves the constraint as it stands instead of
    // meaning that no string is possible. The literals are filtered by the length bounds first,
    // which is how a maximum length takes effect on constrained facts.
    current = refine(std::move(current), finite_values_value(facts), FINITE_VALUES_STEP, steps);
  }
  return {std::move(current), std::move(steps)};
}

AbstractClassValueV0
reduced_abstract_class_value_from_facts(const ExternalStringTypeFactsV0& facts) {
  return reduce_abstract_class_value_with_steps(facts).first;
}

ReducedClassValueDerivationV0
reduced_class_value_derivation_from_facts(const ExternalStringTypeFactsV0& facts) {
  auto [reduced, steps] = reduce_abstract_class_value_with_steps(facts);
  // The value count covers the distinct literals before the length bounds are applied, so it can
  // be larger than the number of strings the reduced value allows.
  return ReducedClassValueDerivationV0{.input_fact_kind = facts.kind,
                                       .input_constraint_kind = facts.constraint_kind,
                                       .input_value_count = finite_value_count_for_facts(facts),
                                       .reduced_kind = domain_kind_of_reduced(facts, reduced),
                                       .steps = std::move(steps)};
}

std::optional<std::vector<std::string>>
finite_values_from_facts(const ExternalStringTypeFactsV0& facts) {
  // Literals attached to constrained or unknown facts are withheld, since there they only refine.
  // The list is returned as given, with repeats and without applying the length bounds.
  if (facts.kind != "exact" && facts.kind != "finiteSet") return std::nullopt;
  return facts.values;
}

uint64_t finite_value_count_for_facts(const ExternalStringTypeFactsV0& facts) {
  if (!facts.values) return 0;
  // Views into `facts` are sorted instead of the strings, which spares copying the texts and
  // leaves the caller's order alone.
  std::vector<std::string_view> distinct(facts.values->begin(), facts.values->end());
  std::ranges::sort(distinct);
  // std::unique, not its ranges form, which clang cannot compile against
  // this standard library.
  return static_cast<uint64_t>(
      std::distance(distinct.begin(), std::unique(distinct.begin(), distinct.end())));
}

std::string_view selector_certainty_from_facts(const ExternalStringTypeFactsV0& facts,
                                               uint64_t resolved_count) {
  return selector_projection::selector_projection_certainty_name(
      certainty_of(facts, resolved_count));
}

std::string_view selector_certainty_shape_kind_from_facts(const ExternalStringTypeFactsV0& facts,
                                                          uint64_t resolved_count) {
  switch (certainty_of(facts, resolved_count)) {
  case Certainty::Exact:
    return "exact";
  case Certainty::Inferred:
    // The constraint kind decides here, not the fact kind, so finite set facts that carry a
    // recognised constraint also read as constrained.
    return known_constraint_kind(facts) ? "constrained" : "boundedFinite";
  case Certainty::Possible:
    return "unknown";
  }
  // Reached only by a value outside the enumeration; with assertions disabled it reads as unknown.
  assert(false && "every certainty has a shape kind");
  return "unknown";
}

std::string selector_certainty_shape_label_from_facts(const ExternalStringTypeFactsV0& facts,
                                                      uint64_t resolved_count) {
  switch (certainty_of(facts, resolved_count)) {
  case Certainty::Exact:
    return "exact";
  case Certainty::Inferred: {
    const ConstraintKindText* known = known_constraint_kind(facts);
    // Three selectors resolved for a prefix constraint give "constrained prefix selector set (3)",
    // and without a recognised constraint kind "bounded selector set (3)".
    return std::string(known ? known->selector_set_opening : "bounded selector set (") +
           std::to_string(resolved_count) + ")";
  }
  case Certainty::Possible:
    return "unknown";
  }
  assert(false && "every certainty has a shape label");
  return "unknown";
}

std::string value_certainty_shape_label_from_facts(const ExternalStringTypeFactsV0& facts) {
  if (facts.kind == "exact") return "exact";
  if (facts.kind == "finiteSet") {
    // Repeats are not counted: the literals "a", "a", "b" read "bounded finite (2)".
    return "bounded finite (" + std::to_string(finite_value_count_for_facts(facts)) + ")";
  }
  if (facts.kind == "constrained") return constrained_value_shape_label_from_facts(facts);
  return "unknown";
}

// Does not look at the fact kind, so it describes the constraint of any facts that name one. An
// absent affix is shown like an empty one, as a pair of backticks with nothing between them.
std::string constrained_value_shape_label_from_facts(const ExternalStringTypeFactsV0& facts) {
  if (!facts.constraint_kind) return "unknown";
  const std::string& kind = *facts.constraint_kind;
  const std::string_view prefix = facts.prefix ? std::string_view(*facts.prefix) : "";
  const std::string_view suffix = facts.suffix ? std::string_view(*facts.suffix) : "";
  if (kind == "prefix") return "constrained prefix " + quoted(prefix);
  if (kind == "suffix") return "constrained suffix " + quoted(suffix);
  if (kind == "prefixSuffix") {
    return "constrained prefix " + quoted(prefix) + " + suffix " + quoted(suffix);
  }
  if (kind == "charInclusion") {
    // "none" stands for an absent set; one that is present but empty leaves the parentheses empty.
    return "constrained character inclusion (" + facts.char_must.value_or("none") + ")";
  }
  if (kind == "composite") return "constrained composite";
  return "unknown";
}

std::string_view reduced_value_domain_kind_from_facts(const ExternalStringTypeFactsV0& facts) {
  // Gives the same answer as the helper below would, without running the reduction first.
  if (facts.kind == "unknown") return "none";
  return domain_kind_of_reduced(facts, reduced_abstract_class_value_from_facts(facts));
}

std::string expression_value_domain_kind_from_facts(const ExternalStringTypeFactsV0& facts) {
  // Passes the kind through as given, an unrecognised one included, whereas the reduced variant
  // names the kind of the computed value.
  return facts.kind == "unknown" ? "none" : facts.kind;
}

std::optional<uint64_t>
external_utf16_code_unit_min_length_lower_bound(const AbstractClassValueV0& value) {
  if (const auto* both = std::get_if<Value::PrefixSuffix>(&value.shape)) {
    return prefix_suffix_lower_bound(*both);
  }
  if (const auto* composite = std::get_if<Value::Composite>(&value.shape)) {
    return composite_lower_bound(*composite);
  }
  // The remaining shapes store no minimum length, so they report none, even where one could be
  // worked out, as for an exact value.
  return std::nullopt;
}

ExternalStringTypeFactsV0
external_string_type_facts_from_abstract_class_value(const AbstractClassValueV0& value) {
  // "top" is not a kind that `abstract_class_value_from_facts` recognises, so without literals
  // these facts read back as an unconstrained value.
  const Facts top{.kind = "top"};
  return std::visit(
      [&](const auto& shape) -> Facts {
        using Shape = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<Shape, Value::Bottom>) {
          // The list is present but empty, which keeps "no string" distinct from facts that carry
          // no list at all.
          return Facts{.kind = "finiteSet", .values = std::vector<std::string>{}};
        } else if constexpr (std::is_same_v<Shape, Value::Exact>) {
          return Facts{.kind = "exact", .values = std::vector<std::string>{shape.value}};
        } else if constexpr (std::is_same_v<Shape, Value::FiniteSet>) {
          return Facts{.kind = "finiteSet", .values = shape.values};
        } else if constexpr (std::is_same_v<Shape, Value::Automaton>) {
          // Finite facts without literals would read back as no string at
          // all; a language that cannot be listed is unknown instead.
          auto language = automaton::bounded_finite_language_with_operand_wall(
              value, automaton::OperandWall::Unset);
          auto* listed = std::get_if<automaton::BoundedFiniteLanguage>(&language);
          if (!listed) return top;
          return Facts{.kind = "finiteSet", .values = std::move(listed->strings)};
        } else if constexpr (std::is_same_v<Shape, Value::Prefix>) {
          // Facts have no field for a provenance tag, so from here on a constraint loses its tag
          // and reads back without one.
          return Facts{.kind = "constrained", .constraint_kind = "prefix", .prefix = shape.prefix};
        } else if constexpr (std::is_same_v<Shape, Value::Suffix>) {
          return Facts{.kind = "constrained", .constraint_kind = "suffix", .suffix = shape.suffix};
        } else if constexpr (std::is_same_v<Shape, Value::PrefixSuffix>) {
          // The minimum changes unit and can shrink on a round trip: 10 bytes for "btn-" and "-lg"
          // become 8 code units, and these are read back as 8 bytes. The constraint gets looser
          // but still admits every string it did before.
          return Facts{.kind = "constrained",
                       .constraint_kind = "prefixSuffix",
                       .prefix = shape.prefix,
                       .suffix = shape.suffix,
                       .min_len = prefix_suffix_lower_bound(shape)};
        } else if constexpr (std::is_same_v<Shape, Value::CharInclusion>) {
          return Facts{.kind = "constrained",
                       .constraint_kind = "charInclusion",
                       .char_must = shape.must_chars,
                       .char_may = shape.may_chars,
                       .may_include_other_chars = shape.may_include_other_chars};
        } else if constexpr (std::is_same_v<Shape, Value::Composite>) {
          return Facts{.kind = "constrained",
                       .constraint_kind = "composite",
                       .prefix = shape.prefix,
                       .suffix = shape.suffix,
                       .min_len = composite_lower_bound(shape),
                       .char_must = shape.must_chars,
                       .char_may = shape.may_chars,
                       .may_include_other_chars = shape.may_include_other_chars};
        } else {
          // Makes a shape added to the variant fail to compile here until it has a mapping,
          // instead of silently turning into top.
          static_assert(std::is_same_v<Shape, Value::Top>, "every shape maps to facts");
          return top;
        }
      },
      value.shape);
}

}  // namespace zavel_abstract_value::facts
