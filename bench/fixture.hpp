// The application-sized style sheets the benchmarks read, from
// bench/fixtures/ in the source tree. They come from
// scripts/gen_bench_fixtures.py; regenerate them there rather than by hand.
#pragma once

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

}  // namespace zavel_bench
