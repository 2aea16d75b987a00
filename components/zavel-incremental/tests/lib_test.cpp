/*
 * Pins down the planning primitives: hashing, alpha labels, the shadow delta, invalidation
 * priorities, the rule evaluator and the JSON forms. Expected values come either from literal
 * tables or from slow reference versions kept here, `alpha_by_passes_per_component` for labels and
 * `closure_by_repeated_walks` for dirty closures, which the library must match on hand-made and
 * generated graphs. `generated_graph` is deterministic, so a failing seed can be replayed. Labels
 * feed the later tests: they decide which previous node a renamed node matches, and so which nodes
 * seed the dirty closure.
 */
#include "zavel-incremental/src/lib.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace zavel_incremental {
namespace {

using Nodes = std::vector<IncrementalNodeInputV0>;

// Serves both as the value at which priority scores must saturate and as the largest workspace
// snapshot id that has to survive writing and reading without loss.
constexpr uint64_t MAX = std::numeric_limits<uint64_t>::max();

// The record type selects the `write_json` overload when the template is instantiated, so one
// helper serves the records compared below. Compact layout puts no space or line break between
// tokens, which lets the expected texts be compared byte for byte.
template <class Record> std::string compact_json(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// Builds the stored form of a supplied graph. Dependency lists are sorted before `std::unique`,
// which removes only adjacent repeats: {"a", "x", "a"} becomes {"a", "a", "x"} and then {"a",
// "x"}. Nodes are put in id order, but a repeated node id is kept, its copies in supplied order.
std::vector<IncrementalSnapshotNodeV0> snapshot_nodes_of(const Nodes& nodes) {
  std::vector<IncrementalSnapshotNodeV0> snapshot;
  for (const IncrementalNodeInputV0& node : nodes) {
    std::vector<std::string> dependency_ids = node.dependency_ids;
    std::ranges::sort(dependency_ids);
    dependency_ids.erase(std::unique(dependency_ids.begin(), dependency_ids.end()),
                         dependency_ids.end());
    snapshot.push_back({node.id, node.digest, std::move(dependency_ids)});
  }
  std::ranges::stable_sort(snapshot, {}, &IncrementalSnapshotNodeV0::id);
  return snapshot;
}

// The relabelling passes exactly as they are defined, over text maps: the
// oracle the labelling's shortcuts must agree with. Components are found by
// mutual reachability and labelled once all their outside dependencies are.
AlphaHashesById alpha_by_passes_per_component(Nodes supplied) {
  // Of several nodes with one id the last supplied replaces the earlier ones, digest and
  // dependency list together, so edges that only an earlier copy had play no part in the labels.
  std::map<std::string, IncrementalNodeInputV0> nodes;
  for (IncrementalNodeInputV0& node : supplied) nodes.insert_or_assign(node.id, std::move(node));
  // Holds, by node id, the ids reachable over one or more edges. A node is in its own set only
  // when it lies on a cycle or depends on itself; being the start of the walk does not put it
  // there.
  std::map<std::string, std::set<std::string>> reaches;
  for (const auto& [id, node] : nodes) {
    std::vector<std::string> pending = {id};
    while (!pending.empty()) {
      const std::string at = pending.back();
      pending.pop_back();
      for (const std::string& dependency : nodes.at(at).dependency_ids) {
        // Ids that name no node are skipped, so `nodes.at(at)` cannot throw for a pending id. An
        // id is pushed only when it is newly inserted, which is what ends the walk on a cyclic
        // graph.
        if (nodes.contains(dependency) && reaches[id].insert(dependency).second) {
          pending.push_back(dependency);
        }
      }
    }
  }
  // Computes one label from the labels of the previous pass. A dependency outside the graph
  // contributes its id, since it has no label; one inside contributes only its label, which keeps
  // ids of graph nodes out of the hash.
  const auto relabel = [&](const IncrementalNodeInputV0& node, const AlphaHashesById& labels) {
    std::vector<std::string> parts;
    for (const std::string& id : node.dependency_ids) {
      parts.push_back(nodes.contains(id) ? labels.at(id) : "external:" + id);
    }
    // Sorting the parts makes the label independent of dependency order, while repeats stay and do
    // count.
    std::ranges::sort(parts);
    std::string joined;
    // No part is ever empty (a label has 16 digits, the others start with "external:"), so an
    // empty `joined` marks exactly the first part and no comma is lost.
    for (const std::string& part : parts) joined += (joined.empty() ? "" : ",") + part;
    return hex16("digest=" + node.digest + ";deps=" + joined);
  };
  AlphaHashesById labels;
  std::set<std::string> final_ids;
  // Id order need not be dependency order, so sweeps repeat until no node is left. With a
  // depending on b, the first sweep skips a and labels b, and the second labels a. Progress is
  // certain because components form an acyclic graph, so some unlabelled component has everything
  // outside it finished.
  while (final_ids.size() < nodes.size()) {
    for (const auto& [id, node] : nodes) {
      if (final_ids.contains(id)) continue;
      std::set<std::string> members = {id};
      // Two nodes share a component when each reaches the other. A node without known dependencies
      // may have no entry yet, and `reaches[other]` then adds an empty one; that is allowed inside
      // this loop because inserting into a `std::map` leaves iterators and references valid.
      for (const std::string& other : reaches[id]) {
        if (reaches[other].contains(id)) members.insert(other);
      }
      // Labels read from outside the component must be final before its passes begin. Otherwise
      // `labels.at` would throw for a missing entry.
      const bool ready = std::ranges::all_of(reaches[id], [&](const std::string& other) {
        return members.contains(other) || final_ids.contains(other);
      });
      if (!ready) continue;
      for (const std::string& member : members) {
        // The starting label covers the digest alone, without the ";deps=" part, so it differs in
        // text from the finished label of a leaf, which ends in an empty dependency list.
        labels[member] = hex16("digest=" + nodes.at(member).digest);
      }
      // The limit depends on the component, not on the graph. A node without a self edge settles
      // after one pass and the second pass only confirms it. Around a cycle labels keep changing,
      // so the limit decides the result: 2 passes for a self loop, 3 for a cycle of two nodes.
      for (std::size_t pass = 0; pass < members.size() + 1; ++pass) {
        AlphaHashesById next = labels;
        // Reads `labels` and writes `next`, so members see only the previous pass and the outcome
        // does not depend on the order in which they are visited. Updating in place would let an
        // early member's new label leak into a later one.
        for (const std::string& member : members) next[member] = relabel(nodes.at(member), labels);
        if (next == labels) break;
        labels = std::move(next);
      }
      final_ids.insert(members.begin(), members.end());
    }
  }
  return labels;
}

// A graph of `size` nodes "n00".."nNN" with a few dependencies each, drawn
// from a fixed generator; `forward_only` keeps it acyclic.
Nodes generated_graph(uint32_t seed, std::size_t size, bool forward_only) {
  uint32_t state = seed;
  // Draws a number in [0, bound); `bound` must not be zero. The state wraps modulo 2^32, as
  // unsigned arithmetic does, so a seed gives the same graph on every platform. The low 8 bits are
  // dropped because in such a generator they repeat after short periods.
  const auto next = [&state](uint32_t bound) {
    state = state * 1664525u + 1013904223u;
    return (state >> 8) % bound;
  };
  // Numbering starts at 100 so that ids keep three digits up to 900 nodes and their byte order
  // equals their numeric order; "n9" would sort after "n10".
  const auto id_of = [](std::size_t at) { return "n" + std::to_string(100 + at); };
  Nodes nodes;
  for (std::size_t at = 0; at < size; ++at) {
    // Only three digests are in use, so many nodes share one and their labels have to be told
    // apart by dependencies.
    IncrementalNodeInputV0 node{.id = id_of(at), .digest = "d" + std::to_string(next(3))};
    const uint32_t dependency_count = next(4);
    for (uint32_t edge = 0; edge < dependency_count; ++edge) {
      // About one dependency in eight is drawn from "x0" to "x2", which no node is called, so the
      // external parts of labels are exercised too.
      if (next(8) == 0) {
        node.dependency_ids.push_back("x" + std::to_string(next(3)));
      } else if (!forward_only) {
        node.dependency_ids.push_back(id_of(next(static_cast<uint32_t>(size))));
      } else if (at + 1 < size) {
        // The target lies strictly after the current node: with size 40 and node 37, `next(2)`
        // gives 38 or 39. Edges that only lead forward cannot close a cycle. The enclosing
        // condition also keeps the bound above zero; the last node simply gets no edge here.
        node.dependency_ids.push_back(id_of(at + 1 + next(static_cast<uint32_t>(size - at - 1))));
      }
    }
    nodes.push_back(std::move(node));
  }
  // Shuffle the supplied order; the labels must not depend on it.
  for (std::size_t at = nodes.size(); at > 1; --at) std::swap(nodes[at - 1], nodes[next(at)]);
  return nodes;
}

TEST(Hex16, IsFnv1a64InSixteenLowercaseDigits) {
  struct Case {
    std::string_view text;
    std::string_view hash;
  };
  // The last row guards the treatment of bytes above 0x7f. Where `char` is signed, mixing "\xff"
  // in without first converting it to an unsigned byte would extend the sign and flip the upper
  // bits of the hash as well.
  const Case cases[] = {
      {"", "cbf29ce484222325"},
      {"a", "af63dc4c8601ec8c"},
      {"foobar", "85944171f73967e8"},
      {"\xff", "af64724c8602eb6e"},
  };
  for (const Case& c : cases) EXPECT_EQ(hex16(c.text), c.hash) << c.text;
}

TEST(PathContainsId, MatchesWholeSegmentsIncludingTheEmptyLastOne) {
  struct Case {
    std::string_view path;
    std::string_view id;
    bool contains;
  };
  // A path is split at newlines, and an empty path is one empty segment. "a\n" therefore ends in
  // an empty segment while "a\nb" has none. An id that itself holds a newline, as in the last row,
  // cannot equal a segment even when it is the whole path.
  const Case cases[] = {
      {"", "", true},      {"", "a", false},      {"a", "a", true},     {"a\nb", "b", true},
      {"a\nb", "a", true}, {"a\nb", "", false},   {"a\n", "", true},    {"\na", "", true},
      {"ab", "a", false},  {"a\nbc", "b", false}, {"a\n\nb", "", true}, {"a\nb", "a\nb", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.path) + "|" + std::string(c.id));
    EXPECT_EQ(path_contains_id(c.path, c.id), c.contains);
  }
}

TEST(AlphaEquivalenceHashes, LabelsByDigestAndDependencyLabelsOnly) {
  const std::string leaf = hex16("digest=d;deps=");
  const Nodes nodes = {
      {"b", "e", {"a", "x"}},
      {"a", "d", {}},
      {"c", "f", {"zz", "a", "a"}},
  };
  // The repeated "a" of node c is hashed twice, and "x" and "zz", which name no node, enter by id.
  // Parts are sorted by their final text, not by dependency id, which is why "zz" does not decide
  // its own place but "external:zz" does.
  const AlphaHashesById expected = {
      {"a", leaf},
      {"b", hex16("digest=e;deps=" + leaf + ",external:x")},
      {"c", hex16("digest=f;deps=" + leaf + "," + leaf + ",external:zz")},
  };
  EXPECT_EQ(alpha_equivalence_hashes_by_node(nodes), expected);
}

TEST(AlphaEquivalenceHashes, IgnoreIdsAndDependencyOrder) {
  struct Case {
    std::string_view name;
    Nodes original;
    Nodes renamed;  // node i of `original` renamed, same position
  };
  // The renamings reverse the id order: b before c becomes y after x, and p before q becomes m
  // after a. A labelling that depended on which node comes first in id order would fail here.
  // "ext" keeps its name because an external id is part of the label.
  const Case cases[] = {
      {"renamed leaves",
       {{"a", "d1", {"b", "c"}}, {"b", "d2", {}}, {"c", "d3", {}}},
       {{"z", "d1", {"y", "x"}}, {"y", "d2", {}}, {"x", "d3", {}}}},
      {"dependencies reordered",
       {{"a", "d1", {"b", "c", "ext"}}, {"b", "d2", {}}, {"c", "d3", {"b"}}},
       {{"a", "d1", {"ext", "c", "b"}}, {"b", "d2", {}}, {"c", "d3", {"b"}}}},
      {"renamed cycle",
       {{"p", "d", {"q"}}, {"q", "e", {"p"}}},
       {{"m", "d", {"a"}}, {"a", "e", {"m"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AlphaHashesById original = alpha_equivalence_hashes_by_node(c.original);
    const AlphaHashesById renamed = alpha_equivalence_hashes_by_node(c.renamed);
    // Nodes are paired by position because ids differ between the two graphs; a reordering of
    // either list in the table would compare unrelated nodes.
    for (std::size_t at = 0; at < c.original.size(); ++at) {
      EXPECT_EQ(original.at(c.original[at].id), renamed.at(c.renamed[at].id));
    }
  }
}

TEST(AlphaEquivalenceHashes, AgreeWithThePassesPerComponent) {
  struct Case {
    std::string_view name;
    Nodes nodes;
  };
  // The hand-made graphs aim at places where a faster labelling could part from the definition. In
  // "cycle beside a long chain" the number of passes for p and q must follow their component of
  // two, not the graph of six. In the repeated-id cases only the later copy's edges may count,
  // even where they alone close the cycle. In "external parts among labels" sorting matters: a
  // label starting with f comes after "external:", while labels starting with other digits come
  // before it.
  std::vector<Case> cases = {
      {"empty", {}},
      {"diamond", {{"a", "d", {"b", "c"}}, {"b", "e", {"d"}}, {"c", "e", {"d"}}, {"d", "f", {}}}},
      {"self loop", {{"a", "d", {"a"}}}},
      {"two-cycle of equal digests", {{"a", "d", {"b"}}, {"b", "d", {"a"}}}},
      {"chain into a cycle",
       {{"a", "d", {"b"}}, {"b", "d", {"c"}}, {"c", "d", {"d"}}, {"d", "e", {"c"}}}},
      {"cycle beside a long chain",
       {{"a", "d", {"b"}},
        {"b", "d", {"c"}},
        {"c", "d", {"d"}},
        {"d", "d", {}},
        {"p", "e", {"q"}},
        {"q", "e", {"p", "a"}}}},
      {"repeated id, the later node holds the label",
       {{"a", "d", {}}, {"b", "e", {"a"}}, {"a", "f", {"c"}}, {"c", "g", {}}}},
      {"repeated id closing a cycle only in its later copy",
       {{"a", "d", {}}, {"b", "e", {"a"}}, {"a", "d", {"b"}}}},
      {"external parts among labels", {{"a", "d", {"0", "fff", "b"}}, {"b", "e", {"ezz"}}}},
      {"cycle depending on a cycle",
       {{"a", "d", {"b", "c"}}, {"b", "e", {"a"}}, {"c", "d", {"e"}}, {"e", "f", {"c"}}}},
      {"chain hanging below a cycle",
       {{"a", "d", {"b"}}, {"b", "d", {"a"}}, {"c", "e", {"a"}}, {"f", "e", {"c", "b"}}}},
  };
  // Even seeds give acyclic graphs, where nodes settle at once; odd seeds may draw edges back,
  // which brings in cycles and self loops. That is six graphs of either sort.
  for (uint32_t seed = 1; seed <= 12; ++seed) {
    cases.push_back({"generated", generated_graph(seed, 40, seed % 2 == 0)});
  }
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(alpha_equivalence_hashes_by_node(c.nodes), alpha_by_passes_per_component(c.nodes));
  }
}

TEST(AlphaEquivalenceHashes, TellCyclesApartByWhatTheyHoldAndWhatTheyReadFromOutside) {
  struct Case {
    std::string_view name;
    Nodes left;
    Nodes right;  // "a" must be labelled differently from "a" in `left`
  };
  // In "cycle length differs" both graphs hold only the digest d, so a label passes through the
  // same sequence of values in both. Only the pass count separates them: by the definition above
  // the self loop stops after 2 passes and the cycle of two after 3. A fixed number of passes
  // would give them the same label.
  const Case cases[] = {
      {"one digest on the cycle differs",
       {{"a", "d", {"b"}}, {"b", "e", {"a"}}},
       {{"a", "d", {"b"}}, {"b", "f", {"a"}}}},
      {"cycle length differs", {{"a", "d", {"a"}}}, {{"a", "d", {"b"}}, {"b", "d", {"a"}}}},
      {"an outside dependency of the cycle differs",
       {{"a", "d", {"b"}}, {"b", "d", {"a", "x"}}, {"x", "e", {}}},
       {{"a", "d", {"b"}}, {"b", "d", {"a", "x"}}, {"x", "f", {}}}},
      {"below the cycle: which member is read",
       {{"p", "d", {"q"}}, {"q", "e", {"p"}}, {"a", "g", {"p"}}},
       {{"p", "d", {"q"}}, {"q", "e", {"p"}}, {"a", "g", {"q"}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NE(alpha_equivalence_hashes_by_node(c.left).at("a"),
              alpha_equivalence_hashes_by_node(c.right).at("a"));
  }
}

TEST(AlphaEquivalenceHashes, StoredAndSuppliedNodesDifferOnlyByTheirLists) {
  // Node b lists "a" twice on purpose: the supplied form hashes two equal parts, the stored form
  // only one.
  const Nodes supplied = {{"b", "e", {"a", "a"}}, {"a", "d", {}}};
  const std::vector<IncrementalSnapshotNodeV0> stored = snapshot_nodes_of(supplied);
  EXPECT_EQ(alpha_equivalence_hashes_by_snapshot_nodes(stored),
            alpha_by_passes_per_component({{"a", "d", {}}, {"b", "e", {"a"}}}));
  EXPECT_EQ(alpha_equivalence_hashes_for_snapshot_nodes(stored),
            alpha_equivalence_hashes_by_snapshot_nodes(stored));
  // Labels of supplied and stored nodes are comparable only when the supplied lists have no
  // repeats. Here the texts differ as "deps=L,L" and "deps=L", L being the label of a.
  EXPECT_NE(alpha_equivalence_hashes_by_node(supplied).at("b"),
            alpha_equivalence_hashes_by_snapshot_nodes(stored).at("b"));
}

TEST(UniquePreviousNodesByAlphaHash, KeepsOnlyHashesBorneOnce) {
  const std::vector<IncrementalSnapshotNodeV0> previous = {
      {"a", "same", {}}, {"b", "same", {}}, {"c", "other", {}}};
  const AlphaHashesById alpha = alpha_equivalence_hashes_by_snapshot_nodes(previous);
  // Equal digests and no dependencies give a and b one label. Neither can then be picked as the
  // previous node of a renamed one, so both are left out instead of the first winning.
  ASSERT_EQ(alpha.at("a"), alpha.at("b"));
  const auto unique = unique_previous_nodes_by_alpha_hash(previous, alpha);
  ASSERT_EQ(unique.size(), 1u);
  EXPECT_EQ(unique.at(alpha.at("c")), previous[2]);
  // Nodes for which the map holds no label are passed over; they do not count as sharing an empty
  // one.
  EXPECT_TRUE(unique_previous_nodes_by_alpha_hash(previous, {}).empty());
}

TEST(AlphaEquivalenceGraphHash, HashesSortedLabelsUnderNodeAndEdgeCounts) {
  // The id b occurs twice with different lists. It counts as one node and has one label, that of
  // its later copy, yet the edges of both copies are added up.
  const Nodes nodes = {{"b", "e", {"a", "a", "x"}}, {"a", "d", {}}, {"b", "e", {"a"}}};
  const AlphaHashesById alpha = alpha_equivalence_hashes_by_node(nodes);
  std::vector<std::string> labels = {alpha.at("a"), alpha.at("b")};
  std::ranges::sort(labels);
  const IncrementalAlphaEquivalenceHashV0 hash =
      summarize_incremental_alpha_equivalence_hash_v0(nodes, alpha);
  EXPECT_EQ(hash.normalized_node_count, 2u);
  EXPECT_EQ(hash.normalized_edge_count, 3u);  // {a, x} and {a}: repeats of a node count once
  EXPECT_EQ(hash.hash, hex16("nodes=2;edges=3;labels=" + labels[0] + "|" + labels[1]));

  // Renames b to q and a to p throughout but leaves x alone, because an id outside the graph is
  // hashed as it stands and renaming it would change the result.
  const Nodes renamed = {{"q", "e", {"p", "p", "x"}}, {"p", "d", {}}, {"q", "e", {"p"}}};
  EXPECT_EQ(summarize_incremental_alpha_equivalence_hash_v0(
                renamed, alpha_equivalence_hashes_by_node(renamed)),
            hash);
}

// The closure of a seed set by repeated walks over the sorted nodes, as it
// is defined.
std::vector<std::string> closure_by_repeated_walks(Nodes nodes, std::set<std::string> closed) {
  // Walking in id order fixes how many rounds are needed, not the result: an id joins once
  // something it depends on has joined, whichever comes first.
  std::ranges::stable_sort(nodes, {}, &IncrementalNodeInputV0::id);
  // Every further round follows one that added at least one id, so the loop ends after at most one
  // round more than there are nodes to add. A dependent that precedes its dependency in id order
  // has to wait for the next round.
  for (bool added = true; added;) {
    added = false;
    for (const IncrementalNodeInputV0& node : nodes) {
      if (closed.contains(node.id)) continue;
      if (std::ranges::any_of(node.dependency_ids,
                              [&](const std::string& id) { return closed.contains(id); })) {
        closed.insert(node.id);
        added = true;
      }
    }
  }
  // The set hands the ids out in ascending order, the order in which the oracle is expected to
  // list them.
  return {closed.begin(), closed.end()};
}

TEST(ShadowDeltaOracle, SeedsAndClosesTheDirtySet) {
  const Nodes base = {{"a", "d1", {"b"}}, {"b", "d2", {}}, {"c", "d3", {"a"}}, {"e", "d4", {}}};
  const std::optional<IncrementalSnapshotV0> previous =
      IncrementalSnapshotV0{.nodes = snapshot_nodes_of(base), .revision = {1}};
  struct Case {
    std::string_view name;
    Nodes nodes;
    std::optional<IncrementalSnapshotV0> previous;
    std::set<std::string> dirty_ids;
    std::vector<std::string> from_scratch;
  };
  // A node seeds the dirty set unless it is identical to the previous node of its id or bears a
  // label that one previous node alone had; dependents follow by closure. With b changed, a and c
  // are identical to before and become dirty only through the chain c to a to b, while e stays
  // clean. "renamed" has no previous node of its id but carries e's unique label, so it is clean.
  const Case cases[] = {
      {"no previous snapshot: every node",
       base,
       std::nullopt,
       {"a", "b", "c", "e"},
       {"a", "b", "c", "e"}},
      {"unchanged graph", base, previous, {}, {}},
      {"changed leaf and what depends on it",
       {{"a", "d1", {"b"}}, {"b", "changed", {}}, {"c", "d3", {"a"}}, {"e", "d4", {}}},
       previous,
       {"a", "b", "c"},
       {"a", "b", "c"}},
      {"renamed node with a unique alpha hash",
       {{"a", "d1", {"b"}}, {"b", "d2", {}}, {"c", "d3", {"a"}}, {"renamed", "d4", {}}},
       previous,
       {},
       {}},
      {"new node",
       {{"a", "d1", {"b"}},
        {"b", "d2", {}},
        {"c", "d3", {"a"}},
        {"e", "d4", {}},
        {"f", "new", {"e"}}},
       previous,
       {"f"},
       {"f"}},
      {"incremental set that differs", base, previous, {"a"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The caller's dirty set goes in only to be compared. In the last case it claims a, and the
    // result computed from scratch must still be empty.
    const IncrementalShadowDeltaOracleV0 oracle = summarize_incremental_shadow_delta_oracle_v0(
        {.nodes = c.nodes, .revision = {2}}, c.previous, c.dirty_ids);
    EXPECT_EQ(oracle.from_scratch_dirty_ids, c.from_scratch);
    EXPECT_EQ(oracle.incremental_dirty_ids,
              std::vector<std::string>(c.dirty_ids.begin(), c.dirty_ids.end()));
    // Both sides are sorted by id, so comparing them element by element is a comparison of sets.
    const bool matches = std::ranges::equal(c.dirty_ids, c.from_scratch);
    EXPECT_EQ(oracle.incremental_matches_from_scratch_delta, matches);
    EXPECT_EQ(oracle.sampled_shadow_witness_ready, matches);
  }
}

TEST(ShadowDeltaOracle, NeverMatchesByAnAlphaHashTwoPreviousNodesShare) {
  const Nodes before = {{"p1", "d", {}}, {"p2", "d", {}}};
  const IncrementalSnapshotV0 previous{.nodes = snapshot_nodes_of(before)};
  // Node p2 is clean because it equals the previous p2. The new q1 has the label that p1 and p2
  // shared, and since that label does not single out one previous node, q1 counts as new.
  const Nodes after = {{"p2", "d", {}}, {"q1", "d", {}}};
  const auto oracle = summarize_incremental_shadow_delta_oracle_v0({.nodes = after}, previous, {});
  EXPECT_EQ(oracle.from_scratch_dirty_ids, std::vector<std::string>{"q1"});
}

TEST(ShadowDeltaOracle, ClosesAReversedChainAsTheRepeatedWalksDo) {
  // Each node depends on the next in id order, so a walk in id order adds one
  // node at a time; only the last node changed.
  constexpr std::size_t LENGTH = 1000;
  // Only the last node is a seed; the others equal their previous versions and can become dirty
  // through the closure alone. The repeated walks need 999 rounds that add one node and a final
  // one that adds none.
  Nodes before;
  for (std::size_t at = 0; at < LENGTH; ++at) {
    IncrementalNodeInputV0 node{.id = "n" + std::to_string(10000 + at), .digest = "d"};
    if (at + 1 < LENGTH) node.dependency_ids.push_back("n" + std::to_string(10000 + at + 1));
    before.push_back(std::move(node));
  }
  const IncrementalSnapshotV0 previous{.nodes = snapshot_nodes_of(before)};
  Nodes after = before;
  after.back().digest = "changed";
  const auto oracle = summarize_incremental_shadow_delta_oracle_v0({.nodes = after}, previous, {});
  // The reference result is paired with a size check, so that two equal but incomplete closures
  // would not pass.
  EXPECT_EQ(oracle.from_scratch_dirty_ids, closure_by_repeated_walks(after, {after.back().id}));
  EXPECT_EQ(oracle.from_scratch_dirty_ids.size(), LENGTH);
}

TEST(ShadowDeltaOracle, ClosesGeneratedGraphsAsTheRepeatedWalksDo) {
  for (uint32_t seed = 1; seed <= 8; ++seed) {
    SCOPED_TRACE(seed);
    const Nodes nodes = generated_graph(seed, 60, false);
    // Without a previous snapshot every node is a seed; against an empty one
    // every node is, too; so seed with a previous graph of half the nodes.
    Nodes half(nodes.begin(), nodes.begin() + 30);
    const IncrementalSnapshotV0 previous{.nodes = snapshot_nodes_of(half)};
    const auto oracle =
        summarize_incremental_shadow_delta_oracle_v0({.nodes = nodes}, previous, {});
    std::set<std::string> seeds;
    const AlphaHashesById alpha = alpha_equivalence_hashes_by_node(nodes);
    // Restates the seeding rule from its published parts, so the check below concerns the closure
    // as well as the choice of seeds.
    const auto unique = unique_previous_nodes_by_alpha_hash(
        previous.nodes, alpha_equivalence_hashes_by_snapshot_nodes(previous.nodes));
    for (const IncrementalNodeInputV0& node : nodes) {
      const auto same_id =
          std::ranges::find(previous.nodes, node.id, &IncrementalSnapshotNodeV0::id);
      // The end test must come first, as half of the nodes have no previous version to
      // dereference. Stored lists are sorted and free of repeats while generated ones are not: a
      // node listing n130 before n110 is not identical to its own stored form, and can be a seed
      // although nothing changed.
      const bool is_identical =
          same_id != previous.nodes.end() && is_identical_to_previous(node, *same_id);
      if (!unique.contains(alpha.at(node.id)) && !is_identical) seeds.insert(node.id);
    }
    EXPECT_EQ(oracle.from_scratch_dirty_ids, closure_by_repeated_walks(nodes, seeds));
  }
}

// Fills only what the priority and evaluator tests read; the remaining fields keep their defaults.
IncrementalComputationNodeV0 plan_node(std::string id, bool dirty,
                                       std::vector<std::string> dependency_ids = {}) {
  return {.id = std::move(id), .dependency_ids = std::move(dependency_ids), .dirty = dirty};
}

TEST(InvalidationPriorityPlan, WithoutMetricsRanksDirtyNodesById) {
  const std::vector<IncrementalComputationNodeV0> nodes = {
      plan_node("c", true), plan_node("a", true), plan_node("b", false), plan_node("d", true)};
  const IncrementalInvalidationPriorityPlanV0 plan =
      summarize_incremental_invalidation_priority_plan_v0(nodes, {});
  EXPECT_EQ(plan.prioritized_dirty_node_ids, (std::vector<std::string>{"a", "c", "d"}));
  EXPECT_EQ(plan.dirty_node_count, 3u);
  EXPECT_EQ(plan.metric_input_count, 0u);
  EXPECT_EQ(plan.metric_consumed_count, 0u);
  // Equal scores are ordered by id, but ranks still run 1, 2, 3; nodes with the same score do not
  // share one.
  for (std::size_t at = 0; at < plan.entries.size(); ++at) {
    const IncrementalInvalidationPriorityEntryV0& entry = plan.entries[at];
    EXPECT_EQ(entry, (IncrementalInvalidationPriorityEntryV0{
                         .node_id = plan.prioritized_dirty_node_ids[at],
                         .priority_rank = at + 1,
                         .priority_score = 1000,
                         .priority_kind = PriorityKind::DirtyNodeDefault}));
  }
}

TEST(InvalidationPriorityPlan, ScoresMetricRowsAndSaturates) {
  struct Case {
    std::string_view name;
    IncrementalPriorityMetricRowV0 row;
    uint64_t score;
  };
  // The score is 10 times the edit distance plus 3 times the margin plus 1 for a checked bridge
  // plus 1000, held at MAX. (MAX / 10 + 1) * 10 is MAX + 5, which would wrap to 4 and rank the
  // most urgent node near the bottom. In "sum overflows" either product fits and only their sum
  // does not. In the last row the margin contributes exactly MAX - 999, so adding 1000 exceeds MAX
  // by one.
  const Case cases[] = {
      {"weighted sum", {"n", 2, 5, true}, 10 * 2 + 3 * 5 + 1 + 1000},
      {"all zero", {"n", 0, 0, false}, 1000},
      {"edit distance overflows", {"n", MAX / 10 + 1, 0, false}, MAX},
      {"cascade margin overflows", {"n", 0, MAX / 3 + 1, false}, MAX},
      {"sum overflows", {"n", MAX / 10, MAX / 3, true}, MAX},
      {"only the constant overflows", {"n", 0, (MAX - 999) / 3, false}, MAX},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<IncrementalComputationNodeV0> nodes = {plan_node("n", true)};
    const std::vector<IncrementalPriorityMetricRowV0> rows = {c.row};
    const auto plan = summarize_incremental_invalidation_priority_plan_v0(nodes, rows);
    ASSERT_EQ(plan.entries.size(), 1u);
    // A row of zeros scores 1000 like a node without metrics, but it still counts as consumed and
    // changes the kind.
    EXPECT_EQ(plan.entries[0], (IncrementalInvalidationPriorityEntryV0{
                                   .node_id = "n",
                                   .priority_rank = 1,
                                   .priority_score = c.score,
                                   .priority_kind = PriorityKind::EditDistanceCascadeMarginWeighted,
                                   .metric_consumed = true,
                                   .edit_distance_total = c.row.edit_distance_total,
                                   .cascade_margin_abs_distance = c.row.cascade_margin_abs_distance,
                                   .bridge_checked = c.row.bridge_checked}));
  }
}

TEST(InvalidationPriorityPlan, OrdersByScoreThenIdAndTakesTheLaterRow) {
  const std::vector<IncrementalComputationNodeV0> nodes = {
      plan_node("a", true), plan_node("b", true), plan_node("c", true), plan_node("d", false)};
  // The first row of c alone would score 2000 and put it in front; the later row replaces it
  // entirely and is not added to it. The rows for d, which is clean, and for "unknown" must have
  // no effect on the order.
  const std::vector<IncrementalPriorityMetricRowV0> rows = {{"c", 100, 0, false},
                                                            {"b", 0, 0, true},
                                                            {"c", 0, 0, true},
                                                            {"d", 50, 0, false},
                                                            {"unknown", 9, 9, true}};
  const auto plan = summarize_incremental_invalidation_priority_plan_v0(nodes, rows);
  // b and c both score 1001 once the later row of c wins; a has none.
  EXPECT_EQ(plan.prioritized_dirty_node_ids, (std::vector<std::string>{"b", "c", "a"}));
  EXPECT_EQ(plan.entries[1].priority_score, 1001u);
  EXPECT_EQ(plan.entries[2].priority_rank, 3u);
  // Counts rows as supplied, including the replaced one, whereas the consumed count covers only
  // dirty nodes that found a row: b and c.
  EXPECT_EQ(plan.metric_input_count, 5u);
  EXPECT_EQ(plan.metric_consumed_count, 2u);
  EXPECT_EQ(plan.dirty_node_count, 3u);
}

TEST(DatalogRuleEvaluator, StatesTheFixedRulesOverThePlan) {
  struct Case {
    std::string_view name;
    std::vector<IncrementalComputationNodeV0> nodes;
    bool closure_consistent;
  };
  // The closure is consistent when no clean node depends on a dirty node of the plan. An id the
  // plan does not hold, such as "gone", cannot be dirty and so breaks nothing.
  const Case cases[] = {
      {"empty plan", {}, true},
      {"dirty closed upwards", {plan_node("a", true, {"b"}), plan_node("b", true)}, true},
      {"clean node over a dirty one", {plan_node("a", false, {"b"}), plan_node("b", true)}, false},
      {"clean over clean and missing",
       {plan_node("a", false, {"b", "gone"}), plan_node("b", false), plan_node("c", true)},
       true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The dirty counts deliberately disagree with the node lists, none of which holds four dirty
    // nodes: the evaluator has to carry the plan's figures over instead of counting again.
    const IncrementalComputationPlanV0 plan{
        .revision = {7}, .dirty_node_count = 4, .dependency_dirty_count = 2, .nodes = c.nodes};
    EXPECT_EQ(is_closure_consistent(plan), c.closure_consistent);
    const DatalogRuleEvaluatorV0 evaluator = summarize_datalog_rule_evaluator_v0(plan);
    EXPECT_EQ(evaluator.closure_consistent, c.closure_consistent);
    EXPECT_EQ(evaluator.computation_plan, plan);
    EXPECT_EQ(evaluator.revision, plan.revision);
    EXPECT_EQ(evaluator.input_fact_count, c.nodes.size());
    // The bound grows with the plan, for example 3 iterations for two nodes and 1 for an empty
    // plan.
    EXPECT_EQ(evaluator.iteration_bound, c.nodes.size() + 1);
    EXPECT_EQ(evaluator.derived_dirty_count, 4u);
    EXPECT_EQ(evaluator.dependency_dirty_count, 2u);
  }
}

TEST(DatalogRuleEvaluator, HasTheFixedRelationsAndRules) {
  // An empty plan is enough, since relations and rules do not depend on its nodes. Their order is
  // compared as well.
  const DatalogRuleEvaluatorV0 evaluator = summarize_datalog_rule_evaluator_v0({});
  EXPECT_EQ(evaluator.relations,
            (std::vector<std::string_view>{"node(id,digest)", "previousNode(id,digest)",
                                           "dependsOn(nodeId,dependencyId)", "changedInput(nodeId)",
                                           "dirty(nodeId)"}));
  const std::vector<DatalogRuleEvaluatorRuleV0> rules = {
      {"newNodeIsDirty",
       "dirty(Node)",
       {"node(Node,Digest)", "not previousNode(Node,_)"},
       "zavel-incremental.computation-plan"},
      {"changedDigestIsDirty",
       "dirty(Node)",
       {"node(Node,Digest)", "previousNode(Node,PreviousDigest)", "Digest != PreviousDigest"},
       "zavel-incremental.computation-plan"},
      {"changedDependencySetIsDirty",
       "dirty(Node)",
       {"dependsOn(Node,_)", "previousDependencySetDiffers(Node)"},
       "zavel-incremental.computation-plan"},
      {"dependencyDirtyDemandRead",
       "dirty(Node)",
       {"dependsOn(Node,Dependency)", "dirty(Dependency)"},
       "zavel-incremental.mnemo-demand-plan"},
  };
  EXPECT_EQ(evaluator.rules, rules);
  EXPECT_EQ(evaluator.rule_count, 4u);
  EXPECT_EQ(evaluator.relation_count, 5u);
  EXPECT_EQ(evaluator.product, "zavel-incremental.datalog-rule-evaluator");
  EXPECT_EQ(evaluator.contract, "typedContractOverMnemoDemandPlan");
  EXPECT_EQ(evaluator.backing_product, "zavel-incremental.mnemo-backed-computation-plan");
  EXPECT_FALSE(evaluator.theorem_claimed);
}

TEST(IsIdenticalToPrevious, ComparesDigestAndListPositionByPosition) {
  const IncrementalSnapshotNodeV0 previous{"a", "d", {"b", "c"}};
  struct Case {
    IncrementalNodeInputV0 node;
    bool is_identical;
  };
  // The id plays no part, so the caller must already have chosen which previous node to compare
  // with. Lists must agree in order and length: {"c", "b"} differs from {"b", "c"}, and a longer
  // list with the same beginning differs too.
  const Case cases[] = {
      {{"a", "d", {"b", "c"}}, true},       {{"renamed", "d", {"b", "c"}}, true},
      {{"a", "e", {"b", "c"}}, false},      {{"a", "d", {"c", "b"}}, false},
      {{"a", "d", {"b", "c", "c"}}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(::testing::PrintToString(c.node.dependency_ids) + c.node.digest);
    EXPECT_EQ(is_identical_to_previous(c.node, previous), c.is_identical);
  }
}

TEST(Json, WritesEachRecordWithItsKeysInOrder) {
  const IncrementalAlphaEquivalenceHashV0 hash{
      .hash = "0123456789abcdef", .normalized_node_count = 2, .normalized_edge_count = 1};
  const IncrementalShadowDeltaOracleV0 oracle{.sampled_shadow_witness_ready = true,
                                              .incremental_dirty_ids = {"a"},
                                              .from_scratch_dirty_ids = {"a"},
                                              .incremental_matches_from_scratch_delta = true};
  // The margin is present and zero, which must be written as 0 and not as null. The score agrees
  // with the formula for these metrics: 10 * 3 + 3 * 0 + 1 + 1000 = 1031.
  const IncrementalInvalidationPriorityEntryV0 measured{
      .node_id = "a",
      .priority_rank = 1,
      .priority_score = 1031,
      .priority_kind = PriorityKind::EditDistanceCascadeMarginWeighted,
      .metric_consumed = true,
      .edit_distance_total = 3,
      .cascade_margin_abs_distance = 0,
      .bridge_checked = true};
  // Leaves both metrics unset, so their keys must still appear, with null as the value.
  const IncrementalInvalidationPriorityEntryV0 unmeasured{
      .node_id = "b", .priority_rank = 2, .priority_score = 1000};
  const IncrementalInvalidationPriorityPlanV0 priorities{.metric_input_count = 1,
                                                         .dirty_node_count = 1,
                                                         .metric_consumed_count = 1,
                                                         .prioritized_dirty_node_ids = {"a"},
                                                         .entries = {measured}};
  // Repeats "b" to show that the writer copies the list as it is, and sets the two revisions to
  // different values so that swapped keys would be noticed.
  const IncrementalComputationNodeV0 node{
      .id = "a",
      .digest = "d",
      .dependency_ids = {"b", "b"},
      .dirty = true,
      .reasons = {DirtyReason::InputDigestChanged, DirtyReason::DependencySetChanged},
      .changed_at = {3},
      .verified_at = {4},
      .alpha_equivalence_hash = "00000000000000ff"};
  // Supplies the two dirty reasons the node above lacks, and leaves the rest at defaults to show
  // that empty and zero fields are written, not dropped.
  const IncrementalComputationNodeV0 other_reasons{
      .id = "b",
      .reasons = {DirtyReason::NewNode, DirtyReason::DependencyDirty},
      .value_equal_to_previous = true};

  // The expected texts of nested records are built once and joined into the larger ones, so a
  // changed key must be changed in one place here. Key order is part of the comparison.
  const std::string hash_json =
      R"({"schemaVersion":"0","product":"zavel-incremental.alpha-equivalence-hash",)"
      R"("featureGate":"incremental-alpha-equivalence-hash-v0",)"
      R"("claimLevel":"fixtureWitnessAlphaRenamingStableHash","theoremClaimed":false,)"
      R"("hash":"0123456789abcdef","normalizedNodeCount":2,"normalizedEdgeCount":1})";
  const std::string oracle_json =
      R"({"schemaVersion":"0","product":"zavel-incremental.shadow-delta-oracle",)"
      R"("featureGate":"incremental-shadow-delta-v0",)"
      R"("claimLevel":"sampledFixtureWitnessNotEquivalenceProof","theoremClaimed":false,)"
      R"("sampledShadowWitnessReady":true,"incrementalDirtyIds":["a"],)"
      R"("fromScratchDirtyIds":["a"],"incrementalMatchesFromScratchDelta":true,)"
      R"("dbspZsetClaimReady":false,"performanceBenchmarkClaimReady":false})";
  const std::string measured_json =
      R"({"nodeId":"a","priorityRank":1,"priorityScore":1031,)"
      R"("priorityKind":"editDistanceCascadeMarginWeighted","metricConsumed":true,)"
      R"("editDistanceTotal":3,"cascadeMarginAbsDistance":0,"bridgeChecked":true})";
  const std::string priorities_json =
      R"({"schemaVersion":"0","product":"zavel-incremental.invalidation-priority-plan",)"
      R"("featureGate":"incremental-edit-distance-priority-v0",)"
      R"("claimLevel":"fixtureWitnessSchedulerPriority","theoremClaimed":false,)"
      R"("publicSafetyClaimReady":false,"calibrationStage":"fixtureWitnessDistanceMarginWeightedV0",)"
      R"("weightProfile":"editDistance10+cascadeMargin3+bridgeChecked1","metricInputCount":1,)"
      R"("dirtyNodeCount":1,"metricConsumedCount":1,"prioritizedDirtyNodeIds":["a"],"entries":[)" +
      measured_json + "]}";
  const std::string node_json =
      R"({"id":"a","digest":"d","dependencyIds":["b","b"],"dirty":true,)"
      R"("reasons":["inputDigestChanged","dependencySetChanged"],"changedAt":{"value":3},)"
      R"("verifiedAt":{"value":4},"valueEqualToPrevious":false,)"
      R"("alphaEquivalenceHash":"00000000000000ff"})";

  EXPECT_EQ(compact_json(IncrementalRevisionV0{42}), R"({"value":42})");
  // The largest id has to appear with its 20 digits; passing through a double would round it.
  EXPECT_EQ(compact_json(ZavelWorkspaceSnapshotIdV0{MAX}), R"({"value":18446744073709551615})");
  EXPECT_EQ(
      compact_json(IncrementalSnapshotV0{.nodes = {{"a", "d", {"b", "c"}}}, .revision = {9}}),
      R"({"schemaVersion":"0","product":"zavel-incremental.mnemo-snapshot",)"
      R"("revision":{"value":9},"nodes":[{"id":"a","digest":"d","dependencyIds":["b","c"]}]})");
  EXPECT_EQ(compact_json(hash), hash_json);
  EXPECT_EQ(compact_json(oracle), oracle_json);
  EXPECT_EQ(compact_json(measured), measured_json);
  EXPECT_EQ(compact_json(unmeasured),
            R"({"nodeId":"b","priorityRank":2,"priorityScore":1000,)"
            R"("priorityKind":"dirtyNodeDefault","metricConsumed":false,)"
            R"("editDistanceTotal":null,"cascadeMarginAbsDistance":null,"bridgeChecked":false})");
  EXPECT_EQ(compact_json(priorities), priorities_json);
  EXPECT_EQ(compact_json(node), node_json);
  EXPECT_EQ(compact_json(other_reasons),
            R"({"id":"b","digest":"","dependencyIds":[],"dirty":false,)"
            R"("reasons":["newNode","dependencyDirty"],"changedAt":{"value":0},)"
            R"("verifiedAt":{"value":0},"valueEqualToPrevious":true,"alphaEquivalenceHash":""})");
  // The six counts have the distinct values 1 to 6, so a count written under the wrong key changes
  // the text.
  EXPECT_EQ(compact_json(IncrementalComputationPlanV0{.revision = {4},
                                                      .node_count = 1,
                                                      .dirty_node_count = 2,
                                                      .changed_input_count = 3,
                                                      .new_node_count = 4,
                                                      .removed_node_count = 5,
                                                      .dependency_dirty_count = 6,
                                                      .alpha_equivalence_graph_hash = hash,
                                                      .shadow_delta_oracle = oracle,
                                                      .invalidation_priority_plan = priorities,
                                                      .nodes = {node}}),
            R"({"schemaVersion":"0","product":"zavel-incremental.computation-plan",)"
            R"("revision":{"value":4},"nodeCount":1,"dirtyNodeCount":2,"changedInputCount":3,)"
            R"("newNodeCount":4,"removedNodeCount":5,"dependencyDirtyCount":6,)"
            R"("alphaEquivalenceGraphHash":)" +
                hash_json + R"(,"shadowDeltaOracle":)" + oracle_json +
                R"(,"invalidationPriorityPlan":)" + priorities_json + R"(,"nodes":[)" + node_json +
                "]}");
}

TEST(ReadWorkspaceSnapshotId, ReadsAnObjectAndNamesWhatElseItFound) {
  struct Case {
    std::string_view text;
    base::Result<ZavelWorkspaceSnapshotIdV0> result;
  };
  // Wraps a message as the error side of a result, so failures stand in the same table as
  // successes and are compared by their full text.
  const auto failure = [](std::string message) { return tl::make_unexpected(std::move(message)); };
  // Shared by the cases whose top level is no object. Errors inside the object name the field
  // first, as in "value: ", and expect a u64 instead.
  const std::string struct_expected = ", expected struct ZavelWorkspaceSnapshotIdV0 at line 1 ";
  // Columns are those at the end of the offending value: the ten characters before -1 put its end
  // at column 12. Unknown keys are skipped with whatever they hold. A number one above the largest
  // u64 is quoted in full instead of being rounded, and a leading byte order mark is not skipped
  // but fails at column 1.
  const Case cases[] = {
      {R"({"value": 5})", ZavelWorkspaceSnapshotIdV0{5}},
      {R"({"other": [1], "value": 18446744073709551615})", ZavelWorkspaceSnapshotIdV0{MAX}},
      {"5", failure("invalid type: integer `5`" + struct_expected + "column 1")},
      {"-5", failure("invalid type: integer `-5`" + struct_expected + "column 2")},
      {R"("5")", failure(R"(invalid type: string "5")" + struct_expected + "column 3")},
      {"[5]", failure("invalid type: array" + struct_expected + "column 3")},
      {"null", failure("invalid type: null" + struct_expected + "column 4")},
      {"true", failure("invalid type: boolean `true`" + struct_expected + "column 4")},
      {"{}", failure("missing field `value` at line 1 column 2")},
      {R"({"value": -1})",
       failure("value: invalid value: integer `-1`, expected u64 at line 1 column 12")},
      {R"({"value": 1.5})",
       failure("value: invalid type: floating point `1.5`, expected u64 at line 1 column 13")},
      {R"({"value": "1"})",
       failure(R"(value: invalid type: string "1", expected u64 at line 1 column 13)")},
      {R"({"value": 18446744073709551616})",
       failure("value: invalid value: integer `18446744073709551616`, expected u64 at line 1 "
               "column 30")},
      {R"({"value": 5)", failure("EOF while parsing an object at line 1 column 11")},
      {"", failure("EOF while parsing a value at line 1 column 0")},
      {"\xEF\xBB\xBF{\"value\": 5}", failure("expected value at line 1 column 1")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(read_workspace_snapshot_id(c.text), c.result);
  }
}

}  // namespace
}  // namespace zavel_incremental
