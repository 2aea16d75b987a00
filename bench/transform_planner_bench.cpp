// The pass planner on the heaviest request it can get: all passes, given in
// reverse order, so that registry order and the predecessor rule both have
// work to do. Goal: at most 100 µs per plan on one core.
#include "zavel-transform-passes/src/runtime/planner.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <vector>

namespace {

namespace planner = zavel_transform_passes::runtime::planner;

void BM_PlanAllTransformPasses(benchmark::State& state) {
  std::vector<planner::TransformPassKind> kinds(zavel_transform_cst::TRANSFORM_PASS_KINDS.begin(),
                                                zavel_transform_cst::TRANSFORM_PASS_KINDS.end());
  std::reverse(kinds.begin(), kinds.end());
  for (auto _ : state) {
    planner::TransformPassPlanV0 plan = planner::plan_transform_passes(kinds);
    benchmark::DoNotOptimize(plan);
  }
}
BENCHMARK(BM_PlanAllTransformPasses)->Unit(benchmark::kMicrosecond);

}  // namespace
