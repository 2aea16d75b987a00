// Fuzz target for the semantic comparison of two style texts, the
// minification differential. The first byte picks the dialect and where the
// rest splits into the two texts. Besides crashes, hangs and sanitizer
// reports, a finding is any break of what the comparison promises:
//   - a text compared with itself is preserved, with equal entry counts and
//     no mismatch;
//   - "preserved" holds exactly when no entry differs;
//   - the mismatch count is the same both ways round and never exceeds the
//     two entry counts together.
//
// Build and run:
//   make fuzz-configure && ninja -C build-fuzz semantic-comparison-fuzz
//   build-fuzz/fuzz/semantic-comparison-fuzz build-fuzz/fuzz/semantic-comparison-corpus \
//     fuzz/seeds/parse -max_len=4096 -timeout=10 -max_total_time=60 \
//     -artifact_prefix=build-fuzz/fuzz/
#include "zavel-transform-passes/src/runtime/semantic_preservation.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

namespace semantic = zavel_transform_passes::runtime::semantic_preservation;

[[noreturn]] void fail(const char* what, std::string_view a, std::string_view b) {
  std::fprintf(stderr, "semantic-comparison-fuzz: %s: %.*s | %.*s\n", what,
               static_cast<int>(a.size()), a.data(), static_cast<int>(b.size()), b.data());
  std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const auto dialect = static_cast<zavel_syntax::StyleDialect>(data[0] % 4);
  const std::string_view rest(reinterpret_cast<const char*>(data) + 1, size - 1);
  const std::size_t split = rest.size() * (data[0] >> 2) / 63;
  const std::string_view a = rest.substr(0, split);
  const std::string_view b = rest.substr(split);

  const auto itself = semantic::compare_transform_css_semantics_v0(a, a, dialect);
  if (!itself.preserved || itself.mismatch_count != 0 ||
      itself.input_entry_count != itself.output_entry_count) {
    fail("a text differs from itself", a, a);
  }
  const auto forward = semantic::compare_transform_css_semantics_v0(a, b, dialect);
  const auto backward = semantic::compare_transform_css_semantics_v0(b, a, dialect);
  if (forward.preserved != (forward.mismatch_count == 0)) fail("preserved disagrees", a, b);
  if (forward.mismatch_count != backward.mismatch_count) fail("not symmetric", a, b);
  if (forward.input_entry_count != itself.input_entry_count ||
      forward.input_entry_count != backward.output_entry_count) {
    fail("one text observed two ways", a, b);
  }
  if (forward.mismatch_count > forward.input_entry_count + forward.output_entry_count) {
    fail("more mismatches than entries", a, b);
  }
  return 0;
}
