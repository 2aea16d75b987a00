#include "zavel-incremental/src/store.hpp"

#include <algorithm>
#include <cstddef>
#include <set>
#include <utility>

namespace zavel_incremental {
namespace {

using NodeInput = MnemoIncrementalNodeInputV0;

std::vector<std::string> sorted_without_repeats(std::vector<std::string> ids) {
  std::ranges::sort(ids);
  ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
  return ids;
}

// How deep walks may nest inside one another. Walks are settled bottom up
// before they are asked for, so they nest only around a dependency cycle,
// as deep as the cycle is long; past this depth the cycle is closed where
// the walk stands, so that a cycle of any length leaves the stack bounded.
constexpr uint32_t MAX_WALK_DEPTH = 1024;

// The dependency parts of one node joined by ",": for each dependency edge,
// `Walk`'s own value for the dependency's node, `cycle(d)` when that value is
// being computed (the dependency is on the stack of running walks) or the
// walks already nest `MAX_WALK_DEPTH` deep, or `missing(d)` when the graph has
// no node d.
template <class Walk, class Cycle, class Missing>
std::string joined_dependency_parts(ZavelMnemoDatabaseV0& db, MnemoGraphHandle graph,
                                    MnemoNodeHandle node, Cycle cycle, Missing missing) {
  const std::vector<std::string> edges = db.query<ReadMnemoIncrementalNodeDependencyEdges>(node);
  std::string joined;
  for (const std::string& dependency_id : edges) {
    if (!joined.empty()) joined += ',';
    const std::optional<MnemoNodeHandle> found =
        find_mnemo_incremental_node_by_id(db, graph, dependency_id);
    if (!found) {
      joined += missing(dependency_id);
      continue;
    }
    const MnemoGraphNodeHandle key = db.intern<MnemoIncrementalGraphNodeV0>({graph, *found});
    const bool closes_cycle = db.is_active<Walk>(key) || db.call_depth() >= MAX_WALK_DEPTH;
    joined += closes_cycle ? cycle(dependency_id) : db.query<Walk>(key);
  }
  return joined;
}

}  // namespace

ReadMnemoIncrementalNodeDigest::Value
ReadMnemoIncrementalNodeDigest::compute(ZavelMnemoDatabaseV0& db, Key node) {
  return db.get<&NodeInput::digest>(node);
}

ReadMnemoIncrementalNodeDependencyIds::Value
ReadMnemoIncrementalNodeDependencyIds::compute(ZavelMnemoDatabaseV0& db, Key node) {
  return sorted_without_repeats(db.get<&NodeInput::dependency_ids>(node));
}

ReadMnemoIncrementalNodeDependencyEdges::Value
ReadMnemoIncrementalNodeDependencyEdges::compute(ZavelMnemoDatabaseV0& db, Key node) {
  return sorted_without_repeats(db.get<&NodeInput::dependency_ids>(node));
}

SummarizeMnemoIncrementalNodeSnapshot::Value
SummarizeMnemoIncrementalNodeSnapshot::compute(ZavelMnemoDatabaseV0& db, Key node) {
  return {.id = db.get<&NodeInput::id>(node),
          .digest = db.get<&NodeInput::digest>(node),
          .dependency_ids = db.query<ReadMnemoIncrementalNodeDependencyIds>(node)};
}

ReadMnemoFileRevisionSyntaxKey::Value
ReadMnemoFileRevisionSyntaxKey::compute(ZavelMnemoDatabaseV0& db, Key file_revision) {
  using Input = MnemoIncrementalFileRevisionInputV0;
  return "file=" + std::to_string(db.get<&Input::file_id>(file_revision)) +
         ";revision=" + std::to_string(db.get<&Input::revision>(file_revision)) +
         ";syntax=" + db.get<&Input::syntax_node_id>(file_revision);
}

IndexMnemoIncrementalNodesById::Value
IndexMnemoIncrementalNodesById::compute(ZavelMnemoDatabaseV0& db, Key graph) {
  Value index;
  for (const MnemoNodeHandle node : db.get<&MnemoIncrementalGraphInputV0::nodes>(graph)) {
    index.try_emplace(db.get<&NodeInput::id>(node), node);
  }
  return index;
}

ReadMnemoIncrementalNodeValue::Value
ReadMnemoIncrementalNodeValue::compute(ZavelMnemoDatabaseV0& db, Key graph_node) {
  const auto [graph, node] = db.lookup(graph_node);
  std::string text = db.get<&NodeInput::id>(node) + "=" + db.get<&NodeInput::digest>(node);
  return text + ";deps=[" +
         joined_dependency_parts<ReadMnemoIncrementalNodeValue>(
             db, graph, node, [](const std::string& id) { return id + "=<cycle>"; },
             [](const std::string& id) { return id + "=<missing>"; }) +
         "]";
}

ReadMnemoIncrementalNodeDirtySignature::Value
ReadMnemoIncrementalNodeDirtySignature::compute(ZavelMnemoDatabaseV0& db, Key graph_node) {
  const auto [graph, node] = db.lookup(graph_node);
  const std::string digest = db.get<&NodeInput::digest>(node);
  return hex16("digest=" + digest + ";deps=[" +
               joined_dependency_parts<ReadMnemoIncrementalNodeDirtySignature>(
                   db, graph, node, [](const std::string& id) { return hex16("cycle:" + id); },
                   [](const std::string& id) { return hex16("missing:" + id); }) +
               "]");
}

std::optional<MnemoNodeHandle> find_mnemo_incremental_node_by_id(ZavelMnemoDatabaseV0& database,
                                                                 MnemoGraphHandle graph,
                                                                 std::string_view id) {
  const auto& index = database.query<IndexMnemoIncrementalNodesById>(graph);
  const auto found = index.find(std::string(id));
  if (found == index.end()) return std::nullopt;
  return found->second;
}

IncrementalSnapshotV0
ZavelIncrementalDatabaseV0::upsert_graph_input(const IncrementalGraphInputV0& graph) {
  std::vector<const IncrementalNodeInputV0*> sorted;
  sorted.reserve(graph.nodes.size());
  for (const IncrementalNodeInputV0& node : graph.nodes) sorted.push_back(&node);
  std::ranges::stable_sort(sorted, {}, [](const IncrementalNodeInputV0* node) { return node->id; });

  std::set<std::string_view> new_ids;
  for (const IncrementalNodeInputV0* node : sorted) new_ids.insert(node->id);
  std::erase_if(node_inputs_by_id,
                [&](const auto& entry) { return !new_ids.contains(entry.first); });

  for (std::size_t at = 0; at < sorted.size(); ++at) {
    const IncrementalNodeInputV0* node = sorted[at];
    // Of repeated ids only the last is written, so an unchanged graph writes
    // nothing however often an id repeats.
    if (at + 1 < sorted.size() && sorted[at + 1]->id == node->id) continue;
    if (const auto stored = node_inputs_by_id.find(node->id); stored != node_inputs_by_id.end()) {
      database.set_if_changed<&NodeInput::digest>(stored->second, node->digest);
      database.set_if_changed<&NodeInput::dependency_ids>(stored->second, node->dependency_ids);
      continue;
    }
    node_inputs_by_id.emplace(node->id,
                              database.create(NodeInput{.id = node->id,
                                                        .digest = node->digest,
                                                        .dependency_ids = node->dependency_ids}));
  }

  std::vector<MnemoNodeHandle> handles;
  handles.reserve(node_inputs_by_id.size());
  for (const auto& [id, handle] : node_inputs_by_id) handles.push_back(handle);
  if (!graph_input) {
    graph_input = database.create(MnemoIncrementalGraphInputV0{.nodes = std::move(handles)});
  } else {
    database.set_if_changed<&MnemoIncrementalGraphInputV0::nodes>(*graph_input, std::move(handles));
  }

  IncrementalSnapshotV0 snapshot{.revision = graph.revision};
  snapshot.nodes.reserve(node_inputs_by_id.size());
  for (const auto& [id, handle] : node_inputs_by_id) {
    snapshot.nodes.push_back(database.query<SummarizeMnemoIncrementalNodeSnapshot>(handle));
  }
  return snapshot;
}

void ZavelIncrementalDatabaseV0::settle_signatures(std::span<const MnemoNodeHandle> roots) {
  if (!graph_input) return;
  const memo::Revision now = database.revision();
  struct Frame {
    MnemoGraphNodeHandle key;
    std::vector<MnemoNodeHandle> dependencies;
    std::size_t next = 0;
    std::size_t low = 0;  // the lowest stack position a cycle through here returns to
  };
  std::vector<Frame> stack;
  // By interned key index: where on the stack. A map, so that a walk costs
  // what it visits, not the size of the graph.
  std::unordered_map<uint32_t, std::size_t> position;
  // Pushes `node` unless it is settled in this revision; a node already on
  // the stack is a cycle back to that position.
  const auto enter = [&](MnemoNodeHandle node) {
    const MnemoGraphNodeHandle key =
        database.intern<MnemoIncrementalGraphNodeV0>({*graph_input, node});
    if (key.index >= signature_settled_at_.size()) signature_settled_at_.resize(key.index + 1, 0);
    if (signature_settled_at_[key.index] == now) return;
    if (const auto on_stack = position.find(key.index); on_stack != position.end()) {
      stack.back().low = std::min(stack.back().low, on_stack->second);
      return;
    }
    position.emplace(key.index, stack.size());
    Frame frame{.key = key, .dependencies = {}, .low = stack.size()};
    for (const std::string& id : database.query<ReadMnemoIncrementalNodeDependencyEdges>(node)) {
      if (const auto found = find_mnemo_incremental_node_by_id(database, *graph_input, id)) {
        frame.dependencies.push_back(*found);
      }
    }
    stack.push_back(std::move(frame));
  };
  for (const MnemoNodeHandle root : roots) {
    enter(root);
    while (!stack.empty()) {
      Frame& top = stack.back();
      if (top.next < top.dependencies.size()) {
        enter(top.dependencies[top.next++]);
        continue;
      }
      const std::size_t at = stack.size() - 1;
      position.erase(top.key.index);
      // A node on a cycle is left to the node where the walk entered the
      // cycle, whose computation computes it with the entry node running, as
      // a direct query of the entry node would. Every other node finds its
      // dependencies current, so its computation recurses one level.
      if (top.low == at) {
        database.query<ReadMnemoIncrementalNodeDirtySignature>(top.key);
        signature_settled_at_[top.key.index] = now;
      }
      const std::size_t low = top.low;
      stack.pop_back();
      if (!stack.empty()) stack.back().low = std::min(stack.back().low, low);
    }
  }
}

std::optional<std::string> ZavelIncrementalDatabaseV0::node_dirty_signature(std::string_view id) {
  if (!graph_input) return std::nullopt;
  const auto stored = node_inputs_by_id.find(std::string(id));
  if (stored == node_inputs_by_id.end()) return std::nullopt;
  settle_signatures(std::span(&stored->second, 1));
  return database.query<ReadMnemoIncrementalNodeDirtySignature>(
      database.intern<MnemoIncrementalGraphNodeV0>({*graph_input, stored->second}));
}

IncrementalDatabaseUpdateV0
ZavelIncrementalDatabaseV0::plan_and_upsert_graph_input(const IncrementalGraphInputV0& graph) {
  return plan_and_upsert_graph_input_with_priority_inputs(graph, {});
}

namespace {

std::vector<MnemoNodeHandle> handles_of(const std::map<std::string, MnemoNodeHandle>& inputs) {
  std::vector<MnemoNodeHandle> handles;
  handles.reserve(inputs.size());
  for (const auto& [id, handle] : inputs) handles.push_back(handle);
  return handles;
}

template <class Map>
const typename Map::mapped_type* find_in(const Map& map, std::string_view key) {
  const auto found = map.find(key);
  return found == map.end() ? nullptr : &found->second;
}

}  // namespace

IncrementalDatabaseUpdateV0
ZavelIncrementalDatabaseV0::plan_and_upsert_graph_input_with_priority_inputs(
    const IncrementalGraphInputV0& graph,
    std::span<const IncrementalPriorityMetricRowV0> metric_rows) {
  IncrementalPlanningStepV0 step = plan_step(graph, metric_rows);
  DatalogRuleEvaluatorV0 evaluator = summarize_datalog_rule_evaluator_v0(step.computation_plan);
  return {.computation_plan = std::move(step.computation_plan),
          .datalog_evaluator = std::move(evaluator),
          .snapshot = std::move(step.snapshot)};
}

IncrementalPlanningStepV0 ZavelIncrementalDatabaseV0::plan_and_upsert_graph_input_without_evaluator(
    const IncrementalGraphInputV0& graph) {
  return plan_step(graph, {});
}

IncrementalPlanningStepV0
ZavelIncrementalDatabaseV0::plan_step(const IncrementalGraphInputV0& graph,
                                      std::span<const IncrementalPriorityMetricRowV0> metric_rows) {
  // What the previous revision says; `previous_snapshot` is replaced only
  // once planning is done with it.
  const std::optional<IncrementalSnapshotV0>& previous = previous_snapshot;
  AlphaHashesById previous_alpha;
  std::map<std::string, IncrementalSnapshotNodeV0> unique_previous;
  std::map<std::string, std::string, std::less<>> old_signatures;
  std::map<std::string, std::string, std::less<>> old_signatures_by_alpha;
  if (previous && previous == labelled_snapshot_) {
    previous_alpha = std::move(labelled_snapshot_alpha_);
    unique_previous = std::move(labelled_snapshot_unique_);
  } else if (previous) {
    previous_alpha = alpha_equivalence_hashes_by_snapshot_nodes(previous->nodes);
    unique_previous = unique_previous_nodes_by_alpha_hash(previous->nodes, previous_alpha);
  }
  if (previous && graph_input) {
    if (last_signatures_revision_ == database.revision()) {
      // Nothing was written since the last planning step asked for every
      // node's signature: its answers stand, and only ids of the previous
      // snapshot are ever looked up in them.
      old_signatures = std::move(last_signatures_);
    } else {
      settle_signatures(handles_of(node_inputs_by_id));
      for (const IncrementalSnapshotNodeV0& node : previous->nodes) {
        if (std::optional<std::string> signature = node_dirty_signature(node.id)) {
          old_signatures.insert_or_assign(node.id, std::move(*signature));
        }
      }
    }
    for (const auto& [hash, node] : unique_previous) {
      if (const std::string* signature = find_in(old_signatures, node.id)) {
        old_signatures_by_alpha.emplace(hash, *signature);
      }
    }
  }

  IncrementalSnapshotV0 snapshot = upsert_graph_input(graph);
  settle_signatures(handles_of(node_inputs_by_id));

  std::vector<const IncrementalNodeInputV0*> sorted;
  sorted.reserve(graph.nodes.size());
  for (const IncrementalNodeInputV0& node : graph.nodes) sorted.push_back(&node);
  std::ranges::stable_sort(sorted, {}, [](const IncrementalNodeInputV0* node) { return node->id; });

  AlphaHashesById alpha = alpha_equivalence_hashes_by_node(graph.nodes);
  std::map<std::string_view, const IncrementalSnapshotNodeV0*> previous_by_id;
  if (previous) {
    for (const IncrementalSnapshotNodeV0& node : previous->nodes) {
      previous_by_id.insert_or_assign(node.id, &node);
    }
  }

  IncrementalComputationPlanV0 plan{
      .revision = graph.revision,
      .alpha_equivalence_graph_hash =
          summarize_incremental_alpha_equivalence_hash_v0(graph.nodes, alpha)};
  std::set<std::string> dirty_ids;
  last_signatures_.clear();
  for (const IncrementalNodeInputV0* node : sorted) {
    const auto hash = alpha.find(node->id);
    const std::string alpha_hash = hash == alpha.end() ? hex16(node->id) : hash->second;
    const IncrementalSnapshotNodeV0* previous_by_own_id =
        previous_by_id.contains(node->id) ? previous_by_id.at(node->id) : nullptr;
    // A node whose own digest changed is never the previous content of
    // another node: it was edited, whichever old node it now resembles.
    const bool digest_changed =
        previous_by_own_id != nullptr && previous_by_own_id->digest != node->digest;
    const IncrementalSnapshotNodeV0* matched = nullptr;
    if (previous_by_own_id != nullptr && is_identical_to_previous(*node, *previous_by_own_id)) {
      matched = previous_by_own_id;
    } else if (const auto unique = unique_previous.find(alpha_hash);
               !digest_changed && unique != unique_previous.end()) {
      matched = &unique->second;
    }

    const std::optional<std::string> new_signature = node_dirty_signature(node->id);
    if (new_signature) last_signatures_.insert_or_assign(node->id, *new_signature);
    const std::string* old_signature = nullptr;
    if (matched != nullptr) old_signature = find_in(old_signatures, matched->id);
    if (old_signature == nullptr && previous_by_own_id != nullptr) {
      old_signature = find_in(old_signatures, previous_by_own_id->id);
    }
    if (old_signature == nullptr) old_signature = find_in(old_signatures_by_alpha, alpha_hash);
    const bool dirty = digest_changed || !new_signature || old_signature == nullptr ||
                       *new_signature != *old_signature;

    IncrementalComputationNodeV0 plan_node{
        .id = node->id,
        .digest = node->digest,
        .dependency_ids = node->dependency_ids,
        .dirty = dirty,
        .changed_at = matched != nullptr ? previous->revision : graph.revision,
        .verified_at = graph.revision,
        .value_equal_to_previous = matched != nullptr,
        .alpha_equivalence_hash = alpha_hash,
    };
    if (matched != nullptr) {
      if (dirty) plan_node.reasons.push_back(DirtyReason::DependencyDirty);
    } else if (previous_by_own_id == nullptr) {
      plan_node.reasons.push_back(DirtyReason::NewNode);
    } else {
      if (digest_changed) plan_node.reasons.push_back(DirtyReason::InputDigestChanged);
      if (previous_by_own_id->dependency_ids != node->dependency_ids) {
        plan_node.reasons.push_back(DirtyReason::DependencySetChanged);
      }
    }
    if (dirty) dirty_ids.insert(node->id);
    plan.nodes.push_back(std::move(plan_node));
  }

  // A previous id that is gone counts as removed unless a new node bears its
  // alpha hash (it was renamed).
  std::set<std::string_view> new_alpha_hashes;
  for (const auto& [id, hash] : alpha) new_alpha_hashes.insert(hash);
  for (const auto& [id, node] : previous_by_id) {
    if (alpha.contains(std::string(id))) continue;
    const auto hash = previous_alpha.find(std::string(id));
    if (hash == previous_alpha.end() || !new_alpha_hashes.contains(hash->second)) {
      ++plan.removed_node_count;
    }
  }

  plan.shadow_delta_oracle = summarize_incremental_shadow_delta_oracle_v0(
      graph, previous, dirty_ids, alpha, unique_previous);
  plan.invalidation_priority_plan =
      summarize_incremental_invalidation_priority_plan_v0(plan.nodes, metric_rows);
  plan.node_count = plan.nodes.size();
  plan.dirty_node_count = static_cast<uint64_t>(
      std::ranges::count_if(plan.nodes, &IncrementalComputationNodeV0::dirty));
  const auto count_with = [&](DirtyReason reason) {
    return static_cast<uint64_t>(
        std::ranges::count_if(plan.nodes, [&](const IncrementalComputationNodeV0& node) {
          return std::ranges::find(node.reasons, reason) != node.reasons.end();
        }));
  };
  plan.changed_input_count = count_with(DirtyReason::InputDigestChanged);
  plan.new_node_count = count_with(DirtyReason::NewNode);
  plan.dependency_dirty_count = count_with(DirtyReason::DependencyDirty);

  previous_snapshot = snapshot;
  // Labels ignore the order of dependency ids but not their repeats, which
  // the snapshot drops: without repeats the new nodes' labels are the
  // snapshot's.
  const bool has_repeats = std::ranges::any_of(graph.nodes, [](const IncrementalNodeInputV0& node) {
    return sorted_without_repeats(node.dependency_ids).size() != node.dependency_ids.size();
  });
  labelled_snapshot_alpha_ =
      has_repeats ? alpha_equivalence_hashes_by_snapshot_nodes(snapshot.nodes) : std::move(alpha);
  labelled_snapshot_unique_ =
      unique_previous_nodes_by_alpha_hash(snapshot.nodes, labelled_snapshot_alpha_);
  labelled_snapshot_ = snapshot;
  last_signatures_revision_ = database.revision();
  return {.computation_plan = std::move(plan), .snapshot = std::move(snapshot)};
}

}  // namespace zavel_incremental
