// The reduced product of the constraint shapes of a class value. Prefix,
// suffix, prefixSuffix, charInclusion, composite and top all describe strings
// by the same five facts: a required prefix, a required suffix, characters
// every string holds, characters a string may hold, and a least byte length.
// Here a value becomes one record of those axes, inclusion, membership, join,
// concatenation and intersection are computed axis by axis, and the result is
// turned back into the tightest value the constructors of `domain` can state.
// The algebra falls back on these operations where its shape rules stop, the
// selector projection tests names with them, and two entry points serve
// reports: the summary record of one value and the trace of meeting a list of
// constraints one by one. The same trace, per type-fact entry of the engine
// input, is what the expression-domain input producer writes.
//
// Invariants: a product only holds what its value says; reduction normalises
// the character sets, so the axes are character-set texts even for a value
// read from JSON. Bottom, exact, finite sets and automata have no product, and
// the entry points on values answer absent for them rather than guess. No
// function fails, each is linear or n log n in the texts it is given (lengths
// add with saturation), and the iteration makes one pass over its inputs and
// one checking pass. Pure functions, any thread.
#pragma once

#include "zavel-abstract-value/src/types.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_abstract_value::reduced_product {

/// JSON {"prefix"}: the prefix axis of a summary.
struct ReducedClassValuePrefixAxisV0 {
  std::string prefix{};
  bool operator==(const ReducedClassValuePrefixAxisV0&) const = default;
};

/// JSON {"suffix"}: the suffix axis of a summary.
struct ReducedClassValueSuffixAxisV0 {
  std::string suffix{};
  bool operator==(const ReducedClassValueSuffixAxisV0&) const = default;
};

/// The character axis of a summary. `may_include_other_chars` is true exactly
/// when `allowed_chars` is absent.
struct ReducedClassValueCharInclusionAxisV0 {
  std::string must_chars{};
  std::optional<std::string> allowed_chars{};
  bool may_include_other_chars = true;
  bool operator==(const ReducedClassValueCharInclusionAxisV0&) const = default;
};

/// The summary of one product ("zavel-abstract-value.reduced-product"): its
/// axes as they are, with the least length they force.
struct ReducedClassValueProductV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-abstract-value.reduced-product";
  AbstractClassValueKind source_value_kind = AbstractClassValueKind::Top;  // written as its label
  std::optional<ReducedClassValuePrefixAxisV0> prefix{};
  std::optional<ReducedClassValueSuffixAxisV0> suffix{};
  ReducedClassValueCharInclusionAxisV0 char_inclusion{};
  std::optional<uint64_t> min_length{};
  uint64_t lower_bound_length = 0;  // the effective minimum
  bool operator==(const ReducedClassValueProductV0&) const = default;
};

/// A product the other operand's prefix or suffix contradicts: neither text
/// starts (or ends) the other, so no string meets both.
struct AffixConflict {
  bool operator==(const AffixConflict&) const = default;
};

/// The affix two products share when met: absent when neither has one.
using AffixIntersection = std::variant<std::optional<std::string>, AffixConflict>;

/// The constraint shapes as one conjunction of five axes; an absent axis
/// constrains nothing. Not serialised: reports write its summary.
struct ReducedClassValueProductDomainV0 {
  std::optional<std::string> prefix{};         // every string starts with it
  std::optional<std::string> suffix{};         // every string ends with it
  std::string must_chars{};                    // character set every string holds
  std::optional<std::string> allowed_chars{};  // when present, every character is in it
  std::optional<uint64_t> min_length{};        // bytes
  bool operator==(const ReducedClassValueProductDomainV0&) const = default;

  /// The fewest bytes of a string of the product: `min_length` when present,
  /// else what the affixes and must-characters force
  /// (`domain::composite_min_length_for_constraints`).
  uint64_t effective_min_length() const;

  /// The must-characters with those of the affixes, as a character set.
  std::string guaranteed_chars() const;

  /// Whether `text` meets every axis: long enough, the affixes at its ends,
  /// every guaranteed character in it and, with `allowed_chars`, no other.
  bool matches_string(std::string_view text) const;

  /// Whether every string of this product is one of `other`'s, judged axis by
  /// axis: `other`'s prefix and suffix extended here, its minimum reached by
  /// the effective one, its must-characters guaranteed, and, when it
  /// restricts characters, a restriction here within its own. True only for
  /// a true inclusion; some inclusions the axes cannot show answer false.
  bool is_subset_of(const ReducedClassValueProductDomainV0& other) const;

  /// The least product holding both: common affixes cut at a token boundary,
  /// the characters both guarantee, both allowances when both restrict, the
  /// smaller effective minimum. Absent when that leaves no affix, no
  /// allowance and no required character: nothing a product can say.
  std::optional<ReducedClassValueProductDomainV0>
  join(const ReducedClassValueProductDomainV0& other) const;

  /// Every string of this product followed by one of `other`: this prefix,
  /// `other`'s suffix, the characters either guarantees, both allowances
  /// when both restrict, the sum of the effective minimums. Absent as for
  /// `join`.
  std::optional<ReducedClassValueProductDomainV0>
  concat(const ReducedClassValueProductDomainV0& other) const;

  /// The strings of both: the longer of two compatible affixes, the larger
  /// minimum, the must-characters of both and of the affixes, the characters
  /// both allow. Absent when the affixes contradict or a required character
  /// is not allowed.
  std::optional<ReducedClassValueProductDomainV0>
  intersect(const ReducedClassValueProductDomainV0& other) const;

  /// The tightest class value of the product, tagged `provenance`: a prefix,
  /// suffix or prefixSuffix value when characters are unrestricted and the
  /// affixes hold every required one (a lone prefix or suffix drops the
  /// minimum); top tagged reducedProductUnconstrained when nothing is
  /// constrained; bottom when no character is allowed and none is required;
  /// otherwise `domain::composite_class_value`, which gives charInclusion
  /// when there is no affix. Consumes the product.
  AbstractClassValueV0 into_abstract_value(AbstractClassValueProvenanceV0 provenance) &&;

  /// The summary record, naming `source_kind` as the kind the product came
  /// from.
  ReducedClassValueProductV0 into_product_summary(AbstractClassValueKind source_kind) const;
};

/// The product of a constraint shape or top, the character sets normalised;
/// absent for bottom, exact, finite sets and automata, which the value
/// lattice handles by their strings.
std::optional<ReducedClassValueProductDomainV0>
reduce_class_value_product(const AbstractClassValueV0& value);

/// The prefix both products keep: with both present, their longest common
/// prefix cut at a token boundary (`domain::meaningful_longest_common_prefix`),
/// absent when that is empty; absent when either is.
std::optional<std::string> join_prefixes(const std::optional<std::string>& a,
                                         const std::optional<std::string>& b);

/// The mirror image of `join_prefixes`, over common suffixes.
std::optional<std::string> join_suffixes(const std::optional<std::string>& a,
                                         const std::optional<std::string>& b);

/// The prefix of the strings of both: the longer when it starts with the
/// other, a conflict when neither starts the other, the present one when one
/// is, absent when none is.
AffixIntersection intersect_prefixes(const std::optional<std::string>& a,
                                     const std::optional<std::string>& b);

/// The mirror image of `intersect_prefixes`, with ends-with.
AffixIntersection intersect_suffixes(const std::optional<std::string>& a,
                                     const std::optional<std::string>& b);

/// Whether both values reduce and the first's product lies in the second's;
/// false when either does not reduce.
bool reduced_product_class_value_is_subset(const AbstractClassValueV0& a,
                                           const AbstractClassValueV0& b);

/// The join of two values: of their finite languages when both have one
/// (`automaton::join_automaton_class_values`), else of their products,
/// tagged compositeJoin. Absent when a value neither lists nor reduces, or
/// the products' join says nothing.
std::optional<AbstractClassValueV0>
join_reduced_product_class_values(const AbstractClassValueV0& a, const AbstractClassValueV0& b);

/// The intersection of the products of two values, tagged compositeJoin;
/// absent when either does not reduce or the products contradict.
std::optional<AbstractClassValueV0>
intersect_reduced_product_class_values(const AbstractClassValueV0& a,
                                       const AbstractClassValueV0& b);

/// The concatenation of two values: of their finite languages when both have
/// one (`automaton::concatenate_automaton_class_values`), else of their
/// products, tagged compositeConcat. Absent as for the join.
std::optional<AbstractClassValueV0>
concatenate_reduced_product_class_values(const AbstractClassValueV0& a,
                                         const AbstractClassValueV0& b);

/// The summary of the product of `value`, naming its kind; absent when it
/// does not reduce.
std::optional<ReducedClassValueProductV0>
summarize_reduced_class_value_product(const AbstractClassValueV0& value);

/// One step of an iteration: an input skipped, met, or met into nothing.
/// `operation` and `reason` are views of constants.
struct ReducedClassValueProductIterationStepV0 {
  uint64_t iteration = 0;  // 1-based
  std::string_view operation{};
  AbstractClassValueKind input_value_kind = AbstractClassValueKind::Top;
  AbstractClassValueKind result_kind = AbstractClassValueKind::Top;  // of the running result
  bool changed = false;
  bool monotone_with_previous = true;
  std::string_view reason{};
  bool operator==(const ReducedClassValueProductIterationStepV0&) const = default;
};

/// The trace of meeting a list of constraint values
/// ("zavel-abstract-value.reduced-product-iteration").
struct ReducedClassValueProductIterationV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-abstract-value.reduced-product-iteration";
  uint64_t input_count = 0;
  uint64_t applied_constraint_count = 0;  // inputs that reduced and were met
  uint64_t iteration_count = 0;           // steps
  bool converged = true;
  bool monotone_witness_valid = true;
  AbstractClassValueKind result_kind = AbstractClassValueKind::Top;
  AbstractClassValueV0 result_value{};
  std::optional<ReducedClassValueProductV0> final_product{};  // absent after bottom
  std::vector<ReducedClassValueProductIterationStepV0> steps{};
  bool operator==(const ReducedClassValueProductIterationV0&) const = default;
};

/// Meets `values` one by one, starting from the unconstrained product. An
/// input that does not reduce is skipped; a meet that contradicts ends the
/// iteration in bottom, without a final product and without looking at later
/// inputs. Otherwise the result is the last product as a value tagged
/// compositeJoin (top tagged reducedProductUnconstrained for an empty list),
/// and a second pass meets every reducing input with it again to tell whether
/// the result is stable.
ReducedClassValueProductIterationV0
iterate_reduced_class_value_product_constraints(std::span<const AbstractClassValueV0> values);

/// One type-fact entry of the engine input: the expression it describes and
/// what its source states of the strings it produces.
struct EngineInputTypeFactEntryV0 {
  std::string file_path{};
  std::string expression_id{};
  ExternalStringTypeFactsV0 string_type_facts{};
  bool operator==(const EngineInputTypeFactEntryV0&) const = default;
};

/// The reduced value domain kind of the facts of `entry`: "none" for facts of
/// kind "unknown", else the kind label of the value they reduce to
/// (`facts::reduced_value_domain_kind_from_facts`). The per-entry functions
/// are the one place this module calls up into the facts layer, which reduces
/// through the algebra and so through this module; nothing there calls back
/// into them.
std::string map_reduced_expression_value_domain_kind(const EngineInputTypeFactEntryV0& entry);

/// One entry of "engine-input-producers.expression-domain-reduced-product-iteration":
/// the iteration over the constraints one expression's facts state.
struct ExpressionDomainReducedProductIterationEntryV0 {
  std::string expression_id{};
  std::string file_path{};
  std::string input_value_kind{};  // `map_reduced_expression_value_domain_kind`
  uint64_t axis_constraint_count = 0;
  ReducedClassValueProductIterationV0 iteration{};
  bool operator==(const ExpressionDomainReducedProductIterationEntryV0&) const = default;
};

/// Per entry, in order, the iteration over the constraints its facts state:
/// a prefix value of its prefix and a suffix value of its suffix when given
/// (even empty), then a character-inclusion value when any character fact or
/// the flag is. An entry stating none of them gives no entry.
std::vector<ExpressionDomainReducedProductIterationEntryV0>
iterate_expression_domain_reduced_products(std::span<const EngineInputTypeFactEntryV0> entries);

/// Writers: one JSON object per record, keys in declaration order, an absent
/// optional field left out (never null), kinds as their labels.
/// `json_writer::to_tree` gives the same keys, in the same order, as a value
/// tree.
void write_json(json_writer::JsonSink& sink, const ReducedClassValueProductV0& summary);
void write_json(json_writer::JsonSink& sink, const ReducedClassValueProductIterationStepV0& step);
void write_json(json_writer::JsonSink& sink, const ReducedClassValueProductIterationV0& iteration);
void write_json(json_writer::JsonSink& sink,
                const ExpressionDomainReducedProductIterationEntryV0& entry);

}  // namespace zavel_abstract_value::reduced_product
