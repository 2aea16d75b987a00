/*
 * Tallies IR work per thread and recounts a transform IR's live nodes by kind of origin. Each
 * tally rises through `count_transform_ir_event`, which finds its field in a table of member
 * pointers; a run's figures are what a snapshot reads after a reset on the same thread.
 */
#include "zavel-transform-cst/src/transform_ir/sealed_metadata_refresh.hpp"

#include "base/src/saturating.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"

#include <array>
#include <cstddef>
#include <variant>

namespace zavel_transform_cst::transform_ir {

namespace {

// Per thread because the pass runtime runs transforms on many threads at once
// and reports, per run, only the work of the thread that ran it.
thread_local TransformIrMetadataTelemetryV0 TRANSFORM_IR_METADATA_TELEMETRY;

// The counter of each `TransformIrTelemetryCounter`, in enumerator order.
constexpr std::array<uint64_t TransformIrMetadataTelemetryV0::*, 4> COUNTER_FIELDS = {
    &TransformIrMetadataTelemetryV0::metadata_refreshes,
    &TransformIrMetadataTelemetryV0::transaction_commits,
    &TransformIrMetadataTelemetryV0::materializations,
    &TransformIrMetadataTelemetryV0::mutations,
};

}  // namespace

void count_transform_ir_event(TransformIrTelemetryCounter counter) {
  // The enumerator's value is the table index: `Mutations` is 3 and selects the fourth entry.
  uint64_t& value = TRANSFORM_IR_METADATA_TELEMETRY.*COUNTER_FIELDS[static_cast<size_t>(counter)];
  value = base::saturating_increment(value);
}

void reset_transform_ir_metadata_telemetry() { TRANSFORM_IR_METADATA_TELEMETRY = {}; }

TransformIrMetadataTelemetryV0 transform_ir_metadata_telemetry_snapshot() {
  // Returned by value, so later counting leaves a snapshot already taken unchanged.
  return TRANSFORM_IR_METADATA_TELEMETRY;
}

// With `mutations` 3 this adds 3 mutations, 1 commit, 1 materialisation and 2 refreshes; with 0 it
// still adds the last three.
void count_committed_and_materialised(uint64_t mutations) {
  for (uint64_t k = 0; k < mutations; ++k) {
    count_transform_ir_event(TransformIrTelemetryCounter::Mutations);
  }
  count_transform_ir_event(TransformIrTelemetryCounter::TransactionCommits);
  count_transform_ir_event(TransformIrTelemetryCounter::MetadataRefreshes);
  count_transform_ir_event(TransformIrTelemetryCounter::Materializations);
  count_transform_ir_event(TransformIrTelemetryCounter::MetadataRefreshes);
}

void refresh_transform_ir_metadata(TransformIrV0& ir) {
  count_transform_ir_event(TransformIrTelemetryCounter::MetadataRefreshes);
  uint64_t original = 0;
  uint64_t synthesized = 0;
  for (const IrNodeV0& node : ir.nodes) {
    // The range test must precede the indexing of `origins` below.
    if (node.deleted || node.origin >= ir.origins.size()) continue;
    if (std::holds_alternative<OriginalTextOriginV0>(ir.origins[node.origin])) {
      ++original;
    } else {
      ++synthesized;
    }
  }
  // Overwritten rather than added to, so refreshing an unchanged IR again gives the same counts.
  ir.original_node_count = original;
  ir.synthesized_node_count = synthesized;
}

}  // namespace zavel_transform_cst::transform_ir
