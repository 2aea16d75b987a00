// The constructors every producer of constraint-shaped class values goes
// through, and the text helpers the rest of the class-value domain shares:
// character sets, the overlap of a prefix with a suffix, common affixes cut at
// a token boundary. Also the precision label of a value and the capability
// summary of the abstract domains.
//
// Invariants: a constructor normalises what it is given (character sets
// sorted and deduplicated, the may-characters containing the must-characters,
// a minimum length raised to what the affixes force), so that equal sets get
// equal records as far as the shapes allow; input that constrains nothing
// becomes top tagged unconstrainedInput. No function fails. A character is one
// code point as the engine decodes UTF-8 (a byte that starts no well-formed
// sequence is a character of its own); characters order by their bytes, which
// for UTF-8 is code-point order; lengths count bytes; texts are cut only at
// character boundaries. Every function is linear or n log n in its input and
// may be called from any thread.
#pragma once

#include "zavel-abstract-value/src/types.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_abstract_value::domain {

/// How far a value can be trusted to describe what an expression produces.
/// JSON "exact", "conservative", "heuristic", "unknown".
enum class FactPrecision : uint8_t {
  Exact,
  Conservative,
  Heuristic,
  Unknown,
};

/// The JSON name of `precision`; a view of a constant.
std::string_view fact_precision_name(FactPrecision precision);

/// What the abstract domains can do, as one constant product record
/// ("zavel-abstract-value.domain").
struct AbstractValueDomainSummaryV0 {
  std::string schema_version{};
  std::string product{};
  std::vector<std::string> domain_kinds{};
  uint64_t max_finite_class_values = 0;
  bool reduced_product_structure_ready = false;
  std::vector<std::string> reduced_product_axes{};
  std::vector<std::string> reduced_product_operations{};
  std::vector<std::string> reduced_product_consumers{};
  std::vector<std::string> selector_projection_certainties{};
  bool provenance_tree_ready = false;
  std::vector<std::string> provenance_tree_scopes{};
  bool cascade_family_substrate_ready = false;
  std::string cascade_family_framing{};
  std::string cascade_family_claim_level{};
  bool operator==(const AbstractValueDomainSummaryV0&) const = default;
};

/// The characters of `text`, each once, in ascending order: "ccab" gives
/// "abc".
std::string normalize_char_set(std::string_view text);

/// Whether every character of `a` occurs in `b`; true for an empty `a`, so a
/// non-empty `a` is never a subset of an empty `b`.
bool char_set_is_subset(std::string_view a, std::string_view b);

/// The characters of `a` that occur in `b`, as a character set.
std::string intersect_char_sets(std::string_view a, std::string_view b);

/// The most bytes that end `prefix` and start `suffix` alike, cut at character
/// boundaries of both: "btn-" and "-lg" overlap by 1, "abab" and "abab" by 4,
/// texts sharing nothing by 0. Linear in the two lengths.
uint64_t prefix_suffix_overlap_len(std::string_view prefix, std::string_view suffix);

/// The fewest bytes of a text that starts with `prefix` and ends with
/// `suffix`: both lengths less their overlap.
uint64_t prefix_suffix_min_length(std::string_view prefix, std::string_view suffix);

/// The value of the strings starting with `prefix`, ending with `suffix` and
/// at least `min_length` bytes long. Both empty: top tagged
/// unconstrainedInput (`provenance` dropped). One empty: a suffix or prefix
/// value with `provenance` (`min_length` dropped). Otherwise prefixSuffix with
/// `provenance` and the minimum raised to `prefix_suffix_min_length`.
AbstractClassValueV0
prefix_suffix_class_value(std::string prefix, std::string suffix,
                          std::optional<uint64_t> min_length,
                          std::optional<AbstractClassValueProvenanceV0> provenance);

/// The value of the strings holding every character of `must_chars` and, when
/// not `may_include_other_chars`, no character outside `may_chars` and
/// `must_chars`. Both sets are normalised and the may-set gains the
/// must-set. Other characters allowed and nothing required: top tagged
/// unconstrainedInput. Other characters refused and nothing allowed: bottom.
AbstractClassValueV0
char_inclusion_class_value(std::string_view must_chars, std::string_view may_chars,
                           std::optional<AbstractClassValueProvenanceV0> provenance,
                           bool may_include_other_chars);

/// The tightest value of `constraints`, a composite whose fields need not be
/// normalised (an empty prefix or suffix counts as absent). The characters of
/// the affixes join the must-characters, and the must-characters the
/// may-characters. No affix and no required character: top tagged
/// unconstrainedInput when other characters are allowed or none is. No affix
/// otherwise: `char_inclusion_class_value`. With an affix: a composite keeping
/// the non-empty affixes, the given minimum when it reaches
/// `composite_min_length_for_constraints` and that bound otherwise, the
/// normalised sets, the flag and the provenance.
AbstractClassValueV0 composite_class_value(AbstractClassValueV0::Composite constraints);

/// The fewest bytes of a text that starts with `prefix`, ends with `suffix`
/// (empty when absent) and holds every character of `must_chars`. Characters
/// the affixes lack are added once each at their byte length, and then no
/// overlap of the affixes is credited; otherwise the affixes less their
/// overlap. Repeated must-characters count once.
uint64_t composite_min_length_for_constraints(std::string_view prefix, std::string_view suffix,
                                              std::string_view must_chars);

/// The longest text that starts every text of `texts`, whole characters only;
/// empty for an empty list.
std::string longest_common_prefix(std::span<const std::string> texts);

/// The longest common prefix that ends at a token boundary, the separators
/// being "-" and "_": the whole common prefix when it ends with a separator
/// or every text either equals it or goes on with a separator; otherwise the
/// common prefix up to its last separator; otherwise (and for an empty list)
/// empty. "btn-primary" and "btn-secondary" give "btn-"; "btn" and "btn-lg"
/// give "btn"; "btnPrimary" and "btnSecondary" give "".
std::string meaningful_longest_common_prefix(std::span<const std::string> texts);

/// The mirror image of `meaningful_longest_common_prefix`, over whole
/// characters from the end: "primary-btn" and "secondary-btn" give "-btn",
/// although their common tail is "ary-btn".
std::string meaningful_longest_common_suffix(std::span<const std::string> texts);

/// The strings of a bottom (none), exact (its one) or finiteSet value (its
/// values in stored order); absent for every other kind, automata included.
std::optional<std::vector<std::string>>
enumerate_finite_class_values(const AbstractClassValueV0& value);

/// Bottom and exact are exact; finiteSet is conservative; an automaton is
/// conservative only with a witness of basis acyclicExact and no authority
/// digest over a well-formed acyclic automaton, heuristic otherwise; the
/// constraint kinds are heuristic; top is unknown.
FactPrecision fact_precision_from_class_value(const AbstractClassValueV0& value);

/// The capability summary; every call returns the same record.
AbstractValueDomainSummaryV0 summarize_zavel_abstract_value_domain();

/// Writes the summary as one JSON object, keys in declaration order.
void write_json(json_writer::JsonSink& sink, const AbstractValueDomainSummaryV0& summary);

}  // namespace zavel_abstract_value::domain
