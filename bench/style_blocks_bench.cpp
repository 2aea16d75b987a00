// Style block throughput over a parse and line index the caller already
// holds, as the intermediate index summarizer calls it for every file. The
// walk is one pass over the tree with binary searches for the braces, so the
// figures should stay well above the parse's own.
#include "fixture.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/public_product.hpp"
#include "zavel-parser/src/public_product/style_blocks.hpp"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

namespace {

void style_blocks(benchmark::State& state, const char* fixture,
                  zavel_syntax::StyleDialect dialect) {
  const std::optional<std::string> source = zavel_bench::read_fixture(fixture);
  if (!source) {
    state.SkipWithError("fixture missing");
    return;
  }
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse(*source, dialect);
  const zavel_parser::public_product::SourceLineIndex line_index(*source);
  for (auto _ : state) {
    auto blocks = zavel_parser::public_product::style_blocks::collect_style_blocks_from_cst(
        *source, line_index, parse);
    benchmark::DoNotOptimize(blocks);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source->size()));
}

BENCHMARK_CAPTURE(style_blocks, css, "app.css", zavel_syntax::StyleDialect::Css)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(style_blocks, scss, "app.scss", zavel_syntax::StyleDialect::Scss)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(style_blocks, less, "app.less", zavel_syntax::StyleDialect::Less)
    ->Unit(benchmark::kMillisecond);

}  // namespace
