/*
 * Translates a product's diagnostic code into a checker rule code name by scanning the constant
 * map, then asks the checker's catalogue whether it owns that name. Only a mapped code reaches the
 * catalogue, so the lookup's empty result is what separates a product's own code from one to be
 * checked.
 */
#include "zavel-query-checker-orchestrator/src/product_codes.hpp"

#include "zavel-checker/src/rule_metadata.hpp"

#include <algorithm>

namespace zavel_query_checker_orchestrator::product_codes {

namespace rule_metadata = zavel_checker::rule_metadata;

namespace {

bool names_hold(const std::vector<std::string_view>& names, std::string_view name) {
  return std::ranges::find(names, name) != names.end();
}

}  // namespace

std::optional<std::string_view>
query_product_diagnostic_checker_rule_code_name_v0(std::string_view code) {
  const auto row = std::ranges::find(PRODUCT_DIAGNOSTIC_CODE_ROWS, code,
                                     &ProductDiagnosticCodeRowV0::product_diagnostic_code);
  if (row == PRODUCT_DIAGNOSTIC_CODE_ROWS.end()) return std::nullopt;
  return row->rule_code_name;
}

ZavelQueryCheckerProductDiagnosticGateV0
gate_zavel_query_checker_product_diagnostic_code_v0(std::string_view code) {
  ZavelQueryCheckerProductDiagnosticGateV0 gate{
      .product_diagnostic_code = std::string(code),
      .checker_rule_code_name = query_product_diagnostic_checker_rule_code_name_v0(code)};
  // The catalogue is not asked here: the code is accepted with both checker flags false and no
  // provenance.
  if (!gate.checker_rule_code_name) {
    gate.accepted = true;
    return gate;
  }
  gate.checker_rule_code = true;
  const std::string_view name = *gate.checker_rule_code_name;
  // For example, `missingSelector` maps to `missing-static-class`, and that name, not the given
  // code, is searched for. The canonical names are listed only if the first search misses.
  gate.checker_owned =
      names_hold(rule_metadata::list_zavel_checker_rule_code_names(), name) ||
      names_hold(rule_metadata::list_zavel_checker_canonical_rule_code_names(), name);
  gate.accepted = gate.checker_owned;
  if (gate.checker_owned)
    gate.provenance_products = {PRODUCT_DIAGNOSTIC_GATE_PRODUCT, "zavel-checker.rule-registry"};
  return gate;
}

}  // namespace zavel_query_checker_orchestrator::product_codes
