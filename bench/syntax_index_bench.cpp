// Declaration syntax index throughput over a parse the caller already holds:
// the full index and the declarations-only walk, and value lookups at every
// declaration. Both builders are one walk over the tree, so their figures
// should stay well above the parse's own.
#include "fixture.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/public_product/syntax_index.hpp"

#include <benchmark/benchmark.h>

#include <string>

namespace {

using zavel_parser::public_product::syntax_index::ProductSyntaxIndexV0;

template <class Build>
void index_fixture(benchmark::State& state, const char* fixture, zavel_syntax::StyleDialect dialect,
                   Build build) {
  const std::optional<std::string> source = zavel_bench::read_fixture(fixture);
  if (!source) {
    state.SkipWithError("fixture missing");
    return;
  }
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse(*source, dialect);
  for (auto _ : state) {
    auto index = build(*source, parse);
    benchmark::DoNotOptimize(index);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source->size()));
}

void full_index(benchmark::State& state, const char* fixture, zavel_syntax::StyleDialect dialect) {
  index_fixture(state, fixture, dialect, &ProductSyntaxIndexV0::from_parse);
}

void declarations_only(benchmark::State& state, const char* fixture,
                       zavel_syntax::StyleDialect dialect) {
  index_fixture(state, fixture, dialect, &ProductSyntaxIndexV0::declarations_from_parse);
}

// The summaries ask for the value under one offset per fact; asking at
// every declaration must cost far less than a scan of the list per call.
void value_lookups(benchmark::State& state, const char* fixture,
                   zavel_syntax::StyleDialect dialect) {
  const std::optional<std::string> source = zavel_bench::read_fixture(fixture);
  if (!source) {
    state.SkipWithError("fixture missing");
    return;
  }
  const ProductSyntaxIndexV0 index =
      ProductSyntaxIndexV0::from_parse(*source, zavel_parser::parse::parse(*source, dialect));
  for (auto _ : state) {
    for (const auto& declaration : index.declarations) {
      auto value = index.declaration_value_text(*source, declaration.byte_span.start);
      benchmark::DoNotOptimize(value);
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * index.declarations.size()));
}

BENCHMARK_CAPTURE(full_index, css, "app.css", zavel_syntax::StyleDialect::Css)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(full_index, scss, "app.scss", zavel_syntax::StyleDialect::Scss)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(full_index, less, "app.less", zavel_syntax::StyleDialect::Less)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(declarations_only, css, "app.css", zavel_syntax::StyleDialect::Css)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(value_lookups, css, "app.css", zavel_syntax::StyleDialect::Css)
    ->Unit(benchmark::kMillisecond);

}  // namespace
