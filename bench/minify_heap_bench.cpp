// The memory of one minify run: the real executor with every pass of the
// minify plan over the real-world sheet, at one and four copies, as the most
// heap it holds at once per input byte. The figure staying put from one copy
// to four shows memory grows linearly; time per byte is the benchmark's own.
//
// Goal: the whole process within 20 bytes per input byte, of which this is
// the run (the input sheet, read before the window opens, is not counted).
#include "heap_window.hpp"
#include "real_world_css.hpp"
#include "zavel-transform-passes/src/runtime/executor.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace {

void BM_MinifyRunPeakHeap(benchmark::State& state) {
  const std::optional<std::string> sheet =
      zavel_bench::real_world_css_or_skip(state, static_cast<std::size_t>(state.range(0)));
  if (!sheet) return;
  const std::vector<zavel_transform_cst::TransformPassKind> kinds =
      zavel_transform_passes::testing::minify_plan_pass_kinds();
  std::size_t peak = 0;
  std::size_t allocations = 0;
  for (auto _ : state) {
    const zavel_bench::HeapWindow heap;
    {
      const auto summary = zavel_transform_passes::runtime::executor::
          execute_transform_passes_on_source_with_dialect(*sheet, zavel_syntax::StyleDialect::Css,
                                                          kinds);
      benchmark::DoNotOptimize(summary.output_css.data());
    }
    peak = std::max(peak, heap.peak());
    allocations = heap.allocations();
  }
  const auto bytes = static_cast<double>(sheet->size());
  state.counters["peak_B/src_B"] = static_cast<double>(peak) / bytes;
  state.counters["allocations/src_kB"] = static_cast<double>(allocations) / (bytes / 1000);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet->size()));
}
BENCHMARK(BM_MinifyRunPeakHeap)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
