// Browser target planning of one query: the whole path (normalizing,
// resolving "> 0.5%, last 2 versions, not dead" through the browser-target
// resolver, holding the targets against the embedded thresholds for the
// support flags, prefix policy and the evidence of every binding, and the
// pass plan through the pass runtime, the test fake, whose planner keeps the
// order it is handed), and planning's share alone, on targets fed in the
// shape such a query gives. Goal: at most 1 ms per query on one core.
#include "zavel-transform-cst/tests/fake_pass_runtime.hpp"
#include "zavel-transform-target/src/planning.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

namespace planning = zavel_transform_target::planning;

std::vector<planning::BrowserTarget> broad_query_targets() {
  std::vector<planning::BrowserTarget> targets;
  for (const char* browser : {"and_chr", "and_ff", "android", "chrome", "edge", "firefox",
                              "ios_saf", "op_mob", "opera", "safari", "samsung"}) {
    targets.push_back({browser, "149"});
    targets.push_back({browser, "17.4-17.7"});
  }
  targets.push_back({"ie", "11"});
  return targets;
}

void BM_TargetPlanningFedTargets(benchmark::State& state) {
  const zavel_transform_cst::testing::FakeTransformPassRuntime runtime;
  const std::vector<planning::BrowserTarget> targets = broad_query_targets();
  for (auto _ : state) {
    const planning::TargetFeatureResolutionV0 resolution =
        planning::target_feature_support_for_targets(targets);
    planning::TransformTargetPlanV0 plan =
        planning::plan_target_transforms(runtime, resolution.profile_id, resolution.support, {});
    benchmark::DoNotOptimize(resolution);
    benchmark::DoNotOptimize(plan);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TargetPlanningFedTargets)->Unit(benchmark::kMicrosecond);

void BM_TargetQueryResolveAndPlan(benchmark::State& state) {
  const zavel_transform_cst::testing::FakeTransformPassRuntime runtime;
  for (auto _ : state) {
    const planning::TargetFeatureResolutionV0 resolution =
        planning::target_feature_support_for_query(
            planning::normalize_target_query("> 0.5%, last 2 versions, not dead"));
    if (resolution.profile_id != "browserslist-resolved") {
      state.SkipWithError("the resolver did not resolve the query");
      break;
    }
    planning::TransformTargetPlanV0 plan =
        planning::plan_target_transforms(runtime, resolution.profile_id, resolution.support, {});
    benchmark::DoNotOptimize(plan);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
}
BENCHMARK(BM_TargetQueryResolveAndPlan)->Unit(benchmark::kMicrosecond);

}  // namespace
