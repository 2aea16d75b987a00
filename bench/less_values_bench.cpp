// The Less value reducer: each family of built-ins (strings, colours, numbers,
// blends) on literal arguments, reduced as whole values the way the evaluator
// reaches them (goal: at least 100,000 calls a second on one core per
// family); and every one-line declaration value of bootstrap 3's Less sources
// (goal: at least 10 MB/s).
#include "zavel-scss-eval/src/less/less_values.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace less_values = zavel_scss_eval::static_stylesheet::less_values;

// Each entry is Less source held in a C++ literal, so the single quotes and the ~ belong to the
// Less text. An entry counts as one item whatever its length.
const std::vector<std::string> STRING_CALLS = {
    "%('%d/%s', 1, ~'a b')",
    "replace('aBab', 'b', 'x', 'gi')",
    "e('x y')",
    "escape('a b=c')",
    "~'calc(100% - 2px)'",
    "%('%S', 'a(b)/c')",
};
const std::vector<std::string> COLOR_CALLS = {
    "darken(#fff, 10%)",
    "lighten(#abc, 10%, relative)",
    "fade(red, 50%)",
    "mix(#ff0000, #0000ff, 25%)",
    "contrast(#777, #fff, #000)",
    "spin(rgb(10, 20, 30), 120)",
    "hsv(90, 100%, 50%)",
    "luma(#808080)",
    "rgba(255, 0, 0, 1)",
};
// The last entry is plain arithmetic rather than a function call, yet it weighs as much as the
// others in the calls-per-second figure.
const std::vector<std::string> NUMBER_CALLS = {
    "unit(5, px)", "convert(1in, px)",  "round(1.2345, 2)",      "percentage(0.5)",
    "sin(90deg)",  "extract(a b c, 2)", "range(10px, 30px, 10)", "1px + 2px",
};
const std::vector<std::string> BLEND_CALLS = {
    "multiply(#ff6600, #999999)", "screen(#ff6600, #999999)", "overlay(#ff6600, #999999)",
    "softlight(#ff6600, #999)",   "hardlight(#ff6600, #999)", "difference(#ff6600, #333)",
    "exclusion(#ff6600, #333)",   "average(#ff6600, #000)",   "negation(#ff6600, #333)",
};

// One iteration reduces the whole list once, so its time depends on the list's length and only the
// rates compare across lists. With 6 values and 1,000 iterations, 6,000 items are reported.
void reduce_all(benchmark::State& state, const std::vector<std::string>& values) {
  std::size_t bytes = 0;
  for (auto _ : state) {
    for (const std::string& value : values) {
      auto reduced = less_values::reduce_static_less_value_with_escape_flag(value);
      benchmark::DoNotOptimize(reduced);
      bytes += value.size();
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * values.size()));
  // Already summed over every iteration, so it must not be multiplied by the iteration count as
  // the items are.
  state.SetBytesProcessed(static_cast<int64_t>(bytes));
}

void BM_LessStringCalls(benchmark::State& state) { reduce_all(state, STRING_CALLS); }
void BM_LessColorCalls(benchmark::State& state) { reduce_all(state, COLOR_CALLS); }
void BM_LessNumberCalls(benchmark::State& state) { reduce_all(state, NUMBER_CALLS); }
void BM_LessBlendCalls(benchmark::State& state) { reduce_all(state, BLEND_CALLS); }

// The value of each one-line declaration ("name: value;") of the Less
// sources of bootstrap 3, variables and all.
std::vector<std::string> bootstrap_declaration_values() {
  namespace fs = std::filesystem;
  std::vector<std::string> values;
  const fs::path directory = fs::path(ZAVEL_SOURCE_DIR) / "node_modules/bootstrap-3/less";
  // The directory iterator throws on a missing path; returning an empty list lets the caller skip
  // the benchmark instead.
  if (!fs::exists(directory)) return values;
  for (const auto& entry : fs::recursive_directory_iterator(directory)) {
    if (!entry.is_regular_file() || entry.path().extension() != ".less") continue;
    std::ifstream in(entry.path());
    std::string line;
    while (std::getline(in, line)) {
      // First colon to last semicolon: "@x: 10px;" has them at 2 and 8 and yields " 10px", leading
      // space kept. "a: b; c: d;" yields the single value " b; c: d".
      const std::size_t colon = line.find(':');
      const std::size_t semicolon = line.rfind(';');
      // A semicolon before the colon would make the unsigned length below wrap around. The brace
      // test drops one-line rules, and also values that interpolate with "@{name}".
      if (colon == std::string::npos || semicolon == std::string::npos || semicolon < colon ||
          line.find_first_of("{}") != std::string::npos) {
        continue;
      }
      values.push_back(line.substr(colon + 1, semicolon - colon - 1));
    }
  }
  return values;
}

void BM_LessBootstrapDeclarationValues(benchmark::State& state) {
  // Read once ahead of the timed loop, so file access stays out of the figures.
  const std::vector<std::string> values = bootstrap_declaration_values();
  if (values.empty()) {
    state.SkipWithError("node_modules/bootstrap-3/less is missing");
    return;
  }
  reduce_all(state, values);
}

}  // namespace

BENCHMARK(BM_LessStringCalls);
BENCHMARK(BM_LessColorCalls);
BENCHMARK(BM_LessNumberCalls);
BENCHMARK(BM_LessBlendCalls);
BENCHMARK(BM_LessBootstrapDeclarationValues);
