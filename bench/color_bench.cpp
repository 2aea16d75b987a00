// The colour passes: colour compression over the real-world sheet (with the
// bytes it saves), the four colour function lowerings over a generated sheet
// of 10,000 declarations holding their calls, and the light-dark() lowering
// over 10,000, 20,000 and 40,000 rules to show that it grows linearly. Each
// iteration runs in a fresh lex cache that already holds the tokens of its
// input, as a pass finds it in a transform execution; the tokens of any text
// the pass lexes itself are timed.
#include "real_world_css.hpp"
#include "zavel-transform-passes/src/domains/color.hpp"
#include "zavel-transform-passes/src/domains/color_lowering.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace {

using namespace zavel_transform_passes;
using zavel_syntax::StyleDialect;

// A fresh lex cache holding the tokens of `text`, made and dropped outside
// the timed part of an iteration.
class PrelexedInput {
public:
  PrelexedInput(benchmark::State& state, const std::string& text) : state_(state) {
    state_.PauseTiming();
    cache_.emplace();
    runtime::lex_cache::active_lex_tokens(text, StyleDialect::Css);
    state_.ResumeTiming();
  }
  ~PrelexedInput() {
    state_.PauseTiming();
    cache_.reset();
    state_.ResumeTiming();
  }
  PrelexedInput(const PrelexedInput&) = delete;
  PrelexedInput& operator=(const PrelexedInput&) = delete;

private:
  benchmark::State& state_;
  std::optional<runtime::lex_cache::TransformLexCacheScope> cache_;
};

void color_compression_real_world(benchmark::State& state) {
  const std::optional<std::string> sheet = zavel_bench::read_real_world_css();
  if (!sheet) return state.SkipWithError("real-world sheet missing (run scripts/setup)");
  std::size_t saved = 0;
  for (auto _ : state) {
    PrelexedInput input(state, *sheet);
    const auto result = domains::color::compress_css_colors_with_lexer(*sheet, StyleDialect::Css);
    saved = sheet->size() - result.text.size();
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet->size()));
  state.counters["bytes_saved"] = static_cast<double>(saved);
}
BENCHMARK(color_compression_real_world)->Unit(benchmark::kMillisecond);

// 10,000 declarations in rules of four, one call of each lowered kind per
// rule, most of them static.
std::string color_function_sheet() {
  static constexpr std::array<std::string_view, 4> VALUES = {
      "color-mix(in srgb, red 30%, #00f)",
      "oklch(0.6 0.1 30)",
      "color(srgb 0.2 0.4 0.6 / 50%)",
      "rgb(from #336699 b g r)",
  };
  std::string sheet;
  for (std::size_t rule = 0; rule < 2500; ++rule) {
    sheet += ".c" + std::to_string(rule) + " {";
    static constexpr std::array<std::string_view, 4> PROPERTIES = {"color", "background-color",
                                                                   "border-color", "fill"};
    for (std::size_t p = 0; p < PROPERTIES.size(); ++p) {
      sheet += PROPERTIES[p];
      sheet += ": ";
      sheet += VALUES[(rule + p) % VALUES.size()];
      sheet += "; ";
    }
    sheet += "}\n";
  }
  return sheet;
}

void color_function_lowering(benchmark::State& state) {
  static constexpr std::array<std::string_view, 4> PASSES = {
      "color-mix-lowering", "oklch-oklab-lowering", "color-function-lowering",
      "relative-color-lowering"};
  const std::string_view pass = PASSES[static_cast<std::size_t>(state.range(0))];
  const auto lowering = domains::color_lowering::color_function_lowering_for_pass(pass);
  const std::string sheet = color_function_sheet();
  uint64_t count = 0;
  for (auto _ : state) {
    PrelexedInput input(state, sheet);
    const auto result = domains::color_lowering::lower_static_color_function_references_with_lexer(
        sheet, StyleDialect::Css, *lowering->table, lowering->skip_nested_blocks);
    count = result.count;
    benchmark::DoNotOptimize(result);
  }
  state.SetLabel(std::string(pass));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet.size()));
  state.counters["declarations"] = static_cast<double>(count);
}
BENCHMARK(color_function_lowering)->DenseRange(0, 3)->Unit(benchmark::kMillisecond);

// `rules` rules, each with a light-dark() colour among plain declarations.
std::string light_dark_sheet(std::size_t rules) {
  std::string sheet;
  for (std::size_t rule = 0; rule < rules; ++rule) {
    sheet += ".t" + std::to_string(rule) +
             " { margin: 0; color: light-dark(#111, #eee); padding: 1px 2px; }\n";
  }
  return sheet;
}

void light_dark_lowering(benchmark::State& state) {
  const std::string sheet = light_dark_sheet(static_cast<std::size_t>(state.range(0)));
  for (auto _ : state) {
    PrelexedInput input(state, sheet);
    benchmark::DoNotOptimize(
        domains::color_lowering::lower_css_light_dark_with_lexer(sheet, StyleDialect::Css));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet.size()));
}
BENCHMARK(light_dark_lowering)
    ->Arg(10'000)
    ->Arg(20'000)
    ->Arg(40'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
