/*
 * Builds small graphs from edge lists and checks two walks over them: the ids reachable from a
 * start, and the strongly connected components. Expected results are vectors, so each table fixes
 * the order too.
 */
#include "zavel-cross-file-summary/src/graph.hpp"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace zavel_cross_file_summary {
namespace {

using Ids = std::vector<std::string>;

// A successor gets no key of its own: the edge a to b leaves b only inside a's set. Names in
// lone_nodes become keys without successors.
DirectedGraph graph_of(std::initializer_list<std::pair<const char*, const char*>> edges,
                       std::initializer_list<const char*> lone_nodes = {}) {
  DirectedGraph graph;
  for (const auto& [from, to] : edges) graph[from].insert(to);
  for (const char* node : lone_nodes) graph[node];
  return graph;
}

// The start is in its own result only when a path leads back to it. An unknown start such as z
// gives an empty result.
TEST(ReachableNodeIds, StartOnlyWhenOnACycle) {
  struct Case {
    DirectedGraph graph;
    std::string start;
    Ids expected;
  };
  const std::vector<Case> cases{
      {graph_of({{"a", "b"}, {"b", "c"}}), "a", {"b", "c"}},
      {graph_of({{"a", "b"}, {"b", "a"}}), "a", {"a", "b"}},
      {graph_of({{"a", "b"}}), "b", {}},
      {graph_of({{"a", "b"}}), "z", {}},
      {graph_of({{"c", "a"}, {"a", "c"}, {"a", "b"}}), "c", {"a", "b", "c"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(collect_reachable_node_ids(c.start, c.graph), c.expected) << c.start;
  }
}

// A component comes after those it leads to: with a and b in a cycle and b leading to c, {c} is
// first.
TEST(DirectedGraphSccs, ComponentsCloseFromTheSinks) {
  struct Case {
    DirectedGraph graph;
    std::vector<Ids> expected;
  };
  const std::vector<Case> cases{
      {graph_of({{"a", "b"}, {"b", "a"}, {"b", "c"}}), {{"c"}, {"a", "b"}}},
      {graph_of({}, {"b", "a", "c"}), {{"a"}, {"b"}, {"c"}}},
      // A successor that is no key is visited through its edge.
      {graph_of({{"b", "a"}}), {{"a"}, {"b"}}},
      {graph_of({{"a", "a"}}), {{"a"}}},
      {graph_of({{"d", "c"}, {"c", "b"}, {"b", "d"}, {"a", "b"}}), {{"b", "c", "d"}, {"a"}}},
      {{}, {}},
  };
  for (const Case& c : cases) EXPECT_EQ(collect_directed_graph_sccs(c.graph), c.expected);
}

TEST(DirectedGraphSccs, LongChainNeedsNoDeepStack) {
  DirectedGraph graph;
  constexpr int LENGTH = 200000;
  for (int i = 0; i < LENGTH; ++i) graph["n" + std::to_string(i)].insert("n" + std::to_string(i + 1));
  // This edge closes the chain into a ring, so all 200001 nodes fall into one component.
  graph["n" + std::to_string(LENGTH)].insert("n0");
  const auto components = collect_directed_graph_sccs(graph);
  ASSERT_EQ(components.size(), 1u);
  EXPECT_EQ(components[0].size(), static_cast<std::size_t>(LENGTH + 1));
}

}  // namespace
}  // namespace zavel_cross_file_summary
