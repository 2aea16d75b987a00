/*
 * Feeds project_grn_outcome lists of vertices that differ only in id and state byte, then checks
 * the projection it returns. The expected size regime follows from the number of vertices, while
 * the state bytes decide the mode counts and the deep conflict count. The regime is repeated
 * inside the conflict report, so both copies must agree. Each part carries its own stamp, with a
 * different product name but the same schema version, method and model.
 */
#include "zavel-cascade/src/grn.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace zavel_cascade::grn {
namespace {

std::vector<GrnVertexStateV0> vertices_in_states(std::vector<uint8_t> states) {
  std::vector<GrnVertexStateV0> vertices;
  for (uint8_t state : states) {
    vertices.push_back({.vertex_id = "v" + std::to_string(vertices.size()),
                        .selector = ".a",
                        .detail = "rule",
                        .state = state});
  }
  return vertices;
}

TEST(GrnProjection, RegimeFollowsTheVertexCount) {
  struct Case {
    std::size_t vertices;
    uint8_t regime;
  };
  // Each limit is tried from both sides, and the limit itself belongs to the lower regime: 16
  // vertices give 0 and 17 give 1, 64 still give 1 and 65 give 2.
  const Case cases[] = {{0, 0}, {16, 0}, {17, 1}, {64, 1}, {65, 2}, {256, 2}, {257, 3}, {5000, 3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vertices);
    const GrnOutcomeProjectionV0 projection =
        project_grn_outcome(vertices_in_states(std::vector<uint8_t>(c.vertices, 0)));
    EXPECT_EQ(projection.regime.vertex_count, c.vertices);
    EXPECT_EQ(projection.regime.size_regime, c.regime);
    EXPECT_EQ(projection.deep_conflict_report.regime, projection.regime);
  }
}

TEST(GrnProjection, CountsStatesAndReportsDeepConflicts) {
  // Two 0s count as applied, three 1s as losing, one 2 as inactive, and 3 and 200 both land in
  // other. A byte outside 0 to 2 is therefore still counted: 2 + 3 + 1 + 2 makes all eight
  // vertices.
  const GrnOutcomeProjectionV0 projection =
      project_grn_outcome(vertices_in_states({0, 1, 1, 2, 3, 200, 1, 0}));
  const GrnModeDistributionV0& modes = projection.mode_distribution;
  EXPECT_EQ(modes.applied_count, 2u);
  EXPECT_EQ(modes.losing_eligible_count, 3u);
  EXPECT_EQ(modes.inactive_count, 1u);
  EXPECT_EQ(modes.other_count, 2u);
  EXPECT_EQ(projection.deep_conflict_report.deep_conflict_count, 3u);
  EXPECT_EQ(projection.deep_conflict_report.rule_code, "cascade.deep-conflict");
  EXPECT_TRUE(projection.deep_conflict_report.basin_stable);
  EXPECT_TRUE(projection.regime.regime_assigned);
}

TEST(GrnProjection, EmptyNetworkAndStamps) {
  const GrnOutcomeProjectionV0 projection = project_grn_outcome({});
  EXPECT_EQ(projection.mode_distribution, GrnModeDistributionV0{});
  EXPECT_EQ(projection.deep_conflict_report.deep_conflict_count, 0u);
  EXPECT_EQ(projection.regime.size_regime, 0);
  // The rule codes are expected even when there is no vertex to raise them.
  EXPECT_EQ(projection.rule_codes,
            (std::vector<std::string>{"cascade.deep-conflict", "cascade.unreachable-rule"}));
  const std::pair<const GrnStampV0*, std::string_view> stamps[] = {
      {&projection.stamp, "zavel-cascade.grn-outcome-projection"},
      {&projection.regime.stamp, "zavel-cascade.kauffman-regime"},
      {&projection.mode_distribution.stamp, "zavel-cascade.grn-mode-distribution"},
      {&projection.deep_conflict_report.stamp, "zavel-cascade.deep-conflict-report"},
  };
  for (const auto& [stamp, product] : stamps) {
    SCOPED_TRACE(product);
    EXPECT_EQ(stamp->product, product);
    EXPECT_EQ(stamp->schema_version, "0");
    EXPECT_EQ(stamp->method, "statistical-mechanics");
    EXPECT_EQ(stamp->model, "grn");
  }
}

}  // namespace
}  // namespace zavel_cascade::grn
