// Mixin rendering of the static stylesheet evaluator: 1,000 includes of
// mixins whose bodies hold an @if/@else chain decided by the include's
// argument and a @for over 10 values, rendered into edits (goal: at most
// 200 µs per include on one core); and the top-level loops of a stylesheet
// unrolled, the same 10-value @for repeated.
#include "zavel-scss-eval/tests/scss_stylesheet_fixture.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>

namespace {

using zavel_scss_eval::testing::ScssStylesheet;
using zavel_syntax::StyleDialect;

constexpr int64_t INCLUDES = 1000;

std::string mixin_stylesheet() {
  std::string source = "$gap: 4px;\n";
  constexpr int MIXINS = 10;
  for (int at = 0; at < MIXINS; ++at) {
    source += "@mixin tone" + std::to_string(at) +
              "($theme, $size: $gap) { @if $theme == dark { color: black; } @else if $theme == "
              "mid { color: gray; } @else { color: white; } @for $i from 1 through 10 { order: $i "
              "* 2; } padding: $size; }\n";
  }
  constexpr const char* THEMES[] = {"dark", "mid", "light"};
  for (int64_t at = 0; at < INCLUDES; ++at) {
    source += ".r" + std::to_string(at) + " { @include tone" + std::to_string(at % MIXINS) + "(" +
              THEMES[at % 3] + "); }\n";
  }
  return source;
}

void BM_ScssMixinIncludes(benchmark::State& state) {
  const ScssStylesheet sheet(mixin_stylesheet());
  if (!sheet.valid) {
    state.SkipWithError("the stylesheet is not read");
    return;
  }
  std::size_t replaced = 0;
  for (auto _ : state) {
    const auto result = sheet.mixin_edits();
    if (!result || result->preserved_include_count != 0) {
      state.SkipWithError("an include was not rendered");
      return;
    }
    replaced = result->edits.size();
    benchmark::DoNotOptimize(result);
  }
  state.counters["edits"] = static_cast<double>(replaced);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * INCLUDES);
  // Microseconds per include: the inverted rate of millionths of includes.
  state.counters["us_per_include"] =
      benchmark::Counter(static_cast<double>(state.iterations()) * INCLUDES / 1e6,
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(BM_ScssMixinIncludes)->Unit(benchmark::kMillisecond);

void BM_ScssLoopUnrolling(benchmark::State& state) {
  std::string source = "$step: 2px;\n";
  for (int64_t at = 0; at < state.range(0); ++at) {
    source +=
        "@for $i from 1 through 10 { .c" + std::to_string(at) + "-#{$i} { width: $i * $step; } }\n";
  }
  const ScssStylesheet sheet(source);
  if (!sheet.valid) {
    state.SkipWithError("the stylesheet is not read");
    return;
  }
  for (auto _ : state) {
    const auto result = sheet.loop_edits();
    if (result.preserved_loop_count != 0) {
      state.SkipWithError("a loop was not unrolled");
      return;
    }
    benchmark::DoNotOptimize(result);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScssLoopUnrolling)->Range(16, 1024)->Complexity()->Unit(benchmark::kMillisecond);

}  // namespace
