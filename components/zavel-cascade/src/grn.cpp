/*
 * Tallies the vertex states in one pass, then takes the regime from the list's length and the
 * conflict report from the tally and that regime.
 */
#include "zavel-cascade/src/grn.hpp"

#include <array>

namespace zavel_cascade::grn {
namespace {

// Inclusive upper bounds of the regimes below the last.
constexpr std::array<uint64_t, 3> REGIME_BOUNDS{16, 64, 256};

uint8_t size_regime_of(uint64_t vertex_count) {
  // Relies on ascending bounds: 64 vertices exceed 16 but not 64 and give 1, while 257 exceed all
  // three and give 3.
  uint8_t regime = 0;
  while (regime < REGIME_BOUNDS.size() && vertex_count > REGIME_BOUNDS[regime]) ++regime;
  return regime;
}

}  // namespace

GrnOutcomeProjectionV0 project_grn_outcome(std::span<const GrnVertexStateV0> vertices) {
  GrnOutcomeProjectionV0 projection;
  GrnModeDistributionV0& modes = projection.mode_distribution;
  for (const GrnVertexStateV0& vertex : vertices) {
    switch (vertex.state) {
    case static_cast<uint8_t>(GrnVertexState::Applied):
      ++modes.applied_count;
      break;
    case static_cast<uint8_t>(GrnVertexState::LosingEligible):
      ++modes.losing_eligible_count;
      break;
    case static_cast<uint8_t>(GrnVertexState::Inactive):
      ++modes.inactive_count;
      break;
    // Top lands here with the unknown bytes, so the four counts always add up to the number of
    // vertices.
    default:
      ++modes.other_count;
      break;
    }
  }
  projection.regime.vertex_count = vertices.size();
  projection.regime.size_regime = size_regime_of(vertices.size());
  projection.deep_conflict_report.deep_conflict_count = modes.losing_eligible_count;
  // A copy, so both regime fields must be set before this line.
  projection.deep_conflict_report.regime = projection.regime;
  return projection;
}

}  // namespace zavel_cascade::grn
