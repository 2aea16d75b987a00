/*
 * Judges one graph revision against the previous one, using plain functions that keep no state
 * between calls. Nodes of either kind are reduced to views and then to a slot graph, whose labels
 * become the alpha hashes. Those hashes feed the whole-graph hash and, together with the previous
 * nodes that bear a unique hash, the shadow oracle, which seeds the changed slots and hands them
 * on for closure. The priority plan and the rule evaluator instead start from finished plan nodes
 * and rely on their dirty flags being set already.
 */
#include "zavel-incremental/src/lib.hpp"

#include "zavel-incremental/src/slot_graph.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <limits>

namespace zavel_incremental {
namespace {

// Both node kinds end up here, so supplied and stored nodes are labelled by the same steps and
// their hashes can be compared.
AlphaHashesById alpha_hashes_of(std::span<const NodeView> nodes) {
  const SlotGraph graph(nodes);
  const std::vector<uint64_t> labels = alpha_labels(graph);
  AlphaHashesById hashes;
  for (std::size_t slot = 0; slot < graph.size(); ++slot) {
    // The end hint makes each insert constant-time while slot ids ascend; another order would cost
    // time but give the same map.
    hashes.emplace_hint(hashes.end(), graph.id(slot), base::hex16(labels[slot]));
  }
  return hashes;
}

uint64_t saturating_add(uint64_t left, uint64_t right) {
  // Unsigned addition wraps, and a wrapped sum is smaller than either operand: the largest value
  // plus 1 gives 0, which is below left, so the result is clamped.
  const uint64_t sum = left + right;
  return sum < left ? std::numeric_limits<uint64_t>::max() : sum;
}

uint64_t saturating_multiply(uint64_t factor, uint64_t value) {
  // Dividing the limit tests for overflow before it can happen, and the zero check in front keeps
  // the division defined.
  if (value != 0 && factor > std::numeric_limits<uint64_t>::max() / value) {
    return std::numeric_limits<uint64_t>::max();
  }
  return factor * value;
}

constexpr uint64_t DEFAULT_PRIORITY_SCORE = 1000;

// The body array has room for three texts, of which only the first body_size count. A rule with
// two texts leaves the third empty, so the size must be kept in step with the texts.
struct DatalogRuleText {
  std::string_view name;
  std::string_view head;
  std::array<std::string_view, 3> body;
  std::size_t body_size = 0;
  std::string_view source_product;
};

constexpr std::array<std::string_view, 5> DATALOG_RELATIONS = {
    "node(id,digest)", "previousNode(id,digest)", "dependsOn(nodeId,dependencyId)",
    "changedInput(nodeId)", "dirty(nodeId)"};

constexpr std::array<DatalogRuleText, 4> DATALOG_RULES = {{
    {"newNodeIsDirty",
     "dirty(Node)",
     {"node(Node,Digest)", "not previousNode(Node,_)"},
     2,
     "zavel-incremental.computation-plan"},
    {"changedDigestIsDirty",
     "dirty(Node)",
     {"node(Node,Digest)", "previousNode(Node,PreviousDigest)", "Digest != PreviousDigest"},
     3,
     "zavel-incremental.computation-plan"},
    {"changedDependencySetIsDirty",
     "dirty(Node)",
     {"dependsOn(Node,_)", "previousDependencySetDiffers(Node)"},
     2,
     "zavel-incremental.computation-plan"},
    {"dependencyDirtyDemandRead",
     "dirty(Node)",
     {"dependsOn(Node,Dependency)", "dirty(Dependency)"},
     2,
     "zavel-incremental.mnemo-demand-plan"},
}};

}  // namespace

std::string hex16(std::string_view text) {
  Fnv1a64 hash;
  hash.add(text);
  return base::hex16(hash.state);
}

bool path_contains_id(std::string_view path, std::string_view id) {
  while (true) {
    const std::size_t end = path.find('\n');
    // When no line feed is left, end is npos and substr takes the whole rest, so the last segment
    // is compared before the loop gives up. For "a\nb" the segments are "a" and "b"; the id "a\nb"
    // matches neither.
    if (path.substr(0, end) == id) return true;
    if (end == std::string_view::npos) return false;
    path.remove_prefix(end + 1);
  }
}

bool is_identical_to_previous(const IncrementalNodeInputV0& node,
                              const IncrementalSnapshotNodeV0& previous) {
  return node.digest == previous.digest && node.dependency_ids == previous.dependency_ids;
}

AlphaHashesById
alpha_equivalence_hashes_for_snapshot_nodes(std::span<const IncrementalSnapshotNodeV0> nodes) {
  return alpha_hashes_of(views_of(nodes));
}

AlphaHashesById alpha_equivalence_hashes_by_node(std::span<const IncrementalNodeInputV0> nodes) {
  return alpha_hashes_of(views_of(nodes));
}

AlphaHashesById
alpha_equivalence_hashes_by_snapshot_nodes(std::span<const IncrementalSnapshotNodeV0> nodes) {
  return alpha_equivalence_hashes_for_snapshot_nodes(nodes);
}

std::map<std::string, IncrementalSnapshotNodeV0>
unique_previous_nodes_by_alpha_hash(std::span<const IncrementalSnapshotNodeV0> previous_nodes,
                                    const AlphaHashesById& previous_alpha) {
  // The views and pointers borrow from the two arguments, which must stay unchanged during the
  // call; the returned map holds copies.
  std::vector<std::pair<std::string_view, const IncrementalSnapshotNodeV0*>> bearers;
  for (const IncrementalSnapshotNodeV0& node : previous_nodes) {
    const auto hash = previous_alpha.find(node.id);
    if (hash != previous_alpha.end()) bearers.emplace_back(hash->second, &node);
  }
  // Sorting brings equal hashes together, so uniqueness is a matter of run length. Hashes x, x, y
  // form runs of two and one, and only y is kept. Two previous nodes with the same id look up the
  // same hash and so rule each other out.
  std::ranges::sort(bearers, {}, [](const auto& bearer) { return bearer.first; });
  std::map<std::string, IncrementalSnapshotNodeV0> unique;
  for (std::size_t at = 0; at < bearers.size();) {
    std::size_t end = at + 1;
    while (end < bearers.size() && bearers[end].first == bearers[at].first) ++end;
    if (end == at + 1) unique.emplace_hint(unique.end(), bearers[at].first, *bearers[at].second);
    at = end;
  }
  return unique;
}

IncrementalAlphaEquivalenceHashV0
summarize_incremental_alpha_equivalence_hash_v0(std::span<const IncrementalNodeInputV0> nodes,
                                                const AlphaHashesById& alpha) {
  std::vector<std::string_view> labels;
  labels.reserve(alpha.size());
  for (const auto& [id, hash] : alpha) labels.push_back(hash);
  // The map yields hashes in id order; without this sort, renaming a node could reorder the labels
  // and change the graph hash.
  std::ranges::sort(labels);
  uint64_t edge_count = 0;
  std::vector<std::string_view> distinct;
  for (const IncrementalNodeInputV0& node : nodes) {
    distinct.assign(node.dependency_ids.begin(), node.dependency_ids.end());
    std::ranges::sort(distinct);
    // Sorting first lets unique drop every repeat: dependencies b, a, b become a, b and count as
    // two edges.
    edge_count +=
        static_cast<uint64_t>(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
  }
  return alpha_graph_hash(labels, edge_count);
}

IncrementalShadowDeltaOracleV0
summarize_incremental_shadow_delta_oracle_v0(const IncrementalGraphInputV0& graph,
                                             const std::optional<IncrementalSnapshotV0>& previous,
                                             const std::set<std::string>& dirty_ids) {
  // Without a previous snapshot every slot is a seed and neither map is read, so the hashing is
  // skipped.
  if (!previous)
    return summarize_incremental_shadow_delta_oracle_v0(graph, previous, dirty_ids, {}, {});
  return summarize_incremental_shadow_delta_oracle_v0(
      graph, previous, dirty_ids, alpha_equivalence_hashes_by_node(graph.nodes),
      unique_previous_nodes_by_alpha_hash(
          previous->nodes, alpha_equivalence_hashes_by_snapshot_nodes(previous->nodes)));
}

IncrementalShadowDeltaOracleV0 summarize_incremental_shadow_delta_oracle_v0(
    const IncrementalGraphInputV0& graph, const std::optional<IncrementalSnapshotV0>& previous,
    const std::set<std::string>& dirty_ids, const AlphaHashesById& alpha,
    const std::map<std::string, IncrementalSnapshotNodeV0>& unique_previous) {
  const std::vector<NodeView> views = views_of(std::span(graph.nodes));
  const SlotGraph slots(views);
  std::vector<bool> seeds(slots.size(), !previous.has_value());
  if (previous) {
    // Per slot the previous node of its id (the later one of a repeated
    // previous id), found once.
    std::vector<const IncrementalSnapshotNodeV0*> previous_of_slot(slots.size(), nullptr);
    for (const IncrementalSnapshotNodeV0& node : previous->nodes) {
      // A previous id with no slot in the new graph is passed over, so a removed node seeds
      // nothing by itself.
      if (const std::optional<std::size_t> slot = slots.slot_of(node.id))
        previous_of_slot[*slot] = &node;
    }
    // Walks positions rather than slots and only ever sets a seed, so where several positions
    // share a slot, one changed node is enough to mark it.
    for (std::size_t at = 0; at < graph.nodes.size(); ++at) {
      const IncrementalNodeInputV0& node = graph.nodes[at];
      const IncrementalSnapshotNodeV0* previous_node = previous_of_slot[slots.slot_of_position(at)];
      if (previous_node != nullptr && is_identical_to_previous(node, *previous_node)) continue;
      // A node whose own digest changed was edited, whatever old node its
      // alpha hash now names.
      const bool digest_changed = previous_node != nullptr && previous_node->digest != node.digest;
      const auto hash = alpha.find(node.id);
      // Reached by new nodes and by nodes whose dependency list differs. If a dependency was
      // renamed from a to b with its digest kept, the dependent's label stays the same, and it is
      // not seeded as long as exactly one previous node bears that label. A node missing from
      // alpha is looked up by its own id.
      if (!digest_changed &&
          unique_previous.contains(hash == alpha.end() ? node.id : hash->second)) {
        continue;
      }
      seeds[slots.slot_of_position(at)] = true;
    }
  }
  return shadow_delta_oracle_over_slots(slots, std::move(seeds), dirty_ids);
}

IncrementalInvalidationPriorityPlanV0 summarize_incremental_invalidation_priority_plan_v0(
    std::span<const IncrementalComputationNodeV0> plan_nodes,
    std::span<const IncrementalPriorityMetricRowV0> metric_rows) {
  // Keys and pointers borrow from metric_rows, which outlives the map.
  std::map<std::string_view, const IncrementalPriorityMetricRowV0*> rows_by_id;
  for (const IncrementalPriorityMetricRowV0& row : metric_rows) {
    rows_by_id.insert_or_assign(row.node_id, &row);
  }
  // Counts every row passed in, including repeated ones and those of clean nodes, so it can exceed
  // the consumed count.
  IncrementalInvalidationPriorityPlanV0 plan{.metric_input_count = metric_rows.size()};
  for (const IncrementalComputationNodeV0& node : plan_nodes) {
    if (!node.dirty) continue;
    IncrementalInvalidationPriorityEntryV0 entry{.node_id = node.id,
                                                 .priority_score = DEFAULT_PRIORITY_SCORE};
    if (const auto row = rows_by_id.find(node.id); row != rows_by_id.end()) {
      const IncrementalPriorityMetricRowV0& metric = *row->second;
      // An edit distance of 2, a margin of 5 and a checked bridge score 20 + 15 + 1 + 1000 = 1036.
      // Each step saturates, because a wrapped sum would send the largest distances to the bottom
      // of the order.
      uint64_t score = saturating_multiply(10, metric.edit_distance_total);
      score = saturating_add(score, saturating_multiply(3, metric.cascade_margin_abs_distance));
      score = saturating_add(score, metric.bridge_checked ? 1 : 0);
      entry.priority_score = saturating_add(score, DEFAULT_PRIORITY_SCORE);
      entry.priority_kind = PriorityKind::EditDistanceCascadeMarginWeighted;
      entry.metric_consumed = true;
      entry.edit_distance_total = metric.edit_distance_total;
      entry.cascade_margin_abs_distance = metric.cascade_margin_abs_distance;
      entry.bridge_checked = metric.bridge_checked;
      ++plan.metric_consumed_count;
    }
    plan.entries.push_back(std::move(entry));
  }
  // Ids break ties so that the order does not depend on the plan's; entries equal in both score
  // and id keep their plan order.
  std::ranges::stable_sort(plan.entries, [](const auto& left, const auto& right) {
    if (left.priority_score != right.priority_score) {
      return left.priority_score > right.priority_score;
    }
    return left.node_id < right.node_id;
  });
  // Ranks are given only after sorting, and the id list is filled in the same pass, so the id at
  // index i belongs to the entry of rank i + 1.
  for (std::size_t at = 0; at < plan.entries.size(); ++at) {
    plan.entries[at].priority_rank = at + 1;
    plan.prioritized_dirty_node_ids.push_back(plan.entries[at].node_id);
  }
  plan.dirty_node_count = plan.entries.size();
  return plan;
}

// Checking direct dependencies is enough: if a clean node reached a dirty one through a chain,
// some clean node on that chain would list a dirty one directly. Dirty ids are gathered first
// because a dependency may come later in the plan than its dependent. An id that names no plan
// node is never dirty.
bool is_closure_consistent(const IncrementalComputationPlanV0& plan) {
  std::set<std::string_view> dirty_ids;
  for (const IncrementalComputationNodeV0& node : plan.nodes) {
    if (node.dirty) dirty_ids.insert(node.id);
  }
  return std::ranges::none_of(plan.nodes, [&](const IncrementalComputationNodeV0& node) {
    return !node.dirty && std::ranges::any_of(node.dependency_ids, [&](const std::string& id) {
      return dirty_ids.contains(id);
    });
  });
}

DatalogRuleEvaluatorV0
summarize_datalog_rule_evaluator_v0(const IncrementalComputationPlanV0& plan) {
  DatalogRuleEvaluatorV0 evaluator{
      .relations = {DATALOG_RELATIONS.begin(), DATALOG_RELATIONS.end()},
      .computation_plan = plan,
      .revision = plan.revision,
      .rule_count = DATALOG_RULES.size(),
      .relation_count = DATALOG_RELATIONS.size(),
      .input_fact_count = plan.nodes.size(),
      .derived_dirty_count = plan.dirty_node_count,
      .dependency_dirty_count = plan.dependency_dirty_count,
      .iteration_bound = plan.nodes.size() + 1,
      .closure_consistent = is_closure_consistent(plan),
  };
  for (const DatalogRuleText& rule : DATALOG_RULES) {
    // Only the used part of the body is copied; the views refer to string literals and stay valid
    // after the call.
    evaluator.rules.push_back({.name = rule.name,
                               .head = rule.head,
                               .body = {rule.body.begin(), rule.body.begin() + rule.body_size},
                               .source_product = rule.source_product});
  }
  return evaluator;
}

}  // namespace zavel_incremental
