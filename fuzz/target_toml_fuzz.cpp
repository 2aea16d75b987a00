// Fuzz target for the line-based TOML subset of the browser threshold table
// and the pass-feature bindings: the input, any bytes, is read as both files,
// and as a browser query and a version text. Besides crashes, hangs and
// sanitizer reports, a finding is any break of what callers rely on:
//   - a parse gives a record or one non-empty error text, never both;
//   - a threshold file has no more rows than "[[threshold]]" lines, a
//     bindings file no more bindings than "[[binding]]" lines;
//   - CR LF line ends read exactly as LF line ends;
//   - a normalized query has no white space at its ends, no two spaces in a
//     row, and normalizes to itself.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz target-toml-fuzz
//   build-fuzz/fuzz/target-toml-fuzz build-fuzz/fuzz/target-toml-corpus fuzz/seeds/target_toml \
//     -max_len=4096 -timeout=10 -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "zavel-transform-target/src/planning.hpp"
#include "zavel-transform-target/src/thresholds.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

namespace thresholds = zavel_transform_target::thresholds;
namespace planning = zavel_transform_target::planning;

[[noreturn]] void fail(const char* what, std::string_view input) {
  std::fprintf(stderr, "target-toml-fuzz: %s: \"%.*s\"\n", what, static_cast<int>(input.size()),
               input.data());
  std::abort();
}

// How many lines of `text` are exactly `header` once comments and white space
// are gone: an upper bound on the rows a parse may give.
std::size_t header_lines(std::string_view text, std::string_view header) {
  std::size_t count = 0;
  std::size_t start = 0;
  while (start <= text.size()) {
    const std::size_t feed = text.find('\n', start);
    std::string_view line =
        text.substr(start, feed == std::string_view::npos ? text.npos : feed - start);
    line = line.substr(0, line.find('#'));
    if (line.find(header) != std::string_view::npos) ++count;
    if (feed == std::string_view::npos) break;
    start = feed + 1;
  }
  return count;
}

template <class Result>
void check_outcome(const Result& result, std::size_t max_rows, std::string_view input,
                   std::size_t (*rows)(const typename Result::value_type&)) {
  if (!result) {
    if (result.error().empty()) fail("an empty error text", input);
    return;
  }
  if (rows(*result) > max_rows) fail("more rows than row headers", input);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);

  const auto threshold_data = thresholds::parse_browser_threshold_data(input);
  check_outcome(
      threshold_data, header_lines(input, "[[threshold]]"), input,
      +[](const thresholds::BrowserThresholdDataV0& d) { return d.rows.size(); });
  const auto binding_data = thresholds::parse_pass_feature_binding_data(input);
  check_outcome(
      binding_data, header_lines(input, "[[binding]]"), input,
      +[](const thresholds::PassFeatureBindingDataV0& d) { return d.bindings.size(); });

  // The same text with every line feed preceded by a carriage return.
  std::string crlf;
  crlf.reserve(input.size() * 2);
  for (const char c : input) {
    if (c == '\n') crlf.push_back('\r');
    crlf.push_back(c);
  }
  if (thresholds::parse_browser_threshold_data(crlf) != threshold_data) {
    fail("CR LF reads differently from LF (thresholds)", input);
  }
  if (thresholds::parse_pass_feature_binding_data(crlf) != binding_data) {
    fail("CR LF reads differently from LF (bindings)", input);
  }

  const std::string normalized = planning::normalize_target_query(input);
  if (!normalized.empty() && (normalized.front() == ' ' || normalized.back() == ' ')) {
    fail("a normalized query with white space at an end", input);
  }
  if (normalized.find("  ") != std::string::npos) fail("two spaces in a normalized query", input);
  if (planning::normalize_target_query(normalized) != normalized) {
    fail("normalizing a normalized query changes it", input);
  }
  planning::browser_version_at_least(input, 17, 5);
  return 0;
}
