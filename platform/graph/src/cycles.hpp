// Cycles and paths over the graphs of `graph.hpp`: the one canonical form a
// cycle is written in, the capped search for every simple cycle, and the
// transitive-closure walk that records a path to every node each node reaches
// with the cycles it meets on the way.
//
// Invariants: nothing recurses; every walk whose cost can grow faster than
// the graph (the cycle search, the all-paths closure) stops at a work cap and
// says so. Orders follow from node ids and successor lists alone: a caller
// that numbers its nodes in its own order (byte-wise ids, say) gets results
// in that order. Pure functions, any thread.
#pragma once

#include "graph/src/graph.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <set>
#include <utility>
#include <vector>

namespace graph {

/// How many queue entries one bounded walk takes unless its caller says
/// otherwise: per component in the cycle search, per source in the all-paths
/// closure.
inline constexpr uint64_t DEFAULT_WORK_CAP = uint64_t{1} << 16;

/// `cycle` in its canonical form: a last entry repeating the first is
/// dropped, the least rotation (entries compared with `<`, lists entry by
/// entry; the earlier rotation on a tie) is taken and its first entry is
/// repeated at the end. So b, c, a, b becomes a, b, c, a; a becomes a, a; a
/// self-loop a, a stays; the empty list stays empty. Any rotation of a cycle,
/// closed or not, gives the same form.
template <class T> std::vector<T> canonical_cycle(std::vector<T> cycle) {
  if (cycle.empty()) return cycle;
  if (cycle.size() >= 2 && cycle.front() == cycle.back()) cycle.pop_back();
  const std::size_t size = cycle.size();
  std::size_t least = 0;
  for (std::size_t start = 1; start < size; ++start) {
    for (std::size_t offset = 0; offset < size; ++offset) {
      const T& candidate = cycle[(start + offset) % size];
      const T& best = cycle[(least + offset) % size];
      if (candidate < best) least = start;
      if (!(candidate == best)) break;
    }
  }
  std::rotate(cycle.begin(), cycle.begin() + static_cast<std::ptrdiff_t>(least), cycle.end());
  cycle.push_back(cycle.front());
  return cycle;
}

/// Every simple cycle of `graph` in canonical form (by id), each once, the
/// lists ascending. The search runs breadth-first inside each strongly
/// connected component that `has_cycle`, from each member in ascending order;
/// its work is the number of queue entries the component takes, and taking
/// entry `work_cap` + 1 stops that component, which then gives only the least
/// cycle it had found, or nothing: a partial list would read as all of them.
/// The other components are searched as usual. A self-loop is the cycle
/// node, node; repeated edges give no second cycle; an empty graph none.
template <Graph G>
std::vector<std::vector<NodeId>> simple_cycles(const G& graph, uint64_t work_cap) {
  const Components components = strongly_connected_components(graph);
  std::vector<bool> in_component(graph.node_count(), false);
  std::set<std::vector<NodeId>> cycles;
  for (uint32_t component = 0; component < components.size(); ++component) {
    const std::span<const NodeId> members = components.members_of(component);
    if (!has_cycle(graph, members)) continue;
    for (const NodeId member : members) in_component[member] = true;
    std::set<std::vector<NodeId>> found;
    uint64_t work = 0;
    bool capped = false;
    for (const NodeId start : members) {
      std::deque<std::vector<NodeId>> queue;
      queue.push_back({start});
      while (!queue.empty()) {
        if (++work > work_cap) {
          capped = true;
          break;
        }
        const std::vector<NodeId> path = std::move(queue.front());
        queue.pop_front();
        const auto successors = graph.successors(path.back());
        for (const auto successor : successors) {
          const auto next = static_cast<NodeId>(successor);
          if (!in_component[next]) continue;
          if (next == start) {
            std::vector<NodeId> cycle = path;
            cycle.push_back(start);
            found.insert(canonical_cycle(std::move(cycle)));
            continue;
          }
          if (std::find(path.begin(), path.end(), next) != path.end()) continue;
          std::vector<NodeId> longer = path;
          longer.push_back(next);
          queue.push_back(std::move(longer));
        }
      }
      if (capped) break;
    }
    for (const NodeId member : members) in_component[member] = false;
    if (capped) {
      if (!found.empty()) cycles.insert(*found.begin());
      continue;
    }
    cycles.merge(found);
  }
  return {cycles.begin(), cycles.end()};
}

/// What a closure walk found: paths in the order recorded, each from its
/// source (first) to its target (last) with at least one edge; cycles each
/// listed once, in order of first discovery; and whether a walk stopped at
/// its cap.
struct TransitiveClosure {
  std::vector<std::vector<NodeId>> paths{};
  std::vector<std::vector<NodeId>> cycles{};
  bool work_cap_reached = false;
  bool operator==(const TransitiveClosure&) const = default;
};

namespace detail {

// One closure walk per source, every node a source in ascending order; see
// the two entry points below for what `all_paths` changes.
template <Graph G>
TransitiveClosure walk_closure_paths(const G& graph, bool all_paths, uint64_t work_cap) {
  TransitiveClosure closure;
  std::set<std::vector<NodeId>> listed_cycles;
  // The source whose walk last reached a node, plus one: one array for all
  // walks, never cleared.
  std::vector<NodeId> reached_by(graph.node_count(), 0);
  std::deque<std::vector<NodeId>> queue;
  const auto count = static_cast<NodeId>(graph.node_count());
  for (NodeId source = 0; source < count; ++source) {
    queue.clear();
    queue.push_back({source});
    uint64_t work = 0;
    while (!queue.empty()) {
      if (all_paths && ++work > work_cap) {
        closure.work_cap_reached = true;
        break;
      }
      const std::vector<NodeId> path = std::move(queue.front());
      queue.pop_front();
      const auto successors = graph.successors(path.back());
      for (const auto successor : successors) {
        const auto next = static_cast<NodeId>(successor);
        const auto repeated = std::find(path.begin(), path.end(), next);
        if (repeated != path.end()) {
          std::vector<NodeId> cycle(repeated, path.end());
          cycle.push_back(next);
          if (!all_paths) cycle = canonical_cycle(std::move(cycle));
          if (listed_cycles.insert(cycle).second) closure.cycles.push_back(std::move(cycle));
          continue;
        }
        if (!all_paths) {
          if (reached_by[next] == source + 1) continue;
          reached_by[next] = source + 1;
        }
        std::vector<NodeId> longer;
        longer.reserve(path.size() + 1);
        longer.assign(path.begin(), path.end());
        longer.push_back(next);
        closure.paths.push_back(longer);
        queue.push_back(std::move(longer));
      }
    }
  }
  return closure;
}

}  // namespace detail

/// For every node in ascending order (the source), one shortest path to each
/// node it reaches, in the order a breadth-first walk over paths reaches
/// them (successors in list order), and every cycle that closes onto the path
/// being walked: an edge from the path's last node back to a node on it gives
/// the cycle from that node on, in canonical form (by id). No path leads from
/// a node to itself: a node that reaches itself shows up as a cycle. An edge
/// into a node the source already reached is not followed, so a cycle through
/// it is found only from some other source. At most one path per pair, so no
/// cap is needed and `work_cap_reached` stays false. A self-loop gives the
/// cycle node, node and no path; repeated edges change nothing; an empty
/// graph gives nothing.
template <Graph G> TransitiveClosure first_reached_closure_paths(const G& graph) {
  return detail::walk_closure_paths(graph, false, 0);
}

/// As `first_reached_closure_paths`, but every simple path from each source
/// is walked and recorded (several per target when several exist), and
/// cycles are listed as met, not rotated, so two rotations of one cycle are
/// two entries. The number of simple paths can grow exponentially with the
/// graph, so each source's walk takes at most `work_cap` queue entries: at the
/// next one it stops, keeps what it recorded and sets `work_cap_reached`.
/// Repeated edges are followed once per listing.
template <Graph G> TransitiveClosure all_simple_closure_paths(const G& graph, uint64_t work_cap) {
  return detail::walk_closure_paths(graph, true, work_cap);
}

}  // namespace graph
