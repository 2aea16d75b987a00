// Class-value flow: for every node of a small data-flow graph that callers
// build themselves (from script expressions, call sites or control-flow
// blocks), the abstract class value the class-name string can hold there.
// A node assigns, refines or concatenates the value of a string-type facts
// record, or only joins its predecessors. The analysis is a bounded iterative
// fixpoint in reverse postorder, with prefix widening at loop headers and a
// short narrowing phase, and it says whether it converged.
//
// The incremental entry points keep one graph store of `zavel-incremental`
// per analysed graph, fed with a digest of every node. The store-backed one
// also keeps each node's pass history (the value it held after every pass in
// which it changed): a node none of whose ancestors changed has exactly the
// history it had before, because in reverse postorder a node reads nothing but
// its ancestors, so only the nodes downstream of an edit are run again.
//
// Invariants: ascending passes are bounded by 32 and narrowing by 8, and a run
// that does not settle within them reports top tagged flowIterationLimit at
// every node; every walk over the graph keeps its stack on the heap. Node ids
// must be unique within a graph; a graph that repeats one is refused before
// any analysis. Pure functions, any thread, except that the incremental entry
// points update the store the caller passes in (one thread at a time).
#pragma once

#include "base/src/result.hpp"
#include "zavel-abstract-value/src/types.hpp"
#include "zavel-incremental/src/lib.hpp"
#include "zavel-incremental/src/store.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_abstract_value::flow {

/// Where a concatenation meets the class-name token. Carried into results and
/// digests; the analysis does not read it.
enum class ClassBoundaryEffectV0 : uint8_t {
  ConcatInsideToken,
  ConcatAtTokenBoundary,
  UnknownBoundary,
};
constexpr std::array<std::string_view, 3> enum_texts(ClassBoundaryEffectV0) {
  return {"concatInsideToken", "concatAtTokenBoundary", "unknownBoundary"};
}

/// What a node does with its incoming value.
enum class FlowTransferKind : uint8_t {
  AssignFacts,
  RefineFacts,
  ConcatFacts,
  Join,
};
constexpr std::array<std::string_view, 4> enum_texts(FlowTransferKind) {
  return {"assignFacts", "refineFacts", "concatFacts", "join"};
}

/// A node's transfer: `facts` belongs to the first three kinds and is ignored
/// (never written) for `Join`.
struct ClassValueFlowTransferV0 {
  FlowTransferKind kind = FlowTransferKind::Join;
  ExternalStringTypeFactsV0 facts{};
  bool operator==(const ClassValueFlowTransferV0&) const = default;
};

/// One node. `predecessor_ids` may repeat an id and may name ids that are no
/// node of the graph (missing predecessors).
struct ClassValueFlowNodeV0 {
  std::string id{};
  std::vector<std::string> predecessor_ids{};
  ClassBoundaryEffectV0 boundary_effect = ClassBoundaryEffectV0::UnknownBoundary;
  ClassValueFlowTransferV0 transfer{};
  bool operator==(const ClassValueFlowNodeV0&) const = default;
};

/// The input graph; results follow the order of `nodes`.
struct ClassValueFlowGraphV0 {
  std::vector<ClassValueFlowNodeV0> nodes{};
  std::optional<std::string> context_key{};
  bool operator==(const ClassValueFlowGraphV0&) const = default;
};

/// The shape of a graph by node index (position in the id list). Neighbour
/// lists are sorted by the neighbour's id, ties by index, without repeats;
/// predecessor ids that name no node only set the node's missing flag.
struct FlowNodeTopology {
  std::vector<std::string> ids{};
  std::vector<bool> missing_predecessor{};
  std::vector<std::vector<uint32_t>> predecessors{};
  std::vector<std::vector<uint32_t>> successors{};
  bool operator==(const FlowNodeTopology&) const = default;
};

/// Working values of an analysis by node id.
using FlowValues = std::map<std::string, AbstractClassValueV0, std::less<>>;

/// The result at one node, in input order; `predecessor_ids` as the node
/// lists them.
struct ClassValueFlowNodeResultV0 {
  std::string id{};
  std::vector<std::string> predecessor_ids{};
  ClassBoundaryEffectV0 boundary_effect = ClassBoundaryEffectV0::UnknownBoundary;
  FlowTransferKind transfer_kind = FlowTransferKind::Join;
  AbstractClassValueV0 value{};
  bool operator==(const ClassValueFlowNodeResultV0&) const = default;
};

/// "zavel-abstract-value.flow-analysis".
struct ClassValueFlowAnalysisV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-abstract-value.flow-analysis";
  std::string_view context_sensitivity = "perSuppliedGraph";
  std::optional<std::string> context_key{};
  bool converged = true;
  uint64_t iteration_count = 0;
  std::vector<ClassValueFlowNodeResultV0> nodes{};
  bool operator==(const ClassValueFlowAnalysisV0&) const = default;
};

/// "zavel-abstract-value.incremental-flow-analysis": the analysis with the
/// plan and snapshot the graph store returned for this revision.
struct ClassValueFlowIncrementalAnalysisV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-abstract-value.incremental-flow-analysis";
  bool reused_previous_analysis = false;
  zavel_incremental::IncrementalComputationPlanV0 incremental_plan{};
  zavel_incremental::IncrementalSnapshotV0 next_snapshot{};
  ClassValueFlowAnalysisV0 analysis{};
  bool operator==(const ClassValueFlowIncrementalAnalysisV0&) const = default;
};

/// The JSON name of a boundary effect or transfer kind; views of constants.
std::string_view boundary_effect_name(ClassBoundaryEffectV0 effect);
std::string_view transfer_kind_name(FlowTransferKind kind);

// ---- Graph machinery ----

/// The topology of the nodes `ids` with their predecessor-id lists (one list
/// per id). Fails with "flow graph node ids must be unique; duplicate id "x""
/// when an id repeats.
base::Result<FlowNodeTopology>
flow_node_topology(std::span<const std::string> ids,
                   std::span<const std::vector<std::string>> predecessor_ids);

/// Every node index once, in visiting order: nodes no entry node (one without
/// resolved predecessors) reaches come first, then the reverse postorder of
/// the entry-reachable part. Start nodes are taken in ascending id order.
std::vector<uint32_t> reverse_postorder_indices(const FlowNodeTopology& topology);

/// The loop headers by node index: in every cyclic strongly connected
/// component, the members entered from outside (or with a missing
/// predecessor), or else its member of smallest id.
std::vector<bool> flow_loop_headers(const FlowNodeTopology& topology);

/// `texts` sorted byte-wise without repeats.
std::vector<std::string> canonical_string_ids(std::span<const std::string> texts);

/// `facts` with `values`, when present, in canonical form.
ExternalStringTypeFactsV0 canonical_facts_digest_payload(const ExternalStringTypeFactsV0& facts);

// ---- Steps of the fixpoint ----

/// The node's transfer applied to `value`: its facts reduced to f, then f
/// (assign), `value` ∩ f (refine), `value` · f (concat) or `value` (join).
AbstractClassValueV0 apply_flow_transfer(const AbstractClassValueV0& value,
                                         const ClassValueFlowNodeV0& node);

/// The join, over the canonical form of `predecessor_ids`, of each one's
/// value in `values` (top tagged missingFlowPredecessor when it has none),
/// starting from `initial`; bottom when there is neither.
AbstractClassValueV0
join_predecessor_flow_values(std::span<const std::string> predecessor_ids, const FlowValues& values,
                             const std::optional<AbstractClassValueV0>& initial);

/// The value the node proposes after `previous`: the transfer of its joined
/// predecessors; at a header the proposal also keeps `previous`, and a refine
/// or concat header transfers each predecessor's value on its own.
AbstractClassValueV0 inflationary_flow_candidate(const ClassValueFlowNodeV0& node,
                                                 const FlowValues& values,
                                                 const AbstractClassValueV0& previous,
                                                 bool is_header);

/// Whether every node's candidate is included in its value (absent: bottom);
/// `loop_headers` by node position. Stops at the first failure.
bool class_value_flow_values_are_post_fixpoint(std::span<const ClassValueFlowNodeV0> nodes,
                                               const FlowValues& values,
                                               const std::vector<bool>& loop_headers);

// ---- Analyses ----

/// The flow analysis of `graph`. Fails only on a repeated node id.
base::Result<ClassValueFlowAnalysisV0> analyze_class_value_flow(const ClassValueFlowGraphV0& graph);

/// The compact JSON digest of one node: solver revision, context key (null
/// when absent), ordinal, id, predecessor ids as listed, boundary effect and
/// transfer (facts in canonical form; a join is {"kind":"join"}).
std::string flow_node_incremental_digest(const std::optional<std::string>& context_key,
                                         uint64_t output_ordinal, const ClassValueFlowNodeV0& node);

/// The graph store input of `graph`: per node in order its id, digest and
/// predecessor ids. Fails on a repeated node id.
base::Result<zavel_incremental::IncrementalGraphInputV0>
class_value_flow_incremental_input(const ClassValueFlowGraphV0& graph,
                                   zavel_incremental::IncrementalRevisionV0 revision);

/// Plans `graph` in `database` and analyses it afresh. `previous` is returned
/// instead (flagged reused) only when the plan has no dirty node, it has the
/// graph's context key and node ids in order, and the fresh analysis equals
/// it: a caller's record is never trusted unchecked. Fails on a repeated node
/// id, before touching the database.
base::Result<ClassValueFlowIncrementalAnalysisV0>
analyze_class_value_flow_incremental_with_database(
    const ClassValueFlowGraphV0& graph, zavel_incremental::ZavelIncrementalDatabaseV0& database,
    const std::optional<ClassValueFlowAnalysisV0>& previous,
    zavel_incremental::IncrementalRevisionV0 revision);

struct FlowHistory;

/// A graph store together with the pass history of every node of the last
/// graph analysed through it. Default-constructed empty; movable, not
/// copyable; one thread at a time.
class ClassValueFlowIncrementalStoreV0 {
public:
  ClassValueFlowIncrementalStoreV0();
  ~ClassValueFlowIncrementalStoreV0();
  ClassValueFlowIncrementalStoreV0(ClassValueFlowIncrementalStoreV0&&) noexcept;
  ClassValueFlowIncrementalStoreV0& operator=(ClassValueFlowIncrementalStoreV0&&) noexcept;

  zavel_incremental::ZavelIncrementalDatabaseV0 database{};

  /// How many analyses through this store recomputed the node `id`.
  uint32_t node_execution_count(std::string_view id) const;

private:
  friend base::Result<ClassValueFlowIncrementalAnalysisV0>
  analyze_class_value_flow_incremental_with_store(const ClassValueFlowGraphV0&,
                                                  ClassValueFlowIncrementalStoreV0&,
                                                  zavel_incremental::IncrementalRevisionV0);
  std::unique_ptr<FlowHistory> history_;
};

/// Plans `graph` in the store's database and analyses it, recomputing only
/// the nodes that are dirty in the plan and everything downstream of them;
/// the other nodes keep their pass histories. The analysis equals
/// `analyze_class_value_flow` of the graph. When a loop header was widened,
/// narrowing and its check run over the whole graph. `reused_previous_analysis`
/// is true when no node had to be recomputed. Fails on a repeated node id,
/// before touching the store.
base::Result<ClassValueFlowIncrementalAnalysisV0>
analyze_class_value_flow_incremental_with_store(const ClassValueFlowGraphV0& graph,
                                                ClassValueFlowIncrementalStoreV0& store,
                                                zavel_incremental::IncrementalRevisionV0 revision);

// ---- Call sites and control-flow graphs ----

/// One call site of a callee: its enclosing call sites, outermost first, and
/// the graph of the call, whose `exit_node_id` node gives the call's value.
struct KLimitedCallSiteFlowInputV0 {
  std::string callee_key{};
  std::vector<std::string> call_site_stack{};
  ClassValueFlowGraphV0 graph{};
  std::string exit_node_id{};
};

/// One call site's result; `exit_value` is joined over its context.
struct KLimitedCallSiteFlowEntryV0 {
  std::string callee_key{};
  std::vector<std::string> call_site_stack{};
  std::string context_key{};
  std::string exit_node_id{};
  AbstractClassValueV0 exit_value{};
  ClassValueFlowAnalysisV0 analysis{};
  bool operator==(const KLimitedCallSiteFlowEntryV0&) const = default;
};

/// The exit values of all call sites of one callee, joined.
struct OneCfaCalleeFlowSummaryV0 {
  std::string callee_key{};
  uint64_t call_site_count = 0;
  AbstractClassValueV0 joined_exit_value{};
  bool operator==(const OneCfaCalleeFlowSummaryV0&) const = default;
};

/// "zavel-abstract-value.k-limited-call-site-flow"; summaries in callee key
/// order.
struct KLimitedCallSiteFlowAnalysisV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-abstract-value.k-limited-call-site-flow";
  std::string context_sensitivity{};  // "<k>-cfa"
  uint64_t max_context_depth = 0;
  std::vector<KLimitedCallSiteFlowEntryV0> entries{};
  std::vector<OneCfaCalleeFlowSummaryV0> callee_summaries{};
  bool operator==(const KLimitedCallSiteFlowAnalysisV0&) const = default;
};

/// callee + "@" + the last `k` call sites joined by " > ", or "<root>" when
/// that leaves none.
std::string k_limited_context_key(const KLimitedCallSiteFlowInputV0& input, uint64_t k);

/// Analyses every call site's graph under its context key and joins exit
/// values per context and per callee. Fails on a graph with a repeated node id.
base::Result<KLimitedCallSiteFlowAnalysisV0>
analyze_k_limited_call_site_flows(std::span<const KLimitedCallSiteFlowInputV0> inputs, uint64_t k);

/// The analyses of `analyze_k_limited_call_site_flows` at each bound of
/// `ks`, in their order, each call site's graph analysed once for all of
/// them.
base::Result<std::vector<KLimitedCallSiteFlowAnalysisV0>>
analyze_k_limited_call_site_flows_at_depths(std::span<const KLimitedCallSiteFlowInputV0> inputs,
                                            std::span<const uint64_t> ks);

/// A block of a control-flow graph: its flow nodes in execution order and the
/// blocks control may pass to (repeats and unknown ids allowed).
struct ClassValueControlFlowBlockV0 {
  std::string id{};
  std::vector<ClassValueFlowNodeV0> nodes{};
  std::vector<std::string> successor_block_ids{};
  bool operator==(const ClassValueControlFlowBlockV0&) const = default;
};

struct ClassValueControlFlowGraphV0 {
  std::string entry_block_id{};
  std::vector<ClassValueControlFlowBlockV0> blocks{};
  std::optional<std::string> context_key{};
  bool operator==(const ClassValueControlFlowGraphV0&) const = default;
};

struct ClassValueControlFlowBlockResultV0 {
  std::string block_id{};
  bool reachable = false;
  std::vector<std::string> node_ids{};
  std::vector<std::string> successor_block_ids{};
  AbstractClassValueV0 exit_value{};
  bool operator==(const ClassValueControlFlowBlockResultV0&) const = default;
};

/// "zavel-abstract-value.control-flow-analysis".
struct ClassValueControlFlowAnalysisV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-abstract-value.control-flow-analysis";
  std::string_view context_sensitivity = "perSuppliedGraph";
  std::optional<std::string> context_key{};
  uint64_t block_count = 0;
  uint64_t edge_count = 0;
  uint64_t reachable_block_count = 0;
  std::vector<std::string> unreachable_block_ids{};
  std::vector<std::string> branch_block_ids{};
  std::vector<std::string> join_block_ids{};
  ClassValueFlowAnalysisV0 flow_analysis{};
  std::vector<ClassValueControlFlowBlockResultV0> blocks{};
  bool operator==(const ClassValueControlFlowAnalysisV0&) const = default;
};

/// The flow analysis over the nodes of the blocks reachable from the entry
/// (predecessors outside them dropped), with the graph's shape. The reachable
/// count includes every successor id met, block or not. Fails on a repeated
/// node id among reachable blocks.
base::Result<ClassValueControlFlowAnalysisV0>
analyze_class_value_control_flow_graph(const ClassValueControlFlowGraphV0& graph);

/// A graph of blocks with 32-bit ids, as the reachability walk reads it.
class ControlFlowEdgeGraphV0 {
public:
  virtual ~ControlFlowEdgeGraphV0() = default;
  /// Per block, in ascending id order, the ids its edges lead to, in edge
  /// order.
  virtual std::vector<std::pair<uint32_t, std::vector<uint32_t>>>
  successor_block_ids_by_source() const = 0;
  /// The block the walk starts from, if any.
  virtual std::optional<uint32_t> entry_block_id() const = 0;
};

/// A plain map from block id to successor ids as a control-flow graph; its
/// entry is block 0. Holds a reference: the map must outlive it.
class BlockSuccessorMapGraphV0 final : public ControlFlowEdgeGraphV0 {
public:
  explicit BlockSuccessorMapGraphV0(const std::map<uint32_t, std::vector<uint32_t>>& successors)
      : successors_(successors) {}
  std::vector<std::pair<uint32_t, std::vector<uint32_t>>>
  successor_block_ids_by_source() const override {
    return {successors_.begin(), successors_.end()};
  }
  std::optional<uint32_t> entry_block_id() const override { return 0; }

private:
  const std::map<uint32_t, std::vector<uint32_t>>& successors_;
};

/// The ids met walking from the entry (the entry included, listed or not);
/// empty without an entry. Explicit stack.
std::set<uint32_t> reachable_control_flow_block_ids(const ControlFlowEdgeGraphV0& graph);

/// The transfer of one SCSS block over abstract CSS values: the three
/// assigning kinds join their value into the incoming one; any other kind
/// passes it through.
struct ScssControlFlowTransfer {
  enum class Kind : uint8_t { Assign, DefaultAssign, GlobalAssign, PassThrough };
  Kind kind = Kind::PassThrough;
  AbstractCssValueV0 value{};
  AbstractCssValueV0 operator()(const AbstractCssValueV0& incoming) const;
};

template <class Transfer> struct BoundedJoinFixpointNodeV0 {
  std::string id{};
  std::vector<std::string> predecessor_ids{};
  Transfer transfer{};  // called with the incoming value, gives the outgoing one
};

template <class V> struct BoundedJoinFixpointNodeResultV0 {
  std::string id{};
  V incoming{};
  V outgoing{};
  bool operator==(const BoundedJoinFixpointNodeResultV0&) const = default;
};

template <class V> struct BoundedJoinFixpointResultV0 {
  std::vector<BoundedJoinFixpointNodeResultV0<V>> nodes{};
  uint64_t iteration_count = 0;
  bool converged = false;
  bool operator==(const BoundedJoinFixpointResultV0&) const = default;
};

/// At most `bound` passes in reverse postorder: a node's incoming value is
/// `entry` without predecessors, else the join (`join(a, b)`) of its
/// canonical predecessors' outgoing values (`missing` for an id that names no
/// node); its outgoing value is its transfer of that. Converged when a pass
/// changes nothing (by `==`). Fails on a repeated node id.
template <class V, class Transfer, class Join>
base::Result<BoundedJoinFixpointResultV0<V>>
analyze_bounded_join_fixpoint(std::span<const BoundedJoinFixpointNodeV0<Transfer>> nodes,
                              uint64_t bound, const V& entry, const V& missing, const Join& join) {
  std::vector<std::string> ids;
  std::vector<std::vector<std::string>> predecessor_ids;
  for (const auto& node : nodes) {
    ids.push_back(node.id);
    predecessor_ids.push_back(canonical_string_ids(node.predecessor_ids));
  }
  auto topology = flow_node_topology(ids, predecessor_ids);
  if (!topology) return tl::unexpected(std::move(topology.error()));
  std::map<std::string_view, uint32_t> index;
  for (uint32_t at = 0; at < ids.size(); ++at) index.emplace(ids[at], at);
  std::vector<V> incoming(nodes.size(), entry);
  std::vector<V> outgoing(nodes.size(), entry);
  const std::vector<uint32_t> order = reverse_postorder_indices(*topology);
  BoundedJoinFixpointResultV0<V> result{.converged = nodes.empty()};
  while (!result.converged && result.iteration_count < bound) {
    ++result.iteration_count;
    bool changed = false;
    for (uint32_t node : order) {
      std::optional<V> in;
      for (const std::string& id : predecessor_ids[node]) {
        const auto found = index.find(id);
        const V& value = found == index.end() ? missing : outgoing[found->second];
        in = in ? join(*in, value) : value;
      }
      V next_in = in ? std::move(*in) : entry;
      V next_out = nodes[node].transfer(next_in);
      if (!(next_in == incoming[node])) {
        incoming[node] = std::move(next_in);
        changed = true;
      }
      if (!(next_out == outgoing[node])) {
        outgoing[node] = std::move(next_out);
        changed = true;
      }
    }
    result.converged = !changed;
  }
  for (uint32_t node = 0; node < nodes.size(); ++node)
    result.nodes.push_back({.id = nodes[node].id,
                            .incoming = std::move(incoming[node]),
                            .outgoing = std::move(outgoing[node])});
  return result;
}

/// Writers: one JSON object per record, keys in the documented order; an
/// absent context key is left out.
void write_json(json_writer::JsonSink& sink, const ClassValueFlowNodeResultV0& result);
void write_json(json_writer::JsonSink& sink, const ClassValueFlowAnalysisV0& analysis);
void write_json(json_writer::JsonSink& sink, const ClassValueFlowIncrementalAnalysisV0& analysis);
void write_json(json_writer::JsonSink& sink, const KLimitedCallSiteFlowEntryV0& entry);
void write_json(json_writer::JsonSink& sink, const OneCfaCalleeFlowSummaryV0& summary);
void write_json(json_writer::JsonSink& sink, const KLimitedCallSiteFlowAnalysisV0& analysis);
void write_json(json_writer::JsonSink& sink, const ClassValueControlFlowBlockResultV0& result);
void write_json(json_writer::JsonSink& sink, const ClassValueControlFlowAnalysisV0& analysis);

}  // namespace zavel_abstract_value::flow
