/*
 * Lists replica pairs by index and, separately, reduces a set of overlaps to at most one fixed
 * weight; the two functions share no state.
 */
#include "zavel-product-hints/src/replica_hints.hpp"

#include <algorithm>
#include <cmath>

namespace zavel_product_hints {

std::vector<IndexPair> selected_pair_indices(std::span<const ReplicaSnapshotV0> snapshots,
                                             PairSelectionMode mode, uint64_t pair_limit) {
  std::vector<IndexPair> pairs;
  for (std::size_t i = 0; i < snapshots.size(); ++i) {
    for (std::size_t j = i + 1; j < snapshots.size(); ++j) pairs.emplace_back(i, j);
  }
  const bool is_budgeted =
      mode == PairSelectionMode::MostSitesFirst || mode == PairSelectionMode::HashOrder;
  // The comparison comes before the cast, so a limit beyond `std::size_t` is not narrowed, and the
  // list can only shrink. Four snapshots give 6 pairs; a limit of 2 keeps (0, 1) and (0, 2).
  if (is_budgeted && pair_limit < pairs.size()) pairs.resize(static_cast<std::size_t>(pair_limit));
  return pairs;
}

ParisiEstimateV0 parisi_estimate(Modality modality, std::optional<double> supplied,
                                 std::span<const double> values) {
  if (supplied) return {supplied, WEIGHT_SOURCE_EXTERNAL};
  if (modality != Modality::TwoPeaks) return {std::nullopt, WEIGHT_SOURCE_UNAVAILABLE};
  if (values.size() < 3) return {std::nullopt, WEIGHT_SOURCE_LOCAL};
  const std::vector<double> extremes = peak_q_values(values);
  // Clamping comes before the difference, so extremes of 1.2 and 1.5 both become 1 and give no
  // weight.
  const double smallest = std::clamp(extremes.front(), 0.0, 1.0);
  const double largest = std::clamp(extremes.back(), 0.0, 1.0);
  if (largest - smallest > 0.000001) return {0.5, WEIGHT_SOURCE_LOCAL};
  return {std::nullopt, WEIGHT_SOURCE_LOCAL};
}

}  // namespace zavel_product_hints
