// Parse-and-collect throughput: source text to a complete fact set, the call
// most of the engine makes per style sheet. The CSS figure is the one to
// watch: at least 60 MB/s on one core. The `collectors` figures leave the
// parse out, so that the collectors' share can be told apart from the
// parser's.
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

// The collectors alone, over one parse made before the timing; its token
// views, which a parse for facts reads as it goes, are ready too.
void collectors(benchmark::State& state, const char* fixture, zavel_syntax::StyleDialect dialect) {
  const std::optional<std::string> source = zavel_bench::read_fixture(fixture);
  if (!source) {
    state.SkipWithError("fixture missing");
    return;
  }
  const zavel_parser::parse::ParseResult result =
      zavel_parser::facts::parse_style_fact_source(*source, dialect);
  benchmark::DoNotOptimize(result.token_views());
  for (auto _ : state) {
    auto facts = zavel_parser::facts::facts_from_cst(*source, result);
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

BENCHMARK_CAPTURE(collectors, css, "app.css", zavel_syntax::StyleDialect::Css)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(collectors, scss, "app.scss", zavel_syntax::StyleDialect::Scss)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(collectors, less, "app.less", zavel_syntax::StyleDialect::Less)
    ->Unit(benchmark::kMillisecond);

}  // namespace
