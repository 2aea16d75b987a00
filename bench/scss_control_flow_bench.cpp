// The control-flow graph of the application-sized SCSS fixture, from source
// text: the parse and the one tree walk that reads its blocks, then their
// edges. Goal: at least 50 MB/s on one core, parse included.
#include "fixture.hpp"
#include "zavel-scss-eval/src/control_flow/edge_ir.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>

namespace {

using zavel_syntax::StyleDialect;

void BM_ScssControlFlowGraph(benchmark::State& state) {
  const std::optional<std::string> source = zavel_bench::read_fixture("app.scss");
  if (!source) {
    state.SkipWithError("fixture missing under bench/fixtures/");
    return;
  }
  const auto graph = zavel_scss_eval::control_flow::edge_ir::build_scss_control_flow_graph(
      *source, StyleDialect::Scss);
  if (!graph || graph->blocks.empty()) {
    state.SkipWithError("the fixture has no control flow to measure");
    return;
  }
  state.counters["blocks"] = static_cast<double>(graph->block_count);
  for (auto _ : state) {
    auto built = zavel_scss_eval::control_flow::edge_ir::build_scss_control_flow_graph(
        *source, StyleDialect::Scss);
    benchmark::DoNotOptimize(built);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(source->size()));
}
BENCHMARK(BM_ScssControlFlowGraph);

}  // namespace
