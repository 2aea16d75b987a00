/*
 * Pins down the exact output of the component split, cycle check, depth-first post-order and
 * reachability walk on hand-written graphs, then on a chain and a ring of a hundred thousand
 * nodes. The expected lists are compared element by element, so a change in visiting order fails
 * here even if the sets of nodes stay right. Small helpers turn a split into plain vectors that
 * can stand in a table beside the input graph.
 */
#include "graph/src/graph.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <numeric>
#include <span>
#include <string_view>
#include <vector>

namespace graph {
namespace {

using Ids = std::vector<NodeId>;
using Lists = std::vector<std::vector<NodeId>>;

// The components as member lists, in the order they closed.
std::vector<Ids> member_lists(const Components& components) {
  std::vector<Ids> lists;
  for (uint32_t component = 0; component < components.size(); ++component) {
    const std::span<const NodeId> members = components.members_of(component);
    lists.emplace_back(members.begin(), members.end());
  }
  return lists;
}

// Entry i answers for component i, so the result lines up with the lists from member_lists.
std::vector<bool> cyclic_components(const Lists& successors, const Components& components) {
  std::vector<bool> cyclic;
  for (uint32_t component = 0; component < components.size(); ++component) {
    cyclic.push_back(has_cycle(AdjacencyLists{successors}, components.members_of(component)));
  }
  return cyclic;
}

// The ids 0 to count - 1; a count of 0 gives no roots, which the empty graph relies on.
Ids every_node(std::size_t count) {
  Ids nodes(count);
  std::iota(nodes.begin(), nodes.end(), NodeId{0});
  return nodes;
}

TEST(GraphOrders, SmallGraphs) {
  struct Case {
    std::string_view name;
    Lists successors;
    std::vector<Ids> components;  // every node a root, ascending
    std::vector<bool> cyclic;     // per component
    Ids post_order;               // every node a root, ascending
    Ids reach_roots;
    Ids reached;
  };
  // In the diamond, the walk goes 0, 1, 3; node 3 finishes first, then 1, then 2, whose only
  // successor is already done, and 0 last: 3, 1, 2, 0.
  const Case cases[] = {
      {"empty", {}, {}, {}, {}, {}, {}},
      {"single node", {{}}, {{0}}, {false}, {0}, {0}, {0}},
      {"self-loop", {{0}}, {{0}}, {true}, {0}, {0}, {0}},
      {"two-cycle", {{1}, {0}}, {{0, 1}}, {true}, {1, 0}, {1}, {1, 0}},
      // A component closes after each one it reaches: the sink first.
      {"cycle above a sink",
       {{1}, {0, 2}, {}},
       {{2}, {0, 1}},
       {false, true},
       {2, 1, 0},
       {0},
       {0, 1, 2}},
      // Successors in list order: 1 is walked before 2, whatever the ids.
      {"diamond",
       {{1, 2}, {3}, {3}, {}},
       {{3}, {1}, {2}, {0}},
       {false, false, false, false},
       {3, 1, 2, 0},
       {0},
       {0, 1, 2, 3}},
      // Roots come first in the order given, each once; then breadth first.
      {"diamond from repeated roots",
       {{1, 2}, {3}, {3}, {}},
       {{3}, {1}, {2}, {0}},
       {false, false, false, false},
       {3, 1, 2, 0},
       {2, 0, 2},
       {2, 0, 3, 1}},
      {"disjoint parts",
       {{1}, {}, {3}, {2}, {}},
       {{1}, {0}, {2, 3}, {4}},
       {false, false, true, false},
       {1, 0, 3, 2, 4},
       {2},
       {2, 3}},
      {"duplicate edges",
       {{1, 1, 2}, {2, 2}, {}},
       {{2}, {1}, {0}},
       {false, false, false},
       {2, 1, 0},
       {0},
       {0, 1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AdjacencyLists graph{c.successors};
    const Components components = strongly_connected_components(graph);
    EXPECT_EQ(member_lists(components), c.components);
    EXPECT_EQ(cyclic_components(c.successors, components), c.cyclic);
    // Checks the mapping from node to component against the one from component to members, so the
    // two cannot drift apart.
    for (NodeId node = 0; node < c.successors.size(); ++node) {
      const std::span<const NodeId> members = components.members_of(components.component_of[node]);
      EXPECT_TRUE(std::ranges::find(members, node) != members.end()) << node;
    }
    // Roots given explicitly in ascending order are the whole-graph split.
    EXPECT_EQ(member_lists(strongly_connected_components(graph, every_node(c.successors.size()))),
              c.components);
    EXPECT_EQ(depth_first_post_order(graph, every_node(c.successors.size())), c.post_order);
    // With roots 2, 0, 2 the second 2 is dropped; 3 comes in through 2 before 1 comes in through
    // 0, giving 2, 0, 3, 1.
    EXPECT_EQ(reachable_nodes(graph, c.reach_roots), c.reached);
  }
}

TEST(GraphOrders, RootsAndScopeBoundTheSplit) {
  // 0 -> 1 -> 2 -> 1, and 3 -> 0 that no root reaches.
  const Lists successors{{1}, {2}, {1}, {0}};
  const AdjacencyLists graph{successors};
  const Ids roots{0};
  const Components reached = strongly_connected_components(graph, roots);
  EXPECT_EQ(member_lists(reached), (std::vector<Ids>{{1, 2}, {0}}));
  // Edges are followed forward only, so the edge from 3 to 0 does not bring 3 into the split.
  EXPECT_EQ(reached.component_of[3], NO_COMPONENT);
  // Outside the scope, 2 is neither entered nor a way back to 1.
  const Components scoped =
      strongly_connected_components(graph, roots, [](NodeId node) { return node != 2; });
  EXPECT_EQ(member_lists(scoped), (std::vector<Ids>{{1}, {0}}));
  // Component 0 is the first one closed, here just node 1. Its only edge leads to 2, which is not
  // a member, so no cycle remains.
  EXPECT_FALSE(has_cycle(graph, scoped.members_of(0)));
  EXPECT_EQ(scoped.component_of[2], NO_COMPONENT);
  // Roots taken in another order close the same components in another order.
  const Ids reversed{3, 0};
  EXPECT_EQ(member_lists(strongly_connected_components(graph, reversed)),
            (std::vector<Ids>{{1, 2}, {0}, {3}}));
  // Root 3 already leads through 0 and 1 to 2, so the later root 0 adds nothing.
  EXPECT_EQ(depth_first_post_order(graph, reversed), (Ids{2, 1, 0, 3}));
}

// On these graphs a depth-first walk goes as deep as there are nodes, so one native call frame per
// node could exhaust the stack.
TEST(GraphOrders, HundredThousandNodesNeedNoDeepStack) {
  constexpr NodeId COUNT = 100'000;
  Lists chain(COUNT);
  // The bound leaves the last node without successors, which makes it the sink of the chain.
  for (NodeId node = 0; node + 1 < COUNT; ++node) chain[node].push_back(node + 1);
  Lists ring = chain;
  // This one edge joins all the separate components of the chain into a single one.
  ring[COUNT - 1].push_back(0);
  const Ids from_first{0};
  Ids ascending = every_node(COUNT);
  Ids descending(ascending.rbegin(), ascending.rend());

  const Components chain_split = strongly_connected_components(AdjacencyLists{chain});
  ASSERT_EQ(chain_split.size(), COUNT);
  EXPECT_EQ(chain_split.members, descending);  // the far end closes first
  EXPECT_EQ(depth_first_post_order(AdjacencyLists{chain}, from_first), descending);
  EXPECT_EQ(reachable_nodes(AdjacencyLists{chain}, from_first), ascending);

  const Components ring_split = strongly_connected_components(AdjacencyLists{ring});
  // Asserted rather than expected, because members_of(0) below needs a component to exist.
  ASSERT_EQ(ring_split.size(), 1u);
  EXPECT_EQ(ring_split.members, ascending);
  EXPECT_TRUE(has_cycle(AdjacencyLists{ring}, ring_split.members_of(0)));
  // The closing edge leads back to node 0, which is already visited, so the order matches that of
  // the chain.
  EXPECT_EQ(depth_first_post_order(AdjacencyLists{ring}, from_first), descending);
  EXPECT_EQ(reachable_nodes(AdjacencyLists{ring}, from_first), ascending);
}

}  // namespace
}  // namespace graph
