// Revision planning's plain side: the records a planning step reads and
// writes, the text hash every signature and label is made of, and the graph
// functions that judge one revision of a dependency graph against the one
// before it without the memoized-query database: alpha-equivalence labels
// (which ignore node ids, so that a renamed node is still recognised), the
// whole-graph hash, the shadow oracle that recomputes the dirty set from
// scratch, the invalidation priority plan and the descriptive rule evaluator.
//
// Invariants: nothing here knows the memoized-query framework; the graph store
// and the planning step that use these functions live above it. Every function
// is pure, total over any graph (cycles, repeated ids, dependency ids that name
// no node) and may be called from any thread. No walk recurses: graphs may be
// chains of a hundred thousand nodes. Texts are compared byte by byte
// (`std::string`'s order), and ordered maps and sets keep that order.
#pragma once

#include "base/src/result.hpp"

#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_incremental {

/// A revision number of a graph. JSON {"value": n}.
struct IncrementalRevisionV0 {
  uint64_t value = 0;
  bool operator==(const IncrementalRevisionV0&) const = default;
};

/// The number of a workspace snapshot. JSON {"value": n}.
struct ZavelWorkspaceSnapshotIdV0 {
  uint64_t value = 0;
  bool operator==(const ZavelWorkspaceSnapshotIdV0&) const = default;
};

/// One node as a caller supplies it: dependency ids as given, order and
/// repeats kept.
struct IncrementalNodeInputV0 {
  std::string id{};
  std::string digest{};
  std::vector<std::string> dependency_ids{};
  bool operator==(const IncrementalNodeInputV0&) const = default;
};

/// One complete revision of a graph.
struct IncrementalGraphInputV0 {
  std::vector<IncrementalNodeInputV0> nodes{};
  IncrementalRevisionV0 revision{};
  bool operator==(const IncrementalGraphInputV0&) const = default;
};

/// A node as the graph store keeps it: dependency ids sorted and without
/// repeats.
struct IncrementalSnapshotNodeV0 {
  std::string id{};
  std::string digest{};
  std::vector<std::string> dependency_ids{};
  bool operator==(const IncrementalSnapshotNodeV0&) const = default;
};

/// The stored graph after an upsert, nodes in id order.
struct IncrementalSnapshotV0 {
  std::vector<IncrementalSnapshotNodeV0> nodes{};
  std::string_view schema_version = "0";
  std::string_view product = "zavel-incremental.mnemo-snapshot";
  IncrementalRevisionV0 revision{};
  bool operator==(const IncrementalSnapshotV0&) const = default;
};

/// Why a plan node is dirty.
enum class DirtyReason : uint8_t {
  NewNode,
  InputDigestChanged,
  DependencySetChanged,
  DependencyDirty,
};

/// The texts a dirty reason is written as.
constexpr std::array<std::string_view, 4> enum_texts(DirtyReason) {
  return {"newNode", "inputDigestChanged", "dependencySetChanged", "dependencyDirty"};
}

/// One node of a computation plan.
struct IncrementalComputationNodeV0 {
  std::string id{};
  std::string digest{};
  std::vector<std::string> dependency_ids{};  // as supplied
  bool dirty = false;
  std::vector<DirtyReason> reasons{};
  IncrementalRevisionV0 changed_at{};
  IncrementalRevisionV0 verified_at{};
  bool value_equal_to_previous = false;
  std::string alpha_equivalence_hash{};
  bool operator==(const IncrementalComputationNodeV0&) const = default;
};

/// A hash of the whole graph that ignores node ids.
struct IncrementalAlphaEquivalenceHashV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-incremental.alpha-equivalence-hash";
  std::string_view feature_gate = "incremental-alpha-equivalence-hash-v0";
  std::string_view claim_level = "fixtureWitnessAlphaRenamingStableHash";
  bool theorem_claimed = false;
  std::string hash{};
  uint64_t normalized_node_count = 0;
  uint64_t normalized_edge_count = 0;
  bool operator==(const IncrementalAlphaEquivalenceHashV0&) const = default;
};

/// The dirty set a planning step found beside the one recomputed from
/// scratch without signatures.
struct IncrementalShadowDeltaOracleV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-incremental.shadow-delta-oracle";
  std::string_view feature_gate = "incremental-shadow-delta-v0";
  std::string_view claim_level = "sampledFixtureWitnessNotEquivalenceProof";
  bool theorem_claimed = false;
  bool sampled_shadow_witness_ready = false;
  std::vector<std::string> incremental_dirty_ids{};   // byte-wise order
  std::vector<std::string> from_scratch_dirty_ids{};  // byte-wise order
  bool incremental_matches_from_scratch_delta = false;
  bool dbsp_zset_claim_ready = false;
  bool performance_benchmark_claim_ready = false;
  bool operator==(const IncrementalShadowDeltaOracleV0&) const = default;
};

/// How an entry of the priority plan was scored.
enum class PriorityKind : uint8_t {
  EditDistanceCascadeMarginWeighted,
  DirtyNodeDefault,
};

/// The texts a priority kind is written as.
constexpr std::array<std::string_view, 2> enum_texts(PriorityKind) {
  return {"editDistanceCascadeMarginWeighted", "dirtyNodeDefault"};
}

/// One dirty node in the order it should be recomputed.
struct IncrementalInvalidationPriorityEntryV0 {
  std::string node_id{};
  uint64_t priority_rank = 0;  // from 1
  uint64_t priority_score = 0;
  PriorityKind priority_kind = PriorityKind::DirtyNodeDefault;
  bool metric_consumed = false;
  std::optional<uint64_t> edit_distance_total{};
  std::optional<uint64_t> cascade_margin_abs_distance{};
  bool bridge_checked = false;
  bool operator==(const IncrementalInvalidationPriorityEntryV0&) const = default;
};

/// The dirty nodes of a plan, highest priority first.
struct IncrementalInvalidationPriorityPlanV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-incremental.invalidation-priority-plan";
  std::string_view feature_gate = "incremental-edit-distance-priority-v0";
  std::string_view claim_level = "fixtureWitnessSchedulerPriority";
  bool theorem_claimed = false;
  bool public_safety_claim_ready = false;
  std::string_view calibration_stage = "fixtureWitnessDistanceMarginWeightedV0";
  std::string_view weight_profile = "editDistance10+cascadeMargin3+bridgeChecked1";
  uint64_t metric_input_count = 0;
  uint64_t dirty_node_count = 0;
  uint64_t metric_consumed_count = 0;
  std::vector<std::string> prioritized_dirty_node_ids{};
  std::vector<IncrementalInvalidationPriorityEntryV0> entries{};
  bool operator==(const IncrementalInvalidationPriorityPlanV0&) const = default;
};

/// What a caller knows of the cost of recomputing one node; in memory only.
struct IncrementalPriorityMetricRowV0 {
  std::string node_id{};
  uint64_t edit_distance_total = 0;
  uint64_t cascade_margin_abs_distance = 0;
  bool bridge_checked = false;
  bool operator==(const IncrementalPriorityMetricRowV0&) const = default;
};

/// For every supplied node, in id order, whether it must be recomputed and
/// why, with the check records that travel with the plan.
struct IncrementalComputationPlanV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-incremental.computation-plan";
  IncrementalRevisionV0 revision{};
  uint64_t node_count = 0;
  uint64_t dirty_node_count = 0;
  uint64_t changed_input_count = 0;
  uint64_t new_node_count = 0;
  uint64_t removed_node_count = 0;
  uint64_t dependency_dirty_count = 0;
  IncrementalAlphaEquivalenceHashV0 alpha_equivalence_graph_hash{};
  IncrementalShadowDeltaOracleV0 shadow_delta_oracle{};
  IncrementalInvalidationPriorityPlanV0 invalidation_priority_plan{};
  std::vector<IncrementalComputationNodeV0> nodes{};
  bool operator==(const IncrementalComputationPlanV0&) const = default;
};

/// One dirty rule stated as a Datalog rule; in memory only. The texts are
/// static.
struct DatalogRuleEvaluatorRuleV0 {
  std::string_view name{};
  std::string_view head{};
  std::vector<std::string_view> body{};
  std::string_view source_product{};
  bool operator==(const DatalogRuleEvaluatorRuleV0&) const = default;
};

/// The dirty rules of a plan, stated beside it. Descriptive: the plan's
/// decisions come from signatures, not from running these rules. In memory
/// only.
struct DatalogRuleEvaluatorV0 {
  std::vector<std::string_view> relations{};
  std::vector<DatalogRuleEvaluatorRuleV0> rules{};
  IncrementalComputationPlanV0 computation_plan{};
  std::string_view schema_version = "0";
  std::string_view product = "zavel-incremental.datalog-rule-evaluator";
  std::string_view contract = "typedContractOverMnemoDemandPlan";
  std::string_view backing_product = "zavel-incremental.mnemo-backed-computation-plan";
  IncrementalRevisionV0 revision{};
  uint64_t rule_count = 0;
  uint64_t relation_count = 0;
  uint64_t input_fact_count = 0;
  uint64_t derived_dirty_count = 0;
  uint64_t dependency_dirty_count = 0;
  uint64_t iteration_bound = 0;
  bool theorem_claimed = false;
  bool closure_consistent = false;
  bool operator==(const DatalogRuleEvaluatorV0&) const = default;
};

/// The result of one planning step; in memory only.
struct IncrementalDatabaseUpdateV0 {
  IncrementalComputationPlanV0 computation_plan{};
  DatalogRuleEvaluatorV0 datalog_evaluator{};
  IncrementalSnapshotV0 snapshot{};
  std::string_view schema_version = "0";
  std::string_view product = "zavel-incremental.mnemo-database-update";
  bool operator==(const IncrementalDatabaseUpdateV0&) const = default;
};

/// Node id → alpha-equivalence hash (16 hexadecimal digits), in id order.
using AlphaHashesById = std::map<std::string, std::string>;

/// 64-bit FNV-1a over the bytes of `text`, written as exactly 16 lowercase
/// hexadecimal digits. Every signature and label is made of it.
std::string hex16(std::string_view text);

/// Whether any segment of `path`, split at line feeds (every segment, the
/// empty last one included), equals `id`. The empty path holds one empty
/// segment, so it contains only the empty id.
bool path_contains_id(std::string_view path, std::string_view id);

/// Whether `node` is unchanged against its previous self: the same digest and
/// the same dependency list position by position. The previous list is
/// stored sorted and without repeats, so a node supplied with its
/// dependencies out of order or repeated is never identical.
bool is_identical_to_previous(const IncrementalNodeInputV0& node,
                              const IncrementalSnapshotNodeV0& previous);

/// Alpha-equivalence hashes by iterated relabelling, in which ids never enter
/// a label: a node starts as hex16("digest=" + digest) and each pass relabels
/// it as hex16("digest=" + digest + ";deps=" + parts), the parts being the
/// current labels of its dependencies, or "external:" + id for an id that
/// names no node, sorted byte-wise and joined by ",". The passes run per
/// strongly connected component of the dependency graph, a component after
/// every component it depends on, whose labels are then final: they stop at
/// the first that changes nothing, or after the component's node count + 1
/// passes, which around a cycle decides the result. A node on no cycle thus
/// gets its label from its dependencies' final labels, as passes over a whole
/// acyclic graph end. Of nodes with equal ids the later one holds the label.
/// Any order of `nodes` gives the same result.
///
/// Cost: each node is relabelled at most its component's node count + 1
/// times, so a graph whose cycles are small is labelled in linear time.
AlphaHashesById
alpha_equivalence_hashes_for_snapshot_nodes(std::span<const IncrementalSnapshotNodeV0> nodes);

/// The same over nodes as supplied (dependency order and repeats as given).
AlphaHashesById alpha_equivalence_hashes_by_node(std::span<const IncrementalNodeInputV0> nodes);

/// The same over stored nodes.
AlphaHashesById
alpha_equivalence_hashes_by_snapshot_nodes(std::span<const IncrementalSnapshotNodeV0> nodes);

/// Alpha hash → the previous node bearing it, holding only hashes borne by
/// exactly one previous node (two nodes with one hash can never tell a
/// renamed node which of them it was). A node whose id has no hash in
/// `previous_alpha` bears none.
std::map<std::string, IncrementalSnapshotNodeV0>
unique_previous_nodes_by_alpha_hash(std::span<const IncrementalSnapshotNodeV0> previous_nodes,
                                    const AlphaHashesById& previous_alpha);

/// The whole-graph hash of `nodes`, given their alpha hashes: the hashes
/// sorted and joined by "|", under the number of distinct ids and the number
/// of edges (per supplied node, repeats included, its distinct dependency
/// ids).
IncrementalAlphaEquivalenceHashV0
summarize_incremental_alpha_equivalence_hash_v0(std::span<const IncrementalNodeInputV0> nodes,
                                                const AlphaHashesById& alpha);

/// Recomputes the dirty set of `graph` without signatures and compares it
/// with `dirty_ids`. Seeds are the nodes that are not identical to the
/// previous node of their id and either changed their digest against it or
/// match no previous node by a unique alpha hash (every node without a
/// previous snapshot); the dirty set is every node
/// that depends on a seed, directly or not, and the seeds. Linear in the
/// graph: the closure walks reverse edges once.
IncrementalShadowDeltaOracleV0
summarize_incremental_shadow_delta_oracle_v0(const IncrementalGraphInputV0& graph,
                                             const std::optional<IncrementalSnapshotV0>& previous,
                                             const std::set<std::string>& dirty_ids);

/// The same, given what planning has already worked out: `alpha`, the alpha
/// hashes of `graph`'s nodes, and `unique_previous`, the unique previous nodes
/// by alpha hash of `previous` (both read only when `previous` is present).
IncrementalShadowDeltaOracleV0 summarize_incremental_shadow_delta_oracle_v0(
    const IncrementalGraphInputV0& graph, const std::optional<IncrementalSnapshotV0>& previous,
    const std::set<std::string>& dirty_ids, const AlphaHashesById& alpha,
    const std::map<std::string, IncrementalSnapshotNodeV0>& unique_previous);

/// Orders the dirty nodes of a plan. A node with a metric row (the later row
/// for a repeated id) scores 10 × edit distance + 3 × cascade margin + 1 when
/// bridge-checked + 1000, saturating at the largest unsigned 64-bit value;
/// one without scores 1000. Highest score first, ties by id.
IncrementalInvalidationPriorityPlanV0 summarize_incremental_invalidation_priority_plan_v0(
    std::span<const IncrementalComputationNodeV0> plan_nodes,
    std::span<const IncrementalPriorityMetricRowV0> metric_rows);

/// Whether no clean node of `plan` lists a dirty node among its dependencies.
bool is_closure_consistent(const IncrementalComputationPlanV0& plan);

/// The rule evaluator stated over `plan`: the fixed relations and rules, a
/// copy of the plan, its counts, and whether its dirty set is closed.
DatalogRuleEvaluatorV0
summarize_datalog_rule_evaluator_v0(const IncrementalComputationPlanV0& plan);

/// Writers: each record as one JSON object, keys in their fixed order, the
/// versioned ones headed by "schemaVersion" and "product"; an absent distance
/// of a priority entry is null.
void write_json(json_writer::JsonSink& sink, IncrementalRevisionV0 revision);
void write_json(json_writer::JsonSink& sink, ZavelWorkspaceSnapshotIdV0 id);
void write_json(json_writer::JsonSink& sink, const IncrementalSnapshotNodeV0& node);
void write_json(json_writer::JsonSink& sink, const IncrementalSnapshotV0& snapshot);
void write_json(json_writer::JsonSink& sink, const IncrementalComputationNodeV0& node);
void write_json(json_writer::JsonSink& sink, const IncrementalComputationPlanV0& plan);
void write_json(json_writer::JsonSink& sink, const IncrementalAlphaEquivalenceHashV0& hash);
void write_json(json_writer::JsonSink& sink, const IncrementalShadowDeltaOracleV0& oracle);
void write_json(json_writer::JsonSink& sink, const IncrementalInvalidationPriorityEntryV0& entry);
void write_json(json_writer::JsonSink& sink, const IncrementalInvalidationPriorityPlanV0& plan);

/// Reads {"value": n} with n an unsigned 64-bit integer; other keys are
/// skipped. A failure reads "<path>: <reason> at line L column C" (no path at
/// the top): anything but an object is "invalid type: <what was found>,
/// expected struct ZavelWorkspaceSnapshotIdV0", a missing "value" is "missing
/// field `value`", a value of another type "invalid type: <what>, expected
/// u64" and a negative or too large one "invalid value: integer `n`,
/// expected u64"; malformed JSON names its fault.
base::Result<ZavelWorkspaceSnapshotIdV0> read_workspace_snapshot_id(std::string_view json_text);

}  // namespace zavel_incremental
