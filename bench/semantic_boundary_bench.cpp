// The semantic boundary of one style sheet from its path and text, the parse
// included: what the source analysis pays per style file. The application
// fixtures give the everyday figure (the goal is at least 20 MB/s for
// app.css on one core). The token sheet declares n distinct custom
// properties in one `:root` rule and references each once from its own
// rule; indexing declarations by name keeps it at n log n, where matching
// every reference against every declaration would grow with the square.
#include "fixture.hpp"
#include "zavel-semantic/src/semantic_boundary.hpp"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <string_view>

namespace {

void summarize(benchmark::State& state, std::string_view path, const std::string& source) {
  for (auto _ : state) {
    auto boundary =
        zavel_semantic::summarize_zavel_parser_style_semantic_boundary_from_source(path, source);
    benchmark::DoNotOptimize(boundary);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

void semantic_boundary_fixture(benchmark::State& state, const char* name) {
  const std::optional<std::string> source = zavel_bench::read_fixture(name);
  if (!source) {
    state.SkipWithError("fixture missing");
    return;
  }
  summarize(state, name, *source);
}

void semantic_boundary_tokens(benchmark::State& state) {
  std::string declarations = ":root{";
  std::string references;
  for (int64_t token = 0; token < state.range(0); ++token) {
    const std::string id = std::to_string(token);
    declarations += "--t" + id + ":#" + id + ";";
    references += ".c" + id + "{color:var(--t" + id + ")}\n";
  }
  const std::string source = declarations + "}\n" + references;
  summarize(state, "tokens.css", source);
  state.SetComplexityN(state.range(0));
}

BENCHMARK_CAPTURE(semantic_boundary_fixture, css, "app.css")->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(semantic_boundary_fixture, scss, "app.scss")->Unit(benchmark::kMillisecond);
BENCHMARK(semantic_boundary_tokens)
    ->Arg(1000)
    ->Arg(10000)
    ->Arg(100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
