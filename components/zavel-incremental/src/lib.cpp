#include "zavel-incremental/src/lib.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <limits>
#include <numeric>

namespace zavel_incremental {
namespace {

constexpr uint64_t FNV_OFFSET_BASIS = 0xcbf29ce484222325;
constexpr uint64_t FNV_PRIME = 0x100000001b3;

// FNV-1a fed piece by piece: hashing the pieces of a text one after the other
// gives the hash of their concatenation, so labels are never assembled.
struct Fnv1a64 {
  uint64_t state = FNV_OFFSET_BASIS;

  void add(std::string_view bytes) {
    for (const char byte : bytes) {
      state ^= static_cast<unsigned char>(byte);
      state *= FNV_PRIME;
    }
  }
};

using HexDigits = std::array<char, 16>;

HexDigits hex_digits(uint64_t value) {
  static constexpr std::string_view DIGITS = "0123456789abcdef";
  HexDigits digits{};
  for (std::size_t at = digits.size(); at-- > 0; value >>= 4) digits[at] = DIGITS[value & 0xF];
  return digits;
}

std::string_view as_text(const HexDigits& digits) { return {digits.data(), digits.size()}; }

uint64_t fnv1a_64(std::string_view text) {
  Fnv1a64 hash;
  hash.add(text);
  return hash.state;
}

// A node of either record kind, viewed without copying its texts.
struct NodeView {
  std::string_view id;
  std::string_view digest;
  std::span<const std::string> dependency_ids;
};

template <class Node> std::vector<NodeView> views_of(std::span<const Node> nodes) {
  std::vector<NodeView> views;
  views.reserve(nodes.size());
  for (const Node& node : nodes) views.push_back({node.id, node.digest, node.dependency_ids});
  return views;
}

// The distinct ids of a list of nodes, as dense indices ("slots"), each slot
// standing for the last node of its id in a stable sort by id, and the
// dependency lists resolved once to slots or to ids that name no node.
// Immutable after construction; holds views into the nodes it was built from,
// which must outlive it.
class SlotGraph {
public:
  explicit SlotGraph(std::span<const NodeView> nodes) {
    std::vector<std::size_t> order(nodes.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    std::ranges::stable_sort(order, {}, [&](std::size_t at) { return nodes[at].id; });
    for (std::size_t at = 0; at < order.size(); ++at) {
      const NodeView& node = nodes[order[at]];
      if (at + 1 < order.size() && nodes[order[at + 1]].id == node.id) continue;
      ids_.push_back(node.id);
      nodes_.push_back(node);
    }
    dependency_begin_.reserve(nodes_.size() + 1);
    external_begin_.reserve(nodes_.size() + 1);
    for (const NodeView& node : nodes_) {
      dependency_begin_.push_back(dependencies_.size());
      external_begin_.push_back(externals_.size());
      for (const std::string& dependency_id : node.dependency_ids) {
        if (const std::optional<std::size_t> slot = slot_of(dependency_id)) {
          dependencies_.push_back(*slot);
        } else {
          externals_.push_back(dependency_id);
        }
      }
    }
    dependency_begin_.push_back(dependencies_.size());
    external_begin_.push_back(externals_.size());
  }

  std::size_t size() const { return ids_.size(); }
  std::string_view id(std::size_t slot) const { return ids_[slot]; }
  const NodeView& node(std::size_t slot) const { return nodes_[slot]; }

  /// Dependencies that name a node, as supplied (repeats kept).
  std::span<const std::size_t> dependencies(std::size_t slot) const {
    return std::span(dependencies_)
        .subspan(dependency_begin_[slot], dependency_begin_[slot + 1] - dependency_begin_[slot]);
  }

  /// Dependency ids that name no node, as supplied.
  std::span<const std::string_view> externals(std::size_t slot) const {
    return std::span(externals_)
        .subspan(external_begin_[slot], external_begin_[slot + 1] - external_begin_[slot]);
  }

  std::optional<std::size_t> slot_of(std::string_view id) const {
    const auto found = std::ranges::lower_bound(ids_, id);
    if (found == ids_.end() || *found != id) return std::nullopt;
    return static_cast<std::size_t>(found - ids_.begin());
  }

  /// For each slot, the slots that list it, once per listing.
  std::vector<std::vector<std::size_t>> dependents() const {
    std::vector<std::vector<std::size_t>> dependents(size());
    for (std::size_t slot = 0; slot < size(); ++slot) {
      for (const std::size_t dependency : dependencies(slot))
        dependents[dependency].push_back(slot);
    }
    return dependents;
  }

private:
  std::vector<std::string_view> ids_;  // sorted, distinct
  std::vector<NodeView> nodes_;
  std::vector<std::size_t> dependencies_;
  std::vector<std::size_t> dependency_begin_;
  std::vector<std::string_view> externals_;
  std::vector<std::size_t> external_begin_;
};

// Computes labels of one graph, reusing its buffers from node to node.
class AlphaLabeller {
public:
  explicit AlphaLabeller(const SlotGraph& graph) : graph_(graph) {
    digest_hashes_.reserve(graph.size());
    for (std::size_t slot = 0; slot < graph.size(); ++slot) {
      Fnv1a64 hash;
      hash.add("digest=");
      hash.add(graph.node(slot).digest);
      digest_hashes_.push_back(hash);
      std::vector<std::string> parts;
      for (const std::string_view external : graph.externals(slot)) {
        parts.push_back("external:" + std::string(external));
      }
      std::ranges::sort(parts);
      external_parts_.push_back(std::move(parts));
    }
  }

  uint64_t initial_label(std::size_t slot) const { return digest_hashes_[slot].state; }

  // The label of `slot` over the current labels of its dependencies.
  uint64_t relabel(std::size_t slot, std::span<const uint64_t> labels) {
    dependency_labels_.clear();
    for (const std::size_t dependency : graph_.dependencies(slot)) {
      dependency_labels_.push_back(labels[dependency]);
    }
    // Labels are fixed-width lowercase hexadecimal, so their numeric order is
    // their byte-wise order; only the merge with "external:" parts compares
    // texts.
    std::ranges::sort(dependency_labels_);
    const std::vector<std::string>& externals = external_parts_[slot];
    Fnv1a64 hash = digest_hashes_[slot];
    hash.add(";deps=");
    std::size_t next_label = 0;
    std::size_t next_external = 0;
    bool is_first = true;
    while (next_label < dependency_labels_.size() || next_external < externals.size()) {
      if (!is_first) hash.add(",");
      is_first = false;
      if (next_label < dependency_labels_.size()) {
        const HexDigits digits = hex_digits(dependency_labels_[next_label]);
        if (next_external == externals.size() || as_text(digits) <= externals[next_external]) {
          hash.add(as_text(digits));
          ++next_label;
          continue;
        }
      }
      hash.add(externals[next_external++]);
    }
    return hash.state;
  }

private:
  const SlotGraph& graph_;
  std::vector<std::vector<std::string>> external_parts_;  // per slot, sorted
  // Per slot, the hash of "digest=" + digest, where every label of it starts.
  std::vector<Fnv1a64> digest_hashes_;
  std::vector<uint64_t> dependency_labels_;
};

// The strongly connected components of `graph` along its dependency edges,
// every component after the components it depends on (the order in which
// Tarjan's walk closes them). Explicit stacks.
struct Condensation {
  std::vector<std::size_t> slots{};            // component by component
  std::vector<std::size_t> component_begin{};  // into `slots`, one past the last at the end
  std::vector<std::size_t> component_of{};     // by slot
};

Condensation condense(const SlotGraph& graph) {
  constexpr std::size_t UNVISITED = std::numeric_limits<std::size_t>::max();
  Condensation condensation{.component_of = std::vector<std::size_t>(graph.size(), UNVISITED)};
  std::vector<std::size_t> visit_index(graph.size(), UNVISITED);
  std::vector<std::size_t> low(graph.size());
  std::vector<std::size_t> open;  // visited slots whose component is not closed yet
  std::vector<std::pair<std::size_t, std::size_t>> walk;  // slot, next dependency to follow
  std::size_t visited = 0;
  const auto enter = [&](std::size_t slot) {
    visit_index[slot] = low[slot] = visited++;
    open.push_back(slot);
    walk.emplace_back(slot, 0);
  };
  for (std::size_t root = 0; root < graph.size(); ++root) {
    if (visit_index[root] != UNVISITED) continue;
    enter(root);
    while (!walk.empty()) {
      const std::size_t slot = walk.back().first;
      const std::span<const std::size_t> dependencies = graph.dependencies(slot);
      if (walk.back().second < dependencies.size()) {
        const std::size_t dependency = dependencies[walk.back().second++];
        if (visit_index[dependency] == UNVISITED) {
          enter(dependency);
        } else if (condensation.component_of[dependency] == UNVISITED) {
          low[slot] = std::min(low[slot], visit_index[dependency]);
        }
        continue;
      }
      walk.pop_back();
      if (!walk.empty()) low[walk.back().first] = std::min(low[walk.back().first], low[slot]);
      if (low[slot] != visit_index[slot]) continue;
      const std::size_t component = condensation.component_begin.size();
      condensation.component_begin.push_back(condensation.slots.size());
      std::size_t member = 0;
      do {
        member = open.back();
        open.pop_back();
        condensation.component_of[member] = component;
        condensation.slots.push_back(member);
      } while (member != slot);
    }
  }
  condensation.component_begin.push_back(condensation.slots.size());
  return condensation;
}

// Labels component by component in dependency order, so that a component
// reads only final labels from outside. Within a component the passes run
// as defined (every member starts at its initial label; at most member count
// + 1 passes; the first pass that changes nothing ends them), each pass
// after the first relabelling just the members whose dependencies changed in
// the pass before. A node outside every cycle is a component of one and is
// labelled once from its dependencies' final labels, which is where the
// passes over an acyclic graph end. Labels around a cycle never settle, so
// passes over the whole graph would relabel everything downstream of a cycle
// on every pass; per component a node is relabelled at most as often as its
// component has members, plus one.
std::vector<uint64_t> labels_by_component(const SlotGraph& graph,
                                          std::span<const std::vector<std::size_t>> dependents,
                                          AlphaLabeller& labeller) {
  const Condensation condensation = condense(graph);
  std::vector<uint64_t> labels(graph.size());
  std::vector<std::size_t> candidates;
  std::vector<std::pair<std::size_t, uint64_t>> changes;
  // The pass (numbered across all components) in which a slot last became a
  // candidate, so that it is taken once per pass.
  std::vector<std::size_t> candidate_in_pass(graph.size(), 0);
  std::size_t pass = 0;
  for (std::size_t component = 0; component + 1 < condensation.component_begin.size();
       ++component) {
    const std::span<const std::size_t> members =
        std::span(condensation.slots)
            .subspan(condensation.component_begin[component],
                     condensation.component_begin[component + 1] -
                         condensation.component_begin[component]);
    for (const std::size_t slot : members) {
      labels[slot] = labeller.initial_label(slot);
    }
    candidates.assign(members.begin(), members.end());
    for (std::size_t member_pass = 1; member_pass <= members.size() + 1; ++member_pass) {
      changes.clear();
      for (const std::size_t slot : candidates) {
        const uint64_t label = labeller.relabel(slot, labels);
        if (label != labels[slot]) changes.emplace_back(slot, label);
      }
      if (changes.empty()) break;
      ++pass;
      candidates.clear();
      for (const auto& [slot, label] : changes) {
        labels[slot] = label;
        for (const std::size_t dependent : dependents[slot]) {
          if (condensation.component_of[dependent] != component ||
              candidate_in_pass[dependent] == pass) {
            continue;
          }
          candidate_in_pass[dependent] = pass;
          candidates.push_back(dependent);
        }
      }
    }
  }
  return labels;
}

AlphaHashesById alpha_hashes_of(std::span<const NodeView> nodes) {
  const SlotGraph graph(nodes);
  AlphaLabeller labeller(graph);
  const std::vector<uint64_t> labels = labels_by_component(graph, graph.dependents(), labeller);
  AlphaHashesById hashes;
  for (std::size_t slot = 0; slot < graph.size(); ++slot) {
    hashes.emplace_hint(hashes.end(), graph.id(slot), as_text(hex_digits(labels[slot])));
  }
  return hashes;
}

uint64_t saturating_add(uint64_t left, uint64_t right) {
  const uint64_t sum = left + right;
  return sum < left ? std::numeric_limits<uint64_t>::max() : sum;
}

uint64_t saturating_multiply(uint64_t factor, uint64_t value) {
  if (value != 0 && factor > std::numeric_limits<uint64_t>::max() / value) {
    return std::numeric_limits<uint64_t>::max();
  }
  return factor * value;
}

constexpr uint64_t DEFAULT_PRIORITY_SCORE = 1000;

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
  return std::string(as_text(hex_digits(fnv1a_64(text))));
}

bool path_contains_id(std::string_view path, std::string_view id) {
  while (true) {
    const std::size_t end = path.find('\n');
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
  std::vector<std::pair<std::string_view, const IncrementalSnapshotNodeV0*>> bearers;
  for (const IncrementalSnapshotNodeV0& node : previous_nodes) {
    const auto hash = previous_alpha.find(node.id);
    if (hash != previous_alpha.end()) bearers.emplace_back(hash->second, &node);
  }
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
  std::ranges::sort(labels);
  uint64_t edge_count = 0;
  std::vector<std::string_view> distinct;
  for (const IncrementalNodeInputV0& node : nodes) {
    distinct.assign(node.dependency_ids.begin(), node.dependency_ids.end());
    std::ranges::sort(distinct);
    edge_count +=
        static_cast<uint64_t>(std::unique(distinct.begin(), distinct.end()) - distinct.begin());
  }
  std::string text =
      "nodes=" + std::to_string(alpha.size()) + ";edges=" + std::to_string(edge_count) + ";labels=";
  for (std::size_t at = 0; at < labels.size(); ++at) {
    if (at > 0) text += '|';
    text += labels[at];
  }
  return {.hash = hex16(text),
          .normalized_node_count = alpha.size(),
          .normalized_edge_count = edge_count};
}

IncrementalShadowDeltaOracleV0
summarize_incremental_shadow_delta_oracle_v0(const IncrementalGraphInputV0& graph,
                                             const std::optional<IncrementalSnapshotV0>& previous,
                                             const std::set<std::string>& dirty_ids) {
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
  // Each supplied node's slot, and per slot the previous node of its id (the
  // later one of a repeated previous id), found once.
  std::vector<std::size_t> slot_of_node;
  slot_of_node.reserve(graph.nodes.size());
  for (const IncrementalNodeInputV0& node : graph.nodes)
    slot_of_node.push_back(*slots.slot_of(node.id));
  std::vector<bool> is_dirty(slots.size(), !previous.has_value());
  if (previous) {
    std::vector<const IncrementalSnapshotNodeV0*> previous_of_slot(slots.size(), nullptr);
    for (const IncrementalSnapshotNodeV0& node : previous->nodes) {
      if (const std::optional<std::size_t> slot = slots.slot_of(node.id))
        previous_of_slot[*slot] = &node;
    }
    for (std::size_t at = 0; at < graph.nodes.size(); ++at) {
      const IncrementalNodeInputV0& node = graph.nodes[at];
      const IncrementalSnapshotNodeV0* previous_node = previous_of_slot[slot_of_node[at]];
      if (previous_node != nullptr && is_identical_to_previous(node, *previous_node)) continue;
      // A node whose own digest changed was edited, whatever old node its
      // alpha hash now names.
      const bool digest_changed = previous_node != nullptr && previous_node->digest != node.digest;
      const auto hash = alpha.find(node.id);
      if (!digest_changed &&
          unique_previous.contains(hash == alpha.end() ? node.id : hash->second)) {
        continue;
      }
      is_dirty[slot_of_node[at]] = true;
    }
  }
  // Everything that depends on a seed, found against the edges: each node
  // joins once, so the closure costs one look at every edge. Every node of a
  // repeated id lends the id its edges.
  std::vector<std::vector<std::size_t>> dependents(slots.size());
  for (std::size_t at = 0; at < graph.nodes.size(); ++at) {
    for (const std::string& dependency_id : graph.nodes[at].dependency_ids) {
      if (const std::optional<std::size_t> dependency = slots.slot_of(dependency_id)) {
        dependents[*dependency].push_back(slot_of_node[at]);
      }
    }
  }
  std::vector<std::size_t> worklist;
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    if (is_dirty[slot]) worklist.push_back(slot);
  }
  while (!worklist.empty()) {
    const std::size_t slot = worklist.back();
    worklist.pop_back();
    for (const std::size_t dependent : dependents[slot]) {
      if (is_dirty[dependent]) continue;
      is_dirty[dependent] = true;
      worklist.push_back(dependent);
    }
  }
  IncrementalShadowDeltaOracleV0 oracle;
  oracle.incremental_dirty_ids.assign(dirty_ids.begin(), dirty_ids.end());
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    if (is_dirty[slot]) oracle.from_scratch_dirty_ids.emplace_back(slots.id(slot));
  }
  const bool matches = oracle.incremental_dirty_ids == oracle.from_scratch_dirty_ids;
  oracle.incremental_matches_from_scratch_delta = matches;
  oracle.sampled_shadow_witness_ready = matches;
  return oracle;
}

IncrementalInvalidationPriorityPlanV0 summarize_incremental_invalidation_priority_plan_v0(
    std::span<const IncrementalComputationNodeV0> plan_nodes,
    std::span<const IncrementalPriorityMetricRowV0> metric_rows) {
  std::map<std::string_view, const IncrementalPriorityMetricRowV0*> rows_by_id;
  for (const IncrementalPriorityMetricRowV0& row : metric_rows) {
    rows_by_id.insert_or_assign(row.node_id, &row);
  }
  IncrementalInvalidationPriorityPlanV0 plan{.metric_input_count = metric_rows.size()};
  for (const IncrementalComputationNodeV0& node : plan_nodes) {
    if (!node.dirty) continue;
    IncrementalInvalidationPriorityEntryV0 entry{.node_id = node.id,
                                                 .priority_score = DEFAULT_PRIORITY_SCORE};
    if (const auto row = rows_by_id.find(node.id); row != rows_by_id.end()) {
      const IncrementalPriorityMetricRowV0& metric = *row->second;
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
  std::ranges::stable_sort(plan.entries, [](const auto& left, const auto& right) {
    if (left.priority_score != right.priority_score) {
      return left.priority_score > right.priority_score;
    }
    return left.node_id < right.node_id;
  });
  for (std::size_t at = 0; at < plan.entries.size(); ++at) {
    plan.entries[at].priority_rank = at + 1;
    plan.prioritized_dirty_node_ids.push_back(plan.entries[at].node_id);
  }
  plan.dirty_node_count = plan.entries.size();
  return plan;
}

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
    evaluator.rules.push_back({.name = rule.name,
                               .head = rule.head,
                               .body = {rule.body.begin(), rule.body.begin() + rule.body_size},
                               .source_product = rule.source_product});
  }
  return evaluator;
}

}  // namespace zavel_incremental
