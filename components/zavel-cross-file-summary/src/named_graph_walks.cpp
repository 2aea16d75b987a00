#include "zavel-cross-file-summary/src/named_graph_walks.hpp"

#include "graph/src/cycles.hpp"
#include "graph/src/graph.hpp"

#include <algorithm>
#include <cstdint>
#include <optional>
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
    keys_.reserve(keys.size());
    for (std::size_t k = 0; k < keys.size(); ++k) {
      begin_[rank[keys[k]] + 1] = ends[k];
      keys_.push_back(rank[keys[k]]);
    }
    for (std::size_t i = 0; i < names_.size(); ++i)
      begin_[i + 1] = std::max(begin_[i + 1], begin_[i]);
  }

  std::size_t node_count() const { return names_.size(); }
  const std::string& name(graph::NodeId node) const { return *names_[node]; }
  std::span<const graph::NodeId> successors(graph::NodeId node) const {
    return {successors_.data() + begin_[node], successors_.data() + begin_[node + 1]};
  }
  /// The nodes that are keys of the graph, ascending.
  std::span<const graph::NodeId> keys() const { return keys_; }
  /// The number of `id`, or none when the graph does not name it.
  std::optional<graph::NodeId> number_of(const std::string& id) const {
    const auto found =
        std::lower_bound(names_.begin(), names_.end(), &id,
                         [](const std::string* a, const std::string* b) { return *a < *b; });
    if (found == names_.end() || **found != id) return std::nullopt;
    return static_cast<graph::NodeId>(found - names_.begin());
  }

private:
  std::vector<const std::string*> names_{};
  std::vector<std::size_t> begin_{};
  std::vector<graph::NodeId> successors_{};
  std::vector<graph::NodeId> keys_{};
};

std::vector<std::string> names_of(const IndexedGraph& indexed,
                                  std::span<const graph::NodeId> nodes) {
  std::vector<std::string> names;
  names.reserve(nodes.size());
  for (const graph::NodeId node : nodes) names.push_back(indexed.name(node));
  return names;
}

}  // namespace

std::vector<std::string> collect_reachable_node_ids(const std::string& start,
                                                    const DirectedGraph& graph) {
  const IndexedGraph indexed(graph);
  const std::optional<graph::NodeId> from = indexed.number_of(start);
  if (!from) return {};
  // What the start's successors reach is what the start reaches by at least
  // one edge, the start itself only through a cycle.
  std::vector<graph::NodeId> reached = graph::reachable_nodes(indexed, indexed.successors(*from));
  std::sort(reached.begin(), reached.end());
  return names_of(indexed, reached);
}

std::vector<std::vector<std::string>> collect_directed_graph_sccs(const DirectedGraph& graph) {
  const IndexedGraph indexed(graph);
  // Roots are the keys: a node named only as a successor is reached through
  // its edge, so it closes where that edge puts it.
  const graph::Components split = graph::strongly_connected_components(indexed, indexed.keys());
  std::vector<std::vector<std::string>> components;
  components.reserve(split.size());
  for (uint32_t component = 0; component < split.size(); ++component) {
    components.push_back(names_of(indexed, split.members_of(component)));
  }
  return components;
}

std::vector<std::string> canonical_hypergraph_cycle_labels(std::vector<std::string> cycle) {
  return graph::canonical_cycle(std::move(cycle));
}

std::vector<std::vector<std::string>>
collect_directed_graph_cycles_with_work_cap(const DirectedGraph& graph, uint64_t work_cap) {
  const IndexedGraph indexed(graph);
  // Numbers ascend with the ids, so the cycles, canonical and ascending as
  // lists of numbers, are so as lists of ids.
  std::vector<std::vector<std::string>> cycles;
  for (const std::vector<graph::NodeId>& cycle : graph::simple_cycles(indexed, work_cap)) {
    cycles.push_back(names_of(indexed, cycle));
  }
  return cycles;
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
  const IndexedGraph indexed(graph);
  graph::TransitiveClosure numbered = all_paths
                                          ? graph::all_simple_closure_paths(indexed, raw_work_cap)
                                          : graph::first_reached_closure_paths(indexed);
  // Numbers ascend with the ids, so a cycle canonical by number is canonical
  // by id, and every cycle is listed once already.
  HypergraphTransitiveClosure<std::string> closure{.raw_work_cap_reached =
                                                       numbered.work_cap_reached};
  closure.paths.reserve(numbered.paths.size());
  for (const std::vector<graph::NodeId>& path : numbered.paths) {
    closure.paths.push_back({.from = indexed.name(path.front()),
                             .to = indexed.name(path.back()),
                             .path = names_of(indexed, path),
                             .hop_count = path.size() - 1});
  }
  closure.cycles.reserve(numbered.cycles.size());
  for (const std::vector<graph::NodeId>& cycle : numbered.cycles) {
    closure.cycles.push_back(names_of(indexed, cycle));
  }
  return closure;
}

}  // namespace zavel_cross_file_summary
