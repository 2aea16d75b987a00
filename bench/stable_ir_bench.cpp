// The stable IR and the CST artifact on the real-world sheet. The artifact
// is on the path of every printed transform, whose whole pipeline (lower,
// plan, run the passes, print minified, map) has 0.15 s on one core for
// this sheet; the identity plan check must not add an IR build per pass.
// So the artifact for the three minifying passes should cost about one
// `StableIr` build, and `IdentityPlan` (the check alone, over a built IR) a
// small fraction of it.
#include "heap_window.hpp"
#include "real_world_css.hpp"
#include "zavel-transform-cst/src/cst_artifact.hpp"
#include "zavel-transform-cst/src/rewrite_verification.hpp"
#include "zavel-transform-cst/src/stable_ir.hpp"
#include "zavel-transform-passes/src/runtime/coordinate_map.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace cst = zavel_transform_cst;
using zavel_syntax::StyleDialect;

const std::vector<cst::TransformPassKind> MINIFY_PASSES = {cst::TransformPassKind::CommentStrip,
                                                           cst::TransformPassKind::WhitespaceStrip,
                                                           cst::TransformPassKind::PrintCss};

std::optional<std::string> real_world_sheet(benchmark::State& state) {
  std::optional<std::string> sheet = zavel_bench::read_real_world_css();
  if (!sheet) {
    state.SkipWithError("real-world sheet missing under node_modules/ (scripts/setup installs it)");
  }
  return sheet;
}

void BM_StableIr(benchmark::State& state) {
  const std::optional<std::string> sheet = real_world_sheet(state);
  if (!sheet) return;
  std::size_t node_count = 0;
  for (auto _ : state) {
    const cst::stable_ir::StableTransformIrV0 ir =
        cst::stable_ir::build_stable_transform_ir_from_source(*sheet, StyleDialect::Css, "bench");
    benchmark::DoNotOptimize(ir.nodes.data());
    node_count = ir.nodes.size();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet->size()));
  state.counters["nodes"] = static_cast<double>(node_count);
}

void BM_IdentityPlan(benchmark::State& state) {
  const std::optional<std::string> sheet = real_world_sheet(state);
  if (!sheet) return;
  const auto ir = std::make_shared<const cst::stable_ir::StableTransformIrV0>(
      cst::stable_ir::build_stable_transform_ir_from_source(*sheet, StyleDialect::Css, "bench"));
  for (auto _ : state) {
    auto verified = cst::rewrite_verification::verify_identity_rewrite_plan(ir, MINIFY_PASSES);
    benchmark::DoNotOptimize(verified);
  }
}

void BM_CstArtifact(benchmark::State& state) {
  const std::optional<std::string> sheet = real_world_sheet(state);
  if (!sheet) return;
  for (auto _ : state) {
    const cst::cst_artifact::TransformCstArtifactV0 artifact =
        cst::cst_artifact::build_transform_cst_artifact_with_dialect(*sheet, StyleDialect::Css,
                                                                     "bench", MINIFY_PASSES);
    benchmark::DoNotOptimize(artifact.provenance_preserved);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet->size()));
}

// Builds with `build` from the sheet on each iteration and reports the most
// heap it held at once and what it kept, per input byte.
template <class Build> void report_peak_heap(benchmark::State& state, Build build) {
  const std::optional<std::string> sheet = real_world_sheet(state);
  if (!sheet) return;
  std::size_t peak = 0;
  std::size_t kept = 0;
  for (auto _ : state) {
    const zavel_bench::HeapWindow heap;
    const auto built = build(*sheet);
    benchmark::DoNotOptimize(&built);
    peak = std::max(peak, heap.peak());
    kept = heap.retained();
  }
  const auto bytes = static_cast<double>(sheet->size());
  state.counters["peak_B/src_B"] = static_cast<double>(peak) / bytes;
  state.counters["kept_B/src_B"] = static_cast<double>(kept) / bytes;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet->size()));
}

// The one parse that gives a source's IR and its stable IR: the parse tree,
// the facts, the IR and the stable nodes are never all held together.
void BM_StableAndLoweredPeakHeap(benchmark::State& state) {
  report_peak_heap(state, [](const std::string& sheet) {
    return cst::stable_ir::build_stable_and_lowered_transform_ir_from_source(
        sheet, StyleDialect::Css, "bench", "bench");
  });
}

// What an execution makes of its input before the first pass: the IR and
// the stable nodes' ranges and keys from one parse, without the node list
// the ranges are all it keeps of. Its peak is the parse's, not the nodes'.
void BM_LoweredIrAndInputRangesPeakHeap(benchmark::State& state) {
  namespace coordinate_map = zavel_transform_passes::runtime::coordinate_map;
  report_peak_heap(state, [](const std::string& sheet) {
    coordinate_map::InitialNodeRangeSink sink;
    cst::transform_ir::TransformIrV0 lowered =
        cst::stable_ir::lower_transform_ir_collecting_stable_ir_nodes(sheet, StyleDialect::Css,
                                                                      "bench", sink);
    return std::pair(std::move(lowered), std::move(sink).finish());
  });
}

BENCHMARK(BM_StableIr)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_StableAndLoweredPeakHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoweredIrAndInputRangesPeakHeap)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_IdentityPlan)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CstArtifact)->Unit(benchmark::kMillisecond);

}  // namespace
