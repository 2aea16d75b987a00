// Fuzz target for the Less value reducer: the input, any bytes, is one
// resolved Less value, run through escapes, numeric folding and every
// built-in. Besides crashes, hangs and sanitizer reports, a finding is a
// result that grows beyond what the bounded built-ins can write (range()
// writes at most 1024 numbers per call, and at most 8 passes run).
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz less-values-fuzz
//   build-fuzz/fuzz/less-values-fuzz build-fuzz/fuzz/less-values-corpus fuzz/seeds/less_values \
//     -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "zavel-scss-eval/src/less/less_values.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

using zavel_scss_eval::static_stylesheet::less_values::reduce_static_less_value_with_escape_flag;

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "less-values-fuzz: %s: \"%.*s\"\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string value(reinterpret_cast<const char*>(data), size);
  const auto reduced = reduce_static_less_value_with_escape_flag(value);
  if (reduced.text.size() > 64 * 1024 + 64 * value.size()) fail("result grew without bound", value);
  return 0;
}
