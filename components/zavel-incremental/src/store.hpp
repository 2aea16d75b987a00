// The incremental graph store on the memoized-query database, and planning on
// top of it. A caller hands the store, revision after revision, the complete
// node list of a dependency graph; the store keeps the nodes as framework
// inputs, writes only the fields that changed, and answers for any node a
// dirty signature: a hash of its digest over the signatures of everything it
// depends on. Planning compares signatures across revisions to tell which
// nodes must be recomputed, and builds the check records of `lib`.
//
// Invariants: one memo per node and function (keyed by the interned (graph,
// node) pair), never one per dependency path, so a walk costs one
// computation per node however many paths reach it. No memo ever reads a
// memo of its own dependency cycle: the cycles of a graph (its strongly
// connected components of two or more nodes) are found once, by one tracked
// partition of the whole graph, and a cycle is signed as a whole by one memo
// that reads only the signatures of what lies outside it. So every signature
// (and every value text short of its depth cut) is a function of the graph
// alone, whichever node is read first, and a cycle never reaches the
// framework as a re-entrant query. Every id, the empty one included, is an
// ordinary id. Signatures are settled in the order of the graph's components,
// each after every component it depends on, before they are asked for, so a
// first computation recurses one level whatever the shape of the graph.
//
// Threads: a store is used by one thread at a time; its owner holds it
// exclusively while upserting or planning.
#pragma once

#include "memo/src/memo.hpp"
#include "zavel-incremental/src/lib.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_map>
#include <utility>
#include <vector>

namespace zavel_incremental {

class SlotGraph;

/// One node of a graph as a framework input; `dependency_ids` as supplied,
/// order and repeats kept.
struct MnemoIncrementalNodeInputV0 {
  std::string id{};
  std::string digest{};
  std::vector<std::string> dependency_ids{};
  static constexpr auto FIELDS =
      std::tuple{&MnemoIncrementalNodeInputV0::id, &MnemoIncrementalNodeInputV0::digest,
                 &MnemoIncrementalNodeInputV0::dependency_ids};
};

/// The node list of one graph, as framework input handles.
struct MnemoIncrementalGraphInputV0 {
  std::vector<memo::Handle<MnemoIncrementalNodeInputV0>> nodes{};
  static constexpr auto FIELDS = std::tuple{&MnemoIncrementalGraphInputV0::nodes};
};

/// The syntax of one file at one revision.
struct MnemoIncrementalFileRevisionInputV0 {
  uint32_t file_id = 0;
  uint64_t revision = 0;
  std::string syntax_node_id{};
  static constexpr auto FIELDS = std::tuple{&MnemoIncrementalFileRevisionInputV0::file_id,
                                            &MnemoIncrementalFileRevisionInputV0::revision,
                                            &MnemoIncrementalFileRevisionInputV0::syntax_node_id};
};

/// The key of the per-node walks: a node of a graph.
struct MnemoIncrementalGraphNodeV0 {
  using Tuple = std::tuple<memo::Handle<MnemoIncrementalGraphInputV0>,
                           memo::Handle<MnemoIncrementalNodeInputV0>>;
};

using MnemoNodeHandle = memo::Handle<MnemoIncrementalNodeInputV0>;
using MnemoGraphHandle = memo::Handle<MnemoIncrementalGraphInputV0>;
using MnemoGraphNodeHandle = memo::Handle<MnemoIncrementalGraphNodeV0>;

/// The dependency cycles of a graph: its strongly connected components of two
/// or more nodes, along the dependency edges the walks read (ids that name no
/// node left out). A node whose only cycle is an edge to itself lies on none.
struct MnemoIncrementalCyclesV0 {
  std::vector<MnemoNodeHandle> members{};  // cycle after cycle, each in id order
  std::vector<uint32_t> cycle_begin{};     // per cycle, its first place in `members`; then the end
  std::unordered_map<uint32_t, uint32_t> place_of{};  // by node input index, its place in `members`
  bool operator==(const MnemoIncrementalCyclesV0&) const = default;
};

/// Where a node lies on its dependency cycle: the cycle's first member in id
/// order, whose memo signs the cycle, and the node's position among the
/// members in id order.
struct MnemoIncrementalCyclePlaceV0 {
  MnemoNodeHandle first_member{};
  uint32_t position = 0;
  bool operator==(const MnemoIncrementalCyclePlaceV0&) const = default;
};

struct ReadMnemoIncrementalNodeDigest;
struct ReadMnemoIncrementalNodeDependencyIds;
struct ReadMnemoIncrementalNodeDependencyEdges;
struct SummarizeMnemoIncrementalNodeSnapshot;
struct ReadMnemoFileRevisionSyntaxKey;
struct IndexMnemoIncrementalNodesById;
struct PartitionMnemoIncrementalCycles;
struct ReadMnemoIncrementalNodeCycle;
struct SignMnemoIncrementalCycle;
struct ReadMnemoIncrementalNodeValue;
struct ReadMnemoIncrementalNodeDirtySignature;

/// The memoized-query database of this component's inputs and tracked
/// functions. Default-constructed empty; installs no observer.
using ZavelMnemoDatabaseV0 =
    memo::Database<MnemoIncrementalGraphInputV0, MnemoIncrementalNodeInputV0,
                   MnemoIncrementalFileRevisionInputV0, MnemoIncrementalGraphNodeV0,
                   ReadMnemoIncrementalNodeDigest, ReadMnemoIncrementalNodeDependencyIds,
                   ReadMnemoIncrementalNodeDependencyEdges, SummarizeMnemoIncrementalNodeSnapshot,
                   ReadMnemoFileRevisionSyntaxKey, IndexMnemoIncrementalNodesById,
                   PartitionMnemoIncrementalCycles, ReadMnemoIncrementalNodeCycle,
                   SignMnemoIncrementalCycle, ReadMnemoIncrementalNodeValue,
                   ReadMnemoIncrementalNodeDirtySignature>;

/// The node's `digest`.
struct ReadMnemoIncrementalNodeDigest {
  static constexpr std::string_view NAME = "read_mnemo_incremental_node_digest";
  using Key = MnemoNodeHandle;
  using Value = std::string;
  static Value compute(ZavelMnemoDatabaseV0& db, Key node);
};

/// The node's `dependency_ids`, sorted byte-wise, repeats removed.
struct ReadMnemoIncrementalNodeDependencyIds {
  static constexpr std::string_view NAME = "read_mnemo_incremental_node_dependency_ids";
  using Key = MnemoNodeHandle;
  using Value = std::vector<std::string>;
  static Value compute(ZavelMnemoDatabaseV0& db, Key node);
};

/// The same list as `ReadMnemoIncrementalNodeDependencyIds`, a memo of its
/// own; the walks read this one.
struct ReadMnemoIncrementalNodeDependencyEdges {
  static constexpr std::string_view NAME = "read_mnemo_incremental_node_dependency_edges";
  using Key = MnemoNodeHandle;
  using Value = std::vector<std::string>;
  static Value compute(ZavelMnemoDatabaseV0& db, Key node);
};

/// The node as stored: id, digest, dependency ids sorted and without repeats.
struct SummarizeMnemoIncrementalNodeSnapshot {
  static constexpr std::string_view NAME = "summarize_mnemo_incremental_node_snapshot";
  using Key = MnemoNodeHandle;
  using Value = IncrementalSnapshotNodeV0;
  static Value compute(ZavelMnemoDatabaseV0& db, Key node);
};

/// "file=<file_id>;revision=<revision>;syntax=<syntax_node_id>", numbers in
/// decimal.
struct ReadMnemoFileRevisionSyntaxKey {
  static constexpr std::string_view NAME = "read_mnemo_file_revision_syntax_key";
  using Key = memo::Handle<MnemoIncrementalFileRevisionInputV0>;
  using Value = std::string;
  static Value compute(ZavelMnemoDatabaseV0& db, Key file_revision);
};

/// The graph's nodes by id, the first node of an id winning. Reads the node
/// list and every node's `id`, so it re-runs only when those change.
struct IndexMnemoIncrementalNodesById {
  static constexpr std::string_view NAME = "index_mnemo_incremental_nodes_by_id";
  using Key = MnemoGraphHandle;
  using Value = std::unordered_map<std::string, MnemoNodeHandle>;
  static Value compute(ZavelMnemoDatabaseV0& db, Key graph);
};

/// The graph's dependency cycles, found for the whole graph at once. Reads the
/// node list, the index and every node's dependency edges, so it re-runs on any
/// change of the graph's shape (never on a digest alone), and its value changes
/// only when a cycle does.
struct PartitionMnemoIncrementalCycles {
  static constexpr std::string_view NAME = "partition_mnemo_incremental_cycles";
  using Key = MnemoGraphHandle;
  using Value = MnemoIncrementalCyclesV0;
  static Value compute(ZavelMnemoDatabaseV0& db, Key graph);
};

/// The node's place on its dependency cycle, or none when it lies on none. It
/// stands between the partition and the walks: re-run whenever the partition
/// changes, its value, and so the walks of the node, change only when the
/// node's own cycle does.
struct ReadMnemoIncrementalNodeCycle {
  static constexpr std::string_view NAME = "read_mnemo_incremental_node_cycle";
  using Key = MnemoGraphNodeHandle;
  using Value = std::optional<MnemoIncrementalCyclePlaceV0>;
  static Value compute(ZavelMnemoDatabaseV0& db, Key graph_node);
};

/// The dirty signatures of the members of the cycle through the key's node (the
/// cycle's first member, by convention), in id order; empty when the node lies
/// on no cycle. Each member has a local text "digest=" + digest + ";deps=[" +
/// parts joined by "," + "]", one part per dependency edge: hex16("cycle:" + d)
/// for a member of the cycle (itself included), the signature of a node outside
/// it, or hex16("missing:" + d). The cycle's hash is hex16("cycle=[" + the
/// hex16 of every member's local text, in id order, joined by "," + "]"), and
/// a member's signature is hex16(local text + ";cycle=" + the cycle's hash).
struct SignMnemoIncrementalCycle {
  static constexpr std::string_view NAME = "sign_mnemo_incremental_cycle";
  using Key = MnemoGraphNodeHandle;
  using Value = std::vector<std::string>;
  static Value compute(ZavelMnemoDatabaseV0& db, Key graph_node);
};

/// A readable rendering of the node's dependency tree:
/// id + "=" + digest + ";deps=[" + parts joined by "," + "]", one part per
/// dependency edge: d + "=<cycle>" when d is the node itself or lies on its
/// cycle, d + "=<missing>" when the graph has no node d, or else the
/// dependency's own value text. The text renders a tree cut at cycles, so
/// shared dependencies appear once per path to them. Value texts are not
/// settled bottom up (planning never reads them): a direct read walks a chain
/// of dependencies one computation inside the other, and past 1,024 nested
/// computations a part is cut to d + "=<cycle>" as well, so that the native
/// stack stays bounded.
struct ReadMnemoIncrementalNodeValue {
  static constexpr std::string_view NAME = "read_mnemo_incremental_node_value";
  using Key = MnemoGraphNodeHandle;
  using Value = std::string;
  static Value compute(ZavelMnemoDatabaseV0& db, Key graph_node);
};

/// A node on no dependency cycle signs as hex16("digest=" + digest + ";deps=["
/// + parts joined by "," + "]"), one part per dependency edge: the dependency's
/// signature, hex16("cycle:" + d) when d is the node itself, or
/// hex16("missing:" + d); a member of a cycle takes its signature from
/// `SignMnemoIncrementalCycle`. Either way the signature covers the digest and
/// dependency edges of every node the node reaches, and does not depend on the
/// order in which nodes are read. The node's own id does not enter it (nor do
/// ids on an acyclic graph at all); around a cycle the members' ids do, through
/// their "cycle:" parts.
struct ReadMnemoIncrementalNodeDirtySignature {
  static constexpr std::string_view NAME = "read_mnemo_incremental_node_dirty_signature";
  using Key = MnemoGraphNodeHandle;
  using Value = std::string;
  static Value compute(ZavelMnemoDatabaseV0& db, Key graph_node);
};

/// The node of `graph` whose id equals `id` byte for byte (the first such in
/// the node list), or none. Answered from the memoized index; inside a tracked
/// function the index becomes a dependency of it.
std::optional<MnemoNodeHandle> find_mnemo_incremental_node_by_id(ZavelMnemoDatabaseV0& database,
                                                                 MnemoGraphHandle graph,
                                                                 std::string_view id);

/// The plan and snapshot of one planning step, without the rule evaluator
/// stated over them; in memory only.
struct IncrementalPlanningStepV0 {
  IncrementalComputationPlanV0 computation_plan{};
  IncrementalSnapshotV0 snapshot{};
};

/// A graph store. Default-constructed empty: no previous snapshot, a fresh
/// database, no nodes and no graph input. Movable, not copyable; one thread at
/// a time.
class ZavelIncrementalDatabaseV0 {
public:
  /// The snapshot of the last planning step; written only by planning.
  std::optional<IncrementalSnapshotV0> previous_snapshot{};
  ZavelMnemoDatabaseV0 database{};
  /// The node input of each id of the latest graph, byte-wise id order.
  std::map<std::string, MnemoNodeHandle> node_inputs_by_id{};
  std::optional<MnemoGraphHandle> graph_input{};

  /// Makes the store hold exactly the nodes of `graph`: nodes of a new id get
  /// new inputs, nodes of a known id have their digest and dependency list
  /// set only when they differ, and the graph input's node list is set only
  /// when it differs. Of repeated ids the last in a stable sort by id wins.
  /// Returns the snapshot of the stored nodes in id order under `graph`'s
  /// revision; `previous_snapshot` is left alone.
  IncrementalSnapshotV0 upsert_graph_input(const IncrementalGraphInputV0& graph);

  /// The dirty signature of the node `id`, or none when the store has no
  /// graph yet or no node of that id.
  std::optional<std::string> node_dirty_signature(std::string_view id);

  /// `plan_and_upsert_graph_input_with_priority_inputs` without metric rows.
  IncrementalDatabaseUpdateV0 plan_and_upsert_graph_input(const IncrementalGraphInputV0& graph);

  /// Judges `graph` against the previous planning step, upserts it and makes
  /// its snapshot the previous one. A node is clean when its signature equals
  /// that of the previous node it was matched with (by id when identical,
  /// else by a unique alpha hash, else by id); a node whose digest differs
  /// from the previous node of its id is dirty whatever the alpha match says.
  /// Planning an unchanged graph re-executes no tracked function.
  IncrementalDatabaseUpdateV0 plan_and_upsert_graph_input_with_priority_inputs(
      const IncrementalGraphInputV0& graph,
      std::span<const IncrementalPriorityMetricRowV0> metric_rows);

  /// `plan_and_upsert_graph_input` for a caller that reads only the plan and
  /// the snapshot: the same step, without stating the rule evaluator (and its
  /// copy of the plan).
  IncrementalPlanningStepV0
  plan_and_upsert_graph_input_without_evaluator(const IncrementalGraphInputV0& graph);

private:
  /// `upsert_graph_input` over an index of the graph's nodes.
  IncrementalSnapshotV0 upsert_slots(const SlotGraph& slots, IncrementalRevisionV0 revision);

  IncrementalPlanningStepV0 plan_step(const IncrementalGraphInputV0& graph,
                                      std::span<const IncrementalPriorityMetricRowV0> metric_rows);

  /// Brings the signatures of `roots` and of everything they depend on up to
  /// date, component after component in dependency order; skips what was
  /// settled in the current revision.
  void settle_signatures(std::span<const MnemoNodeHandle> roots);

  /// `settle_signatures` of every stored node, right after `upsert_slots`
  /// stored `slots`, whose slots are the stored nodes `handles` in order:
  /// dependencies are read from the index instead of the database.
  void settle_slot_signatures(const SlotGraph& slots, std::span<const MnemoNodeHandle> handles);

  /// Asks for the signature of every node of `nodes` (a graph of dense ids, as
  /// the walks of `platform/graph` read one, whose memo keys `keys` gives by
  /// id) that `roots` reach through nodes not settled in this revision, a
  /// component after every component it depends on, and marks them settled.
  template <class Nodes>
  void settle_in_component_order(const Nodes& nodes, std::span<const MnemoGraphNodeHandle> keys,
                                 std::span<const uint32_t> roots);

  /// Whether the signature of `key` was settled in this revision.
  bool is_settled(MnemoGraphNodeHandle key);

  // By interned (graph, node) index: the revision its signature, and those of
  // all it depends on, were last brought up to date in (0: never).
  std::vector<memo::Revision> signature_settled_at_{};
  // The signature of every node of the last planned graph by position in the
  // snapshot it wrote (by slot), as the database gave them in revision
  // `last_signatures_revision_`; the next planning step takes them as the
  // previous signatures when the database is still in that revision and the
  // previous snapshot is still that one.
  std::vector<std::optional<std::string>> last_signatures_{};
  std::optional<memo::Revision> last_signatures_revision_{};
  // The snapshot the last planning step wrote into `previous_snapshot`, with
  // its alpha labels by position and its uniquely borne labels (label,
  // position, sorted): the next step takes them instead of labelling the
  // previous graph again while `previous_snapshot` still equals it.
  std::optional<IncrementalSnapshotV0> labelled_snapshot_{};
  std::vector<uint64_t> labelled_snapshot_labels_{};
  std::vector<std::pair<uint64_t, std::size_t>> labelled_snapshot_unique_{};
  // The supplied positions of the last planned graph in a stable sort by id:
  // the next graph, when its ids stand where they stood, needs no sort.
  std::vector<std::size_t> last_sorted_positions_{};
};

}  // namespace zavel_incremental
