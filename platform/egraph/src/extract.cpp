#include "egraph/src/extract.hpp"

#include <algorithm>
#include <cassert>
#include <limits>
#include <queue>
#include <tuple>
#include <vector>

namespace egraph {

uint64_t ast_size(const ENodeView&, std::span<const uint64_t> child_costs) {
  uint64_t total = 1;
  for (const uint64_t cost : child_costs) {
    total = cost > std::numeric_limits<uint64_t>::max() - total
                ? std::numeric_limits<uint64_t>::max()
                : total + cost;
  }
  return total;
}

std::optional<Extracted> extract_cheapest(const EGraph& graph, ClassId id,
                                          const CostFunction& cost) {
  constexpr uint32_t NONE = UINT32_MAX;
  const std::vector<ClassId> classes = graph.classes();
  if (classes.empty()) {
    return std::nullopt;
  }
  // Class and node ids share one space below this bound.
  ClassId bound = classes.back() + 1;
  for (const ClassId eclass : classes) {
    for (const NodeId node : graph.class_nodes(eclass)) {
      bound = std::max(bound, node + 1);
    }
  }

  // Per e-node: its class, its position in the class and the child slots not
  // yet settled. Per class: the e-nodes using it in a child slot, once per
  // slot, as compact rows.
  std::vector<ClassId> class_of(bound, NONE);
  std::vector<uint32_t> position_of(bound, 0);
  std::vector<uint32_t> unsettled(bound, 0);
  std::vector<uint32_t> row_start(bound + 1, 0);
  for (const ClassId eclass : classes) {
    const std::span<const NodeId> nodes = graph.class_nodes(eclass);
    for (uint32_t position = 0; position < nodes.size(); ++position) {
      const NodeId node = nodes[position];
      class_of[node] = eclass;
      position_of[node] = position;
      const std::span<const ClassId> children = graph.node(node).children;
      unsettled[node] = static_cast<uint32_t>(children.size());
      for (const ClassId child : children) {
        ++row_start[graph.find(child) + 1];
      }
    }
  }
  for (ClassId i = 0; i < bound; ++i) {
    row_start[i + 1] += row_start[i];
  }
  std::vector<NodeId> users(row_start[bound]);
  std::vector<uint32_t> fill(row_start.begin(), row_start.end() - 1);
  for (const ClassId eclass : classes) {
    for (const NodeId node : graph.class_nodes(eclass)) {
      for (const ClassId child : graph.node(node).children) {
        users[fill[graph.find(child)]++] = node;
      }
    }
  }

  // Cheapest first; among equal costs the lower class, then the earlier node
  // of the class, which is how ties go to class order.
  using Entry = std::tuple<uint64_t, ClassId, uint32_t, NodeId>;
  std::priority_queue<Entry, std::vector<Entry>, std::greater<>> queue;
  std::vector<uint64_t> best_cost(bound, 0);
  std::vector<NodeId> best_node(bound, NONE);
  std::vector<uint64_t> child_costs;
  auto offer = [&](NodeId node) {
    const ENodeView view = graph.node(node);
    child_costs.clear();
    for (const ClassId child : view.children) {
      child_costs.push_back(best_cost[graph.find(child)]);
    }
    queue.emplace(cost(view, child_costs), class_of[node], position_of[node], node);
  };
  for (const ClassId eclass : classes) {
    for (const NodeId node : graph.class_nodes(eclass)) {
      if (unsettled[node] == 0) {
        offer(node);
      }
    }
  }
  while (!queue.empty()) {
    const auto [node_cost, eclass, position, node] = queue.top();
    queue.pop();
    if (best_node[eclass] != NONE) {
      continue;
    }
    best_node[eclass] = node;
    best_cost[eclass] = node_cost;
    for (uint32_t i = row_start[eclass]; i < row_start[eclass + 1]; ++i) {
      if (--unsettled[users[i]] == 0) {
        offer(users[i]);
      }
    }
  }

  const ClassId root = graph.find(id);
  if (best_node[root] == NONE) {
    return std::nullopt;
  }
  // Post-order from the root with an explicit stack; each class is written
  // once and shared by every parent that uses it.
  Extracted extracted{.cost = best_cost[root], .term = {}};
  std::vector<Term::Index> index_of(bound, NONE);
  std::vector<std::pair<ClassId, bool>> stack{{root, false}};
  std::vector<Term::Index> children;
  while (!stack.empty()) {
    const auto [eclass, expanded] = stack.back();
    stack.pop_back();
    if (index_of[eclass] != NONE) {
      continue;
    }
    const ENodeView view = graph.node(best_node[eclass]);
    if (!expanded) {
      stack.emplace_back(eclass, true);
      for (std::size_t i = view.children.size(); i-- > 0;) {
        stack.emplace_back(graph.find(view.children[i]), false);
      }
      continue;
    }
    children.clear();
    for (const ClassId child : view.children) {
      children.push_back(index_of[graph.find(child)]);
    }
    index_of[eclass] = extracted.term.add(view.op, view.leaf, children);
  }
  return extracted;
}

}  // namespace egraph
