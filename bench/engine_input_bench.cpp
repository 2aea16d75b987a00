// Reading and validating a generated engine input of about 90 MB (10,000
// sources of 20 class-name expressions, 2,000 styles of 100 selectors,
// 200,000 type facts of every kind, a tenth with a control-flow graph), and
// reading an engine output of about the same size. Goal: at least 50 MB/s
// each on one core.
#include "engine_input_generator.hpp"
#include "zavel-engine-input-producers/src/engine_input.hpp"
#include "zavel-engine-input-producers/src/engine_output.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

namespace generator = zavel_bench::engine_input;
namespace producers = engine_input_producers;

void BM_ReadEngineInput(benchmark::State& state) {
  const std::string text = generator::generate_engine_input(generator::LARGE_INPUT);
  if (!producers::read_engine_input(text)) {
    state.SkipWithError("the generated input does not validate");
    return;
  }
  for (auto _ : state) {
    auto input = producers::read_engine_input(text);
    benchmark::DoNotOptimize(input);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadEngineInput)->Unit(benchmark::kMillisecond);

void BM_ReadEngineOutput(benchmark::State& state) {
  const std::string text = generator::generate_engine_output(generator::LARGE_OUTPUT);
  if (!producers::engine_contract_v2_idl_generated::read_engine_output_json(text)) {
    state.SkipWithError("the generated output does not read");
    return;
  }
  for (auto _ : state) {
    auto output = producers::engine_contract_v2_idl_generated::read_engine_output_json(text);
    benchmark::DoNotOptimize(output);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_ReadEngineOutput)->Unit(benchmark::kMillisecond);

}  // namespace
