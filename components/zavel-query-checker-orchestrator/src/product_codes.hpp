// The diagnostic codes that query products emit (camelCase, plus one
// kebab-case spelling kept for older products) mapped to the checker rule
// code names they stand for, and the gate that says whether the checker's
// catalogue owns a code. The caller attaches the gate's provenance to an
// accepted diagnostic, and the failure product to one that is not accepted.
//
// Invariants: the map is data, one row per code, matched exactly and
// case-sensitively; a code without a row has no rule code name and is
// accepted as the product's own; pure functions, any thread; the record has
// no JSON form and every text but the given code is a constant of the
// program.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_query_checker_orchestrator::product_codes {

inline constexpr std::string_view PRODUCT_DIAGNOSTIC_GATE_PRODUCT =
    "zavel-query-checker-orchestrator.product-diagnostic-gate";
/// What the caller attaches to a diagnostic the gate does not accept.
inline constexpr std::string_view PRODUCT_DIAGNOSTIC_GATE_FAILED_PRODUCT =
    "zavel-query-checker-orchestrator.product-diagnostic-gate-failed";

struct ProductDiagnosticCodeRowV0 {
  std::string_view product_diagnostic_code;
  std::string_view rule_code_name;
};

/// The map, one row per product diagnostic code; several codes may share a
/// rule code name.
inline constexpr std::array<ProductDiagnosticCodeRowV0, 29> PRODUCT_DIAGNOSTIC_CODE_ROWS = {{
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
}};

/// What the gate says of one product diagnostic code.
struct ZavelQueryCheckerProductDiagnosticGateV0 {
  std::string product_diagnostic_code{};  // as given
  // The gate's and the catalogue's products when the code is checker-owned;
  // empty otherwise.
  std::vector<std::string_view> provenance_products{};
  std::string_view schema_version = "0";
  std::string_view product = PRODUCT_DIAGNOSTIC_GATE_PRODUCT;
  std::optional<std::string_view> checker_rule_code_name{};
  bool checker_owned = false;      // mapped, and the catalogue knows the name
  bool checker_rule_code = false;  // mapped
  bool accepted = false;           // owned, or not mapped at all
  bool operator==(const ZavelQueryCheckerProductDiagnosticGateV0&) const = default;
};

/// The rule code name of `code`'s row; none when no row has exactly `code`.
std::optional<std::string_view>
query_product_diagnostic_checker_rule_code_name_v0(std::string_view code);

/// Maps `code` and looks its rule code name up among the catalogue's code
/// names, then among its canonical names (which alone hold the multiscale
/// rule's).
ZavelQueryCheckerProductDiagnosticGateV0
gate_zavel_query_checker_product_diagnostic_code_v0(std::string_view code);

}  // namespace zavel_query_checker_orchestrator::product_codes
