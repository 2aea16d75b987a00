// The SCSS value reducer over every declaration value of the real-world SCSS
// corpus (the SCSS files of the parser's real-world corpus), as written: most
// values fold nothing, so this times the scan that finds out. Goal: at least
// 10 MB/s of values on one core.
#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-scss-eval/tests/real_world_scss.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

void BM_ReduceRealWorldScssValues(benchmark::State& state) {
  const std::vector<std::string> values =
      zavel_scss_eval::testing::real_world_scss_declaration_values();
  if (values.empty()) {
    state.SkipWithError("the SCSS packages are not installed (scripts/setup)");
    return;
  }
  std::size_t bytes = 0;
  for (const std::string& value : values) bytes += value.size();
  for (auto _ : state) {
    for (const std::string& value : values) {
      std::string reduced = zavel_scss_eval::value_eval::reduce_static_scss_value(value);
      benchmark::DoNotOptimize(reduced);
    }
  }
  state.counters["values"] = static_cast<double>(values.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

BENCHMARK(BM_ReduceRealWorldScssValues)->Unit(benchmark::kMillisecond);

}  // namespace
