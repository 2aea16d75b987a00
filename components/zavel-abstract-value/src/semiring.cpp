/*
 * Turns labelled paths with counts into a provenance sum and its text summaries, and separately
 * tests semiring laws on sample numbers. Paths fold into one linear term per distinct label, and
 * the polynomial step then names those terms by position and renders four projections from them. A
 * count of zero is the marker for "unsupported" throughout: it becomes a zero coefficient, which
 * the "whyNot" projection picks out. The law check shares no state with that pipeline and computes
 * in saturating 16-bit arithmetic.
 */
#include "zavel-abstract-value/src/semiring.hpp"

#include <algorithm>
#include <cstddef>
#include <limits>
#include <optional>
#include <string>
#include <unordered_map>

namespace zavel_abstract_value::semiring {
namespace {

constexpr uint8_t MAX_COEFFICIENT = std::numeric_limits<uint8_t>::max();
constexpr uint32_t MAX_LAW_VALUE = std::numeric_limits<uint16_t>::max();
constexpr std::string_view LABEL_SEPARATOR = " -> ";
constexpr std::string_view NO_UNSUPPORTED_TERMS = "noUnsupportedTermsInFixture";

// The operands promote to int before the addition, so the sum (at most 510) cannot wrap before it
// is clamped: 200 + 100 gives 255, not 44.
uint8_t saturating_add(uint8_t a, uint8_t b) {
  return static_cast<uint8_t>(std::min<unsigned>(a + b, MAX_COEFFICIENT));
}

// The law check's operations: saturating, so that a sum or product that
// leaves the 16-bit range stays comparable instead of wrapping.
uint16_t law_add(uint16_t a, uint16_t b) {
  return static_cast<uint16_t>(std::min<uint32_t>(uint32_t{a} + b, MAX_LAW_VALUE));
}

// Widening first matters: two 16-bit operands would promote to a signed int, which 65535 * 65535
// overflows, while the product fits in 32 unsigned bits.
uint16_t law_multiply(uint16_t a, uint16_t b) {
  return static_cast<uint16_t>(std::min<uint32_t>(uint32_t{a} * b, MAX_LAW_VALUE));
}

// The labels of the terms `keep` accepts, joined with " -> ".
template <class Keep>
std::string join_labels(const std::vector<LinearProvenanceTermV0>& terms, Keep keep) {
  std::string out;
  bool is_first = true;  // not `out.empty()`: an empty label still takes a separator
  for (const LinearProvenanceTermV0& term : terms) {
    if (!keep(term)) continue;
    if (!is_first) out.append(LABEL_SEPARATOR);
    out.append(term.label);
    is_first = false;
  }
  return out;
}

}  // namespace

LinearProvenancePathV0 LinearProvenancePathV0::supported(std::span<const std::string_view> labels,
                                                         uint8_t count) {
  return {.labels = {labels.begin(), labels.end()}, .count = count};
}

// Unsupported is nothing but a count of 0, so `supported(labels, 0)` builds the same path.
LinearProvenancePathV0
LinearProvenancePathV0::unsupported(std::span<const std::string_view> labels) {
  return supported(labels, 0);
}

// Terms keep the order in which their labels are first seen, which later fixes the variable names
// and the order of joined labels. A label repeated inside one path adds that path's count each
// time: labels a, a with count 2 give a the coefficient 4.
template <>
NaturalCountLinearProvenanceV0
NaturalCountLinearProvenanceV0::from_composed_paths(std::span<const LinearProvenancePathV0> paths) {
  NaturalCountLinearProvenanceV0 linear;
  // Keyed by views of the paths' labels, which outlive this call.
  std::unordered_map<std::string_view, std::size_t> term_of_label;
  for (const LinearProvenancePathV0& path : paths) {
    for (std::string_view label : path.labels) {
      // The size before the push is the index the new term will get, so the map entry is right
      // once `push_back` has run. Indices stay valid when the vector grows.
      const auto [found, is_new] = term_of_label.try_emplace(label, linear.terms.size());
      if (is_new) {
        linear.terms.push_back({.coefficient = path.count, .label = std::string(label)});
        continue;
      }
      uint8_t& coefficient = linear.terms[found->second].coefficient;
      // A label ends at 0 only if each of its occurrences had count 0; one supported path is
      // enough to lift it out of the unsupported terms.
      coefficient = saturating_add(coefficient, path.count);
    }
  }
  return linear;
}

// For labels a, b, c with coefficients 2, 0, 1 the projections are why "a -> b -> c", whyNot "b",
// confidence "3/3" and tropical "0". Without terms they are "", the no-unsupported marker, "0/1"
// and "0".
PolynomialProvenanceV0
summarize_polynomial_provenance_from_linear_v0(const NaturalCountLinearProvenanceV0& linear,
                                               std::string_view selected_ladder) {
  PolynomialProvenanceV0 polynomial{.selected_ladder = std::string(selected_ladder)};
  polynomial.variables.reserve(linear.terms.size());
  polynomial.terms.reserve(linear.terms.size());
  uint64_t coefficient_sum = 0;
  std::optional<uint16_t> least_coefficient;
  for (std::size_t i = 0; i < linear.terms.size(); ++i) {
    const LinearProvenanceTermV0& term = linear.terms[i];
    std::string variable = "x" + std::to_string(i);
    // Copies the name, since the term below moves from it; the two pushes cannot swap places as
    // written.
    polynomial.variables.push_back({.variable = variable, .label = term.label});
    polynomial.terms.push_back(
        {.coefficient = term.coefficient, .variables = {std::move(variable)}});
    coefficient_sum += term.coefficient;
    least_coefficient =
        std::min<uint16_t>(least_coefficient.value_or(term.coefficient), term.coefficient);
  }

  const auto is_unsupported = [](const LinearProvenanceTermV0& term) {
    return term.coefficient == 0;
  };
  // Tests the terms rather than the joined text, because a single unsupported term with an empty
  // label also joins to an empty string.
  std::string why_not = std::ranges::any_of(linear.terms, is_unsupported)
                            ? join_labels(linear.terms, is_unsupported)
                            : std::string(NO_UNSUPPORTED_TERMS);
  // At least 1, so the denominator is never zero. The fraction is written unreduced.
  const std::size_t term_count = std::max<std::size_t>(linear.terms.size(), 1);
  polynomial.projections = {
      {.projection_kind = "why",
       .semiring_identifier = "lin01",
       .value = join_labels(linear.terms, [](const LinearProvenanceTermV0&) { return true; })},
      {.projection_kind = "whyNot", .semiring_identifier = "lin01", .value = std::move(why_not)},
      {.projection_kind = "confidence",
       .semiring_identifier = NaturalCountProvenanceSemiringV0::IDENTIFIER,
       .value = std::to_string(coefficient_sum) + "/" + std::to_string(term_count)},
      {.projection_kind = "tropical",
       .semiring_identifier = "tropical",
       .value = std::to_string(least_coefficient.value_or(0))},
  };
  return polynomial;
}

// Only the zero, the one and the idempotence flag come from `semiring`; the operations are the
// local `law_add` and `law_multiply`. The triple laws cost the cube of the number of distinct
// fixtures.
ProvenanceSemiringLawReportV0
verify_provenance_semiring_laws_on_fixtures(const NaturalCountProvenanceSemiringV0& semiring,
                                            std::span<const uint16_t> fixtures) {
  // Every law quantifies over values, so repeated fixtures add nothing but
  // work to the triple laws.
  std::vector<uint16_t> values(fixtures.begin(), fixtures.end());
  // `std::unique` drops only adjacent repeats, hence the sort.
  std::ranges::sort(values);
  values.erase(std::unique(values.begin(), values.end()), values.end());

  const uint16_t zero = semiring.zero;
  const uint16_t one = semiring.one;
  const auto for_all = [&values](auto law) { return std::ranges::all_of(values, law); };
  const auto for_all_triples = [&values](auto law) {
    for (uint16_t a : values) {
      for (uint16_t b : values) {
        for (uint16_t c : values) {
          if (!law(a, b, c)) return false;
        }
      }
    }
    return true;
  };
  const auto is_idempotent = [](uint16_t a) { return law_add(a, a) == a; };

  // Counts the fixtures as passed in, repeats included.
  ProvenanceSemiringLawReportV0 report{.fixture_count = fixtures.size()};
  report.additive_identity = for_all([zero](uint16_t a) { return law_add(zero, a) == a; });
  report.multiplicative_identity = for_all([one](uint16_t a) { return law_multiply(one, a) == a; });
  report.zero_annihilates = for_all([zero](uint16_t a) { return law_multiply(zero, a) == zero; });
  report.additive_associativity = for_all_triples([](uint16_t a, uint16_t b, uint16_t c) {
    return law_add(law_add(a, b), c) == law_add(a, law_add(b, c));
  });
  report.multiplicative_associativity = for_all_triples([](uint16_t a, uint16_t b, uint16_t c) {
    return law_multiply(law_multiply(a, b), c) == law_multiply(a, law_multiply(b, c));
  });
  report.distributivity = for_all_triples([](uint16_t a, uint16_t b, uint16_t c) {
    return law_multiply(a, law_add(b, c)) == law_add(law_multiply(a, b), law_multiply(a, c));
  });
  // A semiring declared non-idempotent needs a fixture that proves it: 1 does (1 + 1 = 2), but 0
  // and the saturated 65535 both add to themselves. With no fixtures the other laws hold
  // vacuously, while this one fails for a non-idempotent semiring and takes `laws_hold` with it.
  report.idempotence_matches = semiring.idempotent_addition
                                   ? for_all(is_idempotent)
                                   : !std::ranges::all_of(values, is_idempotent);
  report.laws_hold = report.additive_identity && report.multiplicative_identity &&
                     report.zero_annihilates && report.additive_associativity &&
                     report.multiplicative_associativity && report.distributivity &&
                     report.idempotence_matches;
  return report;
}

}  // namespace zavel_abstract_value::semiring
