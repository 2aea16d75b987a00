// The control-flow value analysis and the prune of the application-sized SCSS
// fixture, from source text, as a caller asking for both runs them: one
// parse, the graph built from it, its analysis (reading the lexical bindings
// from the same parse, and making the small parses of header values) and
// its prune. Goal: at least 10 MB/s on one core, parses included. The
// sibling-chain series checks that n @if/@else chains cost no more than
// n log n: a block's transfer reads only the blocks around it, and bindings
// are looked up by name and offset.
#include "fixture.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/control_flow/edge_ir.hpp"
#include "zavel-scss-eval/src/control_flow/prune_reachability.hpp"
#include "zavel-scss-eval/src/control_flow/value_analysis.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using namespace zavel_scss_eval::control_flow;
using zavel_syntax::StyleDialect;

// What a caller asking for both does: one parse, its graph, the graph's
// analysis, its prune.
void analyze_and_prune(benchmark::State& state, const std::string& source) {
  for (auto _ : state) {
    const auto parse = zavel_parser::parse::parse_only(source, StyleDialect::Scss);
    const auto graph = edge_ir::build_scss_control_flow_graph(source, parse);
    auto analysis =
        value_analysis::analyze_scss_control_flow_graph_values(source, parse, *graph, {}, true);
    auto prune = prune_reachability::prune_scss_control_flow_graph(*graph, analysis);
    benchmark::DoNotOptimize(analysis);
    benchmark::DoNotOptimize(prune);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(source.size()));
}

void BM_ScssFlowAppFixture(benchmark::State& state) {
  const std::optional<std::string> source = zavel_bench::read_fixture("app.scss");
  if (!source) {
    state.SkipWithError("fixture missing under bench/fixtures/");
    return;
  }
  const auto analysis =
      value_analysis::analyze_scss_control_flow_values(*source, StyleDialect::Scss);
  if (!analysis || analysis->blocks.empty()) {
    state.SkipWithError("the fixture has no control flow to measure");
    return;
  }
  state.counters["blocks"] = static_cast<double>(analysis->block_count);
  analyze_and_prune(state, *source);
}
BENCHMARK(BM_ScssFlowAppFixture);

// `state.range(0)` sibling chains, each an @if, an «@else if» and an @else
// over one variable.
void BM_ScssFlowSiblingChains(benchmark::State& state) {
  std::string source = "$on: true; $off: false;\n";
  for (int64_t chain = 0; chain < state.range(0); ++chain) {
    const std::string id = std::to_string(chain);
    source += "@if $off { .a" + id + " { x: y } } @else if $on { .b" + id +
              " { x: y } } @else { .c" + id + " { x: y } }\n";
  }
  analyze_and_prune(state, source);
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScssFlowSiblingChains)->RangeMultiplier(4)->Range(64, 4096)->Complexity();

}  // namespace
