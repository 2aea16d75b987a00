/*
 * Exercises four uses of flow analysis: call-site contexts cut to k entries, graphs of blocks that
 * hold flow nodes, block reachability, and a generic fixpoint with a pass limit. The small
 * builders make nodes that assign one text or just join, so an expected value can be worked out by
 * hand. Graphs go in as plain data, and the tests compare exit values, counts and ids. Several
 * inputs name a block, node or predecessor that does not exist, to fix what such a dangling id
 * yields.
 */
#include "zavel-abstract-value/src/flow.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavel_abstract_value::flow::flow_control_test {
namespace {

using Value = AbstractClassValueV0;
using Texts = std::vector<std::string>;

// The incoming value has no effect on the result: the node yields exactly `text` whatever its
// predecessors carry.
ClassValueFlowNodeV0 assign(std::string id, Texts predecessors, std::string text) {
  return {.id = std::move(id),
          .predecessor_ids = std::move(predecessors),
          .transfer = {.kind = FlowTransferKind::AssignFacts,
                       .facts = {.kind = "exact", .values = Texts{std::move(text)}}}};
}

// Leaves the transfer at its default, which passes the joined predecessors through unchanged; a
// lone predecessor holding x gives x.
ClassValueFlowNodeV0 join(std::string id, Texts predecessors) {
  return {.id = std::move(id), .predecessor_ids = std::move(predecessors)};
}

Value exact(std::string text) { return {.shape = Value::Exact{std::move(text)}}; }
Value finite(Texts texts) { return {.shape = Value::FiniteSet{std::move(texts)}}; }

TEST(FlowControlTest, ContextKeys) {
  const KLimitedCallSiteFlowInputV0 input{.callee_key = "f", .call_site_stack = {"a", "b", "c"}};
  // The cut keeps the last k entries of the stack, so k = 2 on a, b, c leaves "b > c". A k beyond
  // the stack's depth keeps the whole stack, while k = 0 or an empty stack gives the root key.
  for (const auto& [k, key] : std::vector<std::pair<uint64_t, std::string>>{
           {0, "f@<root>"}, {1, "f@c"}, {2, "f@b > c"}, {5, "f@a > b > c"}})
    EXPECT_EQ(k_limited_context_key(input, k), key) << k;
  EXPECT_EQ(k_limited_context_key({.callee_key = "f"}, 3), "f@<root>");
}

TEST(FlowControlTest, CallSitesJoinPerContextAndPerCallee) {
  // Two calls of f differ in call site and in result, so whether they merge depends on k alone.
  // The call of e names an exit node its graph lacks, which yields the default value and no error.
  const std::vector<KLimitedCallSiteFlowInputV0> inputs = {
      {.callee_key = "f",
       .call_site_stack = {"x"},
       .graph = {.nodes = {assign("r", {}, "p")}},
       .exit_node_id = "r"},
      {.callee_key = "f",
       .call_site_stack = {"y"},
       .graph = {.nodes = {assign("r", {}, "q")}},
       .exit_node_id = "r"},
      {.callee_key = "e", .graph = {.nodes = {assign("r", {}, "z")}}, .exit_node_id = "ghost"},
  };
  struct Case {
    uint64_t k;
    std::vector<Value> exits;
  };
  // With k = 0 both calls of f fall under f@<root>, and each reports the joined {p, q}. With k = 1
  // the keys f@x and f@y keep p and q apart.
  for (const Case& c : std::vector<Case>{{0, {finite({"p", "q"}), finite({"p", "q"}), Value{}}},
                                         {1, {exact("p"), exact("q"), Value{}}}}) {
    const auto analysis = analyze_k_limited_call_site_flows(inputs, c.k);
    ASSERT_TRUE(analysis.has_value());
    EXPECT_EQ(analysis->context_sensitivity, std::to_string(c.k) + "-cfa");
    std::vector<Value> exits;
    for (const auto& entry : analysis->entries) exits.push_back(entry.exit_value);
    EXPECT_EQ(exits, c.exits) << c.k;
    ASSERT_EQ(analysis->callee_summaries.size(), 2U);
    // Summaries come ordered by callee key, not by input: e is first although it was supplied
    // last. The summary of f joins both its calls at either k, so it stays {p, q} even where the
    // entries are exact.
    EXPECT_EQ(analysis->callee_summaries[0].callee_key, "e");
    EXPECT_EQ(analysis->callee_summaries[1].call_site_count, 2U);
    EXPECT_EQ(analysis->callee_summaries[1].joined_exit_value, finite({"p", "q"}));
    EXPECT_EQ(analysis->entries[0].analysis.context_key, c.k == 0 ? "f@<root>" : "f@x");
  }
  // Several bounds at once give each bound's own analysis, in their order.
  constexpr uint64_t DEPTHS[] = {1, 0, 1};
  const auto at_depths = analyze_k_limited_call_site_flows_at_depths(inputs, DEPTHS);
  ASSERT_TRUE(at_depths.has_value());
  ASSERT_EQ(at_depths->size(), 3U);
  for (std::size_t at = 0; at < 3; ++at) {
    EXPECT_EQ((*at_depths)[at], analyze_k_limited_call_site_flows(inputs, DEPTHS[at]).value())
        << at;
  }
}

TEST(FlowControlTest, EntryNamingNoBlock) {
  // The named entry counts as reachable although no block has that id, hence a count of 1 with b0
  // unreachable. Nodes of b0 stay out of the flow analysis, but b0 keeps its row in `blocks`, with
  // the default exit value.
  const auto analysis = analyze_class_value_control_flow_graph(
      {.entry_block_id = "nowhere",
       .blocks = {{.id = "b0", .nodes = {assign("n", {}, "x")}, .successor_block_ids = {"b1"}}}});
  ASSERT_TRUE(analysis.has_value());
  EXPECT_EQ(analysis->reachable_block_count, 1U);
  EXPECT_EQ(analysis->unreachable_block_ids, Texts{"b0"});
  EXPECT_TRUE(analysis->flow_analysis.nodes.empty());
  EXPECT_TRUE(analysis->flow_analysis.converged);
  EXPECT_EQ(analysis->blocks[0].exit_value, Value{});
}

TEST(FlowControlTest, BlocksBranchesJoinsAndDroppedPredecessors) {
  const auto analysis = analyze_class_value_control_flow_graph(
      {.entry_block_id = "entry",
       .blocks = {{.id = "entry",
                   .nodes = {assign("a", {}, "x")},
                   .successor_block_ids = {"then", "then"}},
                  {.id = "then",
                   .nodes = {join("b", {"a", "dead"}), join("c", {"b"})},
                   .successor_block_ids = {"exit"}},
                  {.id = "orphan",
                   .nodes = {assign("dead", {}, "y")},
                   .successor_block_ids = {"then"}},
                  {.id = "empty"}},
       .context_key = "ctx"});
  ASSERT_TRUE(analysis.has_value());
  EXPECT_EQ(analysis->block_count, 4U);
  // Edges are counted as listed, repeats included: two from entry, one from then and one from
  // orphan.
  EXPECT_EQ(analysis->edge_count, 4U);
  EXPECT_EQ(analysis->reachable_block_count, 3U);  // entry, then and the blockless exit
  EXPECT_EQ(analysis->unreachable_block_ids, (Texts{"orphan", "empty"}));
  EXPECT_EQ(analysis->branch_block_ids, Texts{"entry"});
  EXPECT_EQ(analysis->join_block_ids, Texts{"then"});
  EXPECT_EQ(analysis->flow_analysis.context_key, "ctx");
  // Nodes of reachable blocks alone are analysed: a, b and c. The id "dead" is also taken out of
  // b's predecessors; left in, it would count as a missing predecessor and spoil the exact x.
  ASSERT_EQ(analysis->flow_analysis.nodes.size(), 3U);
  EXPECT_EQ(analysis->flow_analysis.nodes[1].predecessor_ids, Texts{"a"});
  EXPECT_EQ(analysis->blocks[1].exit_value, exact("x"));
  EXPECT_EQ(analysis->blocks[1].node_ids, (Texts{"b", "c"}));
}

TEST(FlowControlTest, ReachableBlockIds) {
  // Entry block 0 is reachable even when the map has no row for it.
  const std::map<uint32_t, std::vector<uint32_t>> empty;
  EXPECT_EQ(reachable_control_flow_block_ids(BlockSuccessorMapGraphV0(empty)),
            std::set<uint32_t>{0});
  // The walk must end despite the cycle 0 → 1 → 0. Block 7 counts although it is named only as a
  // successor, while 5 and 6 have no path from 0.
  const std::map<uint32_t, std::vector<uint32_t>> loop = {
      {0, {2, 1}}, {1, {0}}, {2, {7}}, {5, {6}}};
  EXPECT_EQ(reachable_control_flow_block_ids(BlockSuccessorMapGraphV0(loop)),
            (std::set<uint32_t>{0, 1, 2, 7}));
  // A graph may have no entry at all, and then nothing is reachable, unlike the empty map, which
  // still yields 0.
  struct NoBlocks final : ControlFlowEdgeGraphV0 {
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>>
    successor_block_ids_by_source() const override {
      return {};
    }
    std::optional<uint32_t> entry_block_id() const override { return std::nullopt; }
  };
  EXPECT_TRUE(reachable_control_flow_block_ids(NoBlocks{}).empty());
}

struct AddOne {
  int operator()(int incoming) const { return incoming + 1; }
};

TEST(FlowControlTest, BoundedJoinFixpoint) {
  const auto max = [](int a, int b) { return std::max(a, b); };
  using Node = BoundedJoinFixpointNodeV0<AddOne>;
  // A cycle that grows its value on every pass never settles.
  const std::vector<Node> cycle = {{.id = "a", .predecessor_ids = {"b", "entry"}},
                                   {.id = "b", .predecessor_ids = {"a"}},
                                   {.id = "entry"}};
  const auto growing = analyze_bounded_join_fixpoint<int>(std::span(cycle), 32, 0, 0, max);
  ASSERT_TRUE(growing.has_value());
  EXPECT_FALSE(growing->converged);
  EXPECT_EQ(growing->iteration_count, 32U);

  // Here a has no predecessors, so it starts from 0 and gives 1. The unknown id "gone" contributes
  // the fourth argument, 10, so b takes in max(1, 10) = 10 and gives 11. The second pass finds no
  // change.
  const std::vector<Node> chain = {{.id = "a"}, {.id = "b", .predecessor_ids = {"a", "a", "gone"}}};
  const auto settled = analyze_bounded_join_fixpoint<int>(std::span(chain), 32, 0, 10, max);
  ASSERT_TRUE(settled.has_value());
  EXPECT_TRUE(settled->converged);
  EXPECT_EQ(settled->iteration_count, 2U);
  EXPECT_EQ(settled->nodes[1], (BoundedJoinFixpointNodeResultV0<int>{"b", 10, 11}));

  // A limit of 0 is accepted but runs no pass, so nodes remain unsettled. An empty node list has
  // nothing to settle and converges even then.
  const auto unbounded = analyze_bounded_join_fixpoint<int>(std::span(chain), 0, 0, 0, max);
  EXPECT_FALSE(unbounded->converged);
  EXPECT_EQ(unbounded->iteration_count, 0U);
  const std::vector<Node> none;
  EXPECT_TRUE(analyze_bounded_join_fixpoint<int>(std::span(none), 0, 0, 0, max)->converged);

  const std::vector<Node> twice = {{.id = "a"}, {.id = "a"}};
  EXPECT_FALSE(analyze_bounded_join_fixpoint<int>(std::span(twice), 4, 0, 0, max).has_value());
}

}  // namespace
}  // namespace zavel_abstract_value::flow::flow_control_test
