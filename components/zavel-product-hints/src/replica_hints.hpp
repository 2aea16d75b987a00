// The replica-ensemble statistics the style diagnostics ask for one by one
// for a workspace file: which replica pairs to compare, the pairs that
// disagree most, and the shape of the overlap distribution (mean, variance,
// histogram, modality, a low-overlap weight, the extreme overlaps).
//
// The records, the projection, the pair overlap and the statistics are the
// ensemble's own (`zavel_ensemble::overlap`), named here as they are there.
// What differs from the ensemble's report is only this: pairs are selected
// in index order without reordering, the local low-overlap weight is the
// fixed 0.5 rather than a fitted mixture, and the options name partition
// hypotheses and the sample regime by their one-byte kinds.
//
// Invariant: every function is pure and may be called from any thread.
#pragma once

#include "zavel-ensemble/src/overlap.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zavel_product_hints {

using zavel_ensemble::overlap::HistogramBinV0;
using zavel_ensemble::overlap::IndexPair;
using zavel_ensemble::overlap::Modality;
using zavel_ensemble::overlap::OutcomeProjectionPolicy;
using zavel_ensemble::overlap::OverlapAttributionV0;
using zavel_ensemble::overlap::PairSelectionMode;
using zavel_ensemble::overlap::PairSelectionV0;
using zavel_ensemble::overlap::ReplicaOverlapV0;
using zavel_ensemble::overlap::ReplicaSnapshotV0;
using zavel_ensemble::overlap::WEIGHT_SOURCE_EXTERNAL;
using zavel_ensemble::overlap::WEIGHT_SOURCE_LOCAL;
using zavel_ensemble::overlap::WEIGHT_SOURCE_UNAVAILABLE;

using zavel_ensemble::overlap::classify_modality;
using zavel_ensemble::overlap::histogram;
using zavel_ensemble::overlap::mean;
using zavel_ensemble::overlap::project_outcome;
using zavel_ensemble::overlap::top_disagreement_pairs;
using zavel_ensemble::overlap::variance;

/// Partition-hypothesis kinds, as one byte each.
inline constexpr uint8_t HYPOTHESIS_TOP_LEVEL_DIRECTORY = 0;
inline constexpr uint8_t HYPOTHESIS_CONNECTED_COMPONENTS = 1;
inline constexpr uint8_t HYPOTHESIS_BRAND = 2;
inline constexpr uint8_t HYPOTHESIS_DEGREE_ABOVE_MEDIAN = 3;
inline constexpr uint8_t HYPOTHESIS_CUSTOM = 4;

/// Sample regimes, as one byte each; auto lets the graph's size decide.
inline constexpr uint8_t SAMPLE_REGIME_AUTO = 0;
inline constexpr uint8_t SAMPLE_REGIME_STANDARD = 1;
inline constexpr uint8_t SAMPLE_REGIME_SMALL_GRAPH = 2;

/// The options the diagnostics read; a value-initialised one is the
/// default: every pair, the hypotheses degree above median, connected
/// components and top-level directory in that order, the regime left to
/// the graph.
struct ReportOptionsV0 {
  PairSelectionV0 pair_selection{};  // Exhaustive
  std::vector<uint8_t> hypotheses{HYPOTHESIS_DEGREE_ABOVE_MEDIAN, HYPOTHESIS_CONNECTED_COMPONENTS,
                                  HYPOTHESIS_TOP_LEVEL_DIRECTORY};
  uint8_t regime_override = SAMPLE_REGIME_AUTO;
  bool operator==(const ReportOptionsV0&) const = default;
};

/// A low-overlap weight and where it comes from (a `WEIGHT_SOURCE_…`).
struct ParisiEstimateV0 {
  std::optional<double> low_overlap_weight{};
  uint8_t weight_source = WEIGHT_SOURCE_UNAVAILABLE;
  bool operator==(const ParisiEstimateV0&) const = default;
};

/// The pairs (i, j), i < j, by i then j; MostSitesFirst and HashOrder keep
/// the first `pair_limit` of them, never reordered. (The mode and the budget
/// come apart so that an unqualified call never meets the report's ordering
/// of the same name, found through `PairSelectionV0`.)
std::vector<IndexPair> selected_pair_indices(std::span<const ReplicaSnapshotV0> snapshots,
                                             PairSelectionMode mode, uint64_t pair_limit);

/// A `supplied` weight wins (source external). Otherwise two peaks give the
/// local estimate, 0.5 when the smallest and largest of at least 3 values,
/// clamped to [0, 1], differ by more than 0.000001, none else; any other
/// modality gives no weight.
ParisiEstimateV0 parisi_estimate(Modality modality, std::optional<double> supplied,
                                 std::span<const double> values);

/// The extreme overlaps: [], [min] or [min, max].
inline std::vector<double> peak_q_values(std::span<const double> values) {
  return zavel_ensemble::overlap::extreme_values(values);
}

}  // namespace zavel_product_hints
