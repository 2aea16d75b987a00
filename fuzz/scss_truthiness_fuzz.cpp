// Fuzz target for SCSS condition truthiness and the existence built-ins: the
// input, any bytes, is two texts separated by the first NUL byte (the second
// may be empty). Each is judged as a condition and rewritten by the existence
// built-ins, and the two are compared as values. Besides crashes, hangs
// (deeply nested conditions included) and sanitizer reports, a finding is any
// break of what callers rely on:
//   - a rewrite of existence calls is shorter than its text, since each call
//     it replaces is longer than "false";
//   - equality is symmetric where decided both ways, and no value is unequal
//     to itself;
//   - the order of two numbers, decided both ways, is reversed when they are
//     swapped.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz scss-truthiness-fuzz
//   build-fuzz/fuzz/scss-truthiness-fuzz build-fuzz/fuzz/scss-truthiness-corpus \
//     fuzz/seeds/scss_truthiness -max_len=4096 -timeout=10 -max_total_time=60 \
//     -artifact_prefix=build-fuzz/fuzz/
#include "zavel-scss-eval/src/control_flow/scss_metadata.hpp"
#include "zavel-scss-eval/src/value_eval/equality.hpp"
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"

#include <compare>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace {

namespace metadata = zavel_scss_eval::scss_metadata;
namespace equality = zavel_scss_eval::value_eval::equality;

[[noreturn]] void fail(const char* what, std::string_view left, std::string_view right) {
  std::fprintf(stderr, "scss-truthiness-fuzz: %s: \"%.*s\" and \"%.*s\"\n", what,
               static_cast<int>(left.size()), left.data(), static_cast<int>(right.size()),
               right.data());
  std::abort();
}

// A context that finds every name whose length is even and knows every other
// name absent, so that both answers occur.
class EvenNames : public metadata::ScssMetadataContext {
public:
  metadata::MetadataExistence function_exists(std::string_view name) const override {
    return answer(name);
  }
  metadata::MetadataExistence mixin_exists(std::string_view name) const override {
    return answer(name);
  }
  metadata::MetadataExistence variable_exists(std::string_view name) const override {
    return answer(name);
  }
  metadata::MetadataExistence global_variable_exists(std::string_view name) const override {
    return answer(name);
  }

private:
  static metadata::MetadataExistence answer(std::string_view name) {
    return name.size() % 2 == 0 ? metadata::MetadataExistence::Found
                                : metadata::MetadataExistence::NotFound;
  }
};

void check_text(std::string_view text) {
  (void)zavel_scss_eval::value_eval::truthiness::static_scss_literal_truthiness(text);
  for (const auto& rewritten :
       {metadata::reduce_static_scss_metadata_with_context(text, EvenNames()),
        metadata::reduce_static_scss_metadata_with_context(text,
                                                           metadata::ScssMetadataContext())}) {
    if (rewritten && rewritten->size() >= text.size()) fail("rewrite is not shorter", text, "");
  }
}

void check_comparisons(std::string_view left, std::string_view right) {
  if (equality::static_scss_values_equal(left, left) == false) {
    fail("value unequal to itself", left, left);
  }
  const auto equal = equality::static_scss_values_equal(left, right);
  const auto swapped = equality::static_scss_values_equal(right, left);
  if (equal && swapped && equal != swapped) fail("equality is not symmetric", left, right);
  const auto order = equality::static_scss_number_order(left, right);
  const auto reversed = equality::static_scss_number_order(right, left);
  if (order && reversed && *order != (0 <=> *reversed)) fail("order is not reversed", left, right);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t separator = input.find('\0');
  const std::string_view left = input.substr(0, separator);
  const std::string_view right =
      separator == std::string_view::npos ? std::string_view() : input.substr(separator + 1);
  check_text(left);
  check_text(right);
  check_comparisons(left, right);
  return 0;
}
