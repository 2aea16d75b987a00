// Resolving the browser query build tools use most, "> 0.5%, last 2 versions,
// not dead", from the compiled-in browser data: the whole query each
// iteration, from the text to the sorted targets. Goal: at most 1 ms a query
// on one core.
#include "browser_targets/src/resolve.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_ResolveDefaultLikeQuery(benchmark::State& state) {
  std::size_t targets = 0;
  for (auto _ : state) {
    const auto resolved =
        browser_targets::resolve_browser_targets("> 0.5%, last 2 versions, not dead");
    if (!resolved) {
      state.SkipWithError(resolved.error().c_str());
      return;
    }
    targets = resolved->size();
    benchmark::DoNotOptimize(resolved);
  }
  state.counters["targets"] = static_cast<double>(targets);
  state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_ResolveDefaultLikeQuery)->Unit(benchmark::kMicrosecond);

}  // namespace
