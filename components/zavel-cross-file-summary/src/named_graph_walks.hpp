// Walks over directed graphs of style modules and symbols: the nodes
// reachable from a start, the transitive-closure paths with the cycles met on
// the way, the strongly connected components, the capped cycle search and the
// one canonical form every cycle is written in. These are the named,
// text-keyed faces of the walks in `platform/graph`: each numbers the graph's
// nodes in their own order (byte-wise for ids), runs the shared walk over the
// numbers and maps its result back, so an order by number is an order by id.
//
// Invariants: a graph is an ordered map from node id to the ordered set of
// its direct successors, byte-wise order for both (other node types by their
// own `<`); a node named only as a successor has no entry and no successors.
// Every walk visits successors in ascending order, so every result is the
// same from run to run. No walk recurses: workspace graphs may hold chains of
// a million edges. Every walk whose cost can grow faster than the graph (the
// all-paths closure, the cycle search) stops at a work cap and says so.
// Pure functions, any thread.
#pragma once

#include "graph/src/cycles.hpp"
#include "zavel-cross-file-summary/src/hyperedge.hpp"

#include <algorithm>
#include <concepts>
#include <cstdint>
#include <map>
#include <set>
#include <span>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

namespace zavel_cross_file_summary {

using DirectedGraph = std::map<std::string, std::set<std::string>>;

/// Every node reachable from `start` by at least one edge, ascending. The
/// start is in the result only when it lies on a cycle; a start that is not
/// a node of the graph reaches nothing.
std::vector<std::string> collect_reachable_node_ids(const std::string& start,
                                                    const DirectedGraph& graph);

/// The strongly connected components, each ascending, in the order Tarjan's
/// walk closes them (roots are the graph's keys in ascending order,
/// successors in ascending order): a component comes after every component
/// it reaches. Every key and every successor lies in exactly one component.
std::vector<std::vector<std::string>> collect_directed_graph_sccs(const DirectedGraph& graph);

/// How many queue entries one bounded walk may take: per component in the
/// cycle search, per source in the all-paths closure.
inline constexpr uint64_t DEFAULT_WALK_WORK_CAP = graph::DEFAULT_WORK_CAP;

/// `cycle` in its one written form: a last entry repeating the first is
/// dropped, the least rotation (lists compared entry by entry, texts
/// byte-wise; the earlier rotation on a tie) is taken and its first entry
/// repeated at the end. So b, c, a, b becomes a, b, c, a; a becomes a, a; a
/// self-loop a, a stays; the empty list stays empty.
std::vector<std::string> canonical_hypergraph_cycle_labels(std::vector<std::string> cycle);

/// Every simple cycle of `graph`, each once in canonical form, ascending as
/// lists, found breadth-first inside each strongly connected component (a
/// lone node only with an edge to itself). The work of a component is the
/// number of queue entries it takes; taking entry `work_cap` + 1 stops that
/// component, which then gives only the least cycle it had found, or nothing.
/// The other components are searched as usual.
std::vector<std::vector<std::string>>
collect_directed_graph_cycles_with_work_cap(const DirectedGraph& graph, uint64_t work_cap);

/// The cycles under `DEFAULT_WALK_WORK_CAP`.
std::vector<std::vector<std::string>> collect_directed_graph_cycles(const DirectedGraph& graph);

/// One path of a closure walk: `path` runs from `from` to `to`, both included,
/// and `hop_count` is its number of edges (at least 1).
template <class N> struct HypergraphClosurePath {
  N from{};
  N to{};
  std::vector<N> path{};
  uint64_t hop_count = 0;
  bool operator==(const HypergraphClosurePath&) const = default;
};

/// What a closure walk found. `cycles` hold node labels, in order of first
/// discovery, each listed once. `raw_work_cap_reached` tells that the
/// all-paths walk of at least one source stopped at its work cap; the
/// first-reached walk is never capped.
template <class N> struct HypergraphTransitiveClosure {
  std::vector<HypergraphClosurePath<N>> paths{};
  std::vector<std::vector<std::string>> cycles{};
  bool raw_work_cap_reached = false;
  bool operator==(const HypergraphTransitiveClosure&) const = default;
};

namespace detail {

// Turns a closure over node numbers back into nodes and labels: `node_of`
// gives the node of a number. Cycles come numbered in canonical form by
// number; they are relabelled, put in canonical form by label and listed once
// by label, in the order found.
template <class N, class NodeOf, class Label>
HypergraphTransitiveClosure<N> closure_of_numbered(const graph::TransitiveClosure& numbered,
                                                   const NodeOf& node_of, const Label& label) {
  HypergraphTransitiveClosure<N> closure{.raw_work_cap_reached = numbered.work_cap_reached};
  closure.paths.reserve(numbered.paths.size());
  for (const std::vector<graph::NodeId>& numbers : numbered.paths) {
    std::vector<N> path;
    path.reserve(numbers.size());
    for (const graph::NodeId number : numbers) path.push_back(node_of(number));
    closure.paths.push_back({.from = path.front(),
                             .to = path.back(),
                             .path = std::move(path),
                             .hop_count = numbers.size() - 1});
  }
  std::set<std::vector<std::string>> listed_cycles;
  for (const std::vector<graph::NodeId>& numbers : numbered.cycles) {
    std::vector<std::string> cycle;
    cycle.reserve(numbers.size());
    for (const graph::NodeId number : numbers) cycle.push_back(label(node_of(number)));
    cycle = canonical_hypergraph_cycle_labels(std::move(cycle));
    if (listed_cycles.insert(cycle).second) closure.cycles.push_back(std::move(cycle));
  }
  return closure;
}

}  // namespace detail

/// For every node of `graph` (ascending), one shortest path to each node it
/// reaches, in the order the breadth-first walk reaches them, and the cycles
/// that close onto the path being walked, written as the labels `label` gives
/// the nodes (`label(const N&)` returns a `std::string`) in canonical form.
/// No path leads from a node to itself: a node that reaches itself shows up
/// as a cycle. An edge into a node already reached through another branch is
/// not followed, so a cycle through it is listed only when the walk from some
/// other source closes it. Records at most one path per pair, so it needs no
/// cap.
template <class N, class Label>
requires std::convertible_to<std::invoke_result_t<const Label&, const N&>, std::string>
    HypergraphTransitiveClosure<N>
    collect_hypergraph_transitive_closure_paths(const std::map<N, std::set<N>>& graph,
                                                const Label& label) {
  // Nodes numbered in their own order, so that the walk, which takes
  // numbers in ascending order, visits them as it would the nodes.
  const auto less = [](const N* a, const N* b) { return *a < *b; };
  std::vector<const N*> nodes;
  for (const auto& [node, successors] : graph) {
    nodes.push_back(&node);
    for (const N& successor : successors) nodes.push_back(&successor);
  }
  std::sort(nodes.begin(), nodes.end(), less);
  nodes.erase(std::unique(nodes.begin(), nodes.end(),
                          [&](const N* a, const N* b) { return !less(a, b) && !less(b, a); }),
              nodes.end());
  const auto number_of = [&](const N& node) {
    return static_cast<graph::NodeId>(std::lower_bound(nodes.begin(), nodes.end(), &node, less) -
                                      nodes.begin());
  };
  std::vector<std::vector<graph::NodeId>> successor_lists(nodes.size());
  for (const auto& [node, successors] : graph) {
    std::vector<graph::NodeId>& list = successor_lists[number_of(node)];
    for (const N& successor : successors) list.push_back(number_of(successor));
  }
  return detail::closure_of_numbered<N>(
      graph::first_reached_closure_paths(graph::AdjacencyLists{successor_lists}),
      [&](graph::NodeId number) -> const N& { return *nodes[number]; }, label);
}

/// The closure over text nodes, each its own label.
HypergraphTransitiveClosure<std::string>
collect_hypergraph_transitive_closure_paths(const DirectedGraph& graph);

/// With `all_paths` false, exactly `collect_hypergraph_transitive_closure_paths`.
/// With `all_paths` true, every simple path from each source is walked and
/// recorded (several per target when several exist) and cycles are listed as
/// met, not rotated, so two rotations of one cycle are two entries. The
/// number of simple paths can grow exponentially with the graph, so each
/// source's walk takes at most `raw_work_cap` queue entries: at the next one
/// it stops, keeps what it recorded and sets `raw_work_cap_reached`.
HypergraphTransitiveClosure<std::string> collect_hypergraph_transitive_closure_paths_with_mode(
    const DirectedGraph& graph, bool all_paths, uint64_t raw_work_cap = DEFAULT_WALK_WORK_CAP);

/// A backend answering which nodes of the unified cross-file hypergraph are
/// reachable from a start: ids ascending byte-wise, without repeats, read off
/// the hyperedge rows. Callers bind a backend statically, as a template
/// argument constrained by this concept.
template <class Backend>
concept ZavelUnifiedHypergraphConnectivityOracle =
    requires(const Backend& backend, const std::string& start,
             std::span<const UnifiedHypergraphHyperedgeV0> rows) {
  { backend.reachable_node_ids(start, rows) } -> std::same_as<std::vector<std::string>>;
};

}  // namespace zavel_cross_file_summary
