// The value oracle over the SCSS files of the real-world corpus, lexing and
// parsing included: each file stands for both the source (its variable
// facts are collected) and the evaluated CSS (its declaration values are
// read and judged). Goal: at least 20 MB/s of source on one core.
#include "zavel-scss-eval/src/lib.hpp"

#include "zavel-parser/tests/real_world_corpus.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void BM_ValueOracleRealWorldScss(benchmark::State& state) {
  std::vector<std::string> sources;
  std::size_t bytes = 0;
  for (const auto& file : zavel_parser::testing::real_world_corpus_files()) {
    if (file.dialect != zavel_syntax::StyleDialect::Scss) continue;
    sources.push_back(zavel_parser::testing::read_corpus_source(file));
    bytes += sources.back().size();
  }
  if (sources.empty()) {
    state.SkipWithError("the SCSS packages are not installed (scripts/setup)");
    return;
  }
  uint64_t values = 0;
  for (auto _ : state) {
    values = 0;
    for (const std::string& source : sources) {
      auto report = zavel_scss_eval::summarize_zavel_scss_eval_oracle(
          source, zavel_syntax::StyleDialect::Scss, source);
      values += report.values.size();
      benchmark::DoNotOptimize(report);
    }
  }
  state.counters["files"] = static_cast<double>(sources.size());
  state.counters["values"] = static_cast<double>(values);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

BENCHMARK(BM_ValueOracleRealWorldScss)->Unit(benchmark::kMillisecond);

}  // namespace
