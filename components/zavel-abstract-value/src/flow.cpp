#include "zavel-abstract-value/src/flow.hpp"

#include "base/src/enum_text.hpp"
#include "graph/src/graph.hpp"
#include "zavel-abstract-value/src/algebra.hpp"
#include "zavel-abstract-value/src/automaton.hpp"
#include "zavel-abstract-value/src/domain.hpp"
#include "zavel-abstract-value/src/facts.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <cassert>
#include <numeric>
#include <unordered_map>
#include <utility>

namespace zavel_abstract_value::flow {

using zavel_incremental::IncrementalGraphInputV0;
using zavel_incremental::IncrementalRevisionV0;

namespace {

using Value = AbstractClassValueV0;
using Provenance = AbstractClassValueProvenanceV0;

constexpr uint32_t MAX_ASCENDING_PASSES = 32;
constexpr uint32_t MAX_NARROWING_PASSES = 8;
// Prefix widening only pays when the strings at a header differ in length by
// more than this many characters: below it the set is still small.
constexpr uint64_t WIDENING_LENGTH_SPREAD = 8;
// A canonical predecessor reference that names no node.
constexpr uint32_t MISSING = UINT32_MAX;

const Value& bottom_value() {
  static const Value BOTTOM{};
  return BOTTOM;
}

const Value& missing_predecessor_value() {
  static const Value MISSING_TOP{.shape = Value::Top{Provenance::MissingFlowPredecessor}};
  return MISSING_TOP;
}

std::optional<Value> reduced_transfer_facts(const ClassValueFlowTransferV0& transfer) {
  if (transfer.kind == FlowTransferKind::Join) return std::nullopt;
  return facts::reduced_abstract_class_value_from_facts(transfer.facts);
}

/// The transfer of `kind` over `value`, with the node's reduced facts
/// (present for every kind but join).
Value apply_reduced_transfer(FlowTransferKind kind, const Value& value,
                             const std::optional<Value>& reduced) {
  switch (kind) {
  case FlowTransferKind::AssignFacts:
    return *reduced;
  case FlowTransferKind::RefineFacts:
    return algebra::intersect_abstract_class_values(value, *reduced);
  case FlowTransferKind::ConcatFacts:
    return algebra::concatenate_abstract_class_values(value, *reduced);
  case FlowTransferKind::Join:
    return value;
  }
  assert(false && "unhandled FlowTransferKind");
  return value;
}

/// Joins, in order, the value of each reference (`value_of` gives null for a
/// missing predecessor) into `accumulator`.
template <class Refs, class ValueOf>
Value join_values(const Refs& refs, const ValueOf& value_of, std::optional<Value> accumulator) {
  for (const auto& ref : refs) {
    const Value* found = value_of(ref);
    const Value& taken = found != nullptr ? *found : missing_predecessor_value();
    accumulator = accumulator ? algebra::join_abstract_class_values(*accumulator, taken) : taken;
  }
  return accumulator ? std::move(*accumulator) : Value{};
}

template <class Refs, class ValueOf>
Value candidate_value(FlowTransferKind kind, const std::optional<Value>& reduced, const Refs& refs,
                      const ValueOf& value_of, const Value& previous, bool is_header) {
  if (!is_header)
    return apply_reduced_transfer(kind, join_values(refs, value_of, std::nullopt), reduced);
  switch (kind) {
  case FlowTransferKind::AssignFacts:
    return algebra::join_abstract_class_values(previous, *reduced);
  case FlowTransferKind::Join:
    return join_values(refs, value_of, previous);
  case FlowTransferKind::RefineFacts:
  case FlowTransferKind::ConcatFacts: {
    // Per predecessor: transferring the join instead would lose the shape
    // each path gives the value before it meets the others.
    Value accumulator = previous;
    for (const auto& ref : refs) {
      const Value* found = value_of(ref);
      accumulator = algebra::join_abstract_class_values(
          accumulator, apply_reduced_transfer(
                           kind, found != nullptr ? *found : missing_predecessor_value(), reduced));
    }
    return accumulator;
  }
  }
  assert(false && "unhandled FlowTransferKind");
  return previous;
}

uint64_t character_count(std::string_view text) {
  uint64_t count = 0;
  for (std::size_t at = 0; at < text.size(); at += zavel_syntax::utf8::decode(text, at).length)
    ++count;
  return count;
}

/// The prefix value that replaces a growing header candidate whose strings
/// spread in length, or none when widening does not apply.
std::optional<Value> prefix_widening(const Value& previous, const Value& candidate) {
  const auto outcome = automaton::bounded_finite_language_with_operand_wall(
      candidate, automaton::OperandWall::Unset);
  const auto* language = std::get_if<automaton::BoundedFiniteLanguage>(&outcome);
  if (language == nullptr || language->strings.empty()) return std::nullopt;
  uint64_t shortest = UINT64_MAX;
  uint64_t longest = 0;
  for (const std::string& text : language->strings) {
    const uint64_t length = character_count(text);
    shortest = std::min(shortest, length);
    longest = std::max(longest, length);
  }
  if (longest - shortest <= WIDENING_LENGTH_SPREAD) return std::nullopt;
  std::string prefix = domain::longest_common_prefix(language->strings);
  if (prefix.empty()) return std::nullopt;
  Value widened =
      domain::prefix_suffix_class_value(std::move(prefix), "", std::nullopt, std::nullopt);
  if (!algebra::abstract_class_value_is_subset(previous, widened) ||
      !algebra::abstract_class_value_is_subset(candidate, widened))
    return std::nullopt;
  return widened;
}

std::string duplicate_id_message(std::string_view id) {
  return "flow graph node ids must be unique; duplicate id \"" + std::string(id) + "\"";
}

using IdIndex = std::unordered_map<std::string_view, uint32_t>;

/// The index of every id, or the message naming the first repeated one.
base::Result<IdIndex> index_ids(std::span<const std::string> ids) {
  IdIndex index;
  index.reserve(ids.size());
  for (uint32_t i = 0; i < ids.size(); ++i)
    if (!index.emplace(ids[i], i).second) return tl::unexpected(duplicate_id_message(ids[i]));
  return index;
}

/// Node indices in ascending id order.
std::vector<uint32_t> indices_by_id(std::span<const std::string> ids) {
  std::vector<uint32_t> order(ids.size());
  std::iota(order.begin(), order.end(), 0U);
  std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) { return ids[a] < ids[b]; });
  return order;
}

base::Result<FlowNodeTopology>
topology_of(std::span<const std::string> ids,
            std::span<const std::vector<std::string>> predecessor_ids, const IdIndex& index) {
  const auto count = static_cast<uint32_t>(ids.size());
  FlowNodeTopology topology{.ids = {ids.begin(), ids.end()},
                            .missing_predecessor = std::vector<bool>(count, false),
                            .predecessors = std::vector<std::vector<uint32_t>>(count),
                            .successors = std::vector<std::vector<uint32_t>>(count)};
  for (uint32_t node = 0; node < count && node < predecessor_ids.size(); ++node) {
    for (const std::string& id : predecessor_ids[node]) {
      const auto found = index.find(id);
      if (found == index.end()) {
        topology.missing_predecessor[node] = true;
        continue;
      }
      topology.predecessors[node].push_back(found->second);
      topology.successors[found->second].push_back(node);
    }
  }
  // Ids are unique, so the rank of a node in id order sorts neighbours by id.
  std::vector<uint32_t> rank(count);
  const std::vector<uint32_t> by_id = indices_by_id(ids);
  for (uint32_t position = 0; position < count; ++position) rank[by_id[position]] = position;
  const auto canonicalise = [&](std::vector<uint32_t>& neighbours) {
    std::sort(neighbours.begin(), neighbours.end(),
              [&](uint32_t a, uint32_t b) { return rank[a] < rank[b]; });
    neighbours.erase(std::unique(neighbours.begin(), neighbours.end()), neighbours.end());
  };
  for (auto& list : topology.predecessors) canonicalise(list);
  for (auto& list : topology.successors) canonicalise(list);
  return topology;
}

}  // namespace

/// What one analysis derives from its graph before the first pass. All but
/// `reduced` depends only on the node ids and predecessor lists.
struct PreparedGraph {
  FlowNodeTopology topology{};
  std::vector<uint32_t> order{};
  std::vector<bool> headers{};
  // Node indices in ascending id order: the order of a plan's nodes.
  std::vector<uint32_t> by_id{};
  // Per node, its canonical predecessor ids as node indices (MISSING when the
  // id names no node), and the reduced facts of its transfer.
  std::vector<std::vector<uint32_t>> references{};
  std::vector<std::optional<AbstractClassValueV0>> reduced{};
};

namespace {

base::Result<PreparedGraph> prepare_graph(const ClassValueFlowGraphV0& graph) {
  std::vector<std::string> ids;
  std::vector<std::vector<std::string>> predecessor_ids;
  ids.reserve(graph.nodes.size());
  predecessor_ids.reserve(graph.nodes.size());
  for (const ClassValueFlowNodeV0& node : graph.nodes) {
    ids.push_back(node.id);
    predecessor_ids.push_back(node.predecessor_ids);
  }
  auto index = index_ids(ids);
  if (!index) return tl::unexpected(std::move(index.error()));
  auto topology = topology_of(ids, predecessor_ids, *index);
  if (!topology) return tl::unexpected(std::move(topology.error()));
  PreparedGraph prepared{.topology = std::move(*topology)};
  prepared.order = reverse_postorder_indices(prepared.topology);
  prepared.headers = flow_loop_headers(prepared.topology);
  prepared.by_id = indices_by_id(prepared.topology.ids);
  prepared.references.reserve(graph.nodes.size());
  prepared.reduced.reserve(graph.nodes.size());
  for (const ClassValueFlowNodeV0& node : graph.nodes) {
    std::vector<uint32_t> references;
    for (const std::string& id : canonical_string_ids(node.predecessor_ids)) {
      const auto found = index->find(id);
      references.push_back(found == index->end() ? MISSING : found->second);
    }
    prepared.references.push_back(std::move(references));
    prepared.reduced.push_back(reduced_transfer_facts(node.transfer));
  }
  return prepared;
}

}  // namespace

/// What one node did in the ascending passes of the last analysis: the value
/// it held after each pass that changed it, whether it was widened, and
/// whether its final ascending value passed the post-fixpoint test.
struct NodeHistory {
  std::vector<std::pair<uint32_t, Value>> changes{};
  bool widened = false;
  std::optional<bool> post_fixpoint{};
};

/// The last graph analysed through a store, by node position, with what was
/// derived from it: a node equal to the one at its position reuses its
/// digest and reduced facts, and a graph with the same ids and predecessor
/// lists in the same order reuses the whole prepared shape and store input.
struct FlowHistory {
  std::vector<ClassValueFlowNodeV0> nodes{};
  std::optional<std::string> context_key{};
  /// The graph store input of `nodes`, by position.
  IncrementalGraphInputV0 input{};
  std::optional<PreparedGraph> prepared{};
  std::vector<NodeHistory> histories{};
  std::unordered_map<std::string, uint32_t> executions{};
};

namespace {

/// The analysis over prepared data. Only the `active` nodes are computed;
/// every other node replays its history, which must be the one it would have
/// now (none of its ancestors is active). Histories of active nodes are
/// rebuilt.
ClassValueFlowAnalysisV0 solve(const ClassValueFlowGraphV0& graph, const PreparedGraph& prepared,
                               const std::vector<bool>& active,
                               std::vector<NodeHistory>& histories) {
  const std::size_t count = graph.nodes.size();
  std::vector<Value> values(count);
  const auto value_at = [&](const std::vector<Value>& map) {
    return [&map](uint32_t ref) { return ref == MISSING ? nullptr : &map[ref]; };
  };
  const auto candidate_at = [&](uint32_t node, const std::vector<Value>& map) {
    return candidate_value(graph.nodes[node].transfer.kind, prepared.reduced[node],
                           prepared.references[node], value_at(map), map[node],
                           prepared.headers[node]);
  };

  // Replayed changes by pass: (node, position in its history).
  std::vector<std::vector<std::pair<uint32_t, std::size_t>>> replays(MAX_ASCENDING_PASSES + 1);
  std::vector<uint32_t> active_order;
  for (uint32_t node : prepared.order) {
    if (active[node]) {
      histories[node] = NodeHistory{};
      active_order.push_back(node);
      continue;
    }
    const auto& changes = histories[node].changes;
    for (std::size_t at = 0; at < changes.size(); ++at)
      if (changes[at].first <= MAX_ASCENDING_PASSES)
        replays[changes[at].first].emplace_back(node, at);
  }

  uint32_t pass = 0;
  bool settled = false;
  while (pass < MAX_ASCENDING_PASSES) {
    ++pass;
    // A replayed node precedes in reverse postorder every active node that
    // reads it, so it takes its value of this pass first.
    bool changed = !replays[pass].empty();
    for (const auto& [node, at] : replays[pass]) values[node] = histories[node].changes[at].second;
    for (uint32_t node : active_order) {
      const Value& previous = values[node];
      Value next = candidate_at(node, values);
      if (prepared.headers[node] && !std::holds_alternative<Value::Bottom>(previous.shape) &&
          algebra::abstract_class_value_is_subset(previous, next) &&
          !algebra::abstract_class_value_is_subset(next, previous)) {
        if (auto widened = prefix_widening(previous, next)) {
          next = std::move(*widened);
          histories[node].widened = true;
        }
      }
      if (next == previous) continue;
      histories[node].changes.emplace_back(pass, next);
      values[node] = std::move(next);
      changed = true;
    }
    if (!changed) {
      settled = true;
      break;
    }
  }

  ClassValueFlowAnalysisV0 analysis{.context_key = graph.context_key, .iteration_count = pass};
  bool converged = false;
  std::vector<Value>* final_values = &values;
  std::vector<Value> narrowed;
  if (settled) {
    bool ascending_holds = true;
    for (uint32_t node = 0; node < count; ++node) {
      auto& holds = histories[node].post_fixpoint;
      if (!holds)
        holds = algebra::abstract_class_value_is_subset(candidate_at(node, values), values[node]);
      ascending_holds = ascending_holds && *holds;
    }
    converged = ascending_holds;
    const bool any_widened =
        std::any_of(histories.begin(), histories.end(),
                    [](const NodeHistory& history) { return history.widened; });
    if (any_widened && pass < MAX_ASCENDING_PASSES) {
      // Narrowing can only give back what widening took, and is kept only
      // when the narrowed values still form a post-fixpoint.
      narrowed = values;
      const uint32_t budget = std::min(MAX_ASCENDING_PASSES - pass, MAX_NARROWING_PASSES);
      uint32_t runs = 0;
      bool stable = false;
      while (runs < budget && !stable) {
        ++runs;
        stable = true;
        for (uint32_t node : prepared.order) {
          Value next = apply_reduced_transfer(
              graph.nodes[node].transfer.kind,
              join_values(prepared.references[node], value_at(narrowed), std::nullopt),
              prepared.reduced[node]);
          if (algebra::abstract_class_value_is_subset(next, narrowed[node]) &&
              !algebra::abstract_class_value_is_subset(narrowed[node], next)) {
            narrowed[node] = std::move(next);
            stable = false;
          }
        }
      }
      analysis.iteration_count += runs;
      const bool narrowed_holds =
          stable && std::all_of(prepared.order.begin(), prepared.order.end(), [&](uint32_t node) {
            return algebra::abstract_class_value_is_subset(candidate_at(node, narrowed),
                                                           narrowed[node]);
          });
      if (narrowed_holds) {
        final_values = &narrowed;
        converged = true;
      }
    }
  }

  analysis.converged = converged;
  analysis.nodes.reserve(count);
  const Value limit{.shape = Value::Top{Provenance::FlowIterationLimit}};
  for (uint32_t node = 0; node < count; ++node) {
    const ClassValueFlowNodeV0& input = graph.nodes[node];
    analysis.nodes.push_back({.id = input.id,
                              .predecessor_ids = input.predecessor_ids,
                              .boundary_effect = input.boundary_effect,
                              .transfer_kind = input.transfer.kind,
                              .value = converged ? std::move((*final_values)[node]) : limit});
  }
  return analysis;
}

}  // namespace

std::string_view boundary_effect_name(ClassBoundaryEffectV0 effect) {
  return base::enum_text(effect);
}

std::string_view transfer_kind_name(FlowTransferKind kind) { return base::enum_text(kind); }

base::Result<FlowNodeTopology>
flow_node_topology(std::span<const std::string> ids,
                   std::span<const std::vector<std::string>> predecessor_ids) {
  auto index = index_ids(ids);
  if (!index) return tl::unexpected(std::move(index.error()));
  return topology_of(ids, predecessor_ids, *index);
}

std::vector<uint32_t> reverse_postorder_indices(const FlowNodeTopology& topology) {
  const std::vector<uint32_t> by_id = indices_by_id(topology.ids);
  std::vector<uint32_t> roots;
  roots.reserve(2 * by_id.size());
  for (const uint32_t node : by_id) {
    if (topology.predecessors[node].empty()) roots.push_back(node);
  }
  roots.insert(roots.end(), by_id.begin(), by_id.end());
  std::vector<uint32_t> postorder =
      graph::depth_first_post_order(graph::AdjacencyLists{topology.successors}, roots);
  std::reverse(postorder.begin(), postorder.end());
  return postorder;
}

std::vector<bool> flow_loop_headers(const FlowNodeTopology& topology) {
  const graph::AdjacencyLists successors{topology.successors};
  const graph::Components components = graph::strongly_connected_components(successors);
  std::vector<bool> headers(topology.ids.size(), false);
  std::vector<uint32_t> group;
  for (uint32_t component = 0; component < components.size(); ++component) {
    const std::span<const uint32_t> members = components.members_of(component);
    if (!graph::has_cycle(successors, members)) continue;
    group.assign(members.begin(), members.end());
    std::sort(group.begin(), group.end(),
              [&](uint32_t a, uint32_t b) { return topology.ids[a] < topology.ids[b]; });
    bool any = false;
    for (uint32_t node : group) {
      const bool entered = std::ranges::any_of(topology.predecessors[node], [&](uint32_t p) {
        return components.component_of[p] != component;
      });
      if (topology.missing_predecessor[node] || entered) headers[node] = any = true;
    }
    if (!any) headers[group.front()] = true;
  }
  return headers;
}

std::vector<std::string> canonical_string_ids(std::span<const std::string> texts) {
  std::vector<std::string> canonical(texts.begin(), texts.end());
  std::sort(canonical.begin(), canonical.end());
  canonical.erase(std::unique(canonical.begin(), canonical.end()), canonical.end());
  return canonical;
}

ExternalStringTypeFactsV0 canonical_facts_digest_payload(const ExternalStringTypeFactsV0& facts) {
  ExternalStringTypeFactsV0 canonical = facts;
  if (canonical.values) canonical.values = canonical_string_ids(*canonical.values);
  return canonical;
}

AbstractClassValueV0 apply_flow_transfer(const AbstractClassValueV0& value,
                                         const ClassValueFlowNodeV0& node) {
  return apply_reduced_transfer(node.transfer.kind, value, reduced_transfer_facts(node.transfer));
}

namespace {

auto map_value_of(const FlowValues& values) {
  return [&values](const std::string& id) -> const Value* {
    const auto found = values.find(id);
    return found == values.end() ? nullptr : &found->second;
  };
}

}  // namespace

AbstractClassValueV0
join_predecessor_flow_values(std::span<const std::string> predecessor_ids, const FlowValues& values,
                             const std::optional<AbstractClassValueV0>& initial) {
  return join_values(canonical_string_ids(predecessor_ids), map_value_of(values), initial);
}

AbstractClassValueV0 inflationary_flow_candidate(const ClassValueFlowNodeV0& node,
                                                 const FlowValues& values,
                                                 const AbstractClassValueV0& previous,
                                                 bool is_header) {
  return candidate_value(node.transfer.kind, reduced_transfer_facts(node.transfer),
                         canonical_string_ids(node.predecessor_ids), map_value_of(values), previous,
                         is_header);
}

bool class_value_flow_values_are_post_fixpoint(std::span<const ClassValueFlowNodeV0> nodes,
                                               const FlowValues& values,
                                               const std::vector<bool>& loop_headers) {
  for (std::size_t position = 0; position < nodes.size(); ++position) {
    const ClassValueFlowNodeV0& node = nodes[position];
    const auto found = values.find(node.id);
    const Value& value = found == values.end() ? bottom_value() : found->second;
    const bool is_header = position < loop_headers.size() && loop_headers[position];
    if (!algebra::abstract_class_value_is_subset(
            inflationary_flow_candidate(node, values, value, is_header), value))
      return false;
  }
  return true;
}

base::Result<ClassValueFlowAnalysisV0>
analyze_class_value_flow(const ClassValueFlowGraphV0& graph) {
  auto prepared = prepare_graph(graph);
  if (!prepared) return tl::unexpected(std::move(prepared.error()));
  std::vector<NodeHistory> histories(graph.nodes.size());
  return solve(graph, *prepared, std::vector<bool>(graph.nodes.size(), true), histories);
}

namespace {

/// The graph store input of `graph`, with the digest of each node that
/// `reusable_digest` (given the node's position) has one for taken from it
/// instead of written afresh. Checks ids for repeats unless `ids_are_unique`.
template <class ReusableDigest>
base::Result<IncrementalGraphInputV0>
incremental_input(const ClassValueFlowGraphV0& graph, IncrementalRevisionV0 revision,
                  bool ids_are_unique, const ReusableDigest& reusable_digest) {
  IncrementalGraphInputV0 input{.revision = revision};
  input.nodes.reserve(graph.nodes.size());
  IdIndex seen;
  if (!ids_are_unique) seen.reserve(graph.nodes.size());
  for (uint64_t ordinal = 0; ordinal < graph.nodes.size(); ++ordinal) {
    const ClassValueFlowNodeV0& node = graph.nodes[ordinal];
    if (!ids_are_unique && !seen.emplace(node.id, 0).second)
      return tl::unexpected(duplicate_id_message(node.id));
    const std::string* reused = reusable_digest(ordinal);
    input.nodes.push_back({.id = node.id,
                           .digest = reused != nullptr ? *reused
                                                       : flow_node_incremental_digest(
                                                             graph.context_key, ordinal, node),
                           .dependency_ids = node.predecessor_ids});
  }
  return input;
}

}  // namespace

base::Result<IncrementalGraphInputV0>
class_value_flow_incremental_input(const ClassValueFlowGraphV0& graph,
                                   IncrementalRevisionV0 revision) {
  return incremental_input(graph, revision, false,
                           [](uint64_t) -> const std::string* { return nullptr; });
}

base::Result<ClassValueFlowIncrementalAnalysisV0>
analyze_class_value_flow_incremental_with_database(
    const ClassValueFlowGraphV0& graph, zavel_incremental::ZavelIncrementalDatabaseV0& database,
    const std::optional<ClassValueFlowAnalysisV0>& previous, IncrementalRevisionV0 revision) {
  auto input = class_value_flow_incremental_input(graph, revision);
  if (!input) return tl::unexpected(std::move(input.error()));
  auto fresh = analyze_class_value_flow(graph);
  if (!fresh) return tl::unexpected(std::move(fresh.error()));
  auto update = database.plan_and_upsert_graph_input(*input);
  const auto same_nodes = [&](const ClassValueFlowAnalysisV0& analysis) {
    return analysis.nodes.size() == graph.nodes.size() &&
           std::equal(analysis.nodes.begin(), analysis.nodes.end(), graph.nodes.begin(),
                      [](const auto& result, const auto& node) { return result.id == node.id; });
  };
  const bool reused = previous && update.computation_plan.dirty_node_count == 0 &&
                      previous->context_key == graph.context_key && same_nodes(*previous) &&
                      *previous == *fresh;
  return ClassValueFlowIncrementalAnalysisV0{.reused_previous_analysis = reused,
                                             .incremental_plan = std::move(update.computation_plan),
                                             .next_snapshot = std::move(update.snapshot),
                                             .analysis = reused ? *previous : std::move(*fresh)};
}

ClassValueFlowIncrementalStoreV0::ClassValueFlowIncrementalStoreV0()
    : history_(std::make_unique<FlowHistory>()) {}
ClassValueFlowIncrementalStoreV0::~ClassValueFlowIncrementalStoreV0() = default;
ClassValueFlowIncrementalStoreV0::ClassValueFlowIncrementalStoreV0(
    ClassValueFlowIncrementalStoreV0&&) noexcept = default;
ClassValueFlowIncrementalStoreV0&
ClassValueFlowIncrementalStoreV0::operator=(ClassValueFlowIncrementalStoreV0&&) noexcept = default;

uint32_t ClassValueFlowIncrementalStoreV0::node_execution_count(std::string_view id) const {
  if (!history_) return 0;
  const auto found = history_->executions.find(std::string(id));
  return found == history_->executions.end() ? 0 : found->second;
}

base::Result<ClassValueFlowIncrementalAnalysisV0>
analyze_class_value_flow_incremental_with_store(const ClassValueFlowGraphV0& graph,
                                                ClassValueFlowIncrementalStoreV0& store,
                                                IncrementalRevisionV0 revision) {
  if (!store.history_) store.history_ = std::make_unique<FlowHistory>();
  FlowHistory& history = *store.history_;
  const std::size_t count = graph.nodes.size();

  // What the last graph lends this one, position by position: a node equal to
  // its predecessor at the same position keeps its digest (under the same
  // context key) and reduced facts, and the same ids and predecessor lists
  // keep the prepared shape, whose ids are known to be unique.
  std::vector<bool> unchanged(count, false);
  bool same_shape = history.prepared.has_value() && history.nodes.size() == count;
  for (std::size_t node = 0; node < count; ++node) {
    if (node >= history.nodes.size()) break;
    const ClassValueFlowNodeV0& before = history.nodes[node];
    const ClassValueFlowNodeV0& now = graph.nodes[node];
    unchanged[node] = before == now;
    same_shape = same_shape && before.id == now.id && before.predecessor_ids == now.predecessor_ids;
  }
  const bool same_context = history.context_key == graph.context_key;
  // The last store input serves again with the digests of the changed nodes
  // rewritten when ids, predecessor lists and context key stand; otherwise it
  // is written afresh, reusing the digests of unchanged nodes. History
  // changes only once nothing can fail.
  std::optional<IncrementalGraphInputV0> fresh_input;
  std::optional<PreparedGraph> fresh;
  if (!same_shape || !same_context) {
    auto input =
        incremental_input(graph, revision, same_shape, [&](uint64_t ordinal) -> const std::string* {
          return same_context && unchanged[ordinal] ? &history.input.nodes[ordinal].digest
                                                    : nullptr;
        });
    if (!input) return tl::unexpected(std::move(input.error()));
    fresh_input = std::move(*input);
  }
  if (!same_shape) {
    auto prepared = prepare_graph(graph);
    if (!prepared) return tl::unexpected(std::move(prepared.error()));
    fresh = std::move(*prepared);
  }
  if (fresh_input) {
    history.input = std::move(*fresh_input);
  } else {
    history.input.revision = revision;
    for (std::size_t node = 0; node < count; ++node) {
      if (!unchanged[node]) {
        history.input.nodes[node].digest =
            flow_node_incremental_digest(graph.context_key, node, graph.nodes[node]);
      }
    }
  }
  auto update = store.database.plan_and_upsert_graph_input_without_evaluator(history.input);

  // Histories follow their node ids into this graph's positions.
  std::vector<NodeHistory> histories(count);
  std::vector<bool> has_history(count, false);
  if (same_shape) {
    histories = std::move(history.histories);
    has_history.assign(count, true);
    for (std::size_t node = 0; node < count; ++node) {
      if (!unchanged[node])
        history.prepared->reduced[node] = reduced_transfer_facts(graph.nodes[node].transfer);
    }
  } else {
    std::unordered_map<std::string_view, uint32_t> before;
    before.reserve(history.nodes.size());
    for (uint32_t node = 0; node < history.nodes.size(); ++node)
      before.emplace(history.nodes[node].id, node);
    for (uint32_t node = 0; node < count; ++node) {
      const auto found = before.find(graph.nodes[node].id);
      if (found == before.end()) continue;
      histories[node] = std::move(history.histories[found->second]);
      has_history[node] = true;
    }
    history.prepared = std::move(fresh);
  }
  const PreparedGraph& prepared = *history.prepared;

  // A node must run again when its signature changed, when it has no
  // history, or when anything upstream runs again: signatures alone miss an
  // edit inside a cycle that the signature walk entered elsewhere. The plan
  // lists the nodes in id order.
  std::vector<bool> active(count, false);
  std::vector<uint32_t> stack;
  const auto activate = [&](uint32_t node) {
    if (active[node]) return;
    active[node] = true;
    stack.push_back(node);
  };
  const auto& planned = update.computation_plan.nodes;
  assert(planned.size() == count);
  for (std::size_t at = 0; at < planned.size(); ++at) {
    assert(planned[at].id == graph.nodes[prepared.by_id[at]].id);
    if (planned[at].dirty) activate(prepared.by_id[at]);
  }
  for (uint32_t node = 0; node < count; ++node)
    if (!has_history[node]) activate(node);
  while (!stack.empty()) {
    const uint32_t node = stack.back();
    stack.pop_back();
    for (uint32_t successor : prepared.topology.successors[node]) activate(successor);
  }
  for (uint32_t node = 0; node < count; ++node)
    if (active[node]) ++history.executions[graph.nodes[node].id];

  ClassValueFlowAnalysisV0 analysis = solve(graph, prepared, active, histories);
  history.histories = std::move(histories);
  history.nodes.resize(count);
  for (std::size_t node = 0; node < count; ++node) {
    if (!unchanged[node]) history.nodes[node] = graph.nodes[node];
  }
  history.context_key = graph.context_key;

  return ClassValueFlowIncrementalAnalysisV0{
      .reused_previous_analysis = std::none_of(active.begin(), active.end(), std::identity{}),
      .incremental_plan = std::move(update.computation_plan),
      .next_snapshot = std::move(update.snapshot),
      .analysis = std::move(analysis)};
}

}  // namespace zavel_abstract_value::flow
