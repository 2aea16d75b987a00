/*
 * Checks how a native stage 2 coverage catalogue is summarised, read from JSON and written back.
 * The flag tests start from the embedded catalogue, change one thing in a copy, and compare the
 * pass census, the binding census and the overall `valid` flag. The local `summarize` helper holds
 * the registry and the bindings fixed, so a flag that falls can be traced to the catalogue. The
 * last test feeds a small handwritten catalogue through the reader, the summary and the writer in
 * turn.
 */
#include "zavel-transform-target/src/coverage.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-cst/tests/fake_pass_runtime.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace zavel_transform_target::coverage {
namespace {

using thresholds::PassFeatureBindingDataV0;

// The ids of every pass of the catalogue: a registry that implements them all.
std::vector<std::string> all_pass_ids() {
  std::vector<std::string> ids;
  for (const auto kind : zavel_transform_cst::TRANSFORM_PASS_KINDS) {
    ids.emplace_back(zavel_transform_cst::transform_pass_id(kind));
  }
  return ids;
}

// Pairs the catalogue with a registry of all passes and the embedded bindings, which leaves the
// catalogue as the one input that varies between calls.
NativeStage2CoverageSummaryV0 summarize(const NativeStage2CoverageDataV0& catalogue) {
  return summarize_native_stage2_coverage(catalogue, all_pass_ids(),
                                          thresholds::embedded_pass_feature_binding_data());
}

TEST(Coverage, EmbeddedCatalogueIsValidAgainstTheFullRegistry) {
  const NativeStage2CoverageSummaryV0 summary = summarize(embedded_native_stage2_coverage_data());
  // These counts follow the embedded catalogue. The query plan test in lib_test.cpp spells out the
  // same 11 and 6 in its expected JSON, so adding or moving a feature means updating both.
  EXPECT_EQ(summary.covered_feature_count, 11U);
  EXPECT_EQ(summary.uncovered_feature_count, 6U);
  EXPECT_TRUE(summary.covered_pass_census_valid);
  EXPECT_TRUE(summary.binding_census_valid);
  EXPECT_TRUE(summary.valid);
  EXPECT_EQ(summary.catalogue.binding_source,
            "components/zavel-transform-target/data/pass-feature-bindings.toml");
  EXPECT_EQ(summary.catalogue.stage1_fallback,
            (NativeStage2CoverageFallbackV0{.plugin_id = "autoprefixer-legacy-browsers",
                                            .policy = "uncoveredFeaturesRemainOnStage1"}));

  // Through a runtime that implements only two passes, no covered pass is
  // implemented, and only that flag (and with it "valid") falls.
  const zavel_transform_cst::testing::FakeTransformPassRuntime fake;
  // This overload takes its set of implemented passes from the runtime. The binding census does
  // not depend on that set, which is why it stays true below.
  const NativeStage2CoverageSummaryV0 partial = summarize_native_stage2_coverage(fake);
  EXPECT_FALSE(partial.covered_pass_census_valid);
  EXPECT_TRUE(partial.binding_census_valid);
  EXPECT_FALSE(partial.valid);
}

TEST(Coverage, CensusFlagsFollowTheCatalogue) {
  struct Case {
    const char* name;
    std::function<void(NativeStage2CoverageDataV0&)> change;
    // The three expectations are positional in the table below: pass census, binding census,
    // overall. In each row where a census is false the overall flag is false too, but the overall
    // flag can also fall alone, as it does for a wrong product, a wrong schema version or an empty
    // feature list.
    bool covered_pass_census_valid;
    bool binding_census_valid;
    bool valid;
  };
  const Case cases[] = {
      {"unchanged", [](NativeStage2CoverageDataV0&) {}, true, true, true},
      {"rule names a table no binding of its pass mentions",
       [](NativeStage2CoverageDataV0& c) {
         // The pass of this feature is still in the registry, so the pass census holds; the
         // binding census fails because the rule now names a table that the pass is not bound to.
         c.covered_features[0].target_rule = "allResolvedTargetsMeet:color_mix";
       },
       true, false, false},
      {"rule with nothing after its prefix",
       [](NativeStage2CoverageDataV0& c) {
         c.covered_features[0].target_rule = "allResolvedTargetsMeet:";
       },
       true, false, false},
      {"rule without its prefix",
       [](NativeStage2CoverageDataV0& c) { c.covered_features[0].target_rule = "light_dark"; },
       true, false, false},
      {"a pass bound to another table",
       [](NativeStage2CoverageDataV0& c) {
         // One extra pass is enough to fail the census: the feature's other passes still match its
         // rule, but each listed pass has to be bound to the table the rule names. The next case
         // replaces the pass with an unknown id, which has neither a registry entry nor a binding,
         // so both censuses fall.
         c.covered_features[7].pass_ids.push_back("layer-flatten");
       },
       true, false, false},
      {"a covered pass the registry lacks",
       [](NativeStage2CoverageDataV0& c) { c.covered_features[0].pass_ids = {"no-such-pass"}; },
       false, false, false},
      {"no uncovered features", [](NativeStage2CoverageDataV0& c) { c.uncovered_features.clear(); },
       true, true, false},
      {"no covered features", [](NativeStage2CoverageDataV0& c) { c.covered_features.clear(); },
       true, true, false},
      {"a fallback other than stage1",
       [](NativeStage2CoverageDataV0& c) { c.uncovered_features[2].fallback = "stage2"; }, true,
       true, false},
      {"another product",
       [](NativeStage2CoverageDataV0& c) { c.product = "zavel-transform-target.plan"; }, true, true,
       false},
      {"another schema version", [](NativeStage2CoverageDataV0& c) { c.schema_version = "1"; },
       true, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A separate copy for each case keeps one change from leaking into the next.
    NativeStage2CoverageDataV0 catalogue = embedded_native_stage2_coverage_data();
    c.change(catalogue);
    const NativeStage2CoverageSummaryV0 summary = summarize(catalogue);
    EXPECT_EQ(summary.covered_pass_census_valid, c.covered_pass_census_valid);
    EXPECT_EQ(summary.binding_census_valid, c.binding_census_valid);
    EXPECT_EQ(summary.valid, c.valid);
  }
}

TEST(Coverage, ReadsKnownKeysAndWritesSourceKeysSorted) {
  // The input mixes in keys the reader does not know ("comment" with nested values, "note" inside
  // the fallback) to show that they are skipped, and lists the source keys out of order so that
  // the sorting shows in the output.
  const auto catalogue = read_native_stage2_coverage_data(R"({
    "schemaVersion": "0", "product": "p", "bindingSource": "b", "comment": [1, {"x": null}],
    "selectionBasis": ["s"],
    "stage1Fallback": {"pluginId": "plugin", "policy": "keep", "note": "ignored"},
    "coveredFeatures": [{"featureId": "f", "category": "c", "passIds": ["light-dark-lowering"],
      "targetRule": "allResolvedTargetsMeet:light_dark", "caniuseKeys": ["k"],
      "sourceKeys": {"web-features": "w", "caniuse": "k", "mdn-bcd": "m"}, "status": "covered"}],
    "uncoveredFeatures": []})");
  ASSERT_TRUE(catalogue.has_value()) << catalogue.error();
  const NativeStage2CoverageSummaryV0 summary = summarize(*catalogue);
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, summary);
  // The whole text is compared, so key order counts as well. Both censuses hold for this
  // catalogue, yet `valid` is false: its product is "p" and it has no uncovered features.
  EXPECT_EQ(writer.take_text(),
            R"({"schemaVersion":"0","product":"p","bindingSource":"b","selectionBasis":["s"],)"
            R"("stage1Fallback":{"pluginId":"plugin","policy":"keep"},"coveredFeatures":[)"
            R"({"featureId":"f","category":"c","passIds":["light-dark-lowering"],)"
            R"("targetRule":"allResolvedTargetsMeet:light_dark","caniuseKeys":["k"],)"
            R"("sourceKeys":{"caniuse":"k","mdn-bcd":"m","web-features":"w"},"status":"covered"}],)"
            R"("uncoveredFeatures":[],"coveredFeatureCount":1,"uncoveredFeatureCount":0,)"
            R"("coveredPassCensusValid":true,"bindingCensusValid":true,"valid":false})");

  // With the schema version present, `product` is the field reported as missing. Only that part of
  // the message is matched, so the text around it may change freely.
  const auto missing = read_native_stage2_coverage_data(R"({"schemaVersion": "0"})");
  ASSERT_FALSE(missing.has_value());
  EXPECT_NE(missing.error().find("missing field `product`"), std::string::npos) << missing.error();
}

}  // namespace
}  // namespace zavel_transform_target::coverage
