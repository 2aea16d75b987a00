// The control-flow corpus report: every control-flow product over the 69
// embedded fixtures, the three witnesses and the typed-value witness's two
// analyses per fixture. Goal: at most 100 ms per report on one core.
#include "zavel-scss-eval/src/control_flow/oracle_corpus.hpp"

#include <benchmark/benchmark.h>

namespace {

void BM_ScssControlFlowOracleCorpus(benchmark::State& state) {
  for (auto _ : state) {
    auto report =
        zavel_scss_eval::control_flow::oracle_corpus::summarize_scss_control_flow_oracle_corpus();
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_ScssControlFlowOracleCorpus)->Unit(benchmark::kMillisecond);

}  // namespace
