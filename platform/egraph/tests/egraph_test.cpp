/*
 * Exercises the e-graph through adding, merging, rebuilding and looking up, mostly with terms read
 * from arithmetic text. Merging joins two classes at once, while the parents that become equal
 * through it are joined by the rebuild, so the tests rebuild before they check congruence, node
 * order or counts. Ids returned by earlier adds stay usable after merges and are compared through
 * `find`. The last test runs random operations on the graph and on a slow closure over plain
 * vectors, then checks that both group the nodes alike.
 */
#include "egraph/src/egraph.hpp"

#include "egraph/src/sexpr.hpp"
#include "egraph/tests/arith_language.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <random>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace egraph::egraph_test {

const Language& LANGUAGE = testing::ARITH_LANGUAGE;

ClassId add_text(EGraph& graph, std::string_view text) {
  const base::Result<Term> term = read_term(LANGUAGE, text);
  EXPECT_TRUE(term) << text;
  return graph.add_term(*term);
}

TEST(EGraph, HashConsesEqualNodes) {
  EGraph graph;
  // The six nodes are x, its negation, 5, y, the product and the sum, each in a class of its own.
  const ClassId first = add_text(graph, "(+ (neg x) (* +5 y))");
  EXPECT_EQ(graph.node_count(), 6u);
  EXPECT_EQ(graph.class_count(), 6u);
  // The same term, with the number spelled differently, adds nothing.
  EXPECT_EQ(add_text(graph, "(+ (neg x) (* 5 y))"), first);
  EXPECT_EQ(graph.node_count(), 6u);
  // Sharing: only the new root is new.
  const ClassId other = add_text(graph, "(- (neg x) (* 5 y))");
  EXPECT_NE(other, first);
  EXPECT_EQ(graph.node_count(), 7u);

  const ClassId x = graph.add(testing::SYMBOL, "x");
  const ClassId neg = graph.add(testing::NEG, "", std::vector<ClassId>{x});
  EXPECT_EQ(graph.lookup(testing::NEG, "", std::vector<ClassId>{x}), neg);
  // The negation of `neg` was never added, so the lookup is absent although its child class
  // exists.
  EXPECT_EQ(graph.lookup(testing::NEG, "", std::vector<ClassId>{neg}), std::nullopt);
  EXPECT_EQ(graph.lookup(testing::SYMBOL, "never"), std::nullopt);
}

TEST(EGraph, RebuildRestoresCongruence) {
  EGraph graph;
  const ClassId a = add_text(graph, "a");
  const ClassId b = add_text(graph, "b");
  const ClassId fa = add_text(graph, "(neg a)");
  const ClassId fb = add_text(graph, "(neg b)");
  const ClassId sum_a = add_text(graph, "(+ (neg a) a)");
  const ClassId sum_b = add_text(graph, "(+ (neg b) b)");
  EXPECT_TRUE(graph.union_classes(a, b));
  // The two are already one class, so the second merge reports that it did nothing, whichever way
  // round the arguments stand.
  EXPECT_FALSE(graph.union_classes(b, a));
  EXPECT_EQ(graph.find(a), graph.find(b));
  EXPECT_NE(graph.find(fa), graph.find(fb)) << "congruence waits for the rebuild";

  graph.rebuild();
  EXPECT_EQ(graph.find(fa), graph.find(fb));
  EXPECT_EQ(graph.find(sum_a), graph.find(sum_b));
  // The three classes are {a, b}, the negations and the sums. The sums can only join after the
  // negations have, so the rebuild has to carry a merge upwards through more than one level.
  EXPECT_EQ(graph.class_count(), 3u);
  EXPECT_EQ(graph.node_count(), 4u) << "a, b, one neg and one sum remain";
  // The older of two equal e-nodes stays.
  const std::span<const NodeId> negs = graph.class_nodes(fb);
  // `fa` came from an add that made a new node, and its number is expected to name that node as
  // well as the class.
  EXPECT_EQ(std::vector<NodeId>(negs.begin(), negs.end()), std::vector<NodeId>{fa});
  for (const NodeId node : graph.class_nodes(sum_a)) {
    for (const ClassId child : graph.node(node).children) {
      EXPECT_EQ(graph.find(child), child) << "children are canonical after a rebuild";
    }
  }
}

TEST(EGraph, RebuildClosesLongCongruenceChains) {
  // Two towers of 2,000 negations over a and b become one when a = b, which
  // takes a rebuild that propagates level by level without recursing.
  constexpr int DEPTH = 2'000;
  EGraph graph;
  ClassId top_a = graph.add(testing::SYMBOL, "a");
  ClassId top_b = graph.add(testing::SYMBOL, "b");
  const ClassId a = top_a;
  const ClassId b = top_b;
  for (int i = 0; i < DEPTH; ++i) {
    top_a = graph.add(testing::NEG, "", std::vector<ClassId>{top_a});
    top_b = graph.add(testing::NEG, "", std::vector<ClassId>{top_b});
  }
  graph.union_classes(a, b);
  graph.rebuild();
  EXPECT_EQ(graph.find(top_a), graph.find(top_b));
  // One class holds both leaves and each of the 2,000 levels gives one more, 2,001 in all. There
  // is one node more than that because a and b differ as leaves and both remain, while each pair
  // of negations shrinks to one.
  EXPECT_EQ(graph.class_count(), DEPTH + 1u);
  EXPECT_EQ(graph.node_count(), DEPTH + 2u);
}

TEST(EGraph, KeepsClassNodesInTheOrderTheyEntered) {
  EGraph graph;
  const ClassId nine = add_text(graph, "9");
  const ClassId sum = add_text(graph, "(+ 4 5)");
  // The reader's term puts 4 and 5 before their sum, so the merged nodes enter in the order 9, +,
  // 3, with the two operands in between left in their own classes.
  const ClassId three = add_text(graph, "3");
  // Merge in an order unlike the ids: the list still follows the ids.
  graph.union_classes(three, sum);
  graph.union_classes(sum, nine);
  graph.rebuild();
  std::vector<std::string> texts;
  for (const NodeId node : graph.class_nodes(three)) {
    // An inner node has no leaf text, so the sum is shown as "+".
    texts.emplace_back(graph.node(node).leaf.empty() ? "+" : graph.node(node).leaf);
  }
  EXPECT_EQ(texts, (std::vector<std::string>{"9", "+", "3"}));
  EXPECT_EQ(graph.classes().size(), graph.class_count());
}

TEST(EGraph, CountsChanges) {
  EGraph graph;
  const ClassId x = add_text(graph, "x");
  const uint64_t after_add = graph.change_count();
  add_text(graph, "x");
  graph.union_classes(x, x);
  EXPECT_EQ(graph.change_count(), after_add) << "nothing new, nothing merged";
  graph.union_classes(x, add_text(graph, "y"));
  // One change is the new node y, the other is the merge. The argument is evaluated before the
  // call, so both fall after the count was taken.
  EXPECT_EQ(graph.change_count(), after_add + 2);
}

}  // namespace egraph::egraph_test

namespace egraph::egraph_test {

// Congruence closure the slow way, as a yardstick: merge the given pairs of
// ids, then merge any two e-nodes whose operators, leaves and merged children
// agree, until nothing changes. Returns the representative of each id.
std::vector<uint32_t> naive_closure(const std::vector<std::pair<Op, std::vector<uint32_t>>>& nodes,
                                    const std::vector<std::pair<uint32_t, uint32_t>>& unions) {
  // A forest of parent links: an id that is its own parent represents its group. Nodes are named
  // by their position in `nodes`.
  std::vector<uint32_t> parent(nodes.size());
  std::iota(parent.begin(), parent.end(), 0u);
  auto find = [&](uint32_t id) {
    while (parent[id] != id) {
      id = parent[id];
    }
    return id;
  };
  for (const auto& [a, b] : unions) {
    // When both ids already share a root this points the root at itself, so repeated pairs and
    // pairs of one id do no harm.
    parent[find(a)] = find(b);
  }
  for (bool changed = true; changed;) {
    changed = false;
    // Keys hold representatives, which go stale as soon as a merge replaces one, so the map starts
    // afresh on every pass. A stale key within a pass can hide a match, but that merge set
    // `changed`, and the next pass finds it.
    std::map<std::pair<Op, std::vector<uint32_t>>, uint32_t> seen;
    for (uint32_t id = 0; id < nodes.size(); ++id) {
      std::vector<uint32_t> children;
      for (const uint32_t child : nodes[id].second) {
        children.push_back(find(child));
      }
      // With a and b merged, the negations of a and of b both give the key of NEG and the one
      // shared root. The second insertion fails and leads to the first node, with which it is then
      // merged.
      const auto [it, fresh] = seen.emplace(std::pair{nodes[id].first, children}, id);
      if (!fresh && find(it->second) != find(id)) {
        // Each merge here removes one root, so the passes come to an end. A duplicate already in
        // the same group does not count as a change, or the loop would never stop.
        parent[find(id)] = find(it->second);
        changed = true;
      }
    }
  }
  std::vector<uint32_t> representative(nodes.size());
  for (uint32_t id = 0; id < nodes.size(); ++id) {
    representative[id] = find(id);
  }
  return representative;
}

TEST(EGraph, RebuildAgreesWithNaiveCongruenceClosure) {
  for (uint32_t seed = 1; seed <= 20; ++seed) {
    SCOPED_TRACE(seed);
    std::mt19937 random(seed);
    // `n` must not be zero. The fixed seed makes a failing run repeatable.
    auto below = [&](std::size_t n) { return static_cast<uint32_t>(random() % n); };
    EGraph graph;
    // Node i of the yardstick is the i-th add; leaves are told apart by op.
    std::vector<std::pair<Op, std::vector<uint32_t>>> nodes;
    std::vector<ClassId> added;
    for (uint32_t i = 0; i < 8; ++i) {
      nodes.push_back({100 + i, {}});
      // Operators 100 to 107 keep the eight leaves apart from each other and from NEG and ADD, so
      // the yardstick needs no leaf text in its keys.
      added.push_back(graph.add(100 + i, ""));
    }
    std::vector<std::pair<uint32_t, uint32_t>> unions;
    for (int step = 0; step < 150; ++step) {
      if (below(4) == 0) {
        const uint32_t a = below(nodes.size());
        const uint32_t b = below(nodes.size());
        unions.emplace_back(a, b);
        // The yardstick records positions while the graph takes the ids it returned for them. The
        // two lists run in step, but `added` may hold one id several times, because adding an
        // equal node again yields an existing class where `nodes` still gains an entry.
        graph.union_classes(added[a], added[b]);
        continue;
      }
      const bool unary = below(2) == 0;
      std::vector<uint32_t> children{below(nodes.size())};
      if (!unary) {
        children.push_back(below(nodes.size()));
      }
      std::vector<ClassId> child_classes;
      for (const uint32_t child : children) {
        // These ids may have lost their place as representatives in earlier merges, so the graph
        // is also tested on children that are not canonical.
        child_classes.push_back(added[child]);
      }
      const Op op = unary ? testing::NEG : testing::ADD;
      nodes.push_back({op, children});
      added.push_back(graph.add(op, "", child_classes));
      // Rebuild now and then, as a runner does between iterations.
      if (below(10) == 0) {
        graph.rebuild();
      }
    }
    // The last steps may have merged classes since the previous rebuild, and the comparison below
    // needs the closure complete.
    graph.rebuild();

    const std::vector<uint32_t> expected = naive_closure(nodes, unions);
    for (uint32_t a = 0; a < nodes.size(); ++a) {
      for (uint32_t b = a + 1; b < nodes.size(); ++b) {
        // The two sides may choose different representatives for the same group, so the test
        // compares whether each pair is together, not the ids themselves.
        ASSERT_EQ(expected[a] == expected[b], graph.find(added[a]) == graph.find(added[b]))
            << "ids " << a << " and " << b;
      }
    }
    std::set<std::tuple<Op, std::string_view, std::vector<ClassId>>> distinct;
    std::size_t listed = 0;
    for (const ClassId eclass : graph.classes()) {
      const std::span<const NodeId> members = graph.class_nodes(eclass);
      // Sorting alone would let a node appear twice in a row; the insertion into `distinct` below
      // rules that out.
      EXPECT_TRUE(std::is_sorted(members.begin(), members.end()));
      for (const NodeId node : members) {
        const ENodeView view = graph.node(node);
        for (const ClassId child : view.children) {
          // The check for equal nodes relies on this: two equal nodes whose children were written
          // with different ids of one class would otherwise pass as distinct.
          EXPECT_EQ(graph.find(child), child);
        }
        EXPECT_TRUE(distinct
                        .emplace(view.op, view.leaf,
                                 std::vector<ClassId>(view.children.begin(), view.children.end()))
                        .second)
            << "two equal e-nodes after a rebuild";
        ++listed;
      }
    }
    // As no node was listed twice, matching totals mean that the classes together list every node
    // the graph counts.
    EXPECT_EQ(listed, graph.node_count());
    EXPECT_EQ(graph.classes().size(), graph.class_count());
  }
}

}  // namespace egraph::egraph_test
