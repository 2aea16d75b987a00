/*
 * Maps the incremental records to JSON through constant tables, each pairing JSON keys with
 * pointers to a record's members. A `write_json` overload hands its record and the matching table
 * to `json_record::write_object`, so the key names live in the tables and the overloads hold no
 * format of their own. Key groups shared by several records come from small templates that are
 * spliced into the tables at compile time. The workspace snapshot id is the one record that is
 * also read back, through the same table that writes it.
 */
#include "zavel-incremental/src/lib.hpp"

#include "json_record/src/record.hpp"

namespace zavel_incremental {

using json_record::field;
using json_writer::JsonSink;

namespace {

// The keys every versioned record starts with.
template <class Record> constexpr auto header() {
  // Spliced into the snapshot, the computation plan, the alpha hash, the oracle and the priority
  // plan, so a key changed here changes in all five. `Record` must have both members under these
  // names or the table using it does not compile. `constexpr` is required because the tables are
  // constants.
  return json_record::group(field("schemaVersion", &Record::schema_version),
                            field("product", &Record::product));
}

// What a check record claims, right after its header.
template <class Record> constexpr auto claim() {
  // Used by the alpha hash, the oracle and the priority plan; the snapshot and the computation
  // plan carry the header without these keys.
  return json_record::group(field("featureGate", &Record::feature_gate),
                            field("claimLevel", &Record::claim_level),
                            field("theoremClaimed", &Record::theorem_claimed));
}

// The keys a graph node opens with, stored or planned.
template <class Record> constexpr auto node_keys() {
  return json_record::group(field("id", &Record::id), field("digest", &Record::digest),
                            field("dependencyIds", &Record::dependency_ids));
}

}  // namespace

// A revision is written as an object with a `value` key, not as a bare value.
static constexpr auto REVISION =
    json_record::table<IncrementalRevisionV0>(field("value", &IncrementalRevisionV0::value));

// Serves both directions: `write_json` and `read_json` take this one table, so renaming the key
// also stops previously written ids from matching it.
static constexpr auto WORKSPACE_SNAPSHOT_ID = json_record::named_table<ZavelWorkspaceSnapshotIdV0>(
    "struct ZavelWorkspaceSnapshotIdV0", field("value", &ZavelWorkspaceSnapshotIdV0::value));

static constexpr auto SNAPSHOT_NODE =
    json_record::table<IncrementalSnapshotNodeV0>(node_keys<IncrementalSnapshotNodeV0>());

static constexpr auto SNAPSHOT = json_record::table<IncrementalSnapshotV0>(
    header<IncrementalSnapshotV0>(), field("revision", &IncrementalSnapshotV0::revision),
    field("nodes", &IncrementalSnapshotV0::nodes));

using ComputationNode = IncrementalComputationNodeV0;
// Opens with the same three keys as a snapshot node, then adds what planning found out about the
// node.
static constexpr auto COMPUTATION_NODE = json_record::table<ComputationNode>(
    node_keys<ComputationNode>(), field("dirty", &ComputationNode::dirty),
    field("reasons", &ComputationNode::reasons), field("changedAt", &ComputationNode::changed_at),
    field("verifiedAt", &ComputationNode::verified_at),
    field("valueEqualToPrevious", &ComputationNode::value_equal_to_previous),
    field("alphaEquivalenceHash", &ComputationNode::alpha_equivalence_hash));

using ComputationPlan = IncrementalComputationPlanV0;
// The counts are written from their own members and are not derived from `nodes` here, so the code
// that fills the plan has to keep them in step with the list.
static constexpr auto COMPUTATION_PLAN = json_record::table<ComputationPlan>(
    header<ComputationPlan>(), field("revision", &ComputationPlan::revision),
    field("nodeCount", &ComputationPlan::node_count),
    field("dirtyNodeCount", &ComputationPlan::dirty_node_count),
    field("changedInputCount", &ComputationPlan::changed_input_count),
    field("newNodeCount", &ComputationPlan::new_node_count),
    field("removedNodeCount", &ComputationPlan::removed_node_count),
    field("dependencyDirtyCount", &ComputationPlan::dependency_dirty_count),
    field("alphaEquivalenceGraphHash", &ComputationPlan::alpha_equivalence_graph_hash),
    field("shadowDeltaOracle", &ComputationPlan::shadow_delta_oracle),
    field("invalidationPriorityPlan", &ComputationPlan::invalidation_priority_plan),
    field("nodes", &ComputationPlan::nodes));

using AlphaHash = IncrementalAlphaEquivalenceHashV0;
// `alpha_graph_hash` sets just `hash` and the two counts, so in its results the header and claim
// keys carry the struct's defaults. For three labels and two edges it hashes a text starting
// `nodes=3;edges=2;labels=` and the counts written are 3 and 2.
static constexpr auto ALPHA_HASH = json_record::table<AlphaHash>(
    header<AlphaHash>(), claim<AlphaHash>(), field("hash", &AlphaHash::hash),
    field("normalizedNodeCount", &AlphaHash::normalized_node_count),
    field("normalizedEdgeCount", &AlphaHash::normalized_edge_count));

using Oracle = IncrementalShadowDeltaOracleV0;
// `shadow_delta_oracle_over_slots` gives `sampledShadowWitnessReady` and
// `incrementalMatchesFromScratchDelta` the same comparison result, and leaves the last two flags
// at their defaults. Both id lists are in ascending id order, so comparing them as lists compares
// them as sets: `a, b` against `a, b, c` makes both flags false, and the two lists show that `c`
// is the difference.
static constexpr auto SHADOW_DELTA_ORACLE = json_record::table<Oracle>(
    header<Oracle>(), claim<Oracle>(),
    field("sampledShadowWitnessReady", &Oracle::sampled_shadow_witness_ready),
    field("incrementalDirtyIds", &Oracle::incremental_dirty_ids),
    field("fromScratchDirtyIds", &Oracle::from_scratch_dirty_ids),
    field("incrementalMatchesFromScratchDelta", &Oracle::incremental_matches_from_scratch_delta),
    field("dbspZsetClaimReady", &Oracle::dbsp_zset_claim_ready),
    field("performanceBenchmarkClaimReady", &Oracle::performance_benchmark_claim_ready));

using PriorityEntry = IncrementalInvalidationPriorityEntryV0;
// An entry has neither header nor claim keys; those stand once, on the priority plan.
static constexpr auto PRIORITY_ENTRY = json_record::table<PriorityEntry>(
    field("nodeId", &PriorityEntry::node_id), field("priorityRank", &PriorityEntry::priority_rank),
    field("priorityScore", &PriorityEntry::priority_score),
    field("priorityKind", &PriorityEntry::priority_kind),
    field("metricConsumed", &PriorityEntry::metric_consumed),
    field("editDistanceTotal", &PriorityEntry::edit_distance_total),
    field("cascadeMarginAbsDistance", &PriorityEntry::cascade_margin_abs_distance),
    field("bridgeChecked", &PriorityEntry::bridge_checked));

using PriorityPlan = IncrementalInvalidationPriorityPlanV0;
// `dirtyNodeCount` is also a key of the computation plan, but each table reads its own record's
// member, so nothing here makes the two agree.
static constexpr auto PRIORITY_PLAN = json_record::table<PriorityPlan>(
    header<PriorityPlan>(), claim<PriorityPlan>(),
    field("publicSafetyClaimReady", &PriorityPlan::public_safety_claim_ready),
    field("calibrationStage", &PriorityPlan::calibration_stage),
    field("weightProfile", &PriorityPlan::weight_profile),
    field("metricInputCount", &PriorityPlan::metric_input_count),
    field("dirtyNodeCount", &PriorityPlan::dirty_node_count),
    field("metricConsumedCount", &PriorityPlan::metric_consumed_count),
    field("prioritizedDirtyNodeIds", &PriorityPlan::prioritized_dirty_node_ids),
    field("entries", &PriorityPlan::entries));

// As in the other writers, a member reaches the JSON through its table entry; adding one means
// extending the table, not this function.
void write_json(JsonSink& sink, IncrementalRevisionV0 revision) {
  json_record::write_object(sink, revision, REVISION);
}

void write_json(JsonSink& sink, ZavelWorkspaceSnapshotIdV0 id) {
  json_record::write_object(sink, id, WORKSPACE_SNAPSHOT_ID);
}

static void read_json(json_reader::JsonReader& reader, ZavelWorkspaceSnapshotIdV0& id) {
  json_record::read_object(reader, id, WORKSPACE_SNAPSHOT_ID);
}

void write_json(JsonSink& sink, const IncrementalSnapshotNodeV0& node) {
  json_record::write_object(sink, node, SNAPSHOT_NODE);
}

void write_json(JsonSink& sink, const IncrementalSnapshotV0& snapshot) {
  json_record::write_object(sink, snapshot, SNAPSHOT);
}

void write_json(JsonSink& sink, const IncrementalComputationNodeV0& node) {
  json_record::write_object(sink, node, COMPUTATION_NODE);
}

void write_json(JsonSink& sink, const IncrementalComputationPlanV0& plan) {
  json_record::write_object(sink, plan, COMPUTATION_PLAN);
}

void write_json(JsonSink& sink, const IncrementalAlphaEquivalenceHashV0& hash) {
  json_record::write_object(sink, hash, ALPHA_HASH);
}

void write_json(JsonSink& sink, const IncrementalShadowDeltaOracleV0& oracle) {
  json_record::write_object(sink, oracle, SHADOW_DELTA_ORACLE);
}

void write_json(JsonSink& sink, const IncrementalInvalidationPriorityEntryV0& entry) {
  json_record::write_object(sink, entry, PRIORITY_ENTRY);
}

void write_json(JsonSink& sink, const IncrementalInvalidationPriorityPlanV0& plan) {
  json_record::write_object(sink, plan, PRIORITY_PLAN);
}

// Parses the text into an id; on failure `json_reader::describe` turns the reader's error into the
// error this result carries, while a parsed id passes through `map_error` unchanged. Callers must
// check the result before using the id.
base::Result<ZavelWorkspaceSnapshotIdV0> read_workspace_snapshot_id(std::string_view json_text) {
  return json_record::read_record<ZavelWorkspaceSnapshotIdV0>(json_text).map_error(
      json_reader::describe);
}

}  // namespace zavel_incremental
