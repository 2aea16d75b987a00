// The colour built-ins of the SCSS value reducer, each row called with
// literal arguments as the reducer meets them in a declaration value:
// accessors, constructors and adjusters. Goal: at least 100k calls per
// second on one core.
#include "zavel-scss-eval/src/value_eval.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace {

// Each row is a complete call that the benchmark passes to the reducer by itself, so a row may use
// only literals: no variable is defined for it to read. Many built-ins appear both under a global
// name and in the `color.` form, and both spellings are timed.
constexpr std::string_view COLOR_CALLS[] = {
    "mix(red, rgba(0, 0, 255, 0.5))",
    "color.mix(red, blue, 25%)",
    "color.channel(#369, \"hue\", $space: hsl)",
    "transparentize(red, 0.25)",
    "fade-out(red, 0.5)",
    "opacify(rgba(0, 0, 0, 0.5), 0.2)",
    "fade-in(#0008, 0.8)",
    "color.adjust(red, $hue: 60deg, $alpha: -0.4)",
    "adjust-color(#369, $lightness: 10%)",
    "color.change(red, $lightness: 25%)",
    "change-color(red, $hue: 480)",
    "color.scale(red, $alpha: -20%)",
    "scale-color(red, $lightness: -30%)",
    "adjust-hue(#369, 180)",
    "complement(red)",
    "color.complement(#888)",
    "lighten(#369, 20%)",
    "darken(#369, 20%)",
    "saturate(#888, 20%)",
    "desaturate(red, 100%)",
    "grayscale(#369)",
    "color.grayscale(red)",
    "invert(red, 50%)",
    "color.invert(rgba(255, 0, 0, 0.5))",
    "red(#369)",
    "green(#369)",
    "blue(#369)",
    "alpha(transparent)",
    "opacity(rgba(0, 0, 0, 0.25))",
    "color.red(rgb(50%, 0, 0))",
    "color.green(#369)",
    "color.blue(#369)",
    "color.alpha(#abc8)",
    "color.opacity(red)",
    "hue(rgb(255, 128, 0))",
    "color.hue(#f80)",
    "saturation(#369)",
    "color.saturation(#369)",
    "lightness(#369)",
    "color.lightness(#369)",
    "ie-hex-str(rgba(#abc, 0.5))",
    "rgba(#ff0000, 0.5)",
    "hsl(210, 50%, 40%)",
};

// One iteration reduces the whole table once, so its time is the sum over all rows and a slow row
// shows only as a share of it.
void BM_ReduceScssColorBuiltinCalls(benchmark::State& state) {
  std::size_t bytes = 0;
  for (const std::string_view call : COLOR_CALLS) bytes += call.size();
  for (auto _ : state) {
    for (const std::string_view call : COLOR_CALLS) {
      // The string is built from the view inside the timed loop, so that copy is part of the
      // measured cost.
      std::string reduced =
          zavel_scss_eval::value_eval::reduce_static_scss_value(std::string(call));
      // Keeps the optimizer from dropping a reduction whose result is otherwise unread.
      benchmark::DoNotOptimize(reduced);
    }
  }
  // Taken from the table's size, so added rows are counted: 43 rows over 1,000 iterations give
  // 43,000 calls.
  const auto calls = static_cast<int64_t>(state.iterations()) * std::size(COLOR_CALLS);
  state.SetItemsProcessed(calls);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}

BENCHMARK(BM_ReduceScssColorBuiltinCalls);

}  // namespace
