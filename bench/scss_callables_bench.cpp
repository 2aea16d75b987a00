// The callable readers of the static stylesheet evaluator over the SCSS files
// of the real-world corpus, lexing included: `@mixin` and `@function`
// declarations (parameters, return clauses, locals) and the calls of the
// declared functions (goal: at least 20 MB/s on one core); and, without
// lexing, a generated shape whose cost must stay linear: n functions each
// nesting @if blocks eight deep around its @return, all called once.
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/tests/real_world_corpus.hpp"
#include "zavel-scss-eval/src/scss/scss_calls.hpp"
#include "zavel-scss-eval/src/scss/scss_declarations.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace zavel_scss_eval::static_stylesheet;
using zavel_syntax::StyleDialect;

// Mixins, functions and calls of one source with its tokens; the count of
// what was found.
std::size_t collect_callables(const std::string& source,
                              const std::vector<zavel_parser::lex::Token>& tokens) {
  const auto mixins =
      scss_declarations::collect_static_scss_mixin_declarations(source, StyleDialect::Scss, tokens);
  const auto functions = scss_declarations::collect_static_scss_function_declarations(
      source, StyleDialect::Scss, tokens);
  std::size_t found = mixins ? mixins->size() : 0;
  if (!functions) return found;
  found += functions->size();
  const auto calls = scss_calls::collect_static_scss_function_calls(source, tokens, *functions);
  return found + (calls ? calls->size() : 0);
}

std::size_t lex_and_collect_callables(const std::string& source) {
  return collect_callables(source,
                           zavel_parser::parse::tokenize(source, StyleDialect::Scss).tokens);
}

void BM_ScssCallablesRealWorld(benchmark::State& state) {
  std::vector<std::string> sources;
  std::size_t bytes = 0;
  for (const auto& file : zavel_parser::testing::real_world_corpus_files()) {
    if (file.dialect != StyleDialect::Scss) continue;
    sources.push_back(zavel_parser::testing::read_corpus_source(file));
    bytes += sources.back().size();
  }
  if (sources.empty()) {
    state.SkipWithError("the real-world corpus is not installed");
    return;
  }
  std::size_t found = 0;
  std::size_t refused = 0;
  for (const std::string& source : sources) {
    found += lex_and_collect_callables(source);
    const auto tokens = zavel_parser::parse::tokenize(source, StyleDialect::Scss).tokens;
    refused += !scss_declarations::collect_static_scss_function_declarations(
        source, StyleDialect::Scss, tokens);
  }
  state.counters["files"] = static_cast<double>(sources.size());
  state.counters["callables"] = static_cast<double>(found);
  // Files whose functions the evaluator leaves as written as a whole.
  state.counters["function_files_refused"] = static_cast<double>(refused);
  for (auto _ : state) {
    for (const std::string& source : sources) {
      benchmark::DoNotOptimize(lex_and_collect_callables(source));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ScssCallablesRealWorld)->Unit(benchmark::kMillisecond);

void BM_ScssCallablesNestedFunctions(benchmark::State& state) {
  std::string source;
  for (int64_t at = 0; at < state.range(0); ++at) {
    const std::string name = "f" + std::to_string(at);
    source += "@function " + name + "($a, $b: 1) { $x: $a; ";
    for (int depth = 0; depth < 8; ++depth) source += "@if $a > " + std::to_string(depth) + " { ";
    source += "@return $x + $b; ";
    for (int depth = 0; depth < 8; ++depth) source += "} @else { $y: 2; } ";
    source += "@return 0; }\na { b: " + name + "(1, $b: 2); }\n";
  }
  // Lexed once: the tokenizer's own cost has its benchmarks.
  const auto tokens = zavel_parser::parse::tokenize(source, StyleDialect::Scss).tokens;
  for (auto _ : state) benchmark::DoNotOptimize(collect_callables(source, tokens));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(source.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScssCallablesNestedFunctions)->Range(64, 4096)->Complexity();

}  // namespace
