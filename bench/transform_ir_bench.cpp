// Lowering a style sheet into the transform IR, its parse included, on the
// real-world sheet at one, two and four copies. The goal: at least 40 MB/s,
// and a time per byte that grows no faster than the logarithm of the input.
// The parse that lowering starts with is timed alone beside it, so that what
// lowering adds can be told from what the parser costs.
#include "heap_window.hpp"
#include "real_world_css.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <string>

namespace {

namespace lowering = zavel_transform_cst::transform_ir::lowering;

// The real-world sheet at `state.range(0)` copies; none, with the benchmark
// skipped, when it is missing or not the one these figures are for.
std::optional<std::string> real_world_sheet(benchmark::State& state) {
  const auto copies = static_cast<std::size_t>(state.range(0));
  std::optional<std::string> sheet = zavel_bench::read_real_world_css(copies);
  if (!sheet) {
    state.SkipWithError("real-world sheet missing under node_modules/ (scripts/setup installs it)");
    return std::nullopt;
  }
  if (sheet->size() != copies * zavel_bench::REAL_WORLD_CSS_BYTES) {
    state.SkipWithError("the real-world sheet is not the one these figures are for: its size "
                        "differs from copies * REAL_WORLD_CSS_BYTES");
    return std::nullopt;
  }
  return sheet;
}

void BM_LowerTransformIr(benchmark::State& state) {
  const std::optional<std::string> sheet = real_world_sheet(state);
  if (!sheet) return;
  std::size_t node_count = 0;
  std::size_t peak_heap_bytes = 0;
  std::size_t ir_heap_bytes = 0;
  for (auto _ : state) {
    const zavel_bench::HeapWindow heap;
    const zavel_transform_cst::transform_ir::TransformIrV0 ir =
        lowering::lower_transform_ir_from_source(*sheet, zavel_syntax::StyleDialect::Css, "bench");
    benchmark::DoNotOptimize(ir.nodes.data());
    node_count = ir.nodes.size();
    peak_heap_bytes = std::max(peak_heap_bytes, heap.peak());
    ir_heap_bytes = heap.retained();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet->size()));
  state.counters["nodes"] = static_cast<double>(node_count);
  // The most heap a run held at once: parse, facts and the IR with its own
  // copy of the source.
  state.counters["peak_B/src_B"] =
      static_cast<double>(peak_heap_bytes) / static_cast<double>(sheet->size());
  // What the finished IR holds, its copy of the source included.
  state.counters["ir_B/src_B"] =
      static_cast<double>(ir_heap_bytes) / static_cast<double>(sheet->size());
}

BENCHMARK(BM_LowerTransformIr)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The parse lowering starts with (parse only, no facts), alone.
void BM_ParseForTransformIr(benchmark::State& state) {
  const std::optional<std::string> sheet = real_world_sheet(state);
  if (!sheet) return;
  std::size_t peak_heap_bytes = 0;
  for (auto _ : state) {
    const zavel_bench::HeapWindow heap;
    const zavel_parser::parse::ParseResult parse =
        zavel_parser::parse::parse_only(*sheet, zavel_syntax::StyleDialect::Css);
    benchmark::DoNotOptimize(parse.green.get());
    peak_heap_bytes = std::max(peak_heap_bytes, heap.peak());
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet->size()));
  state.counters["peak_B/src_B"] =
      static_cast<double>(peak_heap_bytes) / static_cast<double>(sheet->size());
}

BENCHMARK(BM_ParseForTransformIr)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
