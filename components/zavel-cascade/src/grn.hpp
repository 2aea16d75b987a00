// The outcome projection of a gene-regulatory-network view of the cascade:
// each vertex is a rule whose declarations are applied, losing but eligible,
// inactive or on top, and the projection sums those states into counts, a
// size regime and a deep-conflict report for the checker's two network rules.
//
// Invariants: a pure function of the vertex states (the vertices' texts are
// carried for the caller, not read); every part of the result carries schema
// version "0", the method "statistical-mechanics" and the model "grn".
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zavel_cascade::grn {

/// A vertex state byte: applied, losing but eligible, inactive, top; any
/// larger value counts as "other".
enum class GrnVertexState : uint8_t { Applied = 0, LosingEligible = 1, Inactive = 2, Top = 3 };

/// One vertex as the checker hands it over.
struct GrnVertexStateV0 {
  std::string vertex_id{};
  std::string selector{};
  std::string detail{};  // the checker's further text, carried unread
  uint8_t state = 0;     // a `GrnVertexState`, or larger
  bool operator==(const GrnVertexStateV0&) const = default;
};

/// The header every part of the projection carries.
struct GrnStampV0 {
  std::string schema_version = "0";
  std::string product{};
  std::string method = "statistical-mechanics";
  std::string model = "grn";
  bool operator==(const GrnStampV0&) const = default;
};

/// Network size: regime 0 up to 16 vertices, 1 up to 64, 2 up to 256, 3 above.
struct GrnRegimeV0 {
  GrnStampV0 stamp{.product = "zavel-cascade.kauffman-regime"};
  uint64_t vertex_count = 0;
  uint8_t size_regime = 0;
  bool regime_assigned = true;  // every size has a regime
  bool operator==(const GrnRegimeV0&) const = default;
};

/// Vertex counts by state.
struct GrnModeDistributionV0 {
  GrnStampV0 stamp{.product = "zavel-cascade.grn-mode-distribution"};
  uint64_t applied_count = 0;          // state 0
  uint64_t losing_eligible_count = 0;  // state 1
  uint64_t inactive_count = 0;         // state 2
  uint64_t other_count = 0;            // state 3 and above
  bool operator==(const GrnModeDistributionV0&) const = default;
};

/// The losing-but-eligible vertices that a deep conflict is raised for.
struct GrnDeepConflictReportV0 {
  GrnStampV0 stamp{.product = "zavel-cascade.deep-conflict-report"};
  std::string rule_code = "cascade.deep-conflict";
  uint64_t deep_conflict_count = 0;  // vertices in state 1
  GrnRegimeV0 regime{};
  bool basin_stable = true;  // the projection treats every basin as stable
  bool operator==(const GrnDeepConflictReportV0&) const = default;
};

/// The whole projection.
struct GrnOutcomeProjectionV0 {
  GrnStampV0 stamp{.product = "zavel-cascade.grn-outcome-projection"};
  std::vector<std::string> rule_codes{"cascade.deep-conflict", "cascade.unreachable-rule"};
  GrnRegimeV0 regime{};
  GrnModeDistributionV0 mode_distribution{};
  GrnDeepConflictReportV0 deep_conflict_report{};
  bool operator==(const GrnOutcomeProjectionV0&) const = default;
};

/// Counts the vertices by state and places their number in a size regime
/// (16, 64 and 256 are inclusive upper bounds). An empty list gives all
/// counts 0 and regime 0.
GrnOutcomeProjectionV0 project_grn_outcome(std::span<const GrnVertexStateV0> vertices);

}  // namespace zavel_cascade::grn
