// Whole-module Less evaluation, the entry the query layer and the transform
// orchestration call: bench/fixtures/app.less as written and with the two
// constructs the declaration collectors refuse ("!important" and a ";" in
// an unquoted url()) blanked out, each 1x, 2x and 4x (growth within
// n log n), and bootstrap 3's entry with its imports written in place
// (goal: at most 50 ms each on one core); and the three chains whose output
// doubles per level (variables, mixins calling the previous one twice,
// mixins declared twice) at 10, 20 and 40 levels: 10 folds, 20 and 40 are
// declined once their writing meets the output budget (goal: at most 2x per
// doubling of the input; declined, the time is the budget's and stays flat).
#include "fixture.hpp"
#include "zavel-scss-eval/src/module_evaluation.hpp"
#include "zavel-scss-eval/tests/less_sources.hpp"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using zavel_syntax::StyleDialect;

// `copies` copies of `text`, each with mixins and namespaces of its own
// names, so that a call does not gain a candidate per copy.
std::string copies_of(const std::string& text, int64_t copies) {
  static const std::regex NAMED(R"(([.#])([A-Za-z_][A-Za-z0-9_-]*)(\s*[({>]))");
  std::string source;
  for (int64_t copy = 0; copy < copies; ++copy) {
    source += std::regex_replace(text, NAMED, "$1c" + std::to_string(copy) + "-$2$3") + "\n";
  }
  return source;
}

void run(benchmark::State& state, const std::string& source) {
  bool evaluated = false;
  for (auto _ : state) {
    auto record = zavel_scss_eval::static_stylesheet::module_evaluation::
        derive_static_stylesheet_module_evaluation(source, StyleDialect::Less);
    evaluated = record.has_value();
    benchmark::DoNotOptimize(record);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * source.size()));
  state.counters["evaluated"] = evaluated ? 1 : 0;
}

void BM_LessModuleEvaluationApp(benchmark::State& state) {
  const auto fixture = zavel_bench::read_fixture("app.less");
  if (!fixture) {
    state.SkipWithError("bench/fixtures/app.less is missing");
    return;
  }
  run(state, copies_of(*fixture, state.range(0)));
}
BENCHMARK(BM_LessModuleEvaluationApp)->Arg(1)->Arg(2)->Arg(4)->Unit(benchmark::kMillisecond);

void BM_LessModuleEvaluationAppReadable(benchmark::State& state) {
  const auto fixture = zavel_bench::read_fixture("app.less");
  if (!fixture) {
    state.SkipWithError("bench/fixtures/app.less is missing");
    return;
  }
  run(state,
      copies_of(zavel_scss_eval::testing::without_refused_less_flags(*fixture), state.range(0)));
}
BENCHMARK(BM_LessModuleEvaluationAppReadable)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);

void BM_LessModuleEvaluationBootstrap(benchmark::State& state) {
  const fs::path entry =
      fs::path(ZAVEL_SOURCE_DIR) / "node_modules/bootstrap-3/less/bootstrap.less";
  if (!fs::exists(entry)) {
    state.SkipWithError("node_modules holds no bootstrap-3");
    return;
  }
  std::vector<fs::path> seen;
  const std::string source = zavel_scss_eval::testing::read_less_with_imports_inlined(entry, seen);
  run(state,
      state.range(0) == 0 ? source : zavel_scss_eval::testing::without_refused_less_flags(source));
}
BENCHMARK(BM_LessModuleEvaluationBootstrap)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

void BM_LessModuleEvaluationDoublingChain(benchmark::State& state) {
  run(state, zavel_scss_eval::testing::less_doubling_chain(
                 static_cast<zavel_scss_eval::testing::LessDoublingChain>(state.range(0)),
                 static_cast<int>(state.range(1))));
}
BENCHMARK(BM_LessModuleEvaluationDoublingChain)
    ->ArgsProduct({{0, 1, 2}, {10, 20, 40}})
    ->ArgNames({"shape", "levels"})
    ->Unit(benchmark::kMillisecond);

}  // namespace
