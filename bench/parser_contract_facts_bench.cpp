// The parser contract facts of one style sheet, over a parse and a fact set
// made before the timing: the semantic boundary's share of a file's analysis.
// The application fixtures give the everyday figure; the minified sheet, one
// line of many rules with custom properties, is the shape where placing each
// fact by a scan from the start of the file would grow with the square of its
// size, so its MB/s should stay close to the fixtures'.
#include "fixture.hpp"
#include "zavel-parser/src/facts.hpp"
#include "zavel-semantic/src/parser_contract_facts.hpp"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>

namespace {

void project(benchmark::State& state, const std::string& source,
             zavel_syntax::StyleDialect dialect) {
  const zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(source, dialect);
  const zavel_parser::facts::ParsedStyleFacts facts =
      zavel_parser::facts::facts_from_cst(source, result);
  const green_tree::SyntaxNode root = result.syntax()->root();
  for (auto _ : state) {
    auto projected = zavel_semantic::parser_contract_facts::summarize_zavel_parser_contract_facts(
        source, source.size(), result.token_count, root.child_count(), result.diagnostics.size(),
        facts, root);
    benchmark::DoNotOptimize(projected);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
}

void parser_contract_fixture(benchmark::State& state, const char* name,
                             zavel_syntax::StyleDialect dialect) {
  const std::optional<std::string> source = zavel_bench::read_fixture(name);
  if (!source) {
    state.SkipWithError("fixture missing");
    return;
  }
  project(state, *source, dialect);
}

// `state.range(0)` rules on one line, each with a BEM class, a custom
// property and a reference, inside an `@media` block every tenth rule.
void parser_contract_minified(benchmark::State& state) {
  std::string source;
  for (int64_t rule = 0; rule < state.range(0); ++rule) {
    const std::string id = std::to_string(rule);
    const std::string body =
        ".card" + id + "__title{--c" + id + ":#" + id + ";color:var(--c" + id + ")}";
    source += rule % 10 == 0 ? "@media (min-width:" + id + "px){" + body + "}" : body;
  }
  project(state, source, zavel_syntax::StyleDialect::Css);
}

BENCHMARK_CAPTURE(parser_contract_fixture, css, "app.css", zavel_syntax::StyleDialect::Css)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(parser_contract_fixture, scss, "app.scss", zavel_syntax::StyleDialect::Scss)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(parser_contract_minified)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

}  // namespace
