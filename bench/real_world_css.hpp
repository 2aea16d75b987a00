// The real-world style sheet that end-to-end benchmarks time: the published
// CSS of widely used libraries, read from the pinned npm packages under
// node_modules/ in the source tree and concatenated in the order
// bench/real_world_css.txt lists them. scripts/yardstick-parser-modes builds
// the same bytes from the same list.
#pragma once

#include <benchmark/benchmark.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>

namespace zavel_bench {

/// The size of one copy of the real-world sheet, for benchmarks that check
/// they time the bytes they claim to.
inline constexpr std::size_t REAL_WORLD_CSS_BYTES = 1'425'073;

/// `copies` copies of the real-world sheet, one after another (1 gives the
/// sheet itself, about 1.43 MB; more show how a run grows with its input).
/// None when the list or one of its files cannot be read, as when the npm
/// packages are not installed (`scripts/setup` installs them).
inline std::optional<std::string> read_real_world_css(std::size_t copies = 1) {
  const std::string root = ZAVEL_SOURCE_DIR;
  std::ifstream list(root + "/bench/real_world_css.txt");
  if (!list) return std::nullopt;
  std::string sheet;
  for (std::string path; std::getline(list, path);) {
    if (path.empty() || path.front() == '#') continue;
    std::ifstream file(root + "/node_modules/" + path, std::ios::binary);
    if (!file) return std::nullopt;
    sheet.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
  }
  std::string repeated;
  repeated.reserve(sheet.size() * copies);
  for (std::size_t i = 0; i < copies; ++i) repeated += sheet;
  return repeated;
}

/// `copies` copies of the real-world sheet, or none with the benchmark
/// skipped when the sheet is missing or is not the one its figures are for.
inline std::optional<std::string> real_world_css_or_skip(benchmark::State& state,
                                                         std::size_t copies) {
  std::optional<std::string> sheet = read_real_world_css(copies);
  if (!sheet || sheet->size() != copies * REAL_WORLD_CSS_BYTES) {
    state.SkipWithError("the real-world sheet is missing under node_modules/ (scripts/setup "
                        "installs it) or is not the one these figures are for");
    return std::nullopt;
  }
  return sheet;
}

}  // namespace zavel_bench
