/*
 * Pins the exact answers of the product-code lookup and of the gate around it. A mapped code must
 * come back with its rule code name, the ownership flags and the provenance list; an unmapped one
 * has no name and no provenance, yet is still accepted. Expected rows are walked one by one, and a
 * size comparison then catches what the walk cannot see: a row added to the map alone. The tests
 * share constant tables and change no state, so they can run in any order.
 */
#include "zavel-query-checker-orchestrator/src/product_codes.hpp"

#include "zavel-checker/src/rule_metadata.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>
#include <string_view>
#include <vector>

namespace product_codes_test {

using namespace zavel_query_checker_orchestrator::product_codes;
using Texts = std::vector<std::string_view>;

// Compared as a whole vector, so the order of the entries counts as much as their text: swapping
// the two in the gate's answer would fail the first test.
const Texts OWNED_PROVENANCE = {"zavel-query-checker-orchestrator.product-diagnostic-gate",
                                "zavel-checker.rule-registry"};

// One expected row: the code as a product spells it, and the rule code name it must map to.
// Several codes may share a name, as "iacvtProne" and "guaranteedInvalidCustomProperty" both give
// "iacvt-prone", so the name cannot serve as a key back to the code.
struct Mapped {
  std::string_view code;
  std::string_view rule_code_name;
};

// Written out here rather than read from the map, so that a changed row of
// the map shows.
const std::vector<Mapped> MAPPED = {
    {"missingModule", "missing-module"},
    {"missing-module", "missing-module"},
    {"missingStaticClass", "missing-static-class"},
    {"missingSelector", "missing-static-class"},
    {"missingTemplatePrefix", "missing-template-prefix"},
    {"missingResolvedClassValues", "missing-resolved-class-values"},
    {"missingResolvedClassDomain", "missing-resolved-class-domain"},
    {"unusedSelector", "unused-selector"},
    {"missingComposedModule", "missing-composed-module"},
    {"missingComposedSelector", "missing-composed-selector"},
    {"missingValueModule", "missing-value-module"},
    {"missingImportedValue", "missing-imported-value"},
    {"missingKeyframes", "missing-keyframes"},
    {"missingCustomProperty", "missing-custom-property"},
    {"missingSassSymbol", "missing-sass-symbol"},
    {"unreachableDeclaration", "unreachable-declaration"},
    {"deadCascadeLayer", "dead-cascade-layer"},
    {"iacvtProne", "iacvt-prone"},
    {"guaranteedInvalidCustomProperty", "iacvt-prone"},
    {"circularVar", "circular-var"},
    {"unspecifiedCascadeTie", "unspecified-cascade-tie"},
    {"cascadeSmtViolation", "cascade.smt-violation"},
    {"designerIntentInconsistency", "designer-intent-inconsistency"},
    {"replicaEnsembleInconsistency", "replica-ensemble-inconsistency"},
    {"categoricalCascadeEvidenceInconsistency", "categorical-cascade-evidence-inconsistency"},
    {"registeredPropertyTypeMismatch", "registered-property-type-mismatch"},
    {"invalidPropertyValue", "invalid-property-value"},
    {"rgFlowRelevantOperator", "rg-flow-relevant-operator"},
    {"multiscaleComplexityHeuristicRelevantOperator",
     "multiscale-complexity-heuristic-relevant-operator"},
};

// Every mapped code is owned by the catalogue, the multiscale one through
// the canonical names alone.
TEST(ProductCodes, EveryRowMapsToAnOwnedRuleCodeName) {
  for (const Mapped& row : MAPPED) {
    // Names the row in each failure message; the loop uses non-fatal expectations, so one run
    // reports all the rows that differ.
    SCOPED_TRACE(row.code);
    EXPECT_EQ(query_product_diagnostic_checker_rule_code_name_v0(row.code), row.rule_code_name);
    const ZavelQueryCheckerProductDiagnosticGateV0 gate =
        gate_zavel_query_checker_product_diagnostic_code_v0(row.code);
    EXPECT_EQ(gate.product_diagnostic_code, row.code);
    EXPECT_EQ(gate.checker_rule_code_name, row.rule_code_name);
    // Tests presence alone; which rule it is rests on the name compared just above.
    EXPECT_TRUE(gate.checker_rule_code);
    EXPECT_TRUE(gate.checker_owned);
    EXPECT_TRUE(gate.accepted);
    EXPECT_EQ(gate.provenance_products, OWNED_PROVENANCE);
    EXPECT_EQ(gate.schema_version, "0");
    EXPECT_EQ(gate.product, "zavel-query-checker-orchestrator.product-diagnostic-gate");
  }
  // The map holds no row beyond these.
  EXPECT_EQ(PRODUCT_DIAGNOSTIC_CODE_ROWS.size(), MAPPED.size());
}

TEST(ProductCodes, MultiscaleRuleIsOwnedOnlyThroughTheCanonicalNames) {
  const auto names = zavel_checker::rule_metadata::list_zavel_checker_rule_code_names();
  // The registry's list must lack this name while the gate still reports the code as owned. If the
  // name is ever added to the registry, this expectation fails and shows that the special case has
  // gone.
  EXPECT_EQ(std::ranges::find(names, "multiscale-complexity-heuristic-relevant-operator"),
            names.end());
  EXPECT_TRUE(gate_zavel_query_checker_product_diagnostic_code_v0(
                  "multiscaleComplexityHeuristicRelevantOperator")
                  .checker_owned);
}

// Matching is exact: other spellings of a mapped code, the kebab-case code
// names themselves (but "missing-module") and codes of the products' own have
// no rule code name, and the gate accepts them without provenance.
TEST(ProductCodes, UnmappedCodesAreAcceptedWithoutProvenance) {
  // The list covers changed case, a space on either side, rule names used as input and the empty
  // string. "iacvt-prone" is the target of two rows but the key of none, so it must find nothing.
  for (std::string_view code :
       {"MissingModule", "missingmodule", "missingModule ", " missingModule", "iacvt-prone",
        "missing-static-class", "cascade.smt-violation", "cascade-s-m-t-violation",
        "noUnknownDynamicClass", "no-unknown-dynamic-class", "parseError", ""}) {
    SCOPED_TRACE(code);
    EXPECT_EQ(query_product_diagnostic_checker_rule_code_name_v0(code), std::nullopt);
    const ZavelQueryCheckerProductDiagnosticGateV0 gate =
        gate_zavel_query_checker_product_diagnostic_code_v0(code);
    EXPECT_EQ(gate.product_diagnostic_code, code);
    EXPECT_EQ(gate.checker_rule_code_name, std::nullopt);
    EXPECT_FALSE(gate.checker_rule_code);
    EXPECT_FALSE(gate.checker_owned);
    // Acceptance therefore does not tell a caller that a code was mapped; the ownership flag does.
    EXPECT_TRUE(gate.accepted);
    EXPECT_TRUE(gate.provenance_products.empty());
  }
}

TEST(ProductCodes, TwoRunsGiveEqualRecords) {
  // One mapped and one unmapped code, so both kinds of record are compared through their equality
  // operator.
  for (std::string_view code : {"iacvtProne", "MissingModule"}) {
    EXPECT_EQ(gate_zavel_query_checker_product_diagnostic_code_v0(code),
              gate_zavel_query_checker_product_diagnostic_code_v0(code));
  }
}

}  // namespace product_codes_test
