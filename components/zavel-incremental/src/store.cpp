#include "zavel-incremental/src/store.hpp"

#include "graph/src/graph.hpp"
#include "zavel-incremental/src/slot_graph.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <iterator>
#include <numeric>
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

// How deep value texts may nest inside one another. Nothing settles them
// bottom up, so a direct read of a long chain would otherwise recurse once per
// link.
constexpr uint32_t MAX_VALUE_DEPTH = 1024;

// A graph of dense ids kept as rows of successors in one buffer, as the walks
// of `platform/graph` read it. Row k holds the successors of id k.
struct DependencyRows {
  std::vector<std::size_t> row_begin{0};  // by id, one past the last at the end
  std::vector<graph::NodeId> successors_of_all{};

  void end_row() { row_begin.push_back(successors_of_all.size()); }
  std::size_t node_count() const { return row_begin.size() - 1; }
  std::span<const graph::NodeId> successors(graph::NodeId node) const {
    return std::span(successors_of_all)
        .subspan(row_begin[node], row_begin[node + 1] - row_begin[node]);
  }
};

std::vector<MnemoNodeHandle> handles_of(const std::map<std::string, MnemoNodeHandle>& inputs) {
  std::vector<MnemoNodeHandle> handles;
  handles.reserve(inputs.size());
  for (const auto& [id, handle] : inputs) handles.push_back(handle);
  return handles;
}

// Label → the one position bearing it, for the labels borne by exactly one
// position (two nodes with one label can never tell a renamed node which of
// them it was); sorted by label.
using UniqueBearers = std::vector<std::pair<uint64_t, std::size_t>>;

UniqueBearers unique_bearers(std::span<const uint64_t> labels) {
  UniqueBearers bearers;
  bearers.reserve(labels.size());
  for (std::size_t position = 0; position < labels.size(); ++position) {
    bearers.emplace_back(labels[position], position);
  }
  std::ranges::sort(bearers);
  UniqueBearers unique;
  unique.reserve(bearers.size());
  for (std::size_t at = 0; at < bearers.size();) {
    std::size_t end = at + 1;
    while (end < bearers.size() && bearers[end].first == bearers[at].first) ++end;
    if (end == at + 1) unique.push_back(bearers[at]);
    at = end;
  }
  return unique;
}

// The position bearing `label` alone, or `NO_INDEX`.
std::size_t bearer_of(const UniqueBearers& unique, uint64_t label) {
  const auto found = std::ranges::lower_bound(unique, label, {}, &UniqueBearers::value_type::first);
  return found == unique.end() || found->first != label ? NO_INDEX : found->second;
}

// Whether the node holding `slot` keeps the label it had as `previous`, given
// that everything it depends on does: the same digest, the same dependency
// ids without repeats, and none of them naming a node of `previous_nodes`
// (distinct, in id order) but no node now.
bool keeps_previous_label(const SlotGraph& slots, std::size_t slot,
                          const IncrementalSnapshotNodeV0& previous,
                          std::span<const IncrementalSnapshotNodeV0> previous_nodes) {
  const NodeView& node = slots.node(slot);
  if (node.digest != previous.digest ||
      node.dependency_ids.size() != previous.dependency_ids.size() ||
      distinct_dependency_count(slots, slots.holder(slot)) != node.dependency_ids.size()) {
    return false;
  }
  const auto in_previous = [&](std::string_view id) {
    return std::ranges::binary_search(previous.dependency_ids, id, {}, [](const std::string& text) {
      return std::string_view(text);
    });
  };
  if (!std::ranges::all_of(node.dependency_ids, in_previous)) return false;
  return std::ranges::none_of(slots.externals(slot), [&](std::string_view id) {
    const auto found =
        std::ranges::lower_bound(previous_nodes, id, {}, [](const IncrementalSnapshotNodeV0& node) {
          return std::string_view(node.id);
        });
    return found != previous_nodes.end() && found->id == id;
  });
}

// Makes `kept` a copy of `snapshot`, writing only the nodes that differ from
// the ones it holds at their position: after an edit most nodes stand where
// they stood, and comparing them costs less than copying them.
void keep_copy(std::optional<IncrementalSnapshotV0>& kept, const IncrementalSnapshotV0& snapshot) {
  if (!kept) {
    kept = snapshot;
    return;
  }
  kept->revision = snapshot.revision;
  kept->schema_version = snapshot.schema_version;
  kept->product = snapshot.product;
  kept->nodes.resize(snapshot.nodes.size());
  for (std::size_t at = 0; at < snapshot.nodes.size(); ++at) {
    if (kept->nodes[at] != snapshot.nodes[at]) kept->nodes[at] = snapshot.nodes[at];
  }
}

// The alpha label of each of `nodes` by position: that of its id.
std::vector<uint64_t> labels_by_position(std::span<const IncrementalSnapshotNodeV0> nodes) {
  const std::vector<NodeView> views = views_of(nodes);
  const SlotGraph slots(views);
  const std::vector<uint64_t> labels = alpha_labels(slots);
  std::vector<uint64_t> by_position(nodes.size());
  for (std::size_t position = 0; position < nodes.size(); ++position) {
    by_position[position] = labels[slots.slot_of_position(position)];
  }
  return by_position;
}

// Where the cycle through a node lies in `MnemoIncrementalCyclesV0::members`:
// its places `first` up to `end`, and the node's own place `own` among them.
struct CyclePlaces {
  uint32_t first = 0;
  uint32_t own = 0;
  uint32_t end = 0;
};

// The places of the cycle through `node`, or none when it lies on no cycle.
std::optional<CyclePlaces> cycle_places_of(const MnemoIncrementalCyclesV0& cycles,
                                           MnemoNodeHandle node) {
  const auto own = cycles.place_of.find(node.index);
  if (own == cycles.place_of.end()) return std::nullopt;
  const auto end = std::ranges::upper_bound(cycles.cycle_begin, own->second);
  return CyclePlaces{.first = *std::prev(end), .own = own->second, .end = *end};
}

// Calls `visit(id, found)` for each dependency edge of `node` in order, with
// the node the graph has under that id, or none.
template <class Visit>
void for_each_dependency(ZavelMnemoDatabaseV0& db, MnemoGraphHandle graph, MnemoNodeHandle node,
                         Visit visit) {
  const std::vector<std::string> edges = db.query<ReadMnemoIncrementalNodeDependencyEdges>(node);
  for (const std::string& id : edges) visit(id, find_mnemo_incremental_node_by_id(db, graph, id));
}

// The hash of the signature text of `node`, "digest=" + digest + ";deps=[" +
// parts joined by "," + "]", one part per dependency edge: hex16("cycle:" + d)
// for a node `is_on_cycle` accepts, the signature of any other node, or
// hex16("missing:" + d). Signatures are read only of nodes off the cycle, so
// none of them is running.
template <class IsOnCycle>
Fnv1a64 hash_signature_text(ZavelMnemoDatabaseV0& db, MnemoGraphHandle graph, MnemoNodeHandle node,
                            IsOnCycle is_on_cycle) {
  Fnv1a64 hash;
  hash.add("digest=");
  hash.add(db.get<&NodeInput::digest>(node));
  hash.add(";deps=[");
  bool is_first = true;
  for_each_dependency(db, graph, node,
                      [&](const std::string& id, std::optional<MnemoNodeHandle> found) {
                        if (!is_first) hash.add(",");
                        is_first = false;
                        if (!found) {
                          hash.add(hex16("missing:" + id));
                        } else if (is_on_cycle(*found)) {
                          hash.add(hex16("cycle:" + id));
                        } else {
                          hash.add(db.query<ReadMnemoIncrementalNodeDirtySignature>(
                              db.intern<MnemoIncrementalGraphNodeV0>({graph, *found})));
                        }
                      });
  hash.add("]");
  return hash;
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

PartitionMnemoIncrementalCycles::Value
PartitionMnemoIncrementalCycles::compute(ZavelMnemoDatabaseV0& db, Key graph) {
  // Nodes are numbered by their position in the node list, which the store
  // keeps in id order, so the members of a component ascend by id.
  const std::vector<MnemoNodeHandle>& nodes = db.get<&MnemoIncrementalGraphInputV0::nodes>(graph);
  const IndexMnemoIncrementalNodesById::Value& index =
      db.query<IndexMnemoIncrementalNodesById>(graph);
  std::vector<graph::NodeId> position_of;  // by node input index
  for (std::size_t position = 0; position < nodes.size(); ++position) {
    if (nodes[position].index >= position_of.size()) position_of.resize(nodes[position].index + 1);
    position_of[nodes[position].index] = static_cast<graph::NodeId>(position);
  }
  DependencyRows rows;
  for (const MnemoNodeHandle node : nodes) {
    for (const std::string& id : db.query<ReadMnemoIncrementalNodeDependencyEdges>(node)) {
      if (const auto found = index.find(id); found != index.end()) {
        rows.successors_of_all.push_back(position_of[found->second.index]);
      }
    }
    rows.end_row();
  }
  const graph::Components components = graph::strongly_connected_components(rows);
  Value cycles;
  for (uint32_t component = 0; component < components.size(); ++component) {
    const std::span<const graph::NodeId> members = components.members_of(component);
    if (members.size() < 2) continue;
    cycles.cycle_begin.push_back(static_cast<uint32_t>(cycles.members.size()));
    for (const graph::NodeId position : members) {
      cycles.place_of.emplace(nodes[position].index, static_cast<uint32_t>(cycles.members.size()));
      cycles.members.push_back(nodes[position]);
    }
  }
  if (!cycles.members.empty())
    cycles.cycle_begin.push_back(static_cast<uint32_t>(cycles.members.size()));
  return cycles;
}

ReadMnemoIncrementalNodeCycle::Value
ReadMnemoIncrementalNodeCycle::compute(ZavelMnemoDatabaseV0& db, Key graph_node) {
  const auto [graph, node] = db.lookup(graph_node);
  const MnemoIncrementalCyclesV0& cycles = db.query<PartitionMnemoIncrementalCycles>(graph);
  const std::optional<CyclePlaces> places = cycle_places_of(cycles, node);
  if (!places) return std::nullopt;
  return MnemoIncrementalCyclePlaceV0{.first_member = cycles.members[places->first],
                                      .position = places->own - places->first};
}

SignMnemoIncrementalCycle::Value SignMnemoIncrementalCycle::compute(ZavelMnemoDatabaseV0& db,
                                                                    Key graph_node) {
  const auto [graph, node] = db.lookup(graph_node);
  const MnemoIncrementalCyclesV0& cycles = db.query<PartitionMnemoIncrementalCycles>(graph);
  const std::optional<CyclePlaces> places = cycle_places_of(cycles, node);
  if (!places) return {};
  const uint32_t first = places->first;
  const uint32_t last = places->end;
  const auto is_member = [&](MnemoNodeHandle found) {
    const auto at = cycles.place_of.find(found.index);
    return at != cycles.place_of.end() && at->second >= first && at->second < last;
  };
  // Every member's text is hashed once; its signature goes on from that
  // hash with the cycle's, which covers every member's text.
  std::vector<Fnv1a64> texts;
  texts.reserve(last - first);
  Fnv1a64 cycle;
  cycle.add("cycle=[");
  for (uint32_t at = first; at < last; ++at) {
    texts.push_back(hash_signature_text(db, graph, cycles.members[at], is_member));
    if (at > first) cycle.add(",");
    const std::array<char, 16> digits = base::hex16_digits(texts.back().state);
    cycle.add(std::string_view(digits.data(), digits.size()));
  }
  cycle.add("]");
  const std::string cycle_hash = base::hex16(cycle.state);
  Value signatures;
  signatures.reserve(texts.size());
  for (Fnv1a64& text : texts) {
    text.add(";cycle=");
    text.add(cycle_hash);
    signatures.push_back(base::hex16(text.state));
  }
  return signatures;
}

ReadMnemoIncrementalNodeValue::Value
ReadMnemoIncrementalNodeValue::compute(ZavelMnemoDatabaseV0& db, Key graph_node) {
  // Named, not bound: the lambdas below capture them.
  const MnemoGraphHandle graph = std::get<0>(db.lookup(graph_node));
  const MnemoNodeHandle node = std::get<1>(db.lookup(graph_node));
  const std::optional<MnemoIncrementalCyclePlaceV0> place =
      db.query<ReadMnemoIncrementalNodeCycle>(graph_node);
  const auto is_on_cycle = [&](MnemoNodeHandle found) {
    if (found == node) return true;
    if (!place) return false;
    const std::optional<MnemoIncrementalCyclePlaceV0>& other =
        db.query<ReadMnemoIncrementalNodeCycle>(
            db.intern<MnemoIncrementalGraphNodeV0>({graph, found}));
    return other && other->first_member == place->first_member;
  };
  std::string text = db.get<&NodeInput::id>(node) + "=" + db.get<&NodeInput::digest>(node);
  std::string parts;
  for_each_dependency(db, graph, node,
                      [&](const std::string& id, std::optional<MnemoNodeHandle> found) {
                        if (!parts.empty()) parts += ',';
                        if (!found) {
                          parts += id + "=<missing>";
                        } else if (is_on_cycle(*found) || db.call_depth() >= MAX_VALUE_DEPTH) {
                          parts += id + "=<cycle>";
                        } else {
                          parts += db.query<ReadMnemoIncrementalNodeValue>(
                              db.intern<MnemoIncrementalGraphNodeV0>({graph, *found}));
                        }
                      });
  return text + ";deps=[" + parts + "]";
}

ReadMnemoIncrementalNodeDirtySignature::Value
ReadMnemoIncrementalNodeDirtySignature::compute(ZavelMnemoDatabaseV0& db, Key graph_node) {
  // Named, not bound: a lambda below captures `node`.
  const MnemoGraphHandle graph = std::get<0>(db.lookup(graph_node));
  const MnemoNodeHandle node = std::get<1>(db.lookup(graph_node));
  if (const std::optional<MnemoIncrementalCyclePlaceV0> place =
          db.query<ReadMnemoIncrementalNodeCycle>(graph_node)) {
    const std::vector<std::string>& signatures = db.query<SignMnemoIncrementalCycle>(
        db.intern<MnemoIncrementalGraphNodeV0>({graph, place->first_member}));
    assert(place->position < signatures.size() && "the cycle's memo signs every member");
    return signatures[place->position];
  }
  return base::hex16(hash_signature_text(db, graph, node, [&](MnemoNodeHandle found) {
                       return found == node;
                     }).state);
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
  const std::vector<NodeView> views = views_of(std::span(graph.nodes));
  return upsert_slots(SlotGraph(views), graph.revision);
}

IncrementalSnapshotV0 ZavelIncrementalDatabaseV0::upsert_slots(const SlotGraph& slots,
                                                               IncrementalRevisionV0 revision) {
  // The stored ids and the slots are both in id order: one walk over the two
  // drops the ids that are gone, finds the stored input of every kept id and
  // places new ones. Of repeated ids only the slot's holder is written, so an
  // unchanged graph writes nothing however often an id repeats.
  auto stored = node_inputs_by_id.begin();
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    const NodeView& node = slots.node(slot);
    while (stored != node_inputs_by_id.end() && stored->first < node.id) {
      stored = node_inputs_by_id.erase(stored);
    }
    if (stored == node_inputs_by_id.end() || stored->first != node.id) {
      stored = node_inputs_by_id.emplace_hint(
          stored, node.id,
          database.create(NodeInput{
              .id = std::string(node.id),
              .digest = std::string(node.digest),
              .dependency_ids = {node.dependency_ids.begin(), node.dependency_ids.end()}}));
      ++stored;
      continue;
    }
    // Compared before writing, so that an unchanged node costs no copy.
    const MnemoNodeHandle handle = stored->second;
    if (database.get<&NodeInput::digest>(handle) != node.digest) {
      database.set<&NodeInput::digest>(handle, std::string(node.digest));
    }
    if (!std::ranges::equal(database.get<&NodeInput::dependency_ids>(handle),
                            node.dependency_ids)) {
      database.set<&NodeInput::dependency_ids>(
          handle, {node.dependency_ids.begin(), node.dependency_ids.end()});
    }
    ++stored;
  }
  node_inputs_by_id.erase(stored, node_inputs_by_id.end());

  std::vector<MnemoNodeHandle> handles = handles_of(node_inputs_by_id);
  if (!graph_input) {
    graph_input = database.create(MnemoIncrementalGraphInputV0{.nodes = std::move(handles)});
  } else {
    database.set_if_changed<&MnemoIncrementalGraphInputV0::nodes>(*graph_input, std::move(handles));
  }

  // The stored node of each slot is its holder as supplied, so the snapshot
  // is built from the holders without asking the database.
  IncrementalSnapshotV0 snapshot{.revision = revision};
  snapshot.nodes.reserve(slots.size());
  for (std::size_t slot = 0; slot < slots.size(); ++slot) {
    const NodeView& node = slots.node(slot);
    snapshot.nodes.push_back({.id = std::string(node.id),
                              .digest = std::string(node.digest),
                              .dependency_ids = sorted_without_repeats(
                                  {node.dependency_ids.begin(), node.dependency_ids.end()})});
  }
  return snapshot;
}

bool ZavelIncrementalDatabaseV0::is_settled(MnemoGraphNodeHandle key) {
  if (key.index >= signature_settled_at_.size()) signature_settled_at_.resize(key.index + 1, 0);
  return signature_settled_at_[key.index] == database.revision();
}

void ZavelIncrementalDatabaseV0::settle_signatures(std::span<const MnemoNodeHandle> roots) {
  if (!graph_input) return;
  // The nodes the roots reach, numbered as they are found; a settled node ends
  // the walk, its signature and those of all it depends on being current.
  std::vector<MnemoGraphNodeHandle> keys;
  std::vector<MnemoNodeHandle> nodes;
  std::unordered_map<uint32_t, graph::NodeId> number_of;  // by interned key index
  const auto number = [&](MnemoNodeHandle node) -> std::optional<graph::NodeId> {
    const MnemoGraphNodeHandle key =
        database.intern<MnemoIncrementalGraphNodeV0>({*graph_input, node});
    if (is_settled(key)) return std::nullopt;
    const auto [found, is_new] =
        number_of.try_emplace(key.index, static_cast<graph::NodeId>(keys.size()));
    if (is_new) {
      keys.push_back(key);
      nodes.push_back(node);
    }
    return found->second;
  };
  std::vector<graph::NodeId> numbered_roots;
  for (const MnemoNodeHandle root : roots) {
    if (const std::optional<graph::NodeId> number_of_root = number(root)) {
      numbered_roots.push_back(*number_of_root);
    }
  }
  DependencyRows rows;
  for (std::size_t at = 0; at < nodes.size(); ++at) {
    for (const std::string& id :
         database.query<ReadMnemoIncrementalNodeDependencyEdges>(nodes[at])) {
      if (const auto found = find_mnemo_incremental_node_by_id(database, *graph_input, id)) {
        if (const std::optional<graph::NodeId> dependency = number(*found)) {
          rows.successors_of_all.push_back(*dependency);
        }
      }
    }
    rows.end_row();
  }
  settle_in_component_order(rows, keys, numbered_roots);
}

void ZavelIncrementalDatabaseV0::settle_slot_signatures(const SlotGraph& slots,
                                                        std::span<const MnemoNodeHandle> handles) {
  assert(graph_input && "settled right after an upsert, which stores the graph input");
  // The stored ids are the slots, so a node's stored dependency edges (ids
  // sorted, without repeats, those naming no node skipped) are its holder's
  // dependency slots; the walk takes repeats as one edge.
  std::vector<MnemoGraphNodeHandle> keys;
  keys.reserve(handles.size());
  for (const MnemoNodeHandle handle : handles) {
    keys.push_back(database.intern<MnemoIncrementalGraphNodeV0>({*graph_input, handle}));
  }
  std::vector<graph::NodeId> roots;
  for (graph::NodeId slot = 0; slot < keys.size(); ++slot) {
    if (!is_settled(keys[slot])) roots.push_back(slot);
  }
  settle_in_component_order(DependencyEdges{slots}, keys, roots);
}

template <class Nodes>
void ZavelIncrementalDatabaseV0::settle_in_component_order(
    const Nodes& nodes, std::span<const MnemoGraphNodeHandle> keys,
    std::span<const uint32_t> roots) {
  const auto is_unsettled = [&](graph::NodeId node) { return !is_settled(keys[node]); };
  // Tarjan's walk closes a component after every component it depends on, so
  // each signature finds what it reads outside its own cycle current, and its
  // first computation recurses one level.
  const graph::Components components =
      graph::strongly_connected_components(nodes, roots, is_unsettled);
  const memo::Revision now = database.revision();
  for (const graph::NodeId node : components.members) {
    database.query<ReadMnemoIncrementalNodeDirtySignature>(keys[node]);
    signature_settled_at_[keys[node].index] = now;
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
  // What the previous revision says, by position in `previous_snapshot`,
  // which is replaced only once planning is done with it.
  const std::optional<IncrementalSnapshotV0>& previous = previous_snapshot;
  const bool previous_is_labelled = previous && previous == labelled_snapshot_;
  std::vector<uint64_t> previous_labels;
  UniqueBearers unique_previous;
  std::vector<std::optional<std::string>> old_signatures;
  if (previous_is_labelled) {
    previous_labels = std::move(labelled_snapshot_labels_);
    unique_previous = std::move(labelled_snapshot_unique_);
  } else if (previous) {
    previous_labels = labels_by_position(previous->nodes);
    unique_previous = unique_bearers(previous_labels);
  }
  if (previous && graph_input) {
    if (previous_is_labelled && last_signatures_revision_ == database.revision()) {
      // Nothing was written since the last planning step asked for the
      // signature of every node of the snapshot it wrote: its answers stand.
      old_signatures = std::move(last_signatures_);
    } else {
      settle_signatures(handles_of(node_inputs_by_id));
      old_signatures.reserve(previous->nodes.size());
      for (const IncrementalSnapshotNodeV0& node : previous->nodes) {
        old_signatures.push_back(node_dirty_signature(node.id));
      }
    }
  }
  const auto old_signature_at = [&](std::size_t position) -> const std::string* {
    if (position == NO_INDEX || position >= old_signatures.size() || !old_signatures[position])
      return nullptr;
    return &*old_signatures[position];
  };

  // One index of the new graph serves the upsert, the labels, the plan loop
  // and the shadow oracle. The stored ids are then the slots, in order.
  const std::vector<NodeView> views = views_of(std::span(graph.nodes));
  const SlotGraph slots(views, last_sorted_positions_);
  IncrementalSnapshotV0 snapshot = upsert_slots(slots, graph.revision);
  const std::vector<MnemoNodeHandle> handles = handles_of(node_inputs_by_id);
  settle_slot_signatures(slots, handles);

  // Per slot the previous node of its id (the later one of a repeated
  // previous id), and whether each previous node's id is still there. A
  // snapshot is in id order, so the slot of the next previous node is mostly
  // found by walking on from the last one; a search finds any other.
  std::vector<std::size_t> previous_of_slot(slots.size(), NO_INDEX);
  std::vector<bool> previous_id_kept;
  if (previous) {
    previous_id_kept.assign(previous->nodes.size(), false);
    std::size_t next = 0;
    for (std::size_t position = 0; position < previous->nodes.size(); ++position) {
      const std::string_view id = previous->nodes[position].id;
      while (next < slots.size() && slots.id(next) < id) ++next;
      if (const std::optional<std::size_t> slot =
              next < slots.size() && slots.id(next) == id ? next : slots.slot_of(id)) {
        previous_of_slot[*slot] = position;
        previous_id_kept[position] = true;
      }
    }
  }

  // The labels of the snapshot the last step wrote are those of its graph,
  // whose nodes are distinct and in id order: a node that kept its label-
  // relevant content keeps its label unless something it depends on changed.
  std::vector<uint64_t> labels;
  if (previous_is_labelled) {
    labels.assign(slots.size(), 0);
    std::vector<bool> changed(slots.size(), false);
    for (std::size_t slot = 0; slot < slots.size(); ++slot) {
      const std::size_t own = previous_of_slot[slot];
      if (own != NO_INDEX &&
          keeps_previous_label(slots, slot, previous->nodes[own], previous->nodes)) {
        labels[slot] = previous_labels[own];
      } else {
        changed[slot] = true;
      }
    }
    relabel_downstream(slots, labels, std::move(changed));
  } else {
    labels = alpha_labels(slots);
  }
  std::vector<std::string> label_texts;
  label_texts.reserve(slots.size());
  for (const uint64_t label : labels) label_texts.push_back(base::hex16(label));

  IncrementalComputationPlanV0 plan{.revision = graph.revision};
  plan.nodes.reserve(graph.nodes.size());
  // The whole-graph hash over the labels in byte-wise order, which is their
  // numeric order.
  std::vector<std::size_t> by_label(slots.size());
  std::iota(by_label.begin(), by_label.end(), std::size_t{0});
  std::ranges::sort(by_label, {}, [&](std::size_t slot) { return labels[slot]; });
  std::vector<std::string_view> sorted_label_texts;
  sorted_label_texts.reserve(slots.size());
  for (const std::size_t slot : by_label) sorted_label_texts.push_back(label_texts[slot]);
  uint64_t edge_count = 0;
  bool has_repeats = false;
  for (std::size_t position = 0; position < graph.nodes.size(); ++position) {
    const std::size_t distinct = distinct_dependency_count(slots, position);
    edge_count += distinct;
    has_repeats = has_repeats || distinct != graph.nodes[position].dependency_ids.size();
  }
  plan.alpha_equivalence_graph_hash = alpha_graph_hash(sorted_label_texts, edge_count);

  std::set<std::string> dirty_ids;
  std::vector<bool> shadow_seeds(slots.size(), !previous.has_value());
  last_signatures_.assign(slots.size(), std::nullopt);
  for (const std::size_t position : slots.sorted_positions()) {
    const IncrementalNodeInputV0& node = graph.nodes[position];
    const std::size_t slot = slots.slot_of_position(position);
    const std::size_t own = previous_of_slot[slot];
    const IncrementalSnapshotNodeV0* previous_by_own_id =
        own == NO_INDEX ? nullptr : &previous->nodes[own];
    // A node whose own digest changed is never the previous content of
    // another node: it was edited, whichever old node it now resembles.
    const bool digest_changed =
        previous_by_own_id != nullptr && previous_by_own_id->digest != node.digest;
    const bool identical =
        previous_by_own_id != nullptr && is_identical_to_previous(node, *previous_by_own_id);
    const std::size_t bearer = previous ? bearer_of(unique_previous, labels[slot]) : NO_INDEX;
    std::size_t matched = NO_INDEX;
    if (identical) {
      matched = own;
    } else if (!digest_changed) {
      matched = bearer;
    }
    if (previous && !identical && (digest_changed || bearer == NO_INDEX)) shadow_seeds[slot] = true;

    const std::string& new_signature =
        *(last_signatures_[slot] = database.query<ReadMnemoIncrementalNodeDirtySignature>(
              database.intern<MnemoIncrementalGraphNodeV0>({*graph_input, handles[slot]})));
    const std::string* old_signature = old_signature_at(matched);
    if (old_signature == nullptr) old_signature = old_signature_at(own);
    if (old_signature == nullptr) old_signature = old_signature_at(bearer);
    const bool dirty =
        digest_changed || old_signature == nullptr || new_signature != *old_signature;

    IncrementalComputationNodeV0 plan_node{
        .id = node.id,
        .digest = node.digest,
        .dependency_ids = node.dependency_ids,
        .dirty = dirty,
        .changed_at = matched != NO_INDEX ? previous->revision : graph.revision,
        .verified_at = graph.revision,
        .value_equal_to_previous = matched != NO_INDEX,
        // The holder is the last of its slot's positions: its plan node
        // takes the text.
        .alpha_equivalence_hash =
            position == slots.holder(slot) ? std::move(label_texts[slot]) : label_texts[slot],
    };
    if (matched != NO_INDEX) {
      if (dirty) plan_node.reasons.push_back(DirtyReason::DependencyDirty);
    } else if (previous_by_own_id == nullptr) {
      plan_node.reasons.push_back(DirtyReason::NewNode);
    } else {
      if (digest_changed) plan_node.reasons.push_back(DirtyReason::InputDigestChanged);
      if (previous_by_own_id->dependency_ids != node.dependency_ids) {
        plan_node.reasons.push_back(DirtyReason::DependencySetChanged);
      }
    }
    if (dirty) dirty_ids.insert(node.id);
    plan.nodes.push_back(std::move(plan_node));
  }

  // A previous id that is gone counts as removed unless a new node bears its
  // alpha hash (it was renamed).
  if (previous) {
    std::vector<uint64_t> sorted_labels(labels);
    std::ranges::sort(sorted_labels);
    std::vector<std::string_view> removed;
    for (std::size_t position = 0; position < previous->nodes.size(); ++position) {
      if (previous_id_kept[position] ||
          std::ranges::binary_search(sorted_labels, previous_labels[position])) {
        continue;
      }
      removed.push_back(previous->nodes[position].id);
    }
    std::ranges::sort(removed);
    plan.removed_node_count =
        static_cast<uint64_t>(std::unique(removed.begin(), removed.end()) - removed.begin());
  }

  plan.shadow_delta_oracle =
      shadow_delta_oracle_over_slots(slots, std::move(shadow_seeds), dirty_ids);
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

  keep_copy(previous_snapshot, snapshot);
  // Labels ignore the order of dependency ids but not their repeats, which
  // the snapshot drops: without repeats the new nodes' labels are the
  // snapshot's, whose positions are the slots.
  labelled_snapshot_labels_ = has_repeats ? labels_by_position(snapshot.nodes) : labels;
  labelled_snapshot_unique_ = unique_bearers(labelled_snapshot_labels_);
  keep_copy(labelled_snapshot_, snapshot);
  last_signatures_revision_ = database.revision();
  last_sorted_positions_.assign(slots.sorted_positions().begin(), slots.sorted_positions().end());
  return {.computation_plan = std::move(plan), .snapshot = std::move(snapshot)};
}

}  // namespace zavel_incremental
