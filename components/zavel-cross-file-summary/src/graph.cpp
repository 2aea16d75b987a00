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
    for (const auto& [node, successors] : graph) {
      names_.push_back(&node);
      for (const std::string& successor : successors) {
        if (!graph.contains(successor)) names_.push_back(&successor);
      }
    }
    std::sort(names_.begin(), names_.end(),
              [](const std::string* a, const std::string* b) { return *a < *b; });
    names_.erase(std::unique(names_.begin(), names_.end(),
                             [](const std::string* a, const std::string* b) { return *a == *b; }),
                 names_.end());
    std::unordered_map<std::string_view, uint32_t> index;
    index.reserve(names_.size());
    for (std::size_t i = 0; i < names_.size(); ++i) index.emplace(*names_[i], static_cast<uint32_t>(i));
    begin_.assign(names_.size() + 1, 0);
    for (const auto& [node, successors] : graph) begin_[index.at(node) + 1] = successors.size();
    for (std::size_t i = 0; i < names_.size(); ++i) begin_[i + 1] += begin_[i];
    successors_.resize(begin_.back());
    for (const auto& [node, successors] : graph) {
      std::size_t at = begin_[index.at(node)];
      for (const std::string& successor : successors) successors_[at++] = index.at(successor);
    }
    is_key_.resize(names_.size());
    for (const auto& entry : graph) is_key_[index.at(entry.first)] = true;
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

std::vector<std::vector<std::string>> collect_directed_graph_sccs(const DirectedGraph& graph) {
  const IndexedGraph indexed(graph);
  constexpr uint32_t UNVISITED = std::numeric_limits<uint32_t>::max();
  std::vector<uint32_t> visit_index(indexed.size(), UNVISITED);
  std::vector<uint32_t> low(indexed.size());
  std::vector<bool> on_stack(indexed.size());
  std::vector<uint32_t> stack;
  std::vector<std::pair<uint32_t, std::size_t>> walk;  // node, next successor to follow
  uint32_t visited = 0;
  std::vector<std::vector<std::string>> components;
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
      std::vector<uint32_t> members;
      uint32_t member = 0;
      do {
        member = stack.back();
        stack.pop_back();
        on_stack[member] = false;
        members.push_back(member);
      } while (member != node);
      // Numbers ascend with the ids, so sorting numbers sorts the ids.
      std::sort(members.begin(), members.end());
      std::vector<std::string>& component = components.emplace_back();
      component.reserve(members.size());
      for (const uint32_t m : members) component.push_back(indexed.name(m));
    }
  }
  return components;
}

}  // namespace zavel_cross_file_summary
