/*
 * Feeds the k-limited gate small flow entries and checks the record it returns, context by context
 * and in total. Each entry is a call whose graph has a single node assigning one class name, so
 * the exit value is easy to predict from the entry, the bound k and the exit node. The expected
 * keys, value kinds and rule names are written out, while the full findings are compared with
 * those of the M-tier family run on the context's own exit value.
 */
#include "zavel-query-checker-orchestrator/src/m_tier_gate.hpp"

#include "zavel-checker/src/m_tier_rules.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace m_tier_gate_test {

using namespace zavel_query_checker_orchestrator::m_tier_gate;
using zavel_abstract_value::AbstractClassValueV0;
using zavel_abstract_value::flow::ClassValueFlowNodeV0;
using zavel_abstract_value::flow::FlowTransferKind;
using zavel_abstract_value::flow::KLimitedCallSiteFlowInputV0;
using Names = std::vector<std::string>;
using Texts = std::vector<std::string_view>;

// A call of `callee` from `call_site` whose one node assigns exactly `text`;
// `exit` names the node the call's value is read at.
KLimitedCallSiteFlowInputV0 call(std::string callee, Names stack, std::string text,
                                 std::string exit = "r") {
  // The node's id is fixed as `r`, which the default exit reads. Passing another exit, such as
  // `ghost`, names a node the graph does not have.
  return {.callee_key = std::move(callee),
          .call_site_stack = std::move(stack),
          .graph = {.nodes = {{.id = "r",
                               .transfer = {.kind = FlowTransferKind::AssignFacts,
                                            .facts = {.kind = "exact", .values = Names{text}}}}}},
          .exit_node_id = std::move(exit)};
}

// Ascending by bytes, which is not the catalogue's order.
const Names ALL_THREE = {"no-impossible-selector", "no-imprecise-value",
                         "no-unknown-dynamic-class"};

// Matched by position with the flow entry at the same index, so the order in a case's list counts.
struct ContextExpectation {
  std::string_view context_key;
  std::string_view exit_value_kind;
  Names emitted;
};

struct GateCase {
  std::string_view name;
  std::vector<KLimitedCallSiteFlowInputV0> inputs;
  uint64_t k;
  std::vector<ContextExpectation> contexts;
  Names emitted;
};

TEST(MTierGate, EveryFlowEntryIsCheckedUnderItsContext) {
  const Names universe = {"btn", "card"};
  // The stacks share their outermost site and differ in the innermost, which is the one k 1 keeps:
  // {"main", "x"} becomes `f@x`. With k 0 nothing is kept, both keys become `f@<root>`, and `btn`
  // joined with `nope` gives a finite set. There are still two contexts then, one per entry, with
  // equal keys.
  const std::vector<KLimitedCallSiteFlowInputV0> two_calls = {call("f", {"main", "x"}, "btn"),
                                                              call("f", {"main", "y"}, "nope")};
  const std::vector<GateCase> cases = {
      {"no flow inputs", {}, 1, {}, {}},
      {"one context per call site with k 1",
       two_calls,
       1,
       {{"f@x", "exact", {}}, {"f@y", "exact", ALL_THREE}},
       ALL_THREE},
      {"with k 0 both calls share the joined value",
       two_calls,
       0,
       {{"f@<root>", "finiteSet", ALL_THREE}, {"f@<root>", "finiteSet", ALL_THREE}},
       ALL_THREE},
      {"an exit node the graph lacks gives bottom",
       {call("g", {}, "btn", "ghost")},
       2,
       {{"g@<root>", "bottom", {"no-imprecise-value", "no-unknown-dynamic-class"}}},
       {"no-imprecise-value", "no-unknown-dynamic-class"}},
      {"a graph that repeats a node id is refused: no contexts",
       {[] {
         // The callee and stack are ordinary, so the repeated node is the only ground for refusal.
         // Appending a vector's own element is well defined even when the vector has to grow.
         auto refused = call("f", {"x"}, "btn");
         refused.graph.nodes.push_back(refused.graph.nodes.front());
         return refused;
       }()},
       3,
       {},
       {}},
  };
  for (const GateCase& c : cases) {
    SCOPED_TRACE(c.name);
    const ZavelQueryCheckerKLimitedFlowMTierGateV0 gate =
        run_zavel_query_checker_k_limited_flow_m_tier_gate_v0(c.inputs, universe, c.k);
    // Checked for each case, so a record without contexts must still carry the requested bound:
    // the refused graph is run with k 3 and has to report `3-cfa`.
    EXPECT_EQ(gate.context_sensitivity, std::to_string(c.k) + "-cfa");
    EXPECT_EQ(gate.max_context_depth, c.k);
    EXPECT_EQ(gate.flow_product, "zavel-abstract-value.k-limited-call-site-flow");
    EXPECT_EQ(gate.emitted_rule_codes, c.emitted);
    // Must stop the test on a mismatch, because the loop indexes `gate.contexts`. The loop is
    // bounded by the expected contexts and not by the inputs, as the refused case has one input
    // and no context.
    ASSERT_EQ(gate.contexts.size(), c.contexts.size());
    EXPECT_EQ(gate.context_count, c.contexts.size());
    uint64_t evaluation_count = 0;
    for (std::size_t i = 0; i < c.contexts.size(); ++i) {
      const ZavelQueryCheckerKLimitedFlowMTierContextV0& context = gate.contexts[i];
      EXPECT_EQ(context.context_key, c.contexts[i].context_key);
      EXPECT_EQ(context.exit_value_kind, c.contexts[i].exit_value_kind);
      EXPECT_EQ(context.emitted_rule_codes, c.contexts[i].emitted);
      EXPECT_EQ(context.callee_key, c.inputs[i].callee_key);
      // The stack is reported in full even where the key is shortened: under k 1 the key `f@x`
      // goes with {"main", "x"}.
      EXPECT_EQ(context.call_site_stack, c.inputs[i].call_site_stack);
      // The findings are the family's on the entry's exit value.
      EXPECT_EQ(context.evaluations,
                zavel_checker::m_tier_rules::evaluate_zavel_checker_m_tier_rules(
                    {.value = context.exit_value, .selector_universe = universe}));
      EXPECT_EQ(context.evaluation_count, context.evaluations.size());
      evaluation_count += context.evaluations.size();
    }
    // The total counts findings per context, so with k 0 those of the shared value are counted
    // twice, once for each entry.
    EXPECT_EQ(gate.evaluation_count, evaluation_count);
    EXPECT_EQ(gate.unregistered_rule_code_count, 0U);
    EXPECT_TRUE(gate.gate_passed);
  }
}

TEST(MTierGate, CarriesItsRow) {
  const auto gate = run_zavel_query_checker_k_limited_flow_m_tier_gate_v0({}, {}, 1);
  // This list keeps the gate's own order, unlike the emitted names, which are sorted by bytes.
  EXPECT_EQ(gate.gated_rule_codes,
            (Texts{"no-unknown-dynamic-class", "no-imprecise-value", "no-impossible-selector"}));
  EXPECT_EQ(gate.product_lanes,
            (Texts{"checkerRuleRegistry", "kLimitedCallSiteFlow", "checkerMTierEvaluation",
                   "registeredRuleDiagnosticGate", "queryDiagnosticHandoff"}));
  EXPECT_EQ(gate.schema_version, "0");
  EXPECT_EQ(gate.product, "zavel-query-checker-orchestrator.k-limited-flow-m-tier-gate");
  EXPECT_EQ(gate.gate_kind, "registered-rule-diagnostic-gate");
  EXPECT_EQ(gate.registered_rule_code_count, 32U);
  EXPECT_EQ(gate.evaluation_count, 0U);
}

TEST(MTierGate, TwoRunsGiveEqualRecords) {
  // With k 1 the last stack is cut to its innermost site, b, which the second call uses too; the
  // callee keeps the two contexts apart. `zzz` lies outside the universe, so the compared records
  // also hold findings.
  const std::vector<KLimitedCallSiteFlowInputV0> inputs = {
      call("f", {"a"}, "btn"), call("f", {"b"}, "zzz"), call("h", {"a", "b"}, "card")};
  const Names universe = {"card", "btn"};
  EXPECT_EQ(run_zavel_query_checker_k_limited_flow_m_tier_gate_v0(inputs, universe, 1),
            run_zavel_query_checker_k_limited_flow_m_tier_gate_v0(inputs, universe, 1));
}

}  // namespace m_tier_gate_test
