/*
 * Pins down the exact results of a family of walks over directed graphs: reachability, strongly
 * connected components, simple cycles, canonical cycle labels and transitive closure. The table
 * tests build small graphs from edge lists, run one walk and compare the whole result, so the
 * order of the returned lists is part of what they fix, not only their contents. Dense graphs and
 * one very long chain exercise the work caps and the depth of the walk. The last tests run the
 * closure on nodes that are not strings and bind a reachability backend through a concept.
 */
#include "zavel-cross-file-summary/src/named_graph_walks.hpp"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zavel_cross_file_summary {
namespace {

using Ids = std::vector<std::string>;

// Only the left end of an edge becomes a key: from {"b", "a"} the graph gets the key b with
// successor a, while a appears in the successor set alone. Cases that need a node as a key without
// any edge must pass it in `lone_nodes`.
DirectedGraph graph_of(std::initializer_list<std::pair<const char*, const char*>> edges,
                       std::initializer_list<const char*> lone_nodes = {}) {
  DirectedGraph graph;
  for (const auto& [from, to] : edges) graph[from].insert(to);
  // The subscript alone creates the key with an empty successor set; a node that is a key already
  // keeps its successors.
  for (const char* node : lone_nodes) graph[node];
  return graph;
}

// A start belongs to its own result only if some edge leads back to it: with a to b and b to a,
// the walk from a gives both. Names come in ascending order, not in the order of discovery, which
// would put b first there. A start with no outgoing edge and a start the graph does not hold both
// give an empty list.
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

// A component is listed after the components its edges lead to, and its names are ascending. In
// the first case b leads to c, so {c} precedes {a, b}; in the fifth {b, c, d} precedes {a}
// although a is the least key. Components with no edge between them follow key order, whatever
// order they were inserted in.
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

// A depth-first walk that used one call frame per node would nest 200001 calls here, so the walk
// must keep its pending nodes outside the call stack.
TEST(DirectedGraphSccs, LongChainNeedsNoDeepStack) {
  DirectedGraph graph;
  constexpr int LENGTH = 200000;
  for (int i = 0; i < LENGTH; ++i)
    graph["n" + std::to_string(i)].insert("n" + std::to_string(i + 1));
  // The edge back to n0 makes every node reach every other, which turns the chain into a single
  // component; without it each node would be a component of its own.
  graph["n" + std::to_string(LENGTH)].insert("n0");
  const auto components = collect_directed_graph_sccs(graph);
  // Asserted rather than expected, since the next line indexes the first component.
  ASSERT_EQ(components.size(), 1u);
  EXPECT_EQ(components[0].size(), static_cast<std::size_t>(LENGTH + 1));
}

// The input may be closed, its last entry repeating the first, or open: {"a", "b"} and {"a", "b",
// "a"} name the same cycle, and {"a"} and {"a", "a"} both give the closed self-loop. An empty
// cycle stays empty. For a, c, a, b, a the open form is a, c, a, b; of its two rotations starting
// with a, the one continuing with b is less, giving a, b, a, c, a.
TEST(CanonicalCycleLabels, LeastRotationClosedByItsFirstEntry) {
  struct Case {
    Ids cycle;
    Ids expected;
  };
  const std::vector<Case> cases{
      {{"b", "c", "a", "b"}, {"a", "b", "c", "a"}},
      {{"c", "a", "b", "c"}, {"a", "b", "c", "a"}},
      {{"a", "b"}, {"a", "b", "a"}},
      {{"a"}, {"a", "a"}},
      {{"a", "a"}, {"a", "a"}},
      {{}, {}},
      // Equal first entries: the rotation is decided further on.
      {{"a", "c", "a", "b", "a"}, {"a", "b", "a", "c", "a"}},
      // Byte order: upper case sorts first, a prefix before its extensions.
      {{"ab", "a", "B", "ab"}, {"B", "ab", "a", "B"}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(canonical_hypergraph_cycle_labels(c.cycle), c.expected)
        << ::testing::PrintToString(c.cycle);
  }
}

// Makes size * (size - 1) edges, one for each ordered pair of different nodes, so no self-loops. A
// size of 1 gives an empty graph, as a key is made only together with an edge.
DirectedGraph complete_graph(int size) {
  DirectedGraph graph;
  for (int from = 0; from < size; ++from) {
    for (int to = 0; to < size; ++to) {
      if (from != to) graph["n" + std::to_string(from)].insert("n" + std::to_string(to));
    }
  }
  return graph;
}

// Each cycle starts at its least node and is closed by it, and the list is ascending. The cap
// counts entries for each component apart: in the last case the component of a, b and c uses up
// its four, yet x and y still have the three entries they need, so their cycle is found.
TEST(DirectedGraphCycles, EverySimpleCycleOnceUnderTheCap) {
  struct Case {
    std::string name;
    DirectedGraph graph;
    uint64_t cap;
    std::vector<Ids> expected;
  };
  const DirectedGraph pair = graph_of({{"a", "b"}, {"b", "a"}});
  const std::vector<Case> cases{
      {"two components",
       graph_of({{"a", "b"}, {"b", "a"}, {"b", "c"}, {"c", "b"}}),
       65536,
       {{"a", "b", "a"}, {"b", "c", "b"}}},
      {"self-loop", graph_of({{"a", "a"}}), 65536, {{"a", "a"}}},
      {"lone node without a loop", graph_of({{"a", "b"}}), 65536, {}},
      {"complete graph on three nodes",
       graph_of({{"a", "b"}, {"a", "c"}, {"b", "a"}, {"b", "c"}, {"c", "a"}, {"c", "b"}}),
       65536,
       {{"a", "b", "a"},
        {"a", "b", "c", "a"},
        {"a", "c", "a"},
        {"a", "c", "b", "a"},
        {"b", "c", "b"}}},
      // The second entry taken closes the cycle; the third, the first of the
      // start b, stops the component.
      {"cap 2 keeps the cycle found", pair, 2, {{"a", "b", "a"}}},
      {"cap 1 stops before the cycle closes", pair, 1, {}},
      {"cap 0", pair, 0, {}},
      // Of the cycles found before the cap only the least is reported; the
      // capped component does not hide the others.
      {"capped component keeps its least cycle",
       graph_of({{"a", "b"},
                 {"a", "c"},
                 {"b", "a"},
                 {"b", "c"},
                 {"c", "a"},
                 {"c", "b"},
                 {"x", "y"},
                 {"y", "x"}}),
       4,
       {{"a", "b", "a"}, {"x", "y", "x"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(collect_directed_graph_cycles_with_work_cap(c.graph, c.cap), c.expected);
  }
}

TEST(DirectedGraphCycles, DenseComponentStopsAtTheDefaultCap) {
  // Nine nodes, every ordered pair: far more simple paths than the cap allows.
  const auto cycles = collect_directed_graph_cycles(complete_graph(9));
  // The whole list is compared, so a capped component must report exactly one cycle. This one is
  // least because no cycle can begin with smaller names than n0, n1 and then n0 again.
  EXPECT_EQ(cycles, (std::vector<Ids>{{"n0", "n1", "n0"}}));
  // With room for the whole search every simple cycle is found: 6 of two
  // nodes, 8 of three and 6 of four.
  EXPECT_EQ(collect_directed_graph_cycles(complete_graph(4)).size(), 20u);
}

using TextClosure = HypergraphTransitiveClosure<std::string>;
using TextPath = HypergraphClosurePath<std::string>;

// Each ordered pair of nodes gets at most one path, a shortest one: with edges a to b, a to c and
// b to c, the path a, b, c is dropped for a, c. The number in a path counts its edges. Paths are
// grouped by source, shorter ones first. A return to the source is a cycle, not a path, and both
// rotations of a, b, a collapse into one.
TEST(TransitiveClosure, FirstReachedPathsAndCanonicalCycles) {
  struct Case {
    std::string name;
    DirectedGraph graph;
    std::vector<TextPath> paths;
    std::vector<Ids> cycles;
  };
  const std::vector<Case> cases{
      {"the direct edge wins",
       graph_of({{"a", "b"}, {"a", "c"}, {"b", "c"}}),
       {{"a", "b", {"a", "b"}, 1}, {"a", "c", {"a", "c"}, 1}, {"b", "c", {"b", "c"}, 1}},
       {}},
      {"a cycle is listed once from any source",
       graph_of({{"a", "b"}, {"b", "a"}}),
       {{"a", "b", {"a", "b"}, 1}, {"b", "a", {"b", "a"}, 1}},
       {{"a", "b", "a"}}},
      {"self-loop gives a cycle and no path", graph_of({{"a", "a"}}), {}, {{"a", "a"}}},
      {"longer paths come after shorter ones",
       graph_of({{"a", "b"}, {"b", "c"}, {"c", "d"}}),
       {{"a", "b", {"a", "b"}, 1},
        {"a", "c", {"a", "b", "c"}, 2},
        {"a", "d", {"a", "b", "c", "d"}, 3},
        {"b", "c", {"b", "c"}, 1},
        {"b", "d", {"b", "c", "d"}, 2},
        {"c", "d", {"c", "d"}, 1}},
       {}},
      {"empty graph", {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextClosure closure = collect_hypergraph_transitive_closure_paths(c.graph);
    EXPECT_EQ(closure.paths, c.paths);
    EXPECT_EQ(closure.cycles, c.cycles);
    EXPECT_FALSE(closure.raw_work_cap_reached);
    // Turning the all-paths mode off must equal the plain call in every part of the closure, the
    // cap flag included.
    EXPECT_EQ(collect_hypergraph_transitive_closure_paths_with_mode(c.graph, false), closure);
  }
}

// Here a pair may have several paths, and a cycle is kept as found from each source, without
// rotation. Paths are recorded when an entry is expanded, not when their target is taken. With cap
// 1, expanding (a) alone therefore records both a to b and a to c.
TEST(TransitiveClosure, AllPathsModeKeepsEveryPathAndRawCycles) {
  struct Case {
    std::string name;
    DirectedGraph graph;
    uint64_t cap;
    std::vector<TextPath> paths;
    std::vector<Ids> cycles;
    bool capped;
  };
  const DirectedGraph diamond = graph_of({{"a", "b"}, {"a", "c"}, {"b", "c"}});
  const std::vector<TextPath> every_diamond_path{{"a", "b", {"a", "b"}, 1},
                                                 {"a", "c", {"a", "c"}, 1},
                                                 {"a", "c", {"a", "b", "c"}, 2},
                                                 {"b", "c", {"b", "c"}, 1}};
  const std::vector<Case> cases{
      {"every simple path", diamond, DEFAULT_WALK_WORK_CAP, every_diamond_path, {}, false},
      // From a the walk takes four entries: (a), (b), (c), (c via b).
      {"a cap the walk fits in", diamond, 4, every_diamond_path, {}, false},
      {"a cap one short stops after the last path was recorded",
       diamond,
       3,
       every_diamond_path,
       {},
       true},
      {"cap 1 keeps the first step of each source",
       diamond,
       1,
       {{"a", "b", {"a", "b"}, 1}, {"a", "c", {"a", "c"}, 1}, {"b", "c", {"b", "c"}, 1}},
       {},
       true},
      {"rotations of a cycle are listed apart",
       graph_of({{"a", "b"}, {"b", "a"}}),
       DEFAULT_WALK_WORK_CAP,
       {{"a", "b", {"a", "b"}, 1}, {"b", "a", {"b", "a"}, 1}},
       {{"a", "b", "a"}, {"b", "a", "b"}},
       false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const TextClosure closure =
        collect_hypergraph_transitive_closure_paths_with_mode(c.graph, true, c.cap);
    EXPECT_EQ(closure.paths, c.paths);
    EXPECT_EQ(closure.cycles, c.cycles);
    // One exhausted source is enough to set the flag: with cap 3 only the walk from a runs out, as
    // the walk from b takes two entries and the one from c takes one.
    EXPECT_EQ(closure.raw_work_cap_reached, c.capped);
  }
}

TEST(TransitiveClosure, AllPathsModeStopsOnAnExplodingGraph) {
  // Twelve nodes, every ordered pair: about 10^8 simple paths from each node.
  const DirectedGraph graph = complete_graph(12);
  constexpr uint64_t CAP = 1000;
  const TextClosure closure =
      collect_hypergraph_transitive_closure_paths_with_mode(graph, true, CAP);
  EXPECT_TRUE(closure.raw_work_cap_reached);
  // Every source still walked; each expanded entry records at most eleven paths.
  std::set<std::string> sources;
  for (const TextPath& path : closure.paths) sources.insert(path.from);
  EXPECT_EQ(sources.size(), 12u);
  // The cap holds for each source, so the bound is 12 * 1000 * 11 = 132000 paths.
  EXPECT_LE(closure.paths.size(), 12 * CAP * 11);
  // The first-reached walk of the same graph needs no cap: one path per pair.
  const TextClosure first = collect_hypergraph_transitive_closure_paths(graph);
  EXPECT_FALSE(first.raw_work_cap_reached);
  EXPECT_EQ(first.paths.size(), 12u * 11u);
}

// A node of two texts, ordered by both, as the composes closure keys its nodes.
struct TwoTextNode {
  std::string file;
  std::string name;
  // Compares `file` first, then `name`, which puts a.css base before a.css button before b.css
  // card. The default also brings the equality that comparing whole paths needs.
  auto operator<=>(const TwoTextNode&) const = default;
};

TEST(TransitiveClosure, GenericNodesLabelTheirCycles) {
  const TwoTextNode card{"b.css", "card"};
  const TwoTextNode button{"a.css", "button"};
  const TwoTextNode base{"a.css", "base"};
  const std::map<TwoTextNode, std::set<TwoTextNode>> graph{{card, {button}},
                                                           {button, {card, base}}};
  // Cycles are reported as these texts, while paths keep the nodes themselves.
  const auto label = [](const TwoTextNode& node) { return node.file + "#" + node.name; };
  const HypergraphTransitiveClosure<TwoTextNode> closure =
      collect_hypergraph_transitive_closure_paths(graph, label);
  // The rotation compares labels: "a.css#button" sorts before "b.css#card".
  EXPECT_EQ(closure.cycles, (std::vector<Ids>{{"a.css#button", "b.css#card", "a.css#button"}}));
  // Sources follow node order, so button comes before card, and base, having no successors, starts
  // no path. Within card, length outranks node order: button at one edge precedes base at two.
  const std::vector<HypergraphClosurePath<TwoTextNode>> paths{
      {button, base, {button, base}, 1},
      {button, card, {button, card}, 1},
      {card, button, {card, button}, 1},
      {card, base, {card, button, base}, 2},
  };
  EXPECT_EQ(closure.paths, paths);
}

// A backend of the connectivity oracle: reachable targets over the rows.
struct RowReachability {
  std::vector<std::string>
  reachable_node_ids(const std::string& start,
                     std::span<const UnifiedHypergraphHyperedgeV0> rows) const {
    DirectedGraph graph;
    for (const UnifiedHypergraphHyperedgeV0& row : rows) {
      // A row with several sources becomes one edge per source, so reaching any one of them is
      // enough to reach the target.
      for (const std::string& source : row.source_node_ids)
        graph[source].insert(row.target_node_id);
    }
    return collect_reachable_node_ids(start, graph);
  }
};

TEST(ConnectivityOracle, BindsBackendsStatically) {
  // Checked while compiling: a backend satisfies the concept by its members, without a base class,
  // and a type lacking `reachable_node_ids` does not.
  static_assert(ZavelUnifiedHypergraphConnectivityOracle<RowReachability>);
  static_assert(!ZavelUnifiedHypergraphConnectivityOracle<TwoTextNode>);
  const std::vector<UnifiedHypergraphHyperedgeV0> rows{
      {.source_node_ids = {"a", "b"}, .target_node_id = "c"},
      {.source_node_ids = {"c"}, .target_node_id = "d"},
  };
  const auto reach = [](const ZavelUnifiedHypergraphConnectivityOracle auto& oracle,
                        const std::string& start,
                        std::span<const UnifiedHypergraphHyperedgeV0> rows) {
    return oracle.reachable_node_ids(start, rows);
  };
  // From b alone the first row leads to c, though it also names a as a source, and the second row
  // leads on to d.
  EXPECT_EQ(reach(RowReachability{}, "b", rows), (Ids{"c", "d"}));
}

}  // namespace
}  // namespace zavel_cross_file_summary
