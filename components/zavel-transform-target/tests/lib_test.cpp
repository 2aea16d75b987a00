/*
 * Checks the query plan as a whole, from the raw query to the compact JSON that is written for it.
 * One test runs a static profile query through a fake runtime and follows the result across
 * resolution, transform plan and coverage. The other skips planning, places a resolution for a
 * real browser target in an otherwise default plan, and looks at how its evidence is written.
 */
#include "zavel-transform-target/src/lib.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-transform-cst/tests/fake_pass_runtime.hpp"

#include <gtest/gtest.h>

#include <string>

namespace zavel_transform_target {
namespace {

std::string compact_json(const TransformTargetQueryPlanV0& plan) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, plan);
  return writer.take_text();
}

TEST(QueryPlan, AssemblesResolutionPlanAndCoverage) {
  const zavel_transform_cst::testing::FakeTransformPassRuntime runtime;
  // The query carries stray spaces and a capital on purpose: the plan has to keep it verbatim as
  // `query` and hold the cleaned form apart as `normalizedQuery`. The option adds
  // "media-static-eval" to the pass that the modern profile requires anyway.
  const TransformTargetQueryPlanV0 plan =
      plan_target_query(runtime, " Baseline  2024 ", {.enable_media_static_eval = true});
  EXPECT_EQ(plan.normalized_query, "baseline 2024");
  EXPECT_EQ(plan.transform_plan.target_label, "modern-evergreen");
  const std::string json = compact_json(plan);
  const std::string head =
      R"({"schemaVersion":"0","product":"zavel-transform-target.query-plan",)"
      R"("query":" Baseline  2024 ","normalizedQuery":"baseline 2024",)"
      R"("profileId":"modern-evergreen","recognizedProfile":true,)"
      R"("targetDataSource":"staticTargetProfileV0",)"
      R"("targetDataContractId":"zavel-transform-target-data-v0",)"
      R"("targetDataSnapshotId":"zavel-transform-target-data-v0:thresholds-2026-07-27:bindings-2026-07-27",)"
      R"("targetDataEvidence":[],"vendorPrefixMatrixSource":"curatedVendorPrefixMatrixTomlV0",)"
      R"("vendorPrefixPolicy":{"webkit":false,"moz":false,"ms":false},"resolvedTargets":[],)"
      R"("resolutionError":null,"support":{"vendorPrefixRequired":false,"supportsLightDark":true,)"
      R"("supportsColorMix":true,"supportsOklchOklab":true,"supportsColorFunction":true,)"
      R"("supportsRelativeColor":true,"supportsLogicalProperties":true,"supportsCssNesting":true,)"
      R"("supportsCssScope":true,"supportsCascadeLayers":true},)"
      R"("transformPlan":{"schemaVersion":"0","product":"zavel-transform-target.plan",)"
      R"("targetLabel":"modern-evergreen",)"
      R"("requiredPassIds":["stale-prefix-removal","media-static-eval"],"blockedPassIds":[],)"
      R"("plannedPassIds":["stale-prefix-removal","media-static-eval"],"passPlan":{)"
      R"("schemaVersion":"0","product":"fake.plan",)";
  // Compares a prefix only, ending where the runtime's own pass plan begins. `substr` with the
  // length of `head` makes a failure print both texts side by side.
  EXPECT_EQ(json.substr(0, head.size()), head);
  EXPECT_NE(json.find(R"(,"nativeStage2Coverage":{"schemaVersion":"0",)"
                      R"("product":"zavel-transform-target.native-stage2-coverage",)"),
            std::string::npos);
  // The pass census is false because the fake runtime does not implement the covered passes, and
  // `valid` falls with it. The two closing braces end the coverage object and then the plan, so
  // coverage must stay the last member written.
  EXPECT_TRUE(json.ends_with(R"("coveredFeatureCount":11,"uncoveredFeatureCount":6,)"
                             R"("coveredPassCensusValid":false,"bindingCensusValid":true,)"
                             R"("valid":false}})"));
}

TEST(QueryPlan, WritesResolvedEvidence) {
  planning::TargetFeatureResolutionV0 resolution = planning::target_feature_support_for_targets(
      std::vector<planning::BrowserTarget>{{"op_mob", "80"}});
  // Only the resolution is set; the other members keep their defaults and are not looked at here.
  const TransformTargetQueryPlanV0 plan{.resolution = std::move(resolution)};
  const std::string json = compact_json(plan);
  // op_mob has no row in the light-dark table, so the target counts as unsupported and its
  // threshold is written as null instead of being left out.
  EXPECT_NE(json.find(R"("targetDataEvidence":[{"product":"zavel-transform-target.data-evidence",)"
                      R"("passId":"light-dark-lowering","supportTable":"light_dark",)"
                      R"("caniuseKeys":["css-light-dark-function"],)"
                      R"("sourceQuorum":["caniuse","web-features","mdn-bcd"],)"
                      R"("lastVerified":["2026-07-27"],"resolvedTargets":[{"browser":"op_mob",)"
                      R"("version":"80","supported":false,"matchedThreshold":null}],)"
                      R"("allResolvedTargetsSupported":false},{"product")"),
            std::string::npos)
      << json;
  // The same target meets the colour-mix row exactly, 80 against 80.0, and the row it met is
  // written out in full.
  EXPECT_NE(json.find(R"("resolvedTargets":[{"browser":"op_mob","version":"80","supported":true,)"
                      R"("matchedThreshold":{"browser":"op_mob","minVersion":"80.0",)"
                      R"("caniuseKey":"css-color-mix",)"
                      R"("sourceQuorum":["caniuse","web-features","mdn-bcd"],)"
                      R"("lastVerified":"2026-07-27"}}])"),
            std::string::npos)
      << json;
  // At the top level `resolvedTargets` is a list of plain "browser version" texts, unlike the list
  // of objects under the same key inside each evidence entry.
  EXPECT_NE(json.find(R"("resolvedTargets":["op_mob 80"],"resolutionError":null,)"),
            std::string::npos);
}

}  // namespace
}  // namespace zavel_transform_target
