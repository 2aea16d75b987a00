// The interface exports of a Less module, read by the statement scanner:
// the site variables of the semantic-ui theme, a long run of commented
// top-level variables (goal: at least 50 MB/s on one core).
#include "fixture.hpp"
#include "zavel-sif/src/generator.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_LessInterfaceExports_SiteVariables(benchmark::State& state) {
  const auto source = zavel_bench::read_fixture(
      "../../node_modules/semantic-ui-less/themes/default/globals/site.variables");
  if (!source) {
    state.SkipWithError("node_modules holds no semantic-ui-less");
    return;
  }
  for (auto _ : state) {
    auto exports = zavel_sif::generator::parse_static_less_lif_exports_v1(*source);
    benchmark::DoNotOptimize(exports);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(source->size()));
}
BENCHMARK(BM_LessInterfaceExports_SiteVariables);

}  // namespace
