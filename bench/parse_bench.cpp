// Parser throughput and tree memory over application-sized style sheets, from
// source text to a finished green tree. The CSS figures are the ones to watch:
// at least 100 MB/s on one core, and a finished tree under 8 bytes per source
// byte. Memory is counted as heap_window.hpp says.
#include "fixture.hpp"
#include "heap_window.hpp"
#include "zavel-parser/src/parse.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using zavel_bench::HeapWindow;
using zavel_syntax::StyleDialect;

void BM_Parse(benchmark::State& state, std::string_view fixture, StyleDialect dialect) {
  const std::optional<std::string> source = zavel_bench::read_fixture(fixture);
  if (!source) {
    state.SkipWithError("fixture missing under bench/fixtures/");
    return;
  }
  const auto source_bytes = static_cast<double>(source->size());
  {
    const HeapWindow window;
    const zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(*source, dialect);
    benchmark::DoNotOptimize(result);
    // What the finished result keeps: arena, interner, diagnostics and the
    // handles' control blocks, without the red tree it builds on demand.
    state.counters["tree_B/src_B"] = static_cast<double>(window.retained()) / source_bytes;
    // The same plus the tokens, the builder's stacks and the node cache's
    // sharing table, at their largest.
    state.counters["peak_B/src_B"] = static_cast<double>(window.peak()) / source_bytes;
  }
  for (auto _ : state) {
    zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(*source, dialect);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(source->size()));
}

BENCHMARK_CAPTURE(BM_Parse, css, "app.css", StyleDialect::Css);
BENCHMARK_CAPTURE(BM_Parse, scss, "app.scss", StyleDialect::Scss);
BENCHMARK_CAPTURE(BM_Parse, less, "app.less", StyleDialect::Less);

// A block of `state.range(0)` declarations without the semicolons between
// them (`a{b:c b:c …}`): invalid, but a parse of any input must stay linear.
// Every declaration but the last ends where the next one's name and colon
// start, and its lookaheads must end there too rather than at the block's
// end; the fitted complexity says whether they do.
void BM_ParseSemicolonLessBlock(benchmark::State& state, StyleDialect dialect) {
  std::string source = "a{";
  for (int64_t i = 0; i < state.range(0); ++i) source += "b:c ";
  source += '}';
  for (auto _ : state) {
    zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(source, dialect);
    benchmark::DoNotOptimize(result);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(source.size()));
}

BENCHMARK_CAPTURE(BM_ParseSemicolonLessBlock, css, StyleDialect::Css)
    ->RangeMultiplier(4)
    ->Range(1 << 8, 1 << 16)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_ParseSemicolonLessBlock, scss, StyleDialect::Scss)
    ->RangeMultiplier(4)
    ->Range(1 << 8, 1 << 16)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_ParseSemicolonLessBlock, less, StyleDialect::Less)
    ->RangeMultiplier(4)
    ->Range(1 << 8, 1 << 16)
    ->Complexity(benchmark::oN);

}  // namespace
