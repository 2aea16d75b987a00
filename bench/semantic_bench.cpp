// The style context index of one file, parse included, as the query
// database builds it for every file; the offset contexts of every variable
// fact of a file; and the parser contract facts, parse and fact collection
// included, which place each custom property in its selectors and at-rules
// through those contexts. The offset contexts come from one index per file
// with a binary search a query, so their cost grows as n log n in the facts,
// never as a walk of the tree per fact.
#include "fixture.hpp"
#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-semantic/src/lib.hpp"
#include "zavel-semantic/src/parser_contract_facts.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace {

void style_context_index(benchmark::State& state, const char* fixture,
                         zavel_syntax::StyleDialect dialect) {
  const std::optional<std::string> source = zavel_bench::read_fixture(fixture);
  if (!source) {
    state.SkipWithError("fixture missing");
    return;
  }
  for (auto _ : state) {
    const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse(*source, dialect);
    auto index = zavel_semantic::summarize_style_context_index(*source, parse.syntax()->root());
    benchmark::DoNotOptimize(index);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source->size()));
}

void offset_contexts(benchmark::State& state, const char* fixture,
                     zavel_syntax::StyleDialect dialect) {
  const std::optional<std::string> source = zavel_bench::read_fixture(fixture);
  if (!source) {
    state.SkipWithError("fixture missing");
    return;
  }
  std::vector<uint32_t> offsets;
  for (const auto& fact : zavel_parser::parse::collect_style_facts(*source, dialect).variables) {
    offsets.push_back(fact.start);
  }
  for (auto _ : state) {
    const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse(*source, dialect);
    const zavel_semantic::StyleOffsetContextIndex index(*source, parse.syntax()->root());
    for (const uint32_t offset : offsets) {
      auto context = index.context_at(offset);
      benchmark::DoNotOptimize(context);
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source->size()));
  state.counters["facts"] = static_cast<double>(offsets.size());
}

void contract_facts(benchmark::State& state, const char* fixture,
                    zavel_syntax::StyleDialect dialect) {
  const std::optional<std::string> source = zavel_bench::read_fixture(fixture);
  if (!source) {
    state.SkipWithError("fixture missing");
    return;
  }
  for (auto _ : state) {
    const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse(*source, dialect);
    const zavel_parser::facts::ParsedStyleFacts facts =
        zavel_parser::facts::facts_from_cst(*source, parse);
    const green_tree::SyntaxNode root = parse.syntax()->root();
    auto contract = zavel_semantic::parser_contract_facts::summarize_zavel_parser_contract_facts(
        *source, source->size(), parse.token_count, root.child_count(), parse.diagnostics.size(),
        facts, root);
    benchmark::DoNotOptimize(contract);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source->size()));
}

BENCHMARK_CAPTURE(style_context_index, css, "app.css", zavel_syntax::StyleDialect::Css)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(style_context_index, scss, "app.scss", zavel_syntax::StyleDialect::Scss)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(offset_contexts, css, "app.css", zavel_syntax::StyleDialect::Css)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(offset_contexts, scss, "app.scss", zavel_syntax::StyleDialect::Scss)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(contract_facts, css, "app.css", zavel_syntax::StyleDialect::Css)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(contract_facts, scss, "app.scss", zavel_syntax::StyleDialect::Scss)
    ->Unit(benchmark::kMillisecond);

}  // namespace
