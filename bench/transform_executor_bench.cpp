// The transform executor over a real sheet with stand-ins that change
// nothing, so that what is measured is the executor's own work: the twenty
// text-local passes and print-css, which chain on text and lower nothing
// (beside the same chain lowering every text again, as the executor once
// did), and the twenty-one structural passes (each on a copy of the IR),
// against one lowering of the same text, the root windows read from its
// tokens instead (and the walk of the tokens alone), and the one collection
// of the input's names every execution makes. The goal for either chain is
// the time of 25 lowerings; the 1x, 2x and 4x sizes show that both grow
// linearly.
#include "fixture.hpp"
#include "zavel-transform-cst/src/stable_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/runtime/executor.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-transform-passes/src/runtime/root_windows.hpp"
#include "zavel-transform-passes/tests/fake_pass_operations.hpp"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace executor = zavel_transform_passes::runtime::executor;
namespace fakes = zavel_transform_passes::fakes;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::TransformPassKind;

void lower_once(benchmark::State& state) {
  const std::optional<std::string> sheet =
      zavel_bench::read_bulma_copies(static_cast<std::size_t>(state.range(0)));
  if (!sheet) return state.SkipWithError("bulma.css missing (run scripts/setup)");
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
            *sheet, StyleDialect::Css, "bench"));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet->size()));
}
BENCHMARK(lower_once)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The root windows of a text as a per-window pass gets them without an IR:
// one lexing and one walk of its tokens.
void root_windows_from_tokens(benchmark::State& state) {
  const std::optional<std::string> sheet =
      zavel_bench::read_bulma_copies(static_cast<std::size_t>(state.range(0)));
  if (!sheet) return state.SkipWithError("bulma.css missing (run scripts/setup)");
  namespace runtime = zavel_transform_passes::runtime;
  for (auto _ : state) {
    benchmark::DoNotOptimize(runtime::root_windows::root_rule_spans_from_tokens(
        runtime::lex_cache::materialize_lex_tokens(*sheet, StyleDialect::Css), StyleDialect::Css));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet->size()));
}
BENCHMARK(root_windows_from_tokens)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

// The walk alone, over tokens lexed once: what a per-window pass pays for its
// windows on top of the lexing it does anyway. Goal: a small fraction of the
// lexing above.
void root_walk_of_lexed_tokens(benchmark::State& state) {
  const std::optional<std::string> sheet =
      zavel_bench::read_bulma_copies(static_cast<std::size_t>(state.range(0)));
  if (!sheet) return state.SkipWithError("bulma.css missing (run scripts/setup)");
  namespace runtime = zavel_transform_passes::runtime;
  const runtime::lex_cache::LexTokenList tokens =
      runtime::lex_cache::materialize_lex_tokens(*sheet, StyleDialect::Css);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        runtime::root_windows::root_rule_spans_from_tokens(tokens, StyleDialect::Css));
  }
  state.counters["tokens"] = static_cast<double>(tokens.size());
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet->size()));
}
BENCHMARK(root_walk_of_lexed_tokens)->Arg(1)->Arg(4)->Unit(benchmark::kMillisecond);

// The names of the input that every execution collects once, to stamp
// spans with.
void input_names_once(benchmark::State& state) {
  const std::optional<std::string> sheet =
      zavel_bench::read_bulma_copies(static_cast<std::size_t>(state.range(0)));
  if (!sheet) return state.SkipWithError("bulma.css missing (run scripts/setup)");
  for (auto _ : state) {
    benchmark::DoNotOptimize(zavel_transform_cst::stable_ir::build_stable_transform_ir_from_source(
        *sheet, StyleDialect::Css, ""));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet->size()));
}
BENCHMARK(input_names_once)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void run_chain(benchmark::State& state, const executor::TransformPassOperationsV0& operations,
               const std::vector<TransformPassKind>& passes) {
  const std::optional<std::string> sheet =
      zavel_bench::read_bulma_copies(static_cast<std::size_t>(state.range(0)));
  if (!sheet) return state.SkipWithError("bulma.css missing (run scripts/setup)");
  for (auto _ : state) {
    benchmark::DoNotOptimize(executor::execute_transform_passes_with_operations(
        operations, *sheet, StyleDialect::Css, passes, {}, nullptr, std::nullopt, nullptr));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * sheet->size()));
}

void text_local_chain(benchmark::State& state, bool lowers_after_every_text_pass) {
  const auto bindings = fakes::text_local_bindings_of(fakes::identity_text);
  std::vector<TransformPassKind> passes{TransformPassKind::PrintCss};
  for (const auto& binding : bindings) passes.push_back(binding.kind);
  run_chain(state,
            {.text_local = bindings, .lowers_after_every_text_pass = lowers_after_every_text_pass},
            passes);
}
BENCHMARK_CAPTURE(text_local_chain, lazy, false)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(text_local_chain, eager, true)->Arg(1)->Unit(benchmark::kMillisecond);

void structural_chain(benchmark::State& state) {
  const auto bindings = fakes::structural_bindings_of(fakes::no_op_entry);
  std::vector<TransformPassKind> passes;
  for (const auto& binding : bindings) passes.push_back(binding.kind);
  run_chain(state, {.structural = {.entries = bindings}}, passes);
}
BENCHMARK(structural_chain)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

}  // namespace
