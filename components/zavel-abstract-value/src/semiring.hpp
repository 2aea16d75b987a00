// Provenance of query answers: which labelled facts support an answer and how
// often. A linear provenance is a weighted list of labels composed from the
// derivation paths of an answer; its polynomial form gives each label a
// variable and reads four fixed projections off the sum (why, why not,
// confidence, tropical). The counts live in the natural-count semiring, which
// is described rather than computed with, and `verify_provenance_semiring_laws_on_fixtures`
// tests such a description against the semiring laws on a few values.
//
// Invariants: terms keep the order in which their labels first appear and no
// two terms share a label (byte equality); coefficients saturate instead of
// wrapping. No function fails. Pure functions, any thread.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_abstract_value::semiring {

/// The description of the natural-count semiring. The texts name the
/// operations for readers of the record; computation never reads them. The
/// law check uses `zero`, `one` and `idempotent_addition`.
struct NaturalCountProvenanceSemiringV0 {
  static constexpr std::string_view IDENTIFIER = "naturalCount";

  uint8_t zero = 0;
  uint8_t one = 1;
  std::string addition = "plus";
  std::string multiplication = "times";
  bool idempotent_addition = false;
  bool operator==(const NaturalCountProvenanceSemiringV0&) const = default;
};

/// One derivation path: the labels it uses, in order, and how many times it
/// supports the answer (0 for a path that does not). The labels are views of
/// the caller's texts, which must outlive the path.
struct LinearProvenancePathV0 {
  std::vector<std::string_view> labels{};
  uint8_t count = 0;
  bool operator==(const LinearProvenancePathV0&) const = default;

  /// A path supporting the answer `count` times; copies the list of views.
  static LinearProvenancePathV0 supported(std::span<const std::string_view> labels, uint8_t count);
  /// A path supporting the answer no times; copies the list of views.
  static LinearProvenancePathV0 unsupported(std::span<const std::string_view> labels);
};

/// One label with its weight; the weight saturates at 255.
struct LinearProvenanceTermV0 {
  uint8_t coefficient = 0;
  std::string label{};
  bool operator==(const LinearProvenanceTermV0&) const = default;
};

/// A weighted list of labels over the semiring described by `Semiring`
/// ("zavel-abstract-value.linear-provenance"). "termCount" is written as the
/// number of terms.
template <class Semiring> struct LinearProvenanceV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-abstract-value.linear-provenance";
  std::string_view layer_marker = "qtt-graded";
  std::string_view feature_gate = "qtt-provenance";
  std::string_view semiring_identifier = Semiring::IDENTIFIER;
  Semiring semiring{};
  std::vector<LinearProvenanceTermV0> terms{};  // in first-appearance order
  bool operator==(const LinearProvenanceV0&) const = default;

  /// The sum of `paths`: every label of every path, in order, adds the path's
  /// count to the term of that label (saturating at 255), or appends a term
  /// with the count as coefficient when the label is new, so a label listed
  /// twice in a path counts twice and an unsupported path still lists its
  /// labels with weight 0. Linear in the total number of labels.
  static LinearProvenanceV0 from_composed_paths(std::span<const LinearProvenancePathV0> paths);
};

using NaturalCountLinearProvenanceV0 = LinearProvenanceV0<NaturalCountProvenanceSemiringV0>;

template <>
NaturalCountLinearProvenanceV0
NaturalCountLinearProvenanceV0::from_composed_paths(std::span<const LinearProvenancePathV0> paths);

/// A variable of a polynomial: "x" and the index of its term, and the term's
/// label.
struct PolynomialProvenanceVariableV0 {
  std::string variable{};
  std::string label{};
  bool operator==(const PolynomialProvenanceVariableV0&) const = default;
};

/// One monomial: a coefficient times the product of `variables` (here always
/// one variable).
struct PolynomialProvenanceTermV0 {
  uint16_t coefficient = 0;
  std::vector<std::string> variables{};
  bool operator==(const PolynomialProvenanceTermV0&) const = default;
};

/// One projection of a polynomial into another semiring, as text.
/// `projection_kind` and `semiring_identifier` are views of constants.
struct PolynomialProvenanceProjectionV0 {
  std::string_view projection_kind{};
  std::string_view semiring_identifier{};
  std::string value{};
  bool operator==(const PolynomialProvenanceProjectionV0&) const = default;
};

/// A linear provenance as a sum of monomials over label variables
/// ("zavel-abstract-value.polynomial-provenance"), with its projections "why",
/// "whyNot", "confidence" and "tropical" in that order.
struct PolynomialProvenanceV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-abstract-value.polynomial-provenance";
  std::string_view layer_marker = "qtt-graded";
  std::string_view feature_gate = "qtt-provenance-polynomial-v0";
  std::string_view polynomial_kind = "naturalCountPolynomialOverLabels";
  std::string_view claim_level = "fixtureWitnessPolynomialProjection";
  bool theorem_claimed = false;
  std::string selected_ladder{};
  std::array<std::string_view, 3> available_ladder_tiers = {
      "linearLabels", "naturalCountPolynomial", "homomorphicProjections"};
  std::string_view root_operator = "sum";
  std::vector<PolynomialProvenanceVariableV0> variables{};  // one per linear term
  std::vector<PolynomialProvenanceTermV0> terms{};          // one per linear term
  std::vector<PolynomialProvenanceProjectionV0> projections{};
  bool operator==(const PolynomialProvenanceV0&) const = default;
};

/// The polynomial of `linear`, with `selected_ladder` copied as given. Term i
/// becomes variable "x<i>" and the monomial of its coefficient. Projections:
/// "why" joins every label with " -> "; "whyNot" joins the labels of weight 0
/// the same way, or is "noUnsupportedTermsInFixture" when there are none;
/// "confidence" is the sum of the coefficients, "/", and the number of terms
/// (at least 1); "tropical" is the least coefficient, "0" without terms. The
/// confidence sum is exact however many terms there are: a sum that wrapped
/// would report a large support as a small one.
PolynomialProvenanceV0
summarize_polynomial_provenance_from_linear_v0(const NaturalCountLinearProvenanceV0& linear,
                                               std::string_view selected_ladder);

/// What the law check found ("zavel-abstract-value.provenance-semiring-law-report");
/// kept in memory, not written.
struct ProvenanceSemiringLawReportV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-abstract-value.provenance-semiring-law-report";
  std::string_view layer_marker = "qtt-graded";
  std::string_view feature_gate = "qtt-provenance";
  std::string_view semiring_identifier = NaturalCountProvenanceSemiringV0::IDENTIFIER;
  uint64_t fixture_count = 0;
  bool additive_identity = false;
  bool multiplicative_identity = false;
  bool zero_annihilates = false;
  bool additive_associativity = false;
  bool multiplicative_associativity = false;
  bool distributivity = false;
  bool idempotence_matches = false;
  bool laws_hold = false;  // all seven above
  bool operator==(const ProvenanceSemiringLawReportV0&) const = default;
};

/// Tests `semiring` on `fixtures` with addition and multiplication on 16-bit
/// values saturating at 65535 and the description's zero and one: identities,
/// annihilation, both associativities and distributivity for every value
/// (every triple), and the idempotence the description claims: every value
/// with a ⊕ a = a when it claims it, some value with a ⊕ a ≠ a when it does
/// not. Empty fixtures satisfy every law vacuously but give no witness of
/// non-idempotence. `fixture_count` counts the list as given; the triple laws
/// are checked over its distinct values, so the work is cubic in their number
/// (the query layer passes four).
ProvenanceSemiringLawReportV0
verify_provenance_semiring_laws_on_fixtures(const NaturalCountProvenanceSemiringV0& semiring,
                                            std::span<const uint16_t> fixtures);

/// Writers: one JSON object per record, keys in declaration order; the
/// semiring description as "zero", "one", "addition", "multiplication",
/// "idempotentAddition", and the linear provenance with "termCount" before
/// "terms".
void write_json(json_writer::JsonSink& sink, const NaturalCountProvenanceSemiringV0& semiring);
void write_json(json_writer::JsonSink& sink, const LinearProvenanceTermV0& term);
void write_json(json_writer::JsonSink& sink, const NaturalCountLinearProvenanceV0& linear);
void write_json(json_writer::JsonSink& sink, const PolynomialProvenanceVariableV0& variable);
void write_json(json_writer::JsonSink& sink, const PolynomialProvenanceTermV0& term);
void write_json(json_writer::JsonSink& sink, const PolynomialProvenanceProjectionV0& projection);
void write_json(json_writer::JsonSink& sink, const PolynomialProvenanceV0& polynomial);

}  // namespace zavel_abstract_value::semiring
