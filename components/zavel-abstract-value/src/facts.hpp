// String-type facts as abstract class values, and back. Script sources state
// what they know of the class names an expression produces as a small facts
// record (exact literals, a finite set, constraints such as affixes, length
// bounds and characters, or nothing); here such a record becomes a base class
// value, is refined with its constraint details or its literals into a reduced
// value with a recorded derivation, and yields the short labels and counts the
// input producers, the checker and the control-flow analysis put into their
// rows. The reverse mapping states a class value as a facts record for
// consumers outside the abstract domains.
//
// Invariants: no function fails. A kind or constraint kind it does not know
// gives top tagged unconstrainedInput (or the "unknown" and "possible"
// labels); an absent text reads as empty, an absent flag as false. Length
// bounds of a facts record count UTF-16 code units, as the script sources
// measure strings, whereas class values count UTF-8 bytes: a bound crosses
// between the two only in the direction that keeps it a true lower bound. A
// value mapped to facts and back admits every class name (non-empty string)
// it admitted, malformed values read from JSON included; facts from a value
// cost no more than the value itself and the operand wall. Pure functions,
// any thread; nothing is cached.
#pragma once

#include "zavel-abstract-value/src/types.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_abstract_value::facts {

/// One step of the reduction of a facts record. `operation` and `reason` are
/// views of constants: "baseFromFacts" ("mapped input facts to the base
/// abstract value"), "intersectConstraint" ("refined exact or finite facts
/// with constraint details") or "intersectFiniteValues" ("refined constrained
/// facts with explicit finite values").
struct ReducedClassValueDerivationStepV0 {
  std::string_view operation{};
  std::optional<AbstractClassValueKind> input_kind{};       // the value the step started from
  std::optional<AbstractClassValueKind> refinement_kind{};  // the value intersected in
  AbstractClassValueKind result_kind = AbstractClassValueKind::Top;
  /// The produced value's tag, for the constraint kinds and automata only;
  /// bottom, exact, finite sets and top never name one here.
  std::optional<AbstractClassValueProvenanceV0> result_provenance{};
  std::string_view reason{};
  bool operator==(const ReducedClassValueDerivationStepV0&) const = default;
};

/// How a facts record reduced ("zavel-abstract-value.reduced-class-value-derivation").
struct ReducedClassValueDerivationV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-abstract-value.reduced-class-value-derivation";
  std::string input_fact_kind{};
  std::optional<std::string> input_constraint_kind{};
  uint64_t input_value_count = 0;   // distinct literals
  std::string_view reduced_kind{};  // `reduced_value_domain_kind_from_facts`
  std::vector<ReducedClassValueDerivationStepV0> steps{};
  bool operator==(const ReducedClassValueDerivationV0&) const = default;
};

/// The value of a facts record, with the steps that produced it.
using ReducedClassValueWithSteps =
    std::pair<AbstractClassValueV0, std::vector<ReducedClassValueDerivationStepV0>>;

/// The length of `text` in UTF-16 code units: one per character up to U+FFFF,
/// two above. A byte that starts no well-formed UTF-8 sequence counts one, as
/// the replacement character it would become.
uint64_t external_utf16_code_unit_length(std::string_view text);

/// The base value of `facts`, by kind. "exact": the first literal, or bottom
/// when it breaks the length bounds; top tagged unconstrainedInput without a
/// literal (nothing is known, which is not "no string"). "finiteSet": the
/// literals within the length bounds, as a finite language (bottom for none,
/// widened past eight, top with the limit's tag past the operand wall).
/// "constrained": `constrained_class_value_from_facts`. Anything else: top
/// tagged unconstrainedInput.
AbstractClassValueV0 abstract_class_value_from_facts(const ExternalStringTypeFactsV0& facts);

/// The value the constraint details alone describe, by constraint kind and
/// without a tag: a prefix, a suffix, prefix and suffix with `min_len` as a
/// minimum, character inclusion, or a composite of all of them, through the
/// normalising constructors. An absent or unknown constraint kind gives top
/// tagged unconstrainedInput.
AbstractClassValueV0 constrained_class_value_from_facts(const ExternalStringTypeFactsV0& facts);

/// The base value refined step by step: exact and finite facts are
/// intersected with their constraint value when they have constraint details
/// (`max_len` alone counts, although its constraint value is top); every
/// other kind is intersected with its literals within the length bounds when
/// it has any. One or two steps, in the order taken.
ReducedClassValueWithSteps
reduce_abstract_class_value_with_steps(const ExternalStringTypeFactsV0& facts);

/// The value of `reduce_abstract_class_value_with_steps`, without the steps.
AbstractClassValueV0
reduced_abstract_class_value_from_facts(const ExternalStringTypeFactsV0& facts);

/// The derivation record of `facts`.
ReducedClassValueDerivationV0
reduced_class_value_derivation_from_facts(const ExternalStringTypeFactsV0& facts);

/// A copy of the literals, in input order with duplicates, for exact and
/// finite facts that list them; absent otherwise.
std::optional<std::vector<std::string>>
finite_values_from_facts(const ExternalStringTypeFactsV0& facts);

/// The number of distinct literals, whatever the kind; 0 without a list.
uint64_t finite_value_count_for_facts(const ExternalStringTypeFactsV0& facts);

/// How sure a projection of `facts` that resolved `resolved_count` selector
/// names is: "exact", "inferred" or "possible"; a view of a constant. Exact
/// facts are exact for one name; finite facts with d distinct literals are
/// possible when nothing resolved or d is 0, exact when d resolved, inferred
/// otherwise; constrained facts are inferred when anything resolved. Every
/// other case is possible.
std::string_view selector_certainty_from_facts(const ExternalStringTypeFactsV0& facts,
                                               uint64_t resolved_count);

/// The shape behind that certainty: "exact", "constrained" (inferred from a
/// known constraint kind), "boundedFinite" (inferred otherwise) or
/// "unknown"; a view of a constant.
std::string_view selector_certainty_shape_kind_from_facts(const ExternalStringTypeFactsV0& facts,
                                                          uint64_t resolved_count);

/// The same as a label: "exact", "unknown", or for an inferred certainty a
/// phrase naming the constraint kind and the resolved count, as
/// "constrained prefix selector set (3)" or "bounded selector set (2)".
std::string selector_certainty_shape_label_from_facts(const ExternalStringTypeFactsV0& facts,
                                                      uint64_t resolved_count);

/// "exact", "bounded finite (d)" with d the distinct literals, the
/// constrained value shape label, or "unknown" for every other kind.
std::string value_certainty_shape_label_from_facts(const ExternalStringTypeFactsV0& facts);

/// The constraint in words, affixes between backquotes: "constrained prefix
/// `btn-`", "constrained suffix `-lg`", "constrained prefix `a` + suffix `b`",
/// "constrained character inclusion (abc)" ("none" without must-characters),
/// "constrained composite"; "unknown" for an absent or unknown constraint
/// kind.
std::string constrained_value_shape_label_from_facts(const ExternalStringTypeFactsV0& facts);

/// "none" for facts of kind "unknown" exactly; otherwise the kind label of the
/// reduced value, although "unknown" facts reduce too. A view of a constant.
std::string_view reduced_value_domain_kind_from_facts(const ExternalStringTypeFactsV0& facts);

/// "none" for facts of kind "unknown" exactly; otherwise their kind as given.
std::string expression_value_domain_kind_from_facts(const ExternalStringTypeFactsV0& facts);

/// The fewest UTF-16 code units of a string of a prefixSuffix or composite
/// value: the affixes joined at their overlap, or laid end to end with the
/// must-characters they lack between them, plus a third (rounded up) of the
/// bytes the value's minimum demands beyond that, no code unit spanning more
/// than three bytes. Saturates instead of overflowing. Absent for every other
/// kind.
std::optional<uint64_t>
external_utf16_code_unit_min_length_lower_bound(const AbstractClassValueV0& value);

/// `value` as a facts record. Bottom: finite facts without a literal. Exact
/// and finite sets: their strings. An automaton: finite facts of its strings
/// when they can be listed inside the operand wall, otherwise "top" facts, so
/// that an unlisted language is not read back as no string at all. The
/// constraint kinds: constrained facts of the same constraint kind, a
/// prefixSuffix or composite minimum given as
/// `external_utf16_code_unit_min_length_lower_bound`. Top: "top" facts. Never
/// sets `max_len`.
ExternalStringTypeFactsV0
external_string_type_facts_from_abstract_class_value(const AbstractClassValueV0& value);

/// Writers: one JSON object per record, keys in declaration order, an absent
/// optional field left out (never null), kinds as their labels and tags as
/// their JSON names. `json_writer::to_tree` gives the same keys, in the same
/// order, as a value tree.
void write_json(json_writer::JsonSink& sink, const ReducedClassValueDerivationStepV0& step);
void write_json(json_writer::JsonSink& sink, const ReducedClassValueDerivationV0& derivation);

}  // namespace zavel_abstract_value::facts
