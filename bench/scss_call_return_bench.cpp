// The control-flow IR and call-return IR summaries from source text, parse
// included: of the application-sized SCSS fixture (goal: at least 10 MB/s on
// one core each), and of two generated shapes whose cost must grow no faster
// than n log n: n @if/@else chains each holding a @return, whose @else reads
// the conditions of its chain, and n functions each calling the next two,
// whose call-stack depths a walk along every chain would take 2^n steps for.
#include "fixture.hpp"
#include "zavel-scss-eval/src/control_flow/summaries.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using zavel_scss_eval::control_flow::summaries::summarize_scss_call_return_ir;
using zavel_scss_eval::control_flow::summaries::summarize_scss_control_flow_ir;
using zavel_syntax::StyleDialect;

void BM_ScssControlFlowIrSummary(benchmark::State& state) {
  const std::optional<std::string> source = zavel_bench::read_fixture("app.scss");
  if (!source) {
    state.SkipWithError("fixture missing under bench/fixtures/");
    return;
  }
  const auto summary = summarize_scss_control_flow_ir(*source, StyleDialect::Scss);
  if (!summary || summary->blocks.empty()) {
    state.SkipWithError("the fixture has no control flow to measure");
    return;
  }
  state.counters["blocks"] = static_cast<double>(summary->block_count);
  for (auto _ : state) {
    auto made = summarize_scss_control_flow_ir(*source, StyleDialect::Scss);
    benchmark::DoNotOptimize(made);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(source->size()));
}
BENCHMARK(BM_ScssControlFlowIrSummary);

void BM_ScssCallReturnIrSummary(benchmark::State& state) {
  const std::optional<std::string> source = zavel_bench::read_fixture("app.scss");
  if (!source) {
    state.SkipWithError("fixture missing under bench/fixtures/");
    return;
  }
  const auto summary = summarize_scss_call_return_ir(*source, StyleDialect::Scss);
  if (!summary || summary->nodes.empty()) {
    state.SkipWithError("the fixture has no mixins or functions to measure");
    return;
  }
  state.counters["nodes"] = static_cast<double>(summary->node_count);
  for (auto _ : state) {
    auto made = summarize_scss_call_return_ir(*source, StyleDialect::Scss);
    benchmark::DoNotOptimize(made);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(source->size()));
}
BENCHMARK(BM_ScssCallReturnIrSummary);

void run_call_return_summary(benchmark::State& state, const std::string& source) {
  for (auto _ : state) {
    auto made = summarize_scss_call_return_ir(source, StyleDialect::Scss);
    benchmark::DoNotOptimize(made);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(source.size()));
}

void BM_ScssReturnChains(benchmark::State& state) {
  std::string source = "@function f($a, $b) {\n";
  for (int64_t chain = 0; chain < state.range(0); ++chain) {
    const std::string n = std::to_string(chain);
    source += "  @if $a == " + n + " { $x: 1; } @else if $b == " + n +
              " { $y: 2; } @else { @return " + n + "; }\n";
  }
  source += "  @return 0;\n}\n";
  run_call_return_summary(state, source);
}
BENCHMARK(BM_ScssReturnChains)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void BM_ScssFunctionsCallingTheNextTwo(benchmark::State& state) {
  std::string source;
  const int64_t count = state.range(0);
  for (int64_t function = 0; function < count; ++function) {
    source += "@function f" + std::to_string(function) + "() {";
    for (const int64_t next : {function + 1, function + 2}) {
      if (next < count)
        source += " $v" + std::to_string(next) + ": f" + std::to_string(next) + "();";
    }
    source += " @return 1; }\n";
  }
  run_call_return_summary(state, source);
}
BENCHMARK(BM_ScssFunctionsCallingTheNextTwo)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
