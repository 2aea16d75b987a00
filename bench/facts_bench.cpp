// Parse-and-collect throughput: source text to a complete fact set, the call
// most of the engine makes per style sheet. The CSS figure is the one to
// watch: at least 60 MB/s on one core.
#include "fixture.hpp"
#include "zavel-parser/src/facts.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

void collect_facts(benchmark::State& state, const char* fixture,
                   zavel_syntax::StyleDialect dialect) {
  const std::optional<std::string> source = zavel_bench::read_fixture(fixture);
  if (!source) {
    state.SkipWithError("fixture missing");
    return;
  }
  for (auto _ : state) {
    auto facts = zavel_parser::parse::collect_style_facts(*source, dialect);
    benchmark::DoNotOptimize(facts);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source->size()));
}

BENCHMARK_CAPTURE(collect_facts, css, "app.css", zavel_syntax::StyleDialect::Css)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(collect_facts, scss, "app.scss", zavel_syntax::StyleDialect::Scss)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(collect_facts, less, "app.less", zavel_syntax::StyleDialect::Less)
    ->Unit(benchmark::kMillisecond);

}  // namespace
