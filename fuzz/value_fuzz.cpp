// Fuzz target for the value lattice: the input, any bytes, is one CSS value
// text. Splitting, static math folding, colour reading and canonical values
// run on it. Besides crashes, hangs and sanitizer reports, a finding is any
// break of what callers rely on:
//   - every segment of a split is a trimmed, non-empty view of the value at
//     the offsets it names;
//   - a canonical text is its own canonical text, and a value is canonically
//     equal to its canonical text;
//   - a colour that reads is written as a text that reads back as a colour.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz value-fuzz
//   build-fuzz/fuzz/value-fuzz build-fuzz/fuzz/value-corpus fuzz/seeds/value -max_total_time=60 \
//     -artifact_prefix=build-fuzz/fuzz/
#include "zavel-value-lattice/src/color.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

namespace {

namespace lattice = zavel_value_lattice;

[[noreturn]] void fail(const char* what, std::string_view text) {
  std::fprintf(stderr, "value-fuzz: %s: \"%.*s\"\n", what, static_cast<int>(text.size()),
               text.data());
  std::abort();
}

void check_split(std::string_view value, lattice::SplitMode mode) {
  const auto segments = lattice::split_top_level_segments(value, 0, mode);
  if (!segments) return;
  for (const lattice::ValueSegmentV0& segment : *segments) {
    if (segment.text.empty() || segment.end - segment.start != segment.text.size() ||
        segment.end > value.size() ||
        value.substr(segment.start, segment.end - segment.start) != segment.text ||
        lattice::trim_white_space(segment.text) != segment.text) {
      fail("segment is not a trimmed view of the value", value);
    }
  }
}

void check_canonical(std::string_view value) {
  const auto canonical = lattice::canonicalize_css_value(value);
  if (!canonical) return;
  if (lattice::canonicalize_css_value(*canonical) != canonical) {
    fail("canonical text is not its own canonical text", value);
  }
  if (!lattice::css_values_canonically_equal(value, *canonical)) {
    fail("value differs from its canonical text", value);
  }
}

void check_colors(std::string_view value) {
  namespace color = lattice::color;
  if (const auto read = color::parse_static_srgb_or_function_color_with_alpha(value)) {
    const std::string written = color::shortest_static_srgb_color_with_alpha_text(*read);
    if (!color::parse_static_srgb_color_with_alpha(written)) {
      fail("shortest colour text does not read back", value);
    }
  }
  for (const auto& lowered :
       {color::parse_oklab_oklch_value(value), color::parse_color_function_value(value),
        color::parse_color_mix_value(value), color::parse_relative_color_value(value)}) {
    if (lowered && !color::parse_static_rgb_function_color_with_alpha(*lowered)) {
      fail("lowered colour text does not read back", value);
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view value(reinterpret_cast<const char*>(data), size);
  check_split(value, lattice::SplitMode::Comma);
  check_split(value, lattice::SplitMode::WhiteSpace);
  (void)lattice::number::reduce_static_numeric_expression(value);
  (void)lattice::number::compress_numeric_token_text(value);
  (void)lattice::functions::substitute_static_css_function_references_in_value_until_stable(
      value, lattice::number::static_math_function_table());
  check_colors(value);
  check_canonical(value);
  return 0;
}
