// Line index throughput: the position of every eighth byte of a text whose
// lines are long (a minified sheet) or short (its pretty-printed twin), with
// a non-ASCII code point now and then so that positions need checkpoints. A
// position costs a binary search over the line starts and a short scan either
// way, so the time per position must not grow with the length of the line.
#include "zavel-parser/src/public_product.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <random>
#include <string>
#include <string_view>

namespace {

// `size` bytes of rules, one line break after every `line_length` bytes or
// none when `line_length` is 0. The rules come from a seeded generator, so the
// non-ASCII code points fall at no fixed distance.
std::string generated_text(std::size_t size, std::size_t line_length) {
  // ASCII; U+00E9 (two bytes, one unit); U+2192 and U+1F600 (three bytes and
  // one unit, four bytes and two units).
  constexpr std::string_view RULES[] = {
      ".item{margin:0}",
      ".a{content:\"\xC3\xA9\"}",
      ".arrow::after{content:\"\xE2\x86\x92 \xF0\x9F\x98\x80\"}",
      ".grid>.cell{display:grid}",
  };
  std::mt19937 random(20240611);
  std::string text;
  std::size_t line_start = 0;
  while (text.size() < size) {
    text += RULES[random() % std::size(RULES)];
    if (line_length != 0 && text.size() - line_start >= line_length) {
      text += '\n';
      line_start = text.size();
    }
  }
  return text;
}

void text_sizes(benchmark::internal::Benchmark* benchmark) {
  benchmark->RangeMultiplier(4)->Range(64 << 10, 4 << 20);
}

void positions(benchmark::State& state, std::size_t line_length) {
  const std::string text = generated_text(static_cast<std::size_t>(state.range(0)), line_length);
  const zavel_parser::public_product::SourceLineIndex index(text);
  for (auto _ : state) {
    for (uint64_t offset = 0; offset < text.size(); offset += 8) {
      benchmark::DoNotOptimize(index.position_for_byte_offset(text, offset));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (text.size() / 8)));
  state.SetComplexityN(state.range(0));
}

BENCHMARK_CAPTURE(positions, one_line, 0)->Apply(text_sizes)->Complexity(benchmark::oNLogN);
BENCHMARK_CAPTURE(positions, short_lines, 64)->Apply(text_sizes)->Complexity(benchmark::oNLogN);

void index_construction(benchmark::State& state, std::size_t line_length) {
  const std::string text = generated_text(static_cast<std::size_t>(state.range(0)), line_length);
  for (auto _ : state) {
    const zavel_parser::public_product::SourceLineIndex index(text);
    benchmark::DoNotOptimize(index);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.SetComplexityN(state.range(0));
}

BENCHMARK_CAPTURE(index_construction, one_line, 0)->Apply(text_sizes)->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(index_construction, short_lines, 64)
    ->Apply(text_sizes)
    ->Complexity(benchmark::oN);

}  // namespace
