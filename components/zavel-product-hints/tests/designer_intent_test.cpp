/*
 * Follows a selector through the designer-intent hint, from cutting out the token and reading its
 * markers to scoring the conventions, and then checks the JSON of the evidence records. Token and
 * markers are tested on their own, so when those pass, a wrong score points to the scoring. The
 * evidence tests build their records from two fixed helpers whose JSON text stands beside them as
 * constants; a helper and its constant must change together.
 */
#include "zavel-product-hints/src/designer_intent.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_product_hints::designer_intent_test {

using Intent = DesignerIntentClass;
using Candidates = std::array<DesignerIntentScoreV0, 5>;

template <class Record> std::string json_text(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// For "  ..is-open > .x" the outer spaces go, then both dots, and the space before ">" ends the
// head, leaving is-open. Where a tab stands before "+", the "+" ends the head and the second trim
// takes the tab.
TEST(DesignerIntentToken, TakesTheSelectorHeadWithoutItsDots) {
  struct Case {
    std::string_view selector;
    std::string_view token;
  };
  const Case cases[] = {
      {".card__title--active:hover", "card__title--active"},
      {"  ..is-open > .x", "is-open"},
      {"  .is-open > .x", "is-open"},
      {"\u00a0.btn\u3000", "btn"},  // White_Space beyond ASCII is trimmed
      {".a+b", "a"},
      {".a,b", "a"},
      {".a>b", "a"},
      {".a[b]", "a"},
      {".a~b", "a"},
      {".a\tb", "a\tb"},          // only a space ends the head
      {".a\u00a0b", "a\u00a0b"},  // nor does other white space
      {".a\t+b", "a"},            // but is trimmed off its end
      {".é-x:hover", "é-x"},
      {"a.b", "a.b"},  // only leading dots go
      {"...", ""},
      {"", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    // The token is a view into the selector, which has to outlive it; the literals here do.
    EXPECT_EQ(designer_intent_token_v0(c.selector), c.token);
  }
}

// A flag left out of an expected value is false, so a row also states which conventions a token
// must not show.
TEST(DesignerIntentMarkers, ReadTheConventionsOfAToken) {
  struct Case {
    std::string_view token;
    uint64_t var_reference_count;
    DesignerIntentMarkersV0 expected;
  };
  // Spacing kinds match whole pieces between dashes: x-text-y has the piece text and bg- the piece
  // bg, while topmt and margin-top have none. The prefixes need their dash, so is alone shows
  // nothing. Dashes count from three up: a-b-c has two, a-b-c-d three.
  const Case cases[] = {
      {"card__title", 0, {.is_bem = true}},
      {"btn--primary", 0, {.is_bem = true}},
      {"card__title", 1, {.is_bem = true, .is_hybrid = true}},
      {"u-hidden", 0, {.is_utility = true}},
      {"is-open", 0, {.is_utility = true}},
      {"has-icon", 0, {.is_utility = true}},
      {"mt-4", 0, {.is_utility = true}},
      {"x-text-y", 0, {.is_utility = true}},
      {"p", 0, {.is_utility = true}},
      {"bg-", 0, {.is_utility = true}},
      {"margin-top", 0, {}},
      {"topmt", 0, {}},
      {"is", 0, {}},
      {"a-b-c", 0, {}},
      {"a-b-c-d", 0, {.is_hybrid = true}},  // three "-", no BEM
      {"", 0, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.token);
    EXPECT_EQ(designer_intent_markers_v0(c.token, c.var_reference_count), c.expected);
  }
}

// Equal scores are ordered by name, not by enum value: adHoc comes before bem although AdHoc is 4
// and Bem is 0, as the last row shows with both at 1.
TEST(DesignerIntentPosterior, ScoresAndOrdersTheFiveConventions) {
  struct Case {
    std::string selector;
    uint64_t declarations;
    uint64_t ties;
    uint64_t var_references;
    Candidates expected;
  };
  // The atomic score is 5 in the rows with one declaration and a token of at most seven bytes, the
  // empty token included: is-open scores 5, mt-4 with two declarations -2, and nine bytes with one
  // declaration 0. In the .card__title row the var() references make the BEM token hybrid too, so
  // hybrid reaches 6.5, just behind bem at 7.
  const Case cases[] = {
      {".card__title--active:hover",
       2,
       1,
       0,
       {{{7, Intent::Bem},
         {1, Intent::AdHoc},
         {1, Intent::Hybrid},
         {-1, Intent::Utility},
         {-2, Intent::Atomic}}}},
      {".mt-4",
       2,
       1,
       0,
       {{{7.5, Intent::Utility},
         {1, Intent::AdHoc},
         {0, Intent::Bem},
         {0, Intent::Hybrid},
         {-2, Intent::Atomic}}}},
      {"  ..is-open > .x",
       1,
       0,
       0,
       {{{7.5, Intent::Utility},
         {5, Intent::Atomic},
         {0, Intent::AdHoc},
         {0, Intent::Bem},
         {0, Intent::Hybrid}}}},
      {"",
       1,
       0,
       0,
       {{{5, Intent::Atomic},
         {1, Intent::AdHoc},
         {1, Intent::Utility},
         {0, Intent::Bem},
         {0, Intent::Hybrid}}}},
      {".a-b-c-d",
       1,
       0,
       0,
       {{{5, Intent::Atomic},
         {4, Intent::Hybrid},
         {1, Intent::AdHoc},
         {1, Intent::Utility},
         {0, Intent::Bem}}}},
      {".card__title",
       2,
       1,
       3,
       {{{7, Intent::Bem},
         {6.5, Intent::Hybrid},
         {1, Intent::AdHoc},
         {-1, Intent::Utility},
         {-2, Intent::Atomic}}}},
      {".abcdefghi",  // nine bytes: too long for an atomic class
       1,
       0,
       0,
       {{{1, Intent::AdHoc},
         {1, Intent::Utility},
         {0, Intent::Atomic},
         {0, Intent::Bem},
         {0, Intent::Hybrid}}}},
      {".long-class-name",
       3,
       0,
       0,
       {{{1, Intent::AdHoc},
         {1, Intent::Bem},
         {0, Intent::Hybrid},
         {0, Intent::Utility},
         {-2, Intent::Atomic}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.selector);
    // The braces fill the input in member order: selector, declarations, ties, var() references.
    // The last three share one type, so a swap would still compile.
    const DesignerIntentPosteriorV0 posterior =
        infer_designer_intent_posterior_v0({c.selector, c.declarations, c.ties, c.var_references});
    // The selector comes back as given, with its leading spaces and dots, not as the cut token.
    EXPECT_EQ(posterior.selector, c.selector);
    EXPECT_EQ(posterior.candidates, c.expected);
  }
}

CategoricalFixtureAssertionV0 assertion() {
  return {.assertion_id = "identity",
          .contract_product = "zavel-categorical.cascade-primitive-role",
          .observed = "true",
          .expected = "true",
          .accepted = true};
}

// The assertions are the one part a test varies; the fields before them are spelled out in
// `FIXTURE_HEAD`, and `accepted` closes the text.
CategoricalEndpointFixtureEvidenceV0
fixture_evidence(std::vector<CategoricalFixtureAssertionV0> assertions) {
  return {.claim_scope = "fixture",
          .endpoint_id = "roles",
          .fixture_id = "f1",
          .fixture_focus = "role catalogue",
          .evidence_product = "zavel-categorical.cascade-primitive-role",
          .exercised_contract_products = {"zavel-categorical.cascade-primitive-role"},
          .assertions = std::move(assertions),
          .accepted = true};
}

constexpr std::string_view FIXTURE_HEAD =
    R"({"schemaVersion":"0","product":"zavel-categorical.endpoint-fixture-evidence",)"
    R"("layerMarker":"categorical-semantic","featureGate":"categorical-evidence",)"
    R"("claimScope":"fixture","endpointId":"roles","fixtureId":"f1",)"
    R"("fixtureFocus":"role catalogue","evidenceProduct":"zavel-categorical.cascade-primitive-role",)"
    R"("exercisedContractProducts":["zavel-categorical.cascade-primitive-role"],)";

constexpr std::string_view ASSERTION_TEXT =
    R"({"schemaVersion":"0","product":"zavel-categorical.fixture-assertion",)"
    R"("layerMarker":"categorical-semantic","featureGate":"categorical-evidence",)"
    R"("assertionId":"identity","contractProduct":"zavel-categorical.cascade-primitive-role",)"
    R"("observed":"true","expected":"true","accepted":true})";

// The second case passes the same assertion twice: repeats are counted and written, giving a count
// of 2 and two equal objects joined by a comma.
TEST(CategoricalEvidence, WritesFixtureEvidenceWithItsAssertionCount) {
  struct Case {
    std::vector<CategoricalFixtureAssertionV0> assertions;
    std::string expected_tail;
  };
  const Case cases[] = {
      {{}, R"("assertionCount":0,"assertions":[],"accepted":true})"},
      {{assertion(), assertion()},
       R"("assertionCount":2,"assertions":[)" + std::string(ASSERTION_TEXT) + "," +
           std::string(ASSERTION_TEXT) + R"(],"accepted":true})"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.assertions.size());
    EXPECT_EQ(json_text(fixture_evidence(c.assertions)),
              std::string(FIXTURE_HEAD) + c.expected_tail);
  }
}

TEST(CategoricalEvidence, WritesEveryListAlsoWhenEmpty) {
  // The lists not named here start empty and come out as []; of the four, just the endpoints have
  // a count key.
  EXPECT_EQ(json_text(CategoricalCascadeEvidenceV0{.source_product = "zavel-query.categorical"}),
            R"({"schemaVersion":"0","product":"zavel-categorical.cascade-evidence",)"
            R"("layerMarker":"categorical-semantic","featureGate":"categorical-evidence",)"
            R"("sourceProduct":"zavel-query.categorical","endpointCount":0,"endpoints":[],)"
            R"("fixtureEvidence":[],"functorApplications":[],"cascadePrimitiveRoles":[],)"
            R"("defaultFeatureEnabled":false})");
}

TEST(CategoricalEvidence, WritesItsNestedRecordsThroughTheirOwnWriters) {
  const CategoricalEvidenceEndpointV0 endpoint{.endpoint_id = "roles",
                                               .evidence_product =
                                                   "zavel-categorical.cascade-primitive-role",
                                               .fixture_focus = "role catalogue"};
  // Three pairs give two arrows and so a composite, which means the written application has string
  // ids where a shorter list would give null.
  const std::vector<CascadePrimitiveRolePairV0> pairs = {{"a", "x"}, {"b", "y"}, {"c", "z"}};
  const CategoricalCascadeEvidenceV0 evidence{
      .source_product = "zavel-query.categorical",
      .endpoints = {endpoint},
      .fixture_evidence = {fixture_evidence({assertion()})},
      .functor_applications = {apply_cascade_role_mapping_functor_v0("f", "p", pairs)},
      .cascade_primitive_roles = {cascade_primitive_roles_v0().back()},
  };
  // The nested texts come from the same writers the record itself uses, so this comparison checks
  // nesting and order, not their content; the endpoint's own text is spelled out right after.
  EXPECT_EQ(json_text(evidence),
            R"({"schemaVersion":"0","product":"zavel-categorical.cascade-evidence",)"
            R"("layerMarker":"categorical-semantic","featureGate":"categorical-evidence",)"
            R"("sourceProduct":"zavel-query.categorical","endpointCount":1,"endpoints":[)" +
                json_text(endpoint) + R"(],"fixtureEvidence":[)" +
                json_text(evidence.fixture_evidence[0]) + R"(],"functorApplications":[)" +
                json_text(evidence.functor_applications[0]) + R"(],"cascadePrimitiveRoles":[)" +
                json_text(evidence.cascade_primitive_roles[0]) +
                R"(],"defaultFeatureEnabled":false})");
  EXPECT_EQ(json_text(endpoint),
            R"({"schemaVersion":"0","product":"zavel-categorical.evidence-endpoint",)"
            R"("layerMarker":"categorical-semantic","featureGate":"categorical-evidence",)"
            R"("endpointId":"roles","evidenceProduct":"zavel-categorical.cascade-primitive-role",)"
            R"("fixtureFocus":"role catalogue"})");
}

}  // namespace zavel_product_hints::designer_intent_test
