#include "graph/src/cycles.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace graph {
namespace {

using Ids = std::vector<NodeId>;
using Lists = std::vector<std::vector<NodeId>>;

TEST(CanonicalCycle, LeastRotationClosedByItsFirstEntry) {
  struct Case {
    Ids cycle;
    Ids canonical;
  };
  const Case cases[] = {
      {{2, 0, 1, 2}, {0, 1, 2, 0}},
      {{1, 2, 0}, {0, 1, 2, 0}},  // open or closed, any rotation: one form
      {{1}, {1, 1}},
      {{1, 1}, {1, 1}},
      {{}, {}},
      // Equal first entries: the rotation is decided further on.
      {{0, 2, 0, 1, 0}, {0, 1, 0, 2, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.cycle));
    EXPECT_EQ(canonical_cycle(c.cycle), c.canonical);
  }
}

TEST(Cycles, SmallGraphs) {
  struct Case {
    std::string_view name;
    Lists successors;
    std::vector<Ids> simple_cycles;
    std::vector<Ids> first_paths;
    std::vector<Ids> first_cycles;
    std::vector<Ids> all_paths;
    std::vector<Ids> all_cycles;
  };
  const Case cases[] = {
      {"empty", {}, {}, {}, {}, {}, {}},
      {"single node", {{}}, {}, {}, {}, {}, {}},
      {"self-loop", {{0}}, {{0, 0}}, {}, {{0, 0}}, {}, {{0, 0}}},
      // Found from both sources: once in canonical form, twice as met.
      {"two-cycle",
       {{1}, {0}},
       {{0, 1, 0}},
       {{0, 1}, {1, 0}},
       {{0, 1, 0}},
       {{0, 1}, {1, 0}},
       {{0, 1, 0}, {1, 0, 1}}},
      {"diamond",
       {{1, 2}, {3}, {3}, {}},
       {},
       {{0, 1}, {0, 2}, {0, 1, 3}, {1, 3}, {2, 3}},
       {},
       {{0, 1}, {0, 2}, {0, 1, 3}, {0, 2, 3}, {1, 3}, {2, 3}},
       {}},
      {"disjoint parts",
       {{1}, {}, {3}, {2}, {}},
       {{2, 3, 2}},
       {{0, 1}, {2, 3}, {3, 2}},
       {{2, 3, 2}},
       {{0, 1}, {2, 3}, {3, 2}},
       {{2, 3, 2}, {3, 2, 3}}},
      // The first-reached walk follows one of two equal edges; the all-paths
      // walk follows each listing.
      {"duplicate edges", {{1, 1}, {}}, {}, {{0, 1}}, {}, {{0, 1}, {0, 1}}, {}},
      {"complete graph on three nodes",
       {{1, 2}, {0, 2}, {0, 1}},
       {{0, 1, 0}, {0, 1, 2, 0}, {0, 2, 0}, {0, 2, 1, 0}, {1, 2, 1}},
       {{0, 1}, {0, 2}, {1, 0}, {1, 2}, {2, 0}, {2, 1}},
       {{0, 1, 0}, {0, 2, 0}, {1, 2, 1}},
       {{0, 1},
        {0, 2},
        {0, 1, 2},
        {0, 2, 1},
        {1, 0},
        {1, 2},
        {1, 0, 2},
        {1, 2, 0},
        {2, 0},
        {2, 1},
        {2, 0, 1},
        {2, 1, 0}},
       {{0, 1, 0},
        {0, 2, 0},
        {0, 1, 2, 0},
        {1, 2, 1},
        {0, 2, 1, 0},
        {2, 1, 2},
        {1, 0, 1},
        {1, 0, 2, 1},
        {1, 2, 0, 1},
        {2, 0, 2},
        {2, 0, 1, 2},
        {2, 1, 0, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AdjacencyLists graph{c.successors};
    EXPECT_EQ(simple_cycles(graph, DEFAULT_WORK_CAP), c.simple_cycles);
    const TransitiveClosure first = first_reached_closure_paths(graph);
    EXPECT_EQ(first.paths, c.first_paths);
    EXPECT_EQ(first.cycles, c.first_cycles);
    EXPECT_FALSE(first.work_cap_reached);
    const TransitiveClosure all = all_simple_closure_paths(graph, DEFAULT_WORK_CAP);
    EXPECT_EQ(all.paths, c.all_paths);
    EXPECT_EQ(all.cycles, c.all_cycles);
    EXPECT_FALSE(all.work_cap_reached);
  }
}

TEST(Cycles, WorkCapsStopTheWalksAndSaySo) {
  const Lists pair{{1}, {0}};
  // The second queue entry closes the cycle; the third, the first from 1,
  // stops the component.
  EXPECT_EQ(simple_cycles(AdjacencyLists{pair}, 2), (std::vector<Ids>{{0, 1, 0}}));
  EXPECT_EQ(simple_cycles(AdjacencyLists{pair}, 1), (std::vector<Ids>{}));
  // A capped component gives its least cycle found and leaves the others be.
  const Lists triangle_and_pair{{1, 2}, {0, 2}, {0, 1}, {4}, {3}};
  EXPECT_EQ(simple_cycles(AdjacencyLists{triangle_and_pair}, 4),
            (std::vector<Ids>{{0, 1, 0}, {3, 4, 3}}));
  // Each source of the all-paths walk takes one entry: its first step.
  const Lists diamond{{1, 2}, {3}, {3}, {}};
  const TransitiveClosure capped = all_simple_closure_paths(AdjacencyLists{diamond}, 1);
  EXPECT_EQ(capped.paths, (std::vector<Ids>{{0, 1}, {0, 2}, {1, 3}, {2, 3}}));
  EXPECT_TRUE(capped.work_cap_reached);
}

}  // namespace
}  // namespace graph
