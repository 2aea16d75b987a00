// Printing a transformed sheet, on the real-world sheet: pretty printing
// through the transform IR, minified printing through the real pass runtime
// (comment-strip, whitespace-strip and print-css continuing the execution
// whose output the sheet is), the source map of a printing step at one, two
// and four copies (MB/s that holds steady shows it grows linearly), and the
// whole path a minified print takes: running the passes, then the print
// artifact with its plan, CST artifact, text and map. Pretty printing is
// also timed on a generated rule with a long selector list, and as the
// print artifact of an execution, with its CST artifact and map.
#include "real_world_css.hpp"
#include "zavel-transform-cst/src/cst_artifact.hpp"
#include "zavel-transform-passes/src/runtime/pass_runtime.hpp"
#include "zavel-transform-print/src/doc_ir.hpp"
#include "zavel-transform-print/src/lib.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace print = zavel_transform_print;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::TransformPassKind;

void set_bytes(benchmark::State& state, const std::string& sheet) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet.size()));
}

// Prints `sheet` pretty once an iteration; a sheet that falls back is no
// figure of the printer.
void pretty_print_each_iteration(benchmark::State& state, const std::string& sheet) {
  for (auto _ : state) {
    print::doc_ir::PrettyPrintResultV0 printed =
        print::doc_ir::render_pretty_css_through_transform_ir(sheet, StyleDialect::Css, "bench.css",
                                                              print::PRINT_LINE_WIDTH,
                                                              print::PRINT_INDENT_WIDTH);
    if (!printed.report.fallback_reasons.empty()) {
      state.SkipWithError("the sheet fell back instead of printing pretty");
      return;
    }
    benchmark::DoNotOptimize(printed.text.data());
  }
  set_bytes(state, sheet);
}

void BM_PrettyPrint(benchmark::State& state) {
  const std::optional<std::string> sheet = zavel_bench::real_world_css_or_skip(state, 1);
  if (!sheet) return;
  pretty_print_each_iteration(state, *sheet);
}
BENCHMARK(BM_PrettyPrint)->Unit(benchmark::kMillisecond);

// One rule whose selector list holds n selectors: a rule's selectors are
// placed in its printed text one after another, and MB/s that holds steady
// from 10k to 160k selectors shows the list prints in time linear in it.
void BM_PrettyPrintSelectorList(benchmark::State& state) {
  std::string sheet;
  for (int64_t i = 0; i < state.range(0); ++i) {
    sheet += i == 0 ? ".s" : ", .s";
    sheet += std::to_string(i);
  }
  sheet += " { color: red; }\n";
  pretty_print_each_iteration(state, sheet);
}
BENCHMARK(BM_PrettyPrintSelectorList)
    ->Arg(10'000)
    ->Arg(40'000)
    ->Arg(160'000)
    ->Unit(benchmark::kMillisecond);

// The print artifact of a pretty print with its map: the CST artifact of
// the execution's output and the printer's IR, both from one parse of it,
// then the text and the map back to the sheet. The execution (print-css
// alone) runs once, before.
void BM_PrettyPrintArtifact(benchmark::State& state) {
  const std::optional<std::string> sheet = zavel_bench::real_world_css_or_skip(state, 1);
  if (!sheet) return;
  const zavel_transform_passes::runtime::pass_runtime::TransformPassRuntimeV0 runtime;
  const std::vector<TransformPassKind> passes = {TransformPassKind::PrintCss};
  const auto execution =
      runtime.execute_transform_passes_on_source_with_dialect(*sheet, StyleDialect::Css, passes);
  for (auto _ : state) {
    const print::TransformPrintArtifactV0 artifact =
        print::print_transform_execution_artifact_with_dialect_and_source(
            runtime, "bench.css", *sheet, StyleDialect::Css, "", passes,
            {.emit_source_map = true, .mode = print::TransformPrintModeV0::Pretty}, execution);
    if (!artifact.pretty_format_report->fallback_reasons.empty()) {
      state.SkipWithError("the sheet fell back instead of printing pretty");
      return;
    }
    benchmark::DoNotOptimize(artifact.source_map_v3->mappings.data());
  }
  set_bytes(state, *sheet);
}
BENCHMARK(BM_PrettyPrintArtifact)->Unit(benchmark::kMillisecond);

void BM_MinifiedPrint(benchmark::State& state) {
  const std::optional<std::string> sheet = zavel_bench::real_world_css_or_skip(state, 1);
  if (!sheet) return;
  const zavel_transform_passes::runtime::pass_runtime::TransformPassRuntimeV0 runtime;
  for (auto _ : state) {
    print::PrintedCssV0 printed = print::render_css_for_print_mode(
        runtime, *sheet, StyleDialect::Css, "bench.css", print::TransformPrintModeV0::Minified,
        print::PRINT_LINE_WIDTH, print::PRINT_INDENT_WIDTH);
    benchmark::DoNotOptimize(printed.text.data());
  }
  set_bytes(state, *sheet);
}
BENCHMARK(BM_MinifiedPrint)->Unit(benchmark::kMillisecond);

// The map of one pretty printing step: segments from the stable IR's anchors
// through the printer's lookup, then the version-3 record with its mappings.
void BM_SourceMapOfPrettyPrint(benchmark::State& state) {
  const std::optional<std::string> sheet =
      zavel_bench::real_world_css_or_skip(state, static_cast<std::size_t>(state.range(0)));
  if (!sheet) return;
  const print::doc_ir::PrettyPrintResultV0 printed =
      print::doc_ir::render_pretty_css_through_transform_ir(*sheet, StyleDialect::Css, "bench.css",
                                                            print::PRINT_LINE_WIDTH,
                                                            print::PRINT_INDENT_WIDTH);
  const zavel_transform_cst::cst_artifact::TransformCstArtifactV0 artifact =
      zavel_transform_cst::cst_artifact::build_transform_cst_artifact_with_dialect(
          *sheet, StyleDialect::Css, "", {});
  for (auto _ : state) {
    const std::vector<print::TransformSourceMapSegmentV0> segments =
        print::compose_identity_source_map_segments("bench.css", *sheet, printed.text, artifact,
                                                    "print-css", printed.lookup);
    print::TransformSourceMapV3V0 map = print::serialize_transform_source_map_v3(
        "bench.css", printed.text, "bench.css", *sheet, segments);
    benchmark::DoNotOptimize(map.mappings.data());
  }
  set_bytes(state, *sheet);
}
BENCHMARK(BM_SourceMapOfPrettyPrint)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The whole path a minified print takes: the executor runs the minifying
// passes over the sheet (lowering it itself), and the print artifact plans
// them, builds the CST artifact of the output, prints it minified and maps
// it back to the sheet.
void BM_MinifiedPrintPipeline(benchmark::State& state) {
  const std::optional<std::string> sheet = zavel_bench::real_world_css_or_skip(state, 1);
  if (!sheet) return;
  const zavel_transform_passes::runtime::pass_runtime::TransformPassRuntimeV0 runtime;
  const std::vector<TransformPassKind> passes = {TransformPassKind::CommentStrip,
                                                 TransformPassKind::WhitespaceStrip,
                                                 TransformPassKind::PrintCss};
  for (auto _ : state) {
    const auto execution =
        runtime.execute_transform_passes_on_source_with_dialect(*sheet, StyleDialect::Css, passes);
    const print::TransformPrintArtifactV0 artifact =
        print::print_transform_execution_artifact_with_dialect_and_source(
            runtime, "bench.css", *sheet, StyleDialect::Css, "", passes,
            {.emit_source_map = true, .mode = print::TransformPrintModeV0::Minified}, execution);
    benchmark::DoNotOptimize(artifact.source_map_v3->mappings.data());
  }
  set_bytes(state, *sheet);
}
BENCHMARK(BM_MinifiedPrintPipeline)->Unit(benchmark::kMillisecond);

}  // namespace
