// The application-sized style sheets the benchmarks read, from
// bench/fixtures/ in the source tree. They come from
// scripts/gen_bench_fixtures.py; regenerate them there rather than by hand.
#pragma once

#include <cstddef>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <utility>

namespace zavel_bench {

/// The whole of bench/fixtures/`name`, or none when it cannot be read.
inline std::optional<std::string> read_fixture(std::string_view name) {
  const std::string path = std::string(ZAVEL_SOURCE_DIR) + "/bench/fixtures/" + std::string(name);
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream text;
  text << in.rdbuf();
  return std::move(text).str();
}

/// `copies` copies of bulma.css (about 760 KB each) from the npm packages, or
/// none when they are not installed.
inline std::optional<std::string> read_bulma_copies(std::size_t copies) {
  const std::optional<std::string> sheet = read_fixture("../../node_modules/bulma/css/bulma.css");
  if (!sheet) return std::nullopt;
  std::string repeated;
  repeated.reserve(sheet->size() * copies);
  for (std::size_t i = 0; i < copies; ++i) repeated += *sheet;
  return repeated;
}

}  // namespace zavel_bench
