/*
 * Checks the class values that a call-site flow analysis of limited depth finds at the exits, one
 * context per flow entry, and sums the contexts up in one gate. The flow inputs are analysed
 * first, each entry is then evaluated against the selector universe and moved into its context,
 * and the totals are collected last from the finished contexts. The pass decision covers the whole
 * gate, so one unknown rule code name in a single context clears it.
 */
#include "zavel-query-checker-orchestrator/src/m_tier_gate.hpp"

#include "zavel-checker/src/inputs.hpp"
#include "zavel-checker/src/m_tier_rules.hpp"
#include "zavel-checker/src/rule_metadata.hpp"

#include <utility>

namespace zavel_query_checker_orchestrator::m_tier_gate {

namespace flow = zavel_abstract_value::flow;

namespace {

flow::KLimitedCallSiteFlowAnalysisV0
analyze_flows(std::span<const flow::KLimitedCallSiteFlowInputV0> flow_inputs, uint64_t k) {
  auto analysis = flow::analyze_k_limited_call_site_flows(flow_inputs, k);
  // Moves the result out of its wrapper, so the entries are not copied.
  if (analysis) return std::move(*analysis);
  // No inputs cannot be refused, and give the analysis's own head for `k`.
  return *flow::analyze_k_limited_call_site_flows({}, k);
}

// Consumes `entry`: its value, keys and call-site stack are moved into the context, so the caller
// must not read them afterwards.
ZavelQueryCheckerKLimitedFlowMTierContextV0
check_entry(flow::KLimitedCallSiteFlowEntryV0& entry,
            std::span<const std::string> selector_universe) {
  // The value and the universe are copied for the rules, which leaves `entry.exit_value` intact
  // for the label and the move below.
  auto evaluations = zavel_checker::m_tier_rules::evaluate_zavel_checker_m_tier_rules(
      {.value = entry.exit_value,
       .selector_universe =
           std::vector<std::string>(selector_universe.begin(), selector_universe.end())});
  rule_codes::RuleCodeNameSet emitted;
  rule_codes::add_emitted_rule_code_names(emitted, evaluations);
  const std::string_view kind = zavel_abstract_value::class_value_kind_label(entry.exit_value);
  // Taken before the return because the members are initialised in order: by the time the count is
  // set, `evaluations` has been moved from and its size would be 0.
  const uint64_t evaluation_count = evaluations.size();
  return {.exit_value = std::move(entry.exit_value),
          .callee_key = std::move(entry.callee_key),
          .call_site_stack = std::move(entry.call_site_stack),
          .context_key = std::move(entry.context_key),
          .emitted_rule_codes = rule_codes::owned_rule_code_names(emitted),
          .evaluations = std::move(evaluations),
          .exit_value_kind = kind,
          .evaluation_count = evaluation_count};
}

}  // namespace

ZavelQueryCheckerKLimitedFlowMTierGateV0 run_zavel_query_checker_k_limited_flow_m_tier_gate_v0(
    std::span<const flow::KLimitedCallSiteFlowInputV0> flow_inputs,
    std::span<const std::string> selector_universe, uint64_t k) {
  flow::KLimitedCallSiteFlowAnalysisV0 analysis = analyze_flows(flow_inputs, k);
  // Moving one member out of `analysis` leaves the others usable; its entries are read further
  // down.
  ZavelQueryCheckerKLimitedFlowMTierGateV0 gate{
      .context_sensitivity = std::move(analysis.context_sensitivity),
      .gated_rule_codes = zavel_checker::rule_metadata::list_zavel_checker_m_tier_rule_code_names(),
      .product_lanes = {"checkerRuleRegistry", "kLimitedCallSiteFlow", "checkerMTierEvaluation",
                        "registeredRuleDiagnosticGate", "queryDiagnosticHandoff"},
      .flow_product = analysis.product,
      .max_context_depth = analysis.max_context_depth};
  gate.contexts.reserve(analysis.entries.size());
  for (flow::KLimitedCallSiteFlowEntryV0& entry : analysis.entries)
    gate.contexts.push_back(check_entry(entry, selector_universe));
  // Collected once every context has its place, since the set views their
  // texts.
  rule_codes::RuleCodeNameSet emitted;
  // Findings add up over the contexts, but a name shared by several counts once: two contexts with
  // 2 and 3 findings under one name give an evaluation count of 5 and one emitted code.
  for (const ZavelQueryCheckerKLimitedFlowMTierContextV0& context : gate.contexts) {
    rule_codes::add_emitted_rule_code_names(emitted, context.evaluations);
    gate.evaluation_count += context.evaluation_count;
  }
  const rule_codes::RuleCodeNameSet registered = rule_codes::registered_rule_code_names();
  gate.emitted_rule_codes = rule_codes::owned_rule_code_names(emitted);
  gate.registered_rule_code_count = registered.size();
  gate.unregistered_rule_code_count =
      rule_codes::count_unregistered_rule_code_names(emitted, registered);
  gate.context_count = gate.contexts.size();
  gate.gate_passed = gate.unregistered_rule_code_count == 0;
  return gate;
}

}  // namespace zavel_query_checker_orchestrator::m_tier_gate
