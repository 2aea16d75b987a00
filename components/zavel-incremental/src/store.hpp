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
// computation per node however many paths reach it. A dependency cycle is
// found only by the framework's on-stack test (`is_active`): while a node is
// being computed, a dependency whose own memo is running is a cycle part.
// Every id, the empty one included, is an ordinary id. Signatures are
// settled bottom-up by an explicit-stack walk before they are asked for, so a
// first computation on an acyclic chain of any length recurses one level;
// only a dependency cycle is computed inside the node where the walk entered
// it, as deep as the cycle is long. That entry node is the one the cycle's
// members see as the cycle part (the walk enters the graph in id order).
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

struct ReadMnemoIncrementalNodeDigest;
struct ReadMnemoIncrementalNodeDependencyIds;
struct ReadMnemoIncrementalNodeDependencyEdges;
struct SummarizeMnemoIncrementalNodeSnapshot;
struct ReadMnemoFileRevisionSyntaxKey;
struct IndexMnemoIncrementalNodesById;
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
                   ReadMnemoIncrementalNodeValue, ReadMnemoIncrementalNodeDirtySignature>;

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

/// A readable rendering of the node's dependency tree:
/// id + "=" + digest + ";deps=[" + parts joined by "," + "]", one part per
/// dependency edge: the dependency's own value text, d + "=<cycle>" when its
/// memo is running, or d + "=<missing>" when the graph has no node d. The
/// text renders a tree, so shared dependencies appear once per path to them.
struct ReadMnemoIncrementalNodeValue {
  static constexpr std::string_view NAME = "read_mnemo_incremental_node_value";
  using Key = MnemoGraphNodeHandle;
  using Value = std::string;
  static Value compute(ZavelMnemoDatabaseV0& db, Key graph_node);
};

/// hex16("digest=" + digest + ";deps=[" + parts joined by "," + "]"), one
/// part per dependency edge: the dependency's signature, hex16("cycle:" + d)
/// when its memo is running, or hex16("missing:" + d). The node's id does not
/// enter it.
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
  /// date, dependencies first, with an explicit stack; skips what was settled
  /// in the current revision.
  void settle_signatures(std::span<const MnemoNodeHandle> roots);

  /// `settle_signatures` of every stored node, right after `upsert_slots`
  /// stored `slots`, whose slots are the stored nodes `handles` in order:
  /// dependencies are read from the index instead of the database.
  void settle_slot_signatures(const SlotGraph& slots, std::span<const MnemoNodeHandle> handles);

  /// The walk of `settle_signatures`, `list_dependencies(node, out)` appending
  /// the stored nodes `node` depends on, in id order.
  template <class ListDependencies>
  void settle_signatures_with(std::span<const MnemoNodeHandle> roots,
                              ListDependencies list_dependencies);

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
