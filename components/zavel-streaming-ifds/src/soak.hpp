// The settle soak: replays a sequence of graph revisions through the demand
// route and checks, revision by revision, that the demand answer equals the
// batch answer cut down to the demand slice, that the revisions really differ,
// and that at least one of them removed an edge lying on a cycle.
//
// Invariants: the soak never fails; disagreements are counted in the report.
// A revision's content digest ignores the order of its hyperedges (by id) and
// events (by revision, then id), but not that of its start and target ids.
#pragma once

#include "zavel-streaming-ifds/src/demand.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_streaming_ifds {

/// One revision to replay.
struct DemandSlicedMonotoneFactPropagationSettleSoakRevisionInputV0 {
  std::string revision_id{};
  std::vector<std::string> start_node_ids{};
  std::vector<std::string> target_node_ids{};
  std::vector<UnifiedHypergraphHyperedgeV0> hyperedges{};
  std::vector<DemandSlicedMonotoneFactPropagationEventInputV0> events{};
};

/// A revision input holding the given parts.
DemandSlicedMonotoneFactPropagationSettleSoakRevisionInputV0
demand_sliced_monotone_fact_propagation_settle_soak_revision_v0(
    std::string revision_id, std::vector<std::string> start_node_ids,
    std::vector<std::string> target_node_ids, std::vector<UnifiedHypergraphHyperedgeV0> hyperedges,
    std::vector<DemandSlicedMonotoneFactPropagationEventInputV0> events);

/// What one revision showed.
struct DemandSlicedMonotoneFactPropagationSettleSoakRevisionReportV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-streaming-ifds.settle-soak-revision-report";
  std::string_view layer_marker = PROPAGATION_GATE;
  std::string_view feature_gate = PROPAGATION_GATE;
  std::string revision_id{};
  std::string content_digest{};  // framed SHA-256, 64 lowercase hex digits
  uint64_t demand_fact_count = 0;
  uint64_t projected_batch_fact_count = 0;
  bool equal = false;
  /// An edge inside a strongly connected component of the previous revision
  /// is gone.
  bool has_in_scc_edge_removal = false;
};

/// The soak's verdict.
struct DemandSlicedMonotoneFactPropagationSettleSoakReportV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-streaming-ifds.settle-soak-report";
  std::string_view layer_marker = PROPAGATION_GATE;
  std::string_view feature_gate = PROPAGATION_GATE;
  uint64_t requested_revision_count = 0;
  uint64_t min_revision_count = 4;
  uint64_t distinct_revision_count = 0;
  uint64_t consecutive_equal_count = 0;  // leading run of equal revisions
  uint64_t divergence_count = 0;
  /// At least four pairwise different revisions, every slice exact, and a
  /// cycle edge removed somewhere.
  bool all_revisions_equal = false;
  bool has_in_scc_edge_removal = false;
  std::vector<DemandSlicedMonotoneFactPropagationSettleSoakRevisionReportV0> revisions{};
};

/// A composesLocal soak row from `tail_node_id` to `head_node_id`, both ids
/// being `edge_id`.
UnifiedHypergraphHyperedgeV0 demand_sliced_monotone_fact_propagation_soak_hyperedge(
    const std::string& edge_id, const std::string& tail_node_id, const std::string& head_node_id);

/// The four built-in revisions: a cycle b ⇄ c behind a → b, the cycle edge
/// removed, a tail added, the tail rerouted; start "a", target "c".
std::vector<DemandSlicedMonotoneFactPropagationSettleSoakRevisionInputV0>
demand_sliced_monotone_fact_propagation_default_settle_soak_revisions_v0();

/// Replays `revisions` in order. Fails as the propagation or the digest
/// does.
base::Result<DemandSlicedMonotoneFactPropagationSettleSoakReportV0>
run_demand_sliced_monotone_fact_propagation_settle_soak_v0(
    const std::vector<DemandSlicedMonotoneFactPropagationSettleSoakRevisionInputV0>& revisions);

void write_json(json_writer::JsonSink& sink,
                const DemandSlicedMonotoneFactPropagationSettleSoakRevisionReportV0& report);
void write_json(json_writer::JsonSink& sink,
                const DemandSlicedMonotoneFactPropagationSettleSoakReportV0& report);

}  // namespace zavel_streaming_ifds
