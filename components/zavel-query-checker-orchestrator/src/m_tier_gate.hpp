// The k-limited flow M-tier gate: the class-value flow of every call site,
// analysed under its k-limited context, gives each context's exit value; the
// M-tier family checks that value against the module's selectors, and the
// gate checks the rule code names of all contexts' findings against the
// checker's catalogue, as the other registered-rule gates do.
//
// Invariants: a pure function of its arguments, which it only reads; one
// context per flow entry, in entry order; `emitted_rule_codes` ascending by
// bytes and distinct, per context and over all of them; the record has no
// JSON form. The gate never fails: flow inputs the analysis refuses (a graph
// that repeats a node id) give the record of no flow inputs.
#pragma once

#include "zavel-query-checker-orchestrator/src/rule_codes.hpp"

#include "zavel-abstract-value/src/flow.hpp"
#include "zavel-abstract-value/src/types.hpp"
#include "zavel-checker/src/evaluations.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_query_checker_orchestrator::m_tier_gate {

/// One flow entry: its exit value joined over its context, where it was
/// called from, and what the M-tier family found of the value.
struct ZavelQueryCheckerKLimitedFlowMTierContextV0 {
  zavel_abstract_value::AbstractClassValueV0 exit_value{};
  std::string callee_key{};
  std::vector<std::string> call_site_stack{};  // outermost first
  std::string context_key{};
  std::vector<std::string> emitted_rule_codes{};
  std::vector<zavel_checker::evaluations::ZavelCheckerMTierEvaluationV0> evaluations{};
  std::string_view exit_value_kind{};  // the kind label of `exit_value`
  uint64_t evaluation_count = 0;
  bool operator==(const ZavelQueryCheckerKLimitedFlowMTierContextV0&) const = default;
};

struct ZavelQueryCheckerKLimitedFlowMTierGateV0 {
  std::string context_sensitivity{};  // the analysis's, "<k>-cfa"
  std::vector<std::string_view> gated_rule_codes{};
  std::vector<std::string> emitted_rule_codes{};
  std::vector<ZavelQueryCheckerKLimitedFlowMTierContextV0> contexts{};
  std::vector<std::string_view> product_lanes{};
  std::string_view schema_version = "0";
  std::string_view product = "zavel-query-checker-orchestrator.k-limited-flow-m-tier-gate";
  std::string_view gate_kind = rule_codes::REGISTERED_RULE_GATE_KIND;
  std::string_view flow_product{};  // the analysis's product id
  uint64_t max_context_depth = 0;
  uint64_t registered_rule_code_count = 0;
  uint64_t unregistered_rule_code_count = 0;
  uint64_t context_count = 0;
  uint64_t evaluation_count = 0;  // over all contexts
  bool gate_passed = true;
  bool operator==(const ZavelQueryCheckerKLimitedFlowMTierGateV0&) const = default;
};

/// Analyses `flow_inputs` with context bound `k` and runs the M-tier family
/// on each entry's exit value against `selector_universe`.
ZavelQueryCheckerKLimitedFlowMTierGateV0 run_zavel_query_checker_k_limited_flow_m_tier_gate_v0(
    std::span<const zavel_abstract_value::flow::KLimitedCallSiteFlowInputV0> flow_inputs,
    std::span<const std::string> selector_universe, uint64_t k);

}  // namespace zavel_query_checker_orchestrator::m_tier_gate
