#include "zavel-incremental/src/lib.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

#include <nlohmann/json.hpp>

#include <cassert>

namespace zavel_incremental {
namespace {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_member_or_null;

std::string_view dirty_reason_name(DirtyReason reason) {
  switch (reason) {
  case DirtyReason::NewNode:
    return "newNode";
  case DirtyReason::InputDigestChanged:
    return "inputDigestChanged";
  case DirtyReason::DependencySetChanged:
    return "dependencySetChanged";
  case DirtyReason::DependencyDirty:
    return "dependencyDirty";
  }
  assert(false && "unhandled DirtyReason");
  return {};
}

std::string_view priority_kind_name(PriorityKind kind) {
  switch (kind) {
  case PriorityKind::EditDistanceCascadeMarginWeighted:
    return "editDistanceCascadeMarginWeighted";
  case PriorityKind::DirtyNodeDefault:
    return "dirtyNodeDefault";
  }
  assert(false && "unhandled PriorityKind");
  return {};
}

void write_header(JsonSink& sink, std::string_view schema_version, std::string_view product) {
  write_member(sink, "schemaVersion", schema_version);
  write_member(sink, "product", product);
}

// How a value that is not the expected one is named in a read failure.
std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
  case nlohmann::json::value_t::null:
    return "null";
  case nlohmann::json::value_t::boolean:
    return "boolean `" + value.dump() + "`";
  case nlohmann::json::value_t::number_integer:
  case nlohmann::json::value_t::number_unsigned:
    return "integer `" + value.dump() + "`";
  case nlohmann::json::value_t::number_float:
    return "floating point `" + value.dump() + "`";
  case nlohmann::json::value_t::string:
    return "string " + value.dump();
  case nlohmann::json::value_t::array:
    return "array";
  case nlohmann::json::value_t::object:
    return "object";
  case nlohmann::json::value_t::binary:
  case nlohmann::json::value_t::discarded:
    break;
  }
  assert(false && "parsed JSON holds no binary or discarded value");
  return {};
}

}  // namespace

void write_json(JsonSink& sink, IncrementalRevisionV0 revision) {
  sink.begin_object();
  write_member(sink, "value", revision.value);
  sink.end_object();
}

void write_json(JsonSink& sink, ZavelWorkspaceSnapshotIdV0 id) {
  sink.begin_object();
  write_member(sink, "value", id.value);
  sink.end_object();
}

void write_json(JsonSink& sink, const IncrementalSnapshotNodeV0& node) {
  sink.begin_object();
  write_member(sink, "id", node.id);
  write_member(sink, "digest", node.digest);
  write_member(sink, "dependencyIds", node.dependency_ids);
  sink.end_object();
}

void write_json(JsonSink& sink, const IncrementalSnapshotV0& snapshot) {
  sink.begin_object();
  write_header(sink, snapshot.schema_version, snapshot.product);
  write_record_member(sink, "revision", snapshot.revision);
  write_record_member(sink, "nodes", snapshot.nodes);
  sink.end_object();
}

void write_json(JsonSink& sink, const IncrementalComputationNodeV0& node) {
  sink.begin_object();
  write_member(sink, "id", node.id);
  write_member(sink, "digest", node.digest);
  write_member(sink, "dependencyIds", node.dependency_ids);
  write_member(sink, "dirty", node.dirty);
  sink.key("reasons");
  sink.begin_array();
  for (const DirtyReason reason : node.reasons) sink.string(dirty_reason_name(reason));
  sink.end_array();
  write_record_member(sink, "changedAt", node.changed_at);
  write_record_member(sink, "verifiedAt", node.verified_at);
  write_member(sink, "valueEqualToPrevious", node.value_equal_to_previous);
  write_member(sink, "alphaEquivalenceHash", node.alpha_equivalence_hash);
  sink.end_object();
}

void write_json(JsonSink& sink, const IncrementalComputationPlanV0& plan) {
  sink.begin_object();
  write_header(sink, plan.schema_version, plan.product);
  write_record_member(sink, "revision", plan.revision);
  write_member(sink, "nodeCount", plan.node_count);
  write_member(sink, "dirtyNodeCount", plan.dirty_node_count);
  write_member(sink, "changedInputCount", plan.changed_input_count);
  write_member(sink, "newNodeCount", plan.new_node_count);
  write_member(sink, "removedNodeCount", plan.removed_node_count);
  write_member(sink, "dependencyDirtyCount", plan.dependency_dirty_count);
  write_record_member(sink, "alphaEquivalenceGraphHash", plan.alpha_equivalence_graph_hash);
  write_record_member(sink, "shadowDeltaOracle", plan.shadow_delta_oracle);
  write_record_member(sink, "invalidationPriorityPlan", plan.invalidation_priority_plan);
  write_record_member(sink, "nodes", plan.nodes);
  sink.end_object();
}

void write_json(JsonSink& sink, const IncrementalAlphaEquivalenceHashV0& hash) {
  sink.begin_object();
  write_header(sink, hash.schema_version, hash.product);
  write_member(sink, "featureGate", hash.feature_gate);
  write_member(sink, "claimLevel", hash.claim_level);
  write_member(sink, "theoremClaimed", hash.theorem_claimed);
  write_member(sink, "hash", hash.hash);
  write_member(sink, "normalizedNodeCount", hash.normalized_node_count);
  write_member(sink, "normalizedEdgeCount", hash.normalized_edge_count);
  sink.end_object();
}

void write_json(JsonSink& sink, const IncrementalShadowDeltaOracleV0& oracle) {
  sink.begin_object();
  write_header(sink, oracle.schema_version, oracle.product);
  write_member(sink, "featureGate", oracle.feature_gate);
  write_member(sink, "claimLevel", oracle.claim_level);
  write_member(sink, "theoremClaimed", oracle.theorem_claimed);
  write_member(sink, "sampledShadowWitnessReady", oracle.sampled_shadow_witness_ready);
  write_member(sink, "incrementalDirtyIds", oracle.incremental_dirty_ids);
  write_member(sink, "fromScratchDirtyIds", oracle.from_scratch_dirty_ids);
  write_member(sink, "incrementalMatchesFromScratchDelta",
               oracle.incremental_matches_from_scratch_delta);
  write_member(sink, "dbspZsetClaimReady", oracle.dbsp_zset_claim_ready);
  write_member(sink, "performanceBenchmarkClaimReady", oracle.performance_benchmark_claim_ready);
  sink.end_object();
}

void write_json(JsonSink& sink, const IncrementalInvalidationPriorityEntryV0& entry) {
  sink.begin_object();
  write_member(sink, "nodeId", entry.node_id);
  write_member(sink, "priorityRank", entry.priority_rank);
  write_member(sink, "priorityScore", entry.priority_score);
  write_member(sink, "priorityKind", priority_kind_name(entry.priority_kind));
  write_member(sink, "metricConsumed", entry.metric_consumed);
  write_member_or_null(sink, "editDistanceTotal", entry.edit_distance_total);
  write_member_or_null(sink, "cascadeMarginAbsDistance", entry.cascade_margin_abs_distance);
  write_member(sink, "bridgeChecked", entry.bridge_checked);
  sink.end_object();
}

void write_json(JsonSink& sink, const IncrementalInvalidationPriorityPlanV0& plan) {
  sink.begin_object();
  write_header(sink, plan.schema_version, plan.product);
  write_member(sink, "featureGate", plan.feature_gate);
  write_member(sink, "claimLevel", plan.claim_level);
  write_member(sink, "theoremClaimed", plan.theorem_claimed);
  write_member(sink, "publicSafetyClaimReady", plan.public_safety_claim_ready);
  write_member(sink, "calibrationStage", plan.calibration_stage);
  write_member(sink, "weightProfile", plan.weight_profile);
  write_member(sink, "metricInputCount", plan.metric_input_count);
  write_member(sink, "dirtyNodeCount", plan.dirty_node_count);
  write_member(sink, "metricConsumedCount", plan.metric_consumed_count);
  write_member(sink, "prioritizedDirtyNodeIds", plan.prioritized_dirty_node_ids);
  write_record_member(sink, "entries", plan.entries);
  sink.end_object();
}

base::Result<ZavelWorkspaceSnapshotIdV0> read_workspace_snapshot_id(std::string_view json_text) {
  // Parsed in the library's non-throwing mode, so no exception can leave.
  const nlohmann::json document = nlohmann::json::parse(json_text, nullptr, false);
  if (document.is_discarded()) return tl::make_unexpected(std::string("malformed JSON"));
  if (!document.is_object()) {
    return tl::make_unexpected("invalid type: " + describe(document) +
                               ", expected struct ZavelWorkspaceSnapshotIdV0");
  }
  const auto value = document.find("value");
  if (value == document.end()) return tl::make_unexpected(std::string("missing field `value`"));
  if (!value->is_number_unsigned()) {
    return tl::make_unexpected("invalid type: " + describe(*value) + ", expected u64");
  }
  return ZavelWorkspaceSnapshotIdV0{.value = value->get<uint64_t>()};
}

}  // namespace zavel_incremental
