// Fuzz target for the browser query resolver: the input, any bytes, is one
// query. Inputs that mention "current" are skipped, so that no run starts
// `node -v` and every run stays within the compiled-in data. Besides crashes,
// hangs and sanitizer reports, a finding is any break of what callers rely
// on:
//   - a resolved query names browsers of the data or Node.js, each with a
//     version text, each target once, browsers in name order;
//   - resolving the same query again gives the same answer.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz browser-query-fuzz
//   build-fuzz/fuzz/browser-query-fuzz build-fuzz/fuzz/browser-query-corpus \
//     fuzz/seeds/browser_query -max_len=1024 -timeout=10 -max_total_time=60 \
//     -artifact_prefix=build-fuzz/fuzz/
#include "browser_targets/src/resolve.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <string_view>

namespace {

using browser_targets::BrowserTarget;

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "browser-query-fuzz: %s: \"%.*s\"\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

bool mentions_current(std::string_view query) {
  std::string lower(query);
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
  return lower.find("current") != std::string::npos;
}

bool is_data_name(std::string_view browser) {
  static const std::set<std::string_view> NAMES = {
      "and_chr", "and_ff",  "and_qq",  "and_uc", "android", "baidu",   "bb",
      "chrome",  "edge",    "firefox", "ie",     "ie_mob",  "ios_saf", "kaios",
      "node",    "op_mini", "op_mob",  "opera",  "safari",  "samsung"};
  return NAMES.contains(browser);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view query(reinterpret_cast<const char*>(data), size);
  if (mentions_current(query)) return 0;
  const auto targets = browser_targets::resolve_browser_targets(query);
  const auto again = browser_targets::resolve_browser_targets(query);
  if (targets.has_value() != again.has_value() || (targets && *targets != *again) ||
      (!targets && targets.error() != again.error())) {
    fail("the same query resolved twice differently", query);
  }
  if (!targets) {
    if (targets.error().empty()) fail("an error without a message", query);
    return 0;
  }
  std::set<std::pair<std::string, std::string>> seen;
  for (std::size_t i = 0; i < targets->size(); ++i) {
    const BrowserTarget& target = (*targets)[i];
    if (!is_data_name(target.browser)) fail("a browser that is not in the data", query);
    if (target.version.empty() || target.version.find(' ') != std::string::npos) {
      fail("a version that is empty or holds a space", query);
    }
    if (!seen.emplace(target.browser, target.version).second) fail("a target twice", query);
    if (i > 0 && (*targets)[i - 1].browser > target.browser) {
      fail("browsers out of name order", query);
    }
  }
  return 0;
}
