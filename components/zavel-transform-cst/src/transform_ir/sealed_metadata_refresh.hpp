// The bookkeeping that keeps a transform IR's counts true after every commit
// and every printed-source materialisation, and the per-thread counters of
// that work which the pass runtime reports for one run.
//
// Invariant: the counters belong to the thread that does the IR work; a
// thread never sees another's. They only grow, saturating at the largest
// value, until the thread resets them.
#pragma once

#include <cstdint>

namespace zavel_transform_cst::transform_ir {

struct TransformIrV0;

/// The IR work one thread did since its counters were last reset.
struct TransformIrMetadataTelemetryV0 {
  uint64_t metadata_refreshes = 0;   // every metadata refresh
  uint64_t transaction_commits = 0;  // every successful commit, counted before its refresh
  uint64_t materializations = 0;     // every sealed materialisation, counted before its refresh
  uint64_t mutations = 0;            // every node mark, root splice or recorded direct edit
  bool operator==(const TransformIrMetadataTelemetryV0&) const = default;
};

/// One of the four counters.
enum class TransformIrTelemetryCounter : uint8_t {
  MetadataRefreshes,
  TransactionCommits,
  Materializations,
  Mutations,
};

/// Adds one to the calling thread's `counter`, saturating.
void count_transform_ir_event(TransformIrTelemetryCounter counter);

/// Counts what a transaction of `mutations` marks or splices, committed and
/// then materialised, counts: the mutations, the commit and its refresh,
/// the materialisation and its refresh. For commits written in place.
void count_committed_and_materialised(uint64_t mutations);

/// Sets the calling thread's four counters to 0. The pass executor calls it
/// when a run starts, so that its summary reports that run alone.
void reset_transform_ir_metadata_telemetry();

/// The calling thread's counters.
TransformIrMetadataTelemetryV0 transform_ir_metadata_telemetry_snapshot();

/// Recounts `original_node_count` and `synthesized_node_count` over the nodes
/// that are not deleted, by the variant of the origin each points to; a node
/// whose `origin` is no valid index counts in neither. Counts one metadata
/// refresh.
void refresh_transform_ir_metadata(TransformIrV0& ir);

}  // namespace zavel_transform_cst::transform_ir
