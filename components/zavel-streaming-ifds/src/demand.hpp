// Demand-driven fact propagation: facts from events at given start nodes,
// over only the slice of the hypergraph that lies on a path from a start to
// a demand target (the structural projection). An independent batch run over
// the whole graph, cut down to the projected nodes, checks that the slice
// loses nothing; a readiness gate checks the outside verdicts that must be
// green before the demand route may be relied on.
//
// Invariants: the demand index is built once per set of rows and only read
// afterwards; its hash maps are looked up, never iterated for a result.
// Projections are ordered sets, fact keys sorted and distinct. Bad verdicts
// become refusal messages; a run fails only as the propagation or the digest
// beneath it does.
#pragma once

#include "zavel-streaming-ifds/src/exact.hpp"

#include "base/src/result.hpp"

#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zavel_streaming_ifds {

/// Node id to the nodes its transfers lead to.
using SuccessorMap = std::unordered_map<std::string, std::set<std::string>>;

/// The projected nodes, and the transfers on a path into a demand target
/// (absent without targets: then every transfer is in play).
struct StructuralProjectionWithCandidates {
  std::set<std::string> node_ids{};
  std::optional<std::set<std::size_t>> relevant_transfer_positions{};
  bool operator==(const StructuralProjectionWithCandidates&) const = default;
};

/// The rows indexed for demand runs.
struct DemandSlicedMonotoneFactPropagationDemandIndexV0 {
  DemandSlicedMonotoneFactPropagationTransferTableV0 transfer_table{};
  /// Target node to the positions of the transfers into it, ascending.
  std::unordered_map<std::string, std::vector<std::size_t>> transfer_positions_by_target{};
  SuccessorMap successors_by_source{};

  /// Without targets: everything forward-reachable from the starts, starts
  /// included. With targets: the nodes forward-reachable from the starts
  /// over the transfers that lead into a target, staying among the nodes
  /// from which a target is reachable; a target no start reaches gives an
  /// empty projection.
  StructuralProjectionWithCandidates structural_projection_node_set_with_candidates(
      const std::vector<std::string>& start_node_ids,
      const std::vector<std::string>& target_node_ids) const;
};

/// The demand index of `rows`.
DemandSlicedMonotoneFactPropagationDemandIndexV0
demand_sliced_monotone_fact_propagation_demand_index_v0(Rows rows);

/// The projection computed from the rows without the index, sorted; the
/// same node set as the index form.
std::vector<std::string> demand_sliced_monotone_fact_propagation_structural_projection_node_ids_v0(
    const std::vector<std::string>& start_node_ids, const std::vector<std::string>& target_node_ids,
    Rows rows);

/// The nodes a first-in first-out walk from the starts reaches over
/// `successors`, never entering a node outside `allowed` (when given). A
/// start is in the result unless `allowed` excludes it.
std::set<std::string> collect_forward_nodes_within(const std::vector<std::string>& start_node_ids,
                                                   const SuccessorMap* successors,
                                                   const std::set<std::string>* allowed);

/// The result of a demand run.
struct DemandSlicedMonotoneFactPropagationDemandReportV0 {
  std::vector<std::string> start_node_ids{};
  std::vector<std::string> demand_target_node_ids{};
  std::vector<std::string> projected_node_ids{};  // sorted
  std::vector<std::string> fact_keys{};           // sorted, distinct
  std::string_view schema_version = "0";
  std::string_view product = "zavel-streaming-ifds.demand-report";
  std::string_view layer_marker = PROPAGATION_GATE;
  std::string_view feature_gate = PROPAGATION_GATE;
  uint64_t transfer_application_count = 0;
  uint64_t projected_scc_count = 0;
  /// With targets: some projected node has a successor outside the slice.
  bool slice_has_outgoing_edge = false;
};

/// Propagates the first `event_count` events whose node is a start inside
/// the projection, over the transfers in play only. Fails as the
/// propagation does.
base::Result<DemandSlicedMonotoneFactPropagationDemandReportV0>
run_demand_sliced_monotone_fact_propagation_demand_with_index_v0(
    const std::vector<std::string>& start_node_ids, const std::vector<std::string>& target_node_ids,
    const DemandSlicedMonotoneFactPropagationDemandIndexV0& index, EventList events,
    std::size_t event_count);

/// The demand keys beside the batch keys whose node is projected.
struct DemandSlicedMonotoneFactPropagationDemandEagerEquivalenceV0 {
  std::string demand_fact_key_sha256{};
  std::string eager_fact_key_sha256{};
  std::string_view schema_version = "0";
  std::string_view product = "zavel-streaming-ifds.demand-eager-equivalence";
  std::string_view layer_marker = PROPAGATION_GATE;
  std::string_view feature_gate = PROPAGATION_GATE;
  std::string_view comparison_kind = "demandVsIndependentProjectedBatch";
  uint64_t demand_fact_key_count = 0;
  uint64_t eager_fact_key_count = 0;
  bool equivalent_to_eager = false;
};

/// The batch keys, in their order, whose node (split by `split_fact_key`)
/// is in `projected`; keys without a value key are never projected.
std::vector<std::string> project_fact_keys(const std::vector<std::string>& batch_keys,
                                           const std::set<std::string>& projected);

/// Compares the demand run with the independent projected batch. Fails as
/// the propagation or the digest does.
base::Result<DemandSlicedMonotoneFactPropagationDemandEagerEquivalenceV0>
demand_sliced_monotone_fact_propagation_demand_eager_equivalence_v0(
    const std::vector<std::string>& start_node_ids, const std::vector<std::string>& target_node_ids,
    Rows rows, EventList events);

/// The verdict of an outside gate artifact.
struct DemandSlicedMonotoneFactPropagationGateArtifactVerdictV0 {
  bool green = false;
  std::string source_product{};
  std::string artifact_sha256{};
  bool operator==(const DemandSlicedMonotoneFactPropagationGateArtifactVerdictV0&) const = default;
};

/// Reads a gate artifact verdict: an object with "green", "sourceProduct"
/// and "artifactSha256" (all required, other keys skipped), or the three
/// values as an array in that order. A failure reads "<path>: <reason> at
/// line L column C" (no path at the top); an array of another length is
/// "invalid length n, expected struct
/// DemandSlicedMonotoneFactPropagationGateArtifactVerdictV0".
base::Result<DemandSlicedMonotoneFactPropagationGateArtifactVerdictV0>
read_gate_artifact_verdict(std::string_view json_text);

/// One gate as the readiness report sees it.
struct DemandSlicedMonotoneFactPropagationGateReadinessV0 {
  std::string source_product{};
  std::string artifact_sha256{};
  /// "absent artifact verdict", "unexpected source product", "malformed
  /// artifact sha256" or "artifact verdict red"; absent when green.
  std::optional<std::string_view> refusal{};
  bool green = false;
};

/// Which preconditions of the demand route hold.
struct DemandSlicedMonotoneFactPropagationDemandReadinessReportV0 {
  DemandSlicedMonotoneFactPropagationGateReadinessV0 fact_key_gate{};
  DemandSlicedMonotoneFactPropagationGateReadinessV0 deletion_corpus_gate{};
  DemandSlicedMonotoneFactPropagationGateReadinessV0 complexity_slope_gate{};
  DemandSlicedMonotoneFactPropagationGateReadinessV0 relocation_approval_gate{};
  std::string_view schema_version = "0";
  std::string_view product = "zavel-streaming-ifds.demand-readiness-report";
  std::string_view layer_marker = PROPAGATION_GATE;
  std::string_view feature_gate = PROPAGATION_GATE;
  uint64_t precondition_count = 5;
  uint64_t green_precondition_count = 0;
  bool fact_key_gate_green = false;
  bool deletion_corpus_green = false;
  bool complexity_slope_green = false;
  bool relocation_approval_green = false;
  bool settle_green = false;
  bool primary_ready = false;
};

/// Checks each verdict against its gate's expected source product, digest
/// form and green flag; the settle flag is the fifth precondition.
DemandSlicedMonotoneFactPropagationDemandReadinessReportV0
demand_sliced_monotone_fact_propagation_demand_readiness_v0(
    const DemandSlicedMonotoneFactPropagationGateArtifactVerdictV0& fact_key_gate,
    const DemandSlicedMonotoneFactPropagationGateArtifactVerdictV0& deletion_corpus,
    const DemandSlicedMonotoneFactPropagationGateArtifactVerdictV0& complexity_slope,
    const DemandSlicedMonotoneFactPropagationGateArtifactVerdictV0& relocation_approval,
    bool settle_green);

}  // namespace zavel_streaming_ifds
