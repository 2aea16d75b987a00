// Ranking the declarations of one property: the filter, the stable sort by
// cascade key, moving the winner out and its proof, on 1k to 100k
// declarations with keys spread over every axis. Each iteration ranks a fresh
// copy; making the copy and freeing the previous outcome are outside the
// timing. Goal: 10k declarations in under 2 ms on one core, growing no faster
// than n log n.
#include "zavel-cascade/src/ranking.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using zavel_cascade::model::CascadeDeclaration;
using zavel_cascade::model::CascadeKey;
using zavel_cascade::model::CascadeLevel;
using zavel_cascade::model::CascadeOutcome;
using zavel_cascade::model::CascadeValue;

// Deterministic keys with many ties on the leading axes, so that every axis
// down to source order takes part in the comparisons.
std::vector<CascadeDeclaration> declarations_of_one_property(int64_t count) {
  std::vector<CascadeDeclaration> declarations;
  declarations.reserve(static_cast<std::size_t>(count));
  uint64_t state = 0x9E3779B97F4A7C15u;
  const auto next = [&](uint32_t bound) {
    state = state * 6364136223846793005u + 1442695040888963407u;
    return static_cast<uint32_t>((state >> 33) % bound);
  };
  for (int64_t at = 0; at < count; ++at) {
    const CascadeKey key{.level = next(8) == 0 ? CascadeLevel::AuthorImportant
                                               : CascadeLevel::AuthorNormal,
                         .layer_rank = static_cast<int32_t>(next(4)) - 1,
                         .scope_proximity = next(3),
                         .specificity = {next(2), next(6), next(4)},
                         .source_order = next(static_cast<uint32_t>(count))};
    declarations.push_back({.id = "declaration-" + std::to_string(at),
                            .property = "color",
                            .value = CascadeValue::literal("rgb(1 2 3)"),
                            .key = key});
  }
  return declarations;
}

void BM_RankOneProperty(benchmark::State& state) {
  const std::vector<CascadeDeclaration> declarations = declarations_of_one_property(state.range(0));
  CascadeOutcome outcome;
  for (auto _ : state) {
    state.PauseTiming();
    outcome = {};
    std::vector<CascadeDeclaration> fresh = declarations;
    state.ResumeTiming();
    outcome = zavel_cascade::ranking::cascade_property(std::move(fresh), "color");
    benchmark::DoNotOptimize(outcome);
  }
  state.SetComplexityN(state.range(0));
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_RankOneProperty)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
