// The whole minify plan as a build runs it: the real executor with every
// pass of the plan over the real-world sheet, at one, two and four copies
// (MB/s that holds steady shows the run grows linearly), and the minified
// printing of that execution's result through the real pass runtime.
//
// Goals: the plan within 60 ms on one copy, which leaves room for process
// start and I/O within the time of the reference minifier on the same
// bytes; the print of its result at 150 MB/s or more. "full_parses" counts
// the parses a run makes, a lowering or the parse of the input for its
// stable nodes alike (goal: one, plus one for each structural pass that
// reads the IR); "structural_passes" says how many of those the plan holds.
#include "real_world_css.hpp"
#include "zavel-parser/src/instrumentation.hpp"
#include "zavel-transform-passes/src/runtime/executor.hpp"
#include "zavel-transform-passes/src/runtime/pass_runtime.hpp"
#include "zavel-transform-passes/src/runtime/planner.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"
#include "zavel-transform-print/src/lib.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

namespace executor = zavel_transform_passes::runtime::executor;
namespace instrumentation = zavel_parser::instrumentation;
namespace planner = zavel_transform_passes::runtime::planner;
namespace print = zavel_transform_print;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::TransformPassKind;

// The planned passes of `kinds` that run in the structural lane.
int64_t structural_pass_count(const std::vector<TransformPassKind>& kinds) {
  const planner::TransformPassRegistryV0 registry = planner::default_transform_pass_registry();
  int64_t count = 0;
  for (const std::string& id : planner::plan_transform_passes(kinds).ordered_pass_ids) {
    for (const auto& entry : registry.entries) {
      if (entry.descriptor.pass_id == id && entry.lane == planner::TransformPassLane::Structural) {
        ++count;
      }
    }
  }
  return count;
}

void BM_MinifyPlan(benchmark::State& state) {
  const std::optional<std::string> sheet =
      zavel_bench::real_world_css_or_skip(state, static_cast<std::size_t>(state.range(0)));
  if (!sheet) return;
  const std::vector<TransformPassKind> kinds = zavel_transform_passes::testing::minify_plan_pass_kinds();
  instrumentation::PARSE_INSTRUMENTATION.emplace();
  std::size_t output_bytes = 0;
  for (auto _ : state) {
    const auto summary = executor::execute_transform_passes_on_source_with_dialect(
        *sheet, StyleDialect::Css, kinds);
    output_bytes = summary.output_css.size();
    benchmark::DoNotOptimize(summary.output_css.data());
  }
  const uint64_t parses = instrumentation::PARSE_INSTRUMENTATION->calls;
  instrumentation::PARSE_INSTRUMENTATION.reset();
  state.counters["full_parses"] =
      static_cast<double>(parses) / static_cast<double>(state.iterations());
  state.counters["structural_passes"] = static_cast<double>(structural_pass_count(kinds));
  state.counters["output_bytes"] = static_cast<double>(output_bytes);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet->size()));
}
BENCHMARK(BM_MinifyPlan)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// Printing the result of the minify plan minified, through the real pass
// runtime, which continues the execution with the strip passes on its
// output; bytes are those of the execution's output. "full_parses" counts
// the parses a print makes (goal: none, as the continuation only lexes).
void BM_MinifiedPrintOfExecution(benchmark::State& state) {
  const std::optional<std::string> sheet = zavel_bench::real_world_css_or_skip(state, 1);
  if (!sheet) return;
  const zavel_transform_passes::runtime::pass_runtime::TransformPassRuntimeV0 runtime;
  const auto execution = runtime.execute_transform_passes_on_source_with_dialect(
      *sheet, StyleDialect::Css, zavel_transform_passes::testing::minify_plan_pass_kinds());
  instrumentation::PARSE_INSTRUMENTATION.emplace();
  for (auto _ : state) {
    print::PrintedCssV0 printed = print::render_css_for_print_mode(
        runtime, execution.output_css, StyleDialect::Css, "bench.css",
        print::TransformPrintModeV0::Minified, print::PRINT_LINE_WIDTH, print::PRINT_INDENT_WIDTH);
    benchmark::DoNotOptimize(printed.text.data());
  }
  const uint64_t parses = instrumentation::PARSE_INSTRUMENTATION->calls;
  instrumentation::PARSE_INSTRUMENTATION.reset();
  state.counters["full_parses"] =
      static_cast<double>(parses) / static_cast<double>(state.iterations());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * execution.output_css.size()));
}
BENCHMARK(BM_MinifiedPrintOfExecution)->Unit(benchmark::kMillisecond);

}  // namespace
