// Lowering a style sheet into the transform IR, its parse included, on the
// real-world sheet at one, two and four copies. The goal: at least 40 MB/s,
// and a time per byte that grows no faster than the logarithm of the input.
#include "heap_window.hpp"
#include "real_world_css.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace {

namespace lowering = zavel_transform_cst::transform_ir::lowering;

void BM_LowerTransformIr(benchmark::State& state) {
  const auto copies = static_cast<std::size_t>(state.range(0));
  const std::optional<std::string> sheet = zavel_bench::read_real_world_css(copies);
  if (!sheet) {
    state.SkipWithError("real-world sheet missing under node_modules/ (scripts/setup installs it)");
    return;
  }
  if (sheet->size() != copies * zavel_bench::REAL_WORLD_CSS_BYTES) {
    state.SkipWithError("the real-world sheet is not the one these figures are for: its size "
                        "differs from copies * REAL_WORLD_CSS_BYTES");
    return;
  }
  std::size_t node_count = 0;
  std::size_t peak_heap_bytes = 0;
  for (auto _ : state) {
    const zavel_bench::HeapWindow heap;
    const zavel_transform_cst::transform_ir::TransformIrV0 ir =
        lowering::lower_transform_ir_from_source(*sheet, zavel_syntax::StyleDialect::Css, "bench");
    benchmark::DoNotOptimize(ir.nodes.data());
    node_count = ir.nodes.size();
    peak_heap_bytes = std::max(peak_heap_bytes, heap.peak());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet->size()));
  state.counters["nodes"] = static_cast<double>(node_count);
  // The most heap a run held at once: parse, facts and the IR with its own
  // copy of the source.
  state.counters["peak_B/src_B"] =
      static_cast<double>(peak_heap_bytes) / static_cast<double>(sheet->size());
}

BENCHMARK(BM_LowerTransformIr)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
