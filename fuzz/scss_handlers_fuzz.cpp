// Fuzz target for the SCSS built-in handlers: the first byte picks a row of
// the value reducer's built-in function table, and the rest, any bytes,
// becomes the argument text of one call of it; the whole input is also
// reduced as a value and read as a map literal. Besides crashes, hangs and
// sanitizer reports, a finding is any break of what callers rely on:
//   - a reduced value is trimmed;
//   - a handler's quoted result is one whole double-quoted string;
//   - a map literal that parses is written back as a text that parses into
//     the same entries.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz scss-handlers-fuzz
//   build-fuzz/fuzz/scss-handlers-fuzz build-fuzz/fuzz/scss-handlers-corpus \
//     fuzz/seeds/scss_handlers -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "invariants.hpp"

#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-scss-eval/src/value_eval/collection.hpp"
#include "zavel-scss-eval/src/value_eval/numeric.hpp"
#include "zavel-scss-eval/src/value_eval/string.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

namespace value_eval = zavel_scss_eval::value_eval;
namespace collection = zavel_scss_eval::value_eval::collection;

constexpr const char* TARGET = "scss-handlers-fuzz";

void check_handler(uint8_t selector, std::string_view arguments) {
  const auto table = value_eval::static_scss_builtin_function_table().rows();
  const auto& row = table[selector % table.size()];
  const std::string call = std::string(row.name) + "(" + std::string(arguments) + ")";
  const auto result = row.handler(call);
  if (!result || !result->starts_with('"')) return;
  const auto inside = value_eval::string::static_scss_quoted_string_text(*result);
  if (!inside || inside->size() + 2 != result->size()) {
    zavel_fuzz::fail(TARGET, "a quoted result is not one whole quoted string");
  }
}

void check_reduced(std::string_view value) {
  const std::string reduced = value_eval::reduce_static_scss_value(std::string(value));
  if (zavel_value_lattice::trim_white_space(reduced) != reduced) {
    zavel_fuzz::fail(TARGET, "a reduced value is not trimmed");
  }
  (void)value_eval::numeric::reduce_static_less_numeric_value(std::string(value));
  (void)value_eval::parse_static_scss_list_index(value);
}

void check_map(std::string_view text) {
  const auto entries = collection::parse_static_scss_map_entries(text);
  if (!entries) return;
  const std::string written = collection::static_scss_render_map_entries(*entries);
  if (collection::parse_static_scss_map_entries(written) != entries) {
    zavel_fuzz::fail(TARGET, "a written map does not read back as its entries");
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  check_handler(data[0], input.substr(1));
  check_reduced(input);
  check_map(input);
  (void)collection::static_scss_list_separator(input);
  return 0;
}
