// Whole CSS Modules intermediate index throughput: parse, facts, style blocks,
// syntax index and every member, per source byte. Every lookup the members
// make goes through precomputed tables, so the figure should stay within a
// small factor of the parse's own.
#include "fixture.hpp"
#include "zavel-parser/src/public_product/intermediate_index.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using zavel_syntax::StyleDialect;

// The corpus the parser tests read, reached from bench/fixtures/.
constexpr const char* CORPUS = "../../components/zavel-parser/tests/fixtures/corpus/";

void summarize_fixture(benchmark::State& state, std::string fixture, StyleDialect dialect) {
  const std::optional<std::string> source = zavel_bench::read_fixture(fixture);
  if (!source) {
    state.SkipWithError("fixture missing");
    return;
  }
  for (auto _ : state) {
    auto summary =
        zavel_parser::public_product::summarize_css_modules_intermediate(*source, dialect);
    benchmark::DoNotOptimize(summary);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source->size()));
}

BENCHMARK_CAPTURE(summarize_fixture, app_css, "app.css", StyleDialect::Css)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(summarize_fixture, app_scss, "app.scss", StyleDialect::Scss)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(summarize_fixture, app_less, "app.less", StyleDialect::Less)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(summarize_fixture, corpus_modern_css, std::string(CORPUS) + "modern.css",
                  StyleDialect::Css);
BENCHMARK_CAPTURE(summarize_fixture, corpus_components_scss,
                  std::string(CORPUS) + "components.scss", StyleDialect::Scss);
BENCHMARK_CAPTURE(summarize_fixture, corpus_layout_sass, std::string(CORPUS) + "layout.sass",
                  StyleDialect::Sass);
BENCHMARK_CAPTURE(summarize_fixture, corpus_theme_less, std::string(CORPUS) + "theme.less",
                  StyleDialect::Less);

}  // namespace
