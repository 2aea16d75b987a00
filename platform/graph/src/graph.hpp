// Walks over directed graphs of dense node ids: strongly connected components
// (Tarjan), depth-first post-order and reachability. A graph is whatever
// answers `node_count()` and `successors(node)` (the `Graph` concept): callers
// keep their own adjacency (a vector per node, compact rows, a view over
// their records) and nothing is copied into a graph type of ours.
//
// Invariants: nothing recurses; every walk keeps its stack or queue on the
// heap, so a chain of a million nodes costs memory, never native stack. Nodes
// are the ids 0 .. node_count() - 1. Every order in a result is stated on its
// declaration and follows from the order of the roots and of each successor
// list alone, never from hashing or addresses. Self-loops and repeated edges
// are allowed everywhere. Pure functions, any thread.
#pragma once

#include <algorithm>
#include <cassert>
#include <concepts>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <ranges>
#include <span>
#include <utility>
#include <vector>

namespace graph {

using NodeId = uint32_t;

/// A directed graph as the walks read it: `node_count()` nodes, and the
/// successors of each as a sized random-access range of integers below
/// `node_count()` (of any integer type; the walks read them as `NodeId`, so
/// the count stays below 2^32 - 1). The walks ask again whenever they come
/// back to a node, so a view built on each call, valid until the next one,
/// is enough.
template <class G>
concept Graph = requires(const G& graph, NodeId node) {
  { graph.node_count() } -> std::convertible_to<std::size_t>;
  { graph.successors(node) } -> std::ranges::random_access_range;
  { graph.successors(node) } -> std::ranges::sized_range;
  requires std::integral<std::ranges::range_value_t<decltype(graph.successors(node))>>;
};

/// A graph kept as one successor list per node. A view: `lists` must outlive
/// it.
struct AdjacencyLists {
  std::span<const std::vector<NodeId>> lists{};
  std::size_t node_count() const { return lists.size(); }
  std::span<const NodeId> successors(NodeId node) const { return lists[node]; }
};

/// Admits every node: the scope of a walk over the whole graph.
struct EveryNode {
  constexpr bool operator()(NodeId) const { return true; }
};

/// Marks a node that lies in no component.
inline constexpr uint32_t NO_COMPONENT = std::numeric_limits<uint32_t>::max();

/// A split into strongly connected components, as flat rows.
struct Components {
  std::vector<NodeId> members{};  // component after component
  /// Per component, the index of its first member in `members`; then the end.
  std::vector<uint32_t> component_begin{};
  std::vector<uint32_t> component_of{};  // per node; NO_COMPONENT for a node not walked

  std::size_t size() const { return component_begin.empty() ? 0 : component_begin.size() - 1; }
  std::span<const NodeId> members_of(uint32_t component) const {
    return std::span(members).subspan(component_begin[component],
                                      component_begin[component + 1] - component_begin[component]);
  }
};

namespace detail {

// Tarjan's walk with two explicit stacks: `walk_` holds the path of the
// depth-first walk with the next successor of each node to follow, `open_`
// the walked nodes whose component is not closed yet. A walked node without a
// component is on `open_`, so `component_of` doubles as the on-stack test.
template <Graph G, class InScope> class TarjanWalk {
public:
  TarjanWalk(const G& graph, const InScope& in_scope)
      : graph_(graph), in_scope_(in_scope), visit_index_(graph.node_count(), UNVISITED),
        low_(graph.node_count()) {
    assert(graph.node_count() < UNVISITED && "node ids must fit below the sentinel");
    components_.component_of.assign(graph.node_count(), NO_COMPONENT);
    components_.component_begin.push_back(0);
  }

  void walk_from(NodeId root) {
    assert(root < visit_index_.size() && "root out of range");
    assert(in_scope_(root) && "a root outside the scope");
    if (visit_index_[root] != UNVISITED) return;
    enter(root);
    while (!walk_.empty()) {
      const NodeId node = walk_.back().first;
      const auto successors = graph_.successors(node);
      if (walk_.back().second < std::ranges::size(successors)) {
        const auto successor = static_cast<NodeId>(successors[walk_.back().second++]);
        if (!in_scope_(successor)) continue;
        if (visit_index_[successor] == UNVISITED) {
          enter(successor);
        } else if (components_.component_of[successor] == NO_COMPONENT) {
          low_[node] = std::min(low_[node], visit_index_[successor]);
        }
        continue;
      }
      walk_.pop_back();
      if (!walk_.empty()) low_[walk_.back().first] = std::min(low_[walk_.back().first], low_[node]);
      if (low_[node] == visit_index_[node]) close(node);
    }
  }

  Components take() && { return std::move(components_); }

private:
  static constexpr uint32_t UNVISITED = std::numeric_limits<uint32_t>::max();

  void enter(NodeId node) {
    visit_index_[node] = low_[node] = visited_++;
    open_.push_back(node);
    walk_.emplace_back(node, 0);
  }

  // Pops the component whose first walked node is `root`, members ascending.
  void close(NodeId root) {
    const auto component = static_cast<uint32_t>(components_.size());
    const std::size_t first = components_.members.size();
    NodeId member = 0;
    do {
      member = open_.back();
      open_.pop_back();
      components_.component_of[member] = component;
      components_.members.push_back(member);
    } while (member != root);
    if (components_.members.size() - first > 1) {
      std::sort(components_.members.begin() + static_cast<std::ptrdiff_t>(first),
                components_.members.end());
    }
    components_.component_begin.push_back(static_cast<uint32_t>(components_.members.size()));
  }

  const G& graph_;
  const InScope& in_scope_;
  std::vector<uint32_t> visit_index_;
  std::vector<uint32_t> low_;
  std::vector<NodeId> open_;
  std::vector<std::pair<NodeId, std::size_t>> walk_;  // node, next successor to follow
  uint32_t visited_ = 0;
  Components components_;
};

}  // namespace detail

/// The strongly connected components of the nodes `roots` reach, by Tarjan's
/// walk. Roots are walked in the order given (one already walked adds
/// nothing), successors in list order. Components come in the order the walk
/// closes them, a reverse topological order: every component comes after each
/// component it reaches. Members of a component ascend by id. A node `in_scope`
/// rejects is never entered and edges into it are not followed; every root
/// must be a node in scope (asserted). Nodes no root reaches have no
/// component. A self-loop leaves its node a component of one (`has_cycle`
/// tells it apart); repeated edges change nothing; no roots give no
/// components.
template <Graph G, class InScope = EveryNode>
requires std::predicate<const InScope&, NodeId>
    Components strongly_connected_components(const G& graph, std::span<const NodeId> roots,
                                             const InScope& in_scope = {}) {
  detail::TarjanWalk<G, InScope> walk(graph, in_scope);
  for (const NodeId root : roots) walk.walk_from(root);
  return std::move(walk).take();
}

/// The components of the whole graph, every node a root in ascending order,
/// so every node lies in exactly one component; an empty graph has none.
template <Graph G> Components strongly_connected_components(const G& graph) {
  const EveryNode every_node;
  detail::TarjanWalk<G, EveryNode> walk(graph, every_node);
  const auto count = static_cast<NodeId>(graph.node_count());
  for (NodeId root = 0; root < count; ++root) walk.walk_from(root);
  return std::move(walk).take();
}

/// Whether the component `members` holds a cycle: it has two or more
/// members, or its one member has an edge to itself. No members, no cycle.
template <Graph G> bool has_cycle(const G& graph, std::span<const NodeId> members) {
  if (members.size() != 1) return members.size() > 1;
  const NodeId node = members.front();
  const auto successors = graph.successors(node);
  return std::ranges::any_of(
      successors, [node](auto successor) { return static_cast<NodeId>(successor) == node; });
}

/// The nodes `roots` reach, each once, in the order a depth-first walk
/// finishes them. Roots are walked in the order given (one already reached
/// adds nothing), successors in list order, and a node is finished once every
/// successor is: on an acyclic graph a node comes after all it reaches, so the
/// reverse is a topological order. Every root must be a node (asserted).
/// Self-loops and repeated edges change nothing; no roots give no nodes.
template <Graph G>
std::vector<NodeId> depth_first_post_order(const G& graph, std::span<const NodeId> roots) {
  std::vector<NodeId> finished;
  finished.reserve(graph.node_count());
  std::vector<bool> reached(graph.node_count(), false);
  std::vector<std::pair<NodeId, std::size_t>> walk;  // node, next successor to follow
  for (const NodeId root : roots) {
    assert(root < reached.size() && "root out of range");
    if (reached[root]) continue;
    reached[root] = true;
    walk.emplace_back(root, 0);
    while (!walk.empty()) {
      auto& [node, next] = walk.back();
      const auto successors = graph.successors(node);
      if (next < std::ranges::size(successors)) {
        const auto successor = static_cast<NodeId>(successors[next++]);
        if (!reached[successor]) {
          reached[successor] = true;
          walk.emplace_back(successor, 0);
        }
        continue;
      }
      finished.push_back(node);
      walk.pop_back();
    }
  }
  return finished;
}

/// Every node reachable from `roots` along zero or more edges, each once: the
/// roots first, in the order given (a repeated root once), then the other
/// nodes in the order a breadth-first walk meets them, successors in list
/// order. Every root must be a node (asserted). Self-loops and repeated edges
/// change nothing; no roots give no nodes.
template <Graph G>
std::vector<NodeId> reachable_nodes(const G& graph, std::span<const NodeId> roots) {
  std::vector<bool> reached(graph.node_count(), false);
  std::vector<NodeId> nodes;
  for (const NodeId root : roots) {
    assert(root < reached.size() && "root out of range");
    if (reached[root]) continue;
    reached[root] = true;
    nodes.push_back(root);
  }
  for (std::size_t at = 0; at < nodes.size(); ++at) {
    const auto successors = graph.successors(nodes[at]);
    for (const auto successor : successors) {
      const auto node = static_cast<NodeId>(successor);
      if (reached[node]) continue;
      reached[node] = true;
      nodes.push_back(node);
    }
  }
  return nodes;
}

}  // namespace graph
