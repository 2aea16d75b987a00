// Static function substitution over hostile nesting: a value of about 4 KB of
// nested math calls, closed and left open. A pass reads each byte a bounded
// number of times however deep the calls nest: one pass over either value
// should stay above 10 MB/s.
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace {

namespace functions = zavel_value_lattice::functions;

std::string nested_calc_calls(std::size_t levels, bool closed) {
  std::string value;
  for (std::size_t level = 0; level < levels; ++level) value += "calc(";
  value += "1px";
  if (closed) value.append(levels, ')');
  return value;
}

void BM_SubstituteOnePass(benchmark::State& state, bool closed) {
  // Five bytes a level, plus the closing parentheses when there are any.
  const std::string value = nested_calc_calls(closed ? 680 : 820, closed);
  const auto& table = zavel_value_lattice::number::static_math_function_table();
  for (auto _ : state) {
    auto result = functions::substitute_static_css_function_references_in_value(value, table);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(value.size()));
}

void BM_SubstituteUntilStable(benchmark::State& state) {
  const std::string value = nested_calc_calls(680, true);
  const auto& table = zavel_value_lattice::number::static_math_function_table();
  for (auto _ : state) {
    auto result =
        functions::substitute_static_css_function_references_in_value_until_stable(value, table);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(value.size()));
}

BENCHMARK_CAPTURE(BM_SubstituteOnePass, closed, true);
BENCHMARK_CAPTURE(BM_SubstituteOnePass, unclosed, false);
BENCHMARK(BM_SubstituteUntilStable);

}  // namespace
