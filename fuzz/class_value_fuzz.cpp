// Fuzz target for the class-value domain: the input, any bytes, holds two
// class values as JSON texts separated by the first line feed (one text
// serves as both). Reading keeps malformed values as written, so every
// operation meets them. Besides crashes, hangs and sanitizer reports, a
// finding is any break of the soundness the operations promise, checked on
// sample strings drawn from the values themselves:
//   - a join admits every string either operand admits;
//   - an intersection admits every string both operands admit (it may admit
//     more, but a string it drops would make a reachable class look dead);
//   - a proven inclusion holds for every sample string;
//   - a projection resolves only selectors the value admits.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz class-value-fuzz
//   build-fuzz/fuzz/class-value-fuzz build-fuzz/fuzz/class-value-corpus fuzz/seeds/class_value \
//     -max_total_time=60 -artifact_prefix=build-fuzz/fuzz/
#include "zavel-abstract-value/src/algebra.hpp"
#include "zavel-abstract-value/src/selector_projection.hpp"
#include "zavel-abstract-value/src/types.hpp"
#include "zavel-syntax/src/ident.hpp"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

namespace {

using zavel_abstract_value::AbstractClassValueV0;
using zavel_abstract_value::selector_projection::abstract_value_matches_string;

[[noreturn]] void fail(const char* what, std::string_view sample) {
  std::fprintf(stderr, "class-value-fuzz: %s (sample \"%.*s\")\n", what,
               static_cast<int>(sample.size()), sample.data());
  std::abort();
}

// The texts a value names: its strings, affixes and characters, which with
// their pairwise joins make strings near its edges.
void collect_texts(const AbstractClassValueV0& value, std::vector<std::string>& texts) {
  std::visit(
      [&](const auto& shape) {
        using Shape = std::decay_t<decltype(shape)>;
        if constexpr (std::is_same_v<Shape, AbstractClassValueV0::Exact>) {
          texts.push_back(shape.value);
        } else if constexpr (std::is_same_v<Shape, AbstractClassValueV0::FiniteSet>) {
          texts.insert(texts.end(), shape.values.begin(), shape.values.end());
        } else if constexpr (std::is_same_v<Shape, AbstractClassValueV0::Prefix>) {
          texts.push_back(shape.prefix);
        } else if constexpr (std::is_same_v<Shape, AbstractClassValueV0::Suffix>) {
          texts.push_back(shape.suffix);
        } else if constexpr (std::is_same_v<Shape, AbstractClassValueV0::PrefixSuffix>) {
          texts.push_back(shape.prefix);
          texts.push_back(shape.suffix);
        }
      },
      value.shape);
}

// Whether `value` admits the class a selector names, as the projection
// promises: exact and finite-set values name classes by their escape-decoded
// keys, as selectors do ("\\-" and "-" name one class); the other kinds by the
// text as written.
bool admits_selector(const AbstractClassValueV0& value, const std::string& selector) {
  const auto key = [](const std::string& text) {
    return zavel_syntax::ident::decode_css_identifier_escapes(text).value_or(text);
  };
  if (const auto* exact = std::get_if<AbstractClassValueV0::Exact>(&value.shape)) {
    return key(exact->value) == key(selector);
  }
  if (const auto* set = std::get_if<AbstractClassValueV0::FiniteSet>(&value.shape)) {
    return std::ranges::any_of(set->values,
                               [&](const std::string& text) { return key(text) == key(selector); });
  }
  return abstract_value_matches_string(value, selector);
}

std::vector<std::string> sample_strings(const AbstractClassValueV0& left,
                                        const AbstractClassValueV0& right) {
  std::vector<std::string> texts = {"a", "ab", "-", "btn-lg"};
  collect_texts(left, texts);
  collect_texts(right, texts);
  // Bounded, so that a value with many strings keeps each run short.
  if (texts.size() > 24) texts.resize(24);
  std::vector<std::string> samples = texts;
  for (const std::string& first : texts) {
    for (const std::string& second : texts) samples.push_back(first + second);
  }
  // The empty string is left out: a class name is never empty, and the
  // constraint shapes that allow no character read as bottom although their
  // string test admits "".
  std::erase(samples, std::string());
  return samples;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string_view input(reinterpret_cast<const char*>(data), size);
  const std::size_t line_feed = input.find('\n');
  const auto left = zavel_abstract_value::read_abstract_class_value(input.substr(0, line_feed));
  const auto right = zavel_abstract_value::read_abstract_class_value(
      line_feed == std::string_view::npos ? input : input.substr(line_feed + 1));
  if (!left || !right) return 0;

  namespace algebra = zavel_abstract_value::algebra;
  const AbstractClassValueV0 join = algebra::join_abstract_class_values(*left, *right);
  const AbstractClassValueV0 meet = algebra::intersect_abstract_class_values(*left, *right);
  (void)algebra::concatenate_abstract_class_values(*left, *right);
  const bool included = algebra::abstract_class_value_is_subset(*left, *right);

  const std::vector<std::string> samples = sample_strings(*left, *right);
  for (const std::string& sample : samples) {
    const bool in_left = abstract_value_matches_string(*left, sample);
    const bool in_right = abstract_value_matches_string(*right, sample);
    if ((in_left || in_right) && !abstract_value_matches_string(join, sample)) {
      fail("the join drops a string of an operand", sample);
    }
    if (in_left && in_right && !abstract_value_matches_string(meet, sample)) {
      fail("the intersection drops a string both operands admit", sample);
    }
    if (included && in_left && !in_right) fail("a proven inclusion does not hold", sample);
  }

  const auto projection =
      zavel_abstract_value::selector_projection::project_abstract_value_selectors(*left, samples);
  for (const std::string& selector : projection.selectors) {
    if (!admits_selector(*left, selector)) {
      fail("the projection resolves a selector the value does not admit", selector);
    }
  }
  return 0;
}
