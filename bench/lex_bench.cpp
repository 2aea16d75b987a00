// Tokenizer throughput over application-sized style sheets, one per dialect
// that has a fixture. The CSS figure is the one to watch: it should stay at or
// above 300 MB/s on one core.
#include "fixture.hpp"
#include "zavel-parser/src/parse.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace {

using zavel_syntax::StyleDialect;

void BM_Lex(benchmark::State& state, std::string_view fixture, StyleDialect dialect) {
  const std::optional<std::string> source = zavel_bench::read_fixture(fixture);
  if (!source) {
    state.SkipWithError("fixture missing under bench/fixtures/");
    return;
  }
  std::size_t token_count = 0;
  for (auto _ : state) {
    zavel_parser::parse::TokenizeResult result = zavel_parser::parse::tokenize(*source, dialect);
    token_count = result.tokens.size();
    benchmark::DoNotOptimize(result);
  }
  const auto iterations = static_cast<int64_t>(state.iterations());
  state.SetBytesProcessed(iterations * static_cast<int64_t>(source->size()));
  // Tokens per second tells a slower pass apart from a finer-grained one.
  state.counters["tokens"] = benchmark::Counter(static_cast<double>(token_count) * iterations,
                                                benchmark::Counter::kIsRate);
}

BENCHMARK_CAPTURE(BM_Lex, css, "app.css", StyleDialect::Css);
BENCHMARK_CAPTURE(BM_Lex, scss, "app.scss", StyleDialect::Scss);
BENCHMARK_CAPTURE(BM_Lex, less, "app.less", StyleDialect::Less);

}  // namespace
