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
#include <vector>

namespace {

using zavel_bench::HeapWindow;
using zavel_parser::parse::ParseEntryPoint;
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

// Short texts parsed one by one, as the value analysis parses variable values
// and control-flow headers: here the fixed cost of a parse (its lookup
// tables, its first arena block) weighs more than its bytes. The stylesheet
// case is a one-rule sheet, the value case a mix of value shapes.
void BM_ParseShortTexts(benchmark::State& state, ParseEntryPoint entry,
                        std::vector<std::string_view> texts) {
  int64_t bytes = 0;
  for (auto _ : state) {
    for (const std::string_view text : texts) {
      zavel_parser::parse::ParseResult result =
          zavel_parser::parse::parse_entry_point(text, StyleDialect::Scss, entry);
      benchmark::DoNotOptimize(result);
      bytes += static_cast<int64_t>(text.size());
    }
  }
  state.SetBytesProcessed(bytes);
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * texts.size()));
}

BENCHMARK_CAPTURE(BM_ParseShortTexts, value, ParseEntryPoint::Value,
                  {"10px", "#fff", "$a == 1", "1px solid rgba(0, 0, 0, 0.5)", "true",
                   "map-get($theme, primary)", "$i < 3 and not $done", "(small: 4px, large: 8px)"});
BENCHMARK_CAPTURE(BM_ParseShortTexts, stylesheet, ParseEntryPoint::Stylesheet,
                  {".a { color: red }", "$x: 1; @if $x { .b { y: z } }"});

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
