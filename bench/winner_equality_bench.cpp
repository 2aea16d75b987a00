// Winner equality after nesting unwrap, through the executor as a minifier
// runs it: every rule of the sheet is touched, so every rule makes pairs and
// every pair weighs the candidates of its property. Goal: time linear in
// the number of rules (the 1k, 4k and 16k sizes step by 4, so each step
// should cost about 4x, not 16x), which needs the pairs to find their
// candidates through an index rather than by testing every candidate.
#include "zavel-transform-passes/src/runtime/executor.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <string>

namespace {

namespace executor = zavel_transform_passes::runtime::executor;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::TransformPassKind;

// `rules` rules of about 70 bytes, each with a declaration of its own, one
// nested descendant rule and one nested pseudo-class rule; with `layered`,
// each in an @layer block of its own.
std::string nested_rules(std::size_t rules, bool layered) {
  std::string sheet;
  for (std::size_t i = 0; i < rules; ++i) {
    const std::string rule =
        ".c" + std::to_string(i) +
        " { color: red; margin: 0; & .t { color: blue; } &:hover { color: green; } }";
    sheet += layered ? "@layer l" + std::to_string(i) + " { " + rule + " }\n" : rule + "\n";
  }
  return sheet;
}

void time_nesting_unwrap(benchmark::State& state, bool layered) {
  const std::string sheet = nested_rules(static_cast<std::size_t>(state.range(0)), layered);
  const TransformPassKind passes[] = {TransformPassKind::NestingUnwrap};
  std::size_t obligations = 0;
  for (auto _ : state) {
    const auto summary =
        executor::execute_transform_passes_on_source_with_dialect(sheet, StyleDialect::Css, passes);
    obligations = summary.winner_equality_obligations.size();
    benchmark::DoNotOptimize(summary);
  }
  if (obligations == 0) state.SkipWithError("no winner equality ran");
  state.counters["obligations"] = static_cast<double>(obligations);
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet.size()));
}

void BM_WinnerEqualityNestingUnwrap(benchmark::State& state) { time_nesting_unwrap(state, false); }
BENCHMARK(BM_WinnerEqualityNestingUnwrap)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond);

// The same rules, each in an @layer block of its own: every candidate a pair
// weighs asks for the layer that holds it, among as many blocks as rules.
// Same goal: linear in the number of rules.
void BM_WinnerEqualityLayeredNestingUnwrap(benchmark::State& state) {
  time_nesting_unwrap(state, true);
}
BENCHMARK(BM_WinnerEqualityLayeredNestingUnwrap)
    ->Arg(1000)
    ->Arg(4000)
    ->Arg(16000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
