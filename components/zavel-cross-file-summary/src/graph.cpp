#include "zavel-cross-file-summary/src/graph.hpp"

#include <algorithm>
#include <cstdint>
#include <deque>
#include <limits>
#include <span>
#include <string_view>
#include <unordered_map>
#include <utility>

namespace zavel_cross_file_summary {
namespace {

// The graph with its node ids numbered in ascending order, so that comparing
// numbers compares ids, and its successor sets as spans of one array.
class IndexedGraph {
public:
  explicit IndexedGraph(const DirectedGraph& graph) {
    // One hashed look-up per edge: ids are numbered as first met, and the
    // numbers are turned into ranks once the names are sorted. Keys come in
    // ascending order, so the successor lists are already laid out in rank
    // order. An ordered look-up per edge would walk the long prefixes node
    // ids share again and again.
    std::unordered_map<std::string_view, uint32_t> met;
    met.reserve(graph.size() * 2);
    const auto number = [&](const std::string& node) {
      const auto [entry, is_new] = met.emplace(node, static_cast<uint32_t>(names_.size()));
      if (is_new) names_.push_back(&node);
      return entry->second;
    };
    std::vector<uint32_t> keys;
    keys.reserve(graph.size());
    begin_.reserve(graph.size() + 1);
    for (const auto& [node, successors] : graph) {
      keys.push_back(number(node));
      for (const std::string& successor : successors) successors_.push_back(number(successor));
      begin_.push_back(successors_.size());
    }
    std::vector<uint32_t> order(names_.size());
    for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
    std::sort(order.begin(), order.end(),
              [&](uint32_t a, uint32_t b) { return *names_[a] < *names_[b]; });
    std::vector<uint32_t> rank(order.size());
    std::vector<const std::string*> sorted_names(order.size());
    for (uint32_t i = 0; i < order.size(); ++i) {
      rank[order[i]] = i;
      sorted_names[i] = names_[order[i]];
    }
    names_ = std::move(sorted_names);
    for (uint32_t& successor : successors_) successor = rank[successor];
    // Ends of the keys' lists, spread over every rank: a node without an
    // entry gets an empty list where its rank falls.
    std::vector<std::size_t> ends = std::move(begin_);
    begin_.assign(names_.size() + 1, 0);
    is_key_.assign(names_.size(), false);
    for (std::size_t k = 0; k < keys.size(); ++k) {
      begin_[rank[keys[k]] + 1] = ends[k];
      is_key_[rank[keys[k]]] = true;
    }
    for (std::size_t i = 0; i < names_.size(); ++i)
      begin_[i + 1] = std::max(begin_[i + 1], begin_[i]);
  }

  std::size_t size() const { return names_.size(); }
  bool is_key(uint32_t node) const { return is_key_[node]; }
  const std::string& name(uint32_t node) const { return *names_[node]; }
  std::span<const uint32_t> successors(uint32_t node) const {
    return {successors_.data() + begin_[node], successors_.data() + begin_[node + 1]};
  }

private:
  std::vector<const std::string*> names_{};
  std::vector<std::size_t> begin_{};
  std::vector<uint32_t> successors_{};
  std::vector<bool> is_key_{};
};

}  // namespace

std::vector<std::string> collect_reachable_node_ids(const std::string& start,
                                                    const DirectedGraph& graph) {
  std::set<std::string> reached;
  std::deque<const std::string*> queue{&start};
  while (!queue.empty()) {
    const auto entry = graph.find(*queue.front());
    queue.pop_front();
    if (entry == graph.end()) continue;
    for (const std::string& successor : entry->second) {
      if (reached.insert(successor).second) queue.push_back(&successor);
    }
  }
  return {reached.begin(), reached.end()};
}

namespace {

// Tarjan's split over the numbered graph; each component ascending. Roots
// are the keys in ascending order, so numbers keep the order of the ids.
std::vector<std::vector<uint32_t>> split_components(const IndexedGraph& indexed) {
  constexpr uint32_t UNVISITED = std::numeric_limits<uint32_t>::max();
  std::vector<uint32_t> visit_index(indexed.size(), UNVISITED);
  std::vector<uint32_t> low(indexed.size());
  std::vector<bool> on_stack(indexed.size());
  std::vector<uint32_t> stack;
  std::vector<std::pair<uint32_t, std::size_t>> walk;  // node, next successor to follow
  uint32_t visited = 0;
  std::vector<std::vector<uint32_t>> components;
  const auto enter = [&](uint32_t node) {
    visit_index[node] = low[node] = visited++;
    stack.push_back(node);
    on_stack[node] = true;
    walk.emplace_back(node, 0);
  };
  for (uint32_t root = 0; root < indexed.size(); ++root) {
    if (!indexed.is_key(root) || visit_index[root] != UNVISITED) continue;
    enter(root);
    while (!walk.empty()) {
      const uint32_t node = walk.back().first;
      const std::span<const uint32_t> successors = indexed.successors(node);
      if (walk.back().second < successors.size()) {
        const uint32_t successor = successors[walk.back().second++];
        if (visit_index[successor] == UNVISITED) {
          enter(successor);
        } else if (on_stack[successor]) {
          low[node] = std::min(low[node], visit_index[successor]);
        }
        continue;
      }
      walk.pop_back();
      if (!walk.empty()) low[walk.back().first] = std::min(low[walk.back().first], low[node]);
      if (low[node] != visit_index[node]) continue;
      std::vector<uint32_t>& members = components.emplace_back();
      uint32_t member = 0;
      do {
        member = stack.back();
        stack.pop_back();
        on_stack[member] = false;
        members.push_back(member);
      } while (member != node);
      std::sort(members.begin(), members.end());
    }
  }
  return components;
}

std::vector<std::string> names_of(const IndexedGraph& indexed, const std::vector<uint32_t>& nodes) {
  std::vector<std::string> names;
  names.reserve(nodes.size());
  for (const uint32_t node : nodes) names.push_back(indexed.name(node));
  return names;
}

// The canonical rotation for any entry type ordered as its texts are; the
// cycle search runs it on numbers, which ascend with the ids.
template <class T> std::vector<T> canonical_rotation(std::vector<T> cycle) {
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

bool has_self_loop(const IndexedGraph& indexed, uint32_t node) {
  const std::span<const uint32_t> successors = indexed.successors(node);
  return std::binary_search(successors.begin(), successors.end(), node);
}

}  // namespace

std::vector<std::vector<std::string>> collect_directed_graph_sccs(const DirectedGraph& graph) {
  const IndexedGraph indexed(graph);
  std::vector<std::vector<std::string>> components;
  for (const std::vector<uint32_t>& members : split_components(indexed)) {
    components.push_back(names_of(indexed, members));
  }
  return components;
}

std::vector<std::string> canonical_hypergraph_cycle_labels(std::vector<std::string> cycle) {
  return canonical_rotation(std::move(cycle));
}

std::vector<std::vector<std::string>>
collect_directed_graph_cycles_with_work_cap(const DirectedGraph& graph, uint64_t work_cap) {
  const IndexedGraph indexed(graph);
  std::vector<bool> in_component(indexed.size());
  std::set<std::vector<std::string>> cycles;
  for (const std::vector<uint32_t>& members : split_components(indexed)) {
    if (members.size() == 1 && !has_self_loop(indexed, members.front())) continue;
    for (const uint32_t member : members) in_component[member] = true;
    // Ordered as the id lists are, since numbers ascend with the ids.
    std::set<std::vector<uint32_t>> found;
    uint64_t work = 0;
    bool capped = false;
    for (const uint32_t start : members) {
      std::deque<std::vector<uint32_t>> queue;
      queue.push_back({start});
      while (!queue.empty()) {
        if (++work > work_cap) {
          capped = true;
          break;
        }
        const std::vector<uint32_t> path = std::move(queue.front());
        queue.pop_front();
        for (const uint32_t next : indexed.successors(path.back())) {
          if (!in_component[next]) continue;
          if (next == start) {
            std::vector<uint32_t> cycle = path;
            cycle.push_back(start);
            found.insert(canonical_rotation(std::move(cycle)));
            continue;
          }
          if (std::find(path.begin(), path.end(), next) != path.end()) continue;
          std::vector<uint32_t> longer = path;
          longer.push_back(next);
          queue.push_back(std::move(longer));
        }
      }
      if (capped) break;
    }
    for (const uint32_t member : members) in_component[member] = false;
    if (capped) {
      // A partial list would read as every cycle of the component; its least
      // cycle alone is a witness that it has one.
      if (!found.empty()) cycles.insert(names_of(indexed, *found.begin()));
      continue;
    }
    for (const std::vector<uint32_t>& cycle : found) cycles.insert(names_of(indexed, cycle));
  }
  return {cycles.begin(), cycles.end()};
}

std::vector<std::vector<std::string>> collect_directed_graph_cycles(const DirectedGraph& graph) {
  return collect_directed_graph_cycles_with_work_cap(graph, DEFAULT_WALK_WORK_CAP);
}

HypergraphTransitiveClosure<std::string>
collect_hypergraph_transitive_closure_paths(const DirectedGraph& graph) {
  return collect_hypergraph_transitive_closure_paths_with_mode(graph, false);
}

HypergraphTransitiveClosure<std::string>
collect_hypergraph_transitive_closure_paths_with_mode(const DirectedGraph& graph, bool all_paths,
                                                      uint64_t raw_work_cap) {
  return detail::walk_transitive_closure(
      graph, [](const std::string& node) -> const std::string& { return node; }, all_paths,
      raw_work_cap);
}

}  // namespace zavel_cross_file_summary
