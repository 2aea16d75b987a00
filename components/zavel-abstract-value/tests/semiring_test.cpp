/*
 * Checks that paths compose into per-label counts, that those counts project into a polynomial
 * summary, and that a semiring description is judged correctly against its laws. Table rows go
 * through linear_of and come back as one short line of text, so a failure shows which value moved.
 * The JSON tests compare whole documents, which pins key order as well as values. Labels sit in
 * named vectors, because the paths view them until the counts are composed.
 */
#include "zavel-abstract-value/src/semiring.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_abstract_value::semiring {
namespace {

using Path = LinearProvenancePathV0;
using Semiring = NaturalCountProvenanceSemiringV0;

template <class Record> std::string compact_json(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// The terms as "label:coefficient" joined by spaces, which a failure prints
// readably.
std::string terms_text(const NaturalCountLinearProvenanceV0& linear) {
  std::string out;
  for (const LinearProvenanceTermV0& term : linear.terms) {
    // Testing the output instead of an index is enough, since a term adds at least its colon and
    // number: an empty label with coefficient 4 gives ":4", and the next term still gets its
    // space.
    if (!out.empty()) out += ' ';
    out += term.label + ":" + std::to_string(term.coefficient);
  }
  return out;
}

NaturalCountLinearProvenanceV0 linear_of(const std::vector<Path>& paths) {
  return NaturalCountLinearProvenanceV0::from_composed_paths(paths);
}

// Keeps the label texts of a test alive while paths view them.
const std::vector<std::string_view> AB = {"a", "b"};
const std::vector<std::string_view> B = {"b"};
const std::vector<std::string_view> C = {"c"};

TEST(LinearProvenance, ComposesPathsIntoTermsInFirstAppearanceOrder) {
  const std::vector<std::string_view> repeated = {"b", "a", "b"};
  const std::vector<std::string_view> empty_label = {""};
  struct Case {
    std::string_view name;
    std::vector<Path> paths;
    std::string_view terms;
  };
  // In the first row the path over a and b adds 2 to both and the path over b adds 3, giving a:2
  // and b:5. In the saturation row b reaches 200 + 100 = 300, is held at 255, and stays there when
  // the third path adds 255 more. An unsupported path adds 0 but still creates the term.
  const Case cases[] = {
      {"counts add per label", {Path::supported(AB, 2), Path::supported(B, 3)}, "a:2 b:5"},
      {"a label twice in a path counts twice", {Path::supported(repeated, 1)}, "b:2 a:1"},
      {"an unsupported path still lists its labels",
       {Path::supported(AB, 2), Path::unsupported(C)},
       "a:2 b:2 c:0"},
      {"coefficients saturate at 255",
       {Path::supported(B, 200), Path::supported(B, 100), Path::supported(AB, 255)},
       "b:255 a:255"},
      {"an empty label is a label", {Path::supported(empty_label, 4)}, ":4"},
      {"no paths", {}, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(terms_text(linear_of(c.paths)), c.terms);
  }
}

TEST(LinearProvenance, OwnsItsLabelsAfterThePathsAreGone) {
  NaturalCountLinearProvenanceV0 linear;
  {
    std::string label = "fact:1";
    const std::vector<std::string_view> labels = {label};
    linear = linear_of({Path::supported(labels, 1)});
    // The string and its views end with this block while linear lives on. Overwriting the text
    // first means a term that merely viewed it would show wrong characters, even if the dead
    // memory still happened to be readable.
    label.assign("clobbered");
  }
  EXPECT_EQ(terms_text(linear), "fact:1:1");
}

TEST(LinearProvenance, WritesItsRecord) {
  EXPECT_EQ(compact_json(linear_of({Path::supported(AB, 2), Path::supported(B, 3)})),
            R"({"schemaVersion":"0","product":"zavel-abstract-value.linear-provenance",)"
            R"("layerMarker":"qtt-graded","featureGate":"qtt-provenance",)"
            R"("semiringIdentifier":"naturalCount","semiring":{"zero":0,"one":1,)"
            R"("addition":"plus","multiplication":"times","idempotentAddition":false},)"
            R"("termCount":2,"terms":[{"coefficient":2,"label":"a"},)"
            R"({"coefficient":5,"label":"b"}]})");
}

TEST(PolynomialProvenance, WritesVariablesTermsAndProjections) {
  const std::vector<std::string_view> a = {"a"};
  // The counts are 2 and 0, so both why and whyNot have something to list. Confidence is the sum
  // of counts over the number of terms, (2 + 0) over 2, and tropical is the smallest count, 0.
  const NaturalCountLinearProvenanceV0 linear =
      linear_of({Path::supported(a, 2), Path::unsupported(B)});
  EXPECT_EQ(
      compact_json(
          summarize_polynomial_provenance_from_linear_v0(linear, "naturalCountPolynomial")),
      R"({"schemaVersion":"0","product":"zavel-abstract-value.polynomial-provenance",)"
      R"("layerMarker":"qtt-graded","featureGate":"qtt-provenance-polynomial-v0",)"
      R"("polynomialKind":"naturalCountPolynomialOverLabels",)"
      R"("claimLevel":"fixtureWitnessPolynomialProjection","theoremClaimed":false,)"
      R"("selectedLadder":"naturalCountPolynomial","availableLadderTiers":["linearLabels",)"
      R"("naturalCountPolynomial","homomorphicProjections"],"rootOperator":"sum",)"
      R"("variables":[{"variable":"x0","label":"a"},{"variable":"x1","label":"b"}],)"
      R"("terms":[{"coefficient":2,"variables":["x0"]},{"coefficient":0,"variables":["x1"]}],)"
      R"("projections":[{"projectionKind":"why","semiringIdentifier":"lin01","value":"a -> b"},)"
      R"({"projectionKind":"whyNot","semiringIdentifier":"lin01","value":"b"},)"
      R"({"projectionKind":"confidence","semiringIdentifier":"naturalCount","value":"2/2"},)"
      R"({"projectionKind":"tropical","semiringIdentifier":"tropical","value":"0"}]})");
}

// The four projection values, "why | whyNot | confidence | tropical".
std::string projections_text(const NaturalCountLinearProvenanceV0& linear) {
  const PolynomialProvenanceV0 polynomial =
      summarize_polynomial_provenance_from_linear_v0(linear, "");
  std::string out;
  for (const PolynomialProvenanceProjectionV0& projection : polynomial.projections) {
    // Compares addresses instead of testing whether out is empty, because the first projection can
    // itself be empty: with no terms the line must begin with " | ". This needs iteration by
    // reference, as a copy would have its own address.
    if (&projection != &polynomial.projections.front()) out += " | ";
    out += projection.value;
  }
  return out;
}

TEST(PolynomialProvenance, ProjectsWhyWhyNotConfidenceAndTropical) {
  const std::vector<std::string_view> labels_with_empty = {"", "b"};
  const std::vector<std::string_view> empty_label = {""};
  struct Case {
    std::string_view name;
    std::vector<Path> paths;
    std::string_view projections;
  };
  // The counts a:2 and b:5 give a confidence of 7/2 and a tropical value of 2. With no terms the
  // denominator is still 1. In the row named "empty labels" the supported path has already counted
  // the empty label once, so the later unsupported path does not put it into whyNot.
  const Case cases[] = {
      {"no terms", {}, " | noUnsupportedTermsInFixture | 0/1 | 0"},
      {"all supported",
       {Path::supported(AB, 2), Path::supported(B, 3)},
       "a -> b | noUnsupportedTermsInFixture | 7/2 | 2"},
      {"two unsupported",
       {Path::unsupported(AB), Path::supported(C, 1)},
       "a -> b -> c | a -> b | 1/3 | 0"},
      // An empty label still gets its separator, in why and in whyNot.
      {"empty labels",
       {Path::supported(labels_with_empty, 1), Path::unsupported(empty_label)},
       " -> b | noUnsupportedTermsInFixture | 2/2 | 1"},
      {"an empty unsupported label",
       {Path::unsupported(labels_with_empty)},
       " -> b |  -> b | 0/2 | 0"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(projections_text(linear_of(c.paths)), c.projections);
  }
}

TEST(PolynomialProvenance, ConfidenceSumDoesNotWrapPastSixteenBits) {
  // 300 labels at 255 each sum to 76500, which 16 bits would wrap to 10964.
  std::vector<std::string> labels;
  for (int i = 0; i < 300; ++i) labels.push_back("l" + std::to_string(i));
  // The views point into the strings of labels, so that vector must be complete by now: a later
  // push_back could move the strings and leave the views dangling.
  const std::vector<std::string_view> views(labels.begin(), labels.end());
  const PolynomialProvenanceV0 polynomial =
      summarize_polynomial_provenance_from_linear_v0(linear_of({Path::supported(views, 255)}), "");
  EXPECT_EQ(polynomial.projections[2].value, "76500/300");
  EXPECT_EQ(polynomial.projections[3].value, "255");
  EXPECT_EQ(polynomial.variables.back().variable, "x299");
}

// The seven laws and their conjunction as "1" and "0", in report order.
std::string laws_text(const ProvenanceSemiringLawReportV0& report) {
  std::string out;
  // This order gives each digit of the expected strings its meaning. The last digit is the
  // conjunction, so one failed law shows up as two zeros.
  for (bool law :
       {report.additive_identity, report.multiplicative_identity, report.zero_annihilates,
        report.additive_associativity, report.multiplicative_associativity, report.distributivity,
        report.idempotence_matches, report.laws_hold}) {
    out += law ? '1' : '0';
  }
  return out;
}

TEST(SemiringLaws, CheckTheDescriptionOnFixtures) {
  struct Case {
    std::string_view name;
    Semiring semiring;
    std::vector<uint16_t> fixtures;
    std::string_view
        laws;  // identity+, identity*, annihilation, assoc+, assoc*, distrib, idem, all
  };
  // A zero of 1 breaks 1 + x = x and 1 * x = 1; a one of 2 breaks 2 * x = x. Idempotence compares
  // the claim with whether x + x = x holds for the given fixtures: 1 + 1 = 2 refutes a claim of
  // true, while 0 and the saturated 65535 + 65535 = 65535 offer nothing to back a claim of false.
  // In the last row 300 * 300 saturates to 65535.
  const Case cases[] = {
      {"natural counts", {}, {0, 1, 2, 3}, "11111111"},
      {"claimed idempotent", {.idempotent_addition = true}, {0, 1, 2, 3}, "11111100"},
      {"zero of 1", {.zero = 1}, {0, 1, 2, 3}, "01011110"},
      {"one of 2", {.one = 2}, {0, 1, 2, 3}, "10111110"},
      {"empty fixtures give no witness of non-idempotence", {}, {}, "11111100"},
      {"empty fixtures hold an idempotent claim vacuously",
       {.idempotent_addition = true},
       {},
       "11111111"},
      {"only idempotent values: no witness", {}, {0, 65535, 0}, "11111100"},
      // Saturation keeps the laws at the top of the range.
      {"saturating values", {}, {1, 300, 40000, 65535}, "11111111"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ProvenanceSemiringLawReportV0 report =
        verify_provenance_semiring_laws_on_fixtures(c.semiring, c.fixtures);
    EXPECT_EQ(laws_text(report), c.laws);
    // Repeats count too: the fixtures 0, 65535, 0 are reported as 3.
    EXPECT_EQ(report.fixture_count, c.fixtures.size());
  }
}

}  // namespace
}  // namespace zavel_abstract_value::semiring
