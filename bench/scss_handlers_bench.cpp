// The SCSS built-in handlers on a generated table of calls: every row of the
// value reducer's built-in function table with a few argument shapes, quoted
// and unquoted strings, indices, numbers with units and expressions to fold.
// One benchmark hands each call straight to its handler (goal: at least
// 500,000 calls a second on one core); the other reduces each call as a
// whole value, the way callers reach the handlers. Two more reduce groups of
// calls with literal arguments, list and map, and math and meta (goal: at
// least 100,000 calls a second on one core per group).
#include "zavel-scss-eval/src/value_eval.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

namespace value_eval = zavel_scss_eval::value_eval;
using zavel_value_lattice::functions::StaticFunctionHandler;

struct GeneratedCall {
  std::string text;
  StaticFunctionHandler handler = nullptr;
};

// Argument lists by row name; a row's module name takes the same lists.
std::vector<std::string_view> arguments_for(std::string_view name) {
  const std::string_view function = name.substr(name.find('.') + 1);
  if (function == "index" || function == "str-index") {
    return {"'abcabc', 'c'", "héllo, l", "'a b c d e f', 'z'"};
  }
  if (function == "insert" || function == "str-insert") {
    return {"'abcd', 'X', -1", "abcd, 'X Y', 2", "'héllo wörld', 'é', 1 + 2"};
  }
  if (function == "slice" || function == "str-slice") {
    return {"'abcd', 2", "abcd, 1, 2", "'héllo wörld', -5, -2"};
  }
  if (function == "compatible" || function == "comparable") {
    return {"1px, 1in", "1em, 2", "1deg, 1s"};
  }
  if (function == "percentage" || function == "unit" || function == "unitless" ||
      function == "is-unitless") {
    return {"0.5", "10px + 2px * 3", "calc(1em + 2em)"};
  }
  return {R"('a\'b c')", "abc-def", "'héllo wörld'"};
}

std::vector<GeneratedCall> generated_calls() {
  std::vector<GeneratedCall> calls;
  for (const auto& row : value_eval::static_scss_builtin_function_table().rows()) {
    for (const std::string_view arguments : arguments_for(row.name)) {
      calls.push_back({.text = std::string(row.name) + "(" + std::string(arguments) + ")",
                       .handler = row.handler});
    }
  }
  return calls;
}

void BM_ScssBuiltinHandlers(benchmark::State& state) {
  const std::vector<GeneratedCall> calls = generated_calls();
  std::size_t bytes = 0;
  for (const GeneratedCall& call : calls) bytes += call.text.size();
  for (auto _ : state) {
    for (const GeneratedCall& call : calls) {
      auto result = call.handler(call.text);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(calls.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ScssBuiltinHandlers);

void BM_ReduceStaticScssValueOfBuiltinCalls(benchmark::State& state) {
  const std::vector<GeneratedCall> calls = generated_calls();
  std::size_t bytes = 0;
  for (const GeneratedCall& call : calls) bytes += call.text.size();
  for (auto _ : state) {
    for (const GeneratedCall& call : calls) {
      auto result = value_eval::reduce_static_scss_value(call.text);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(calls.size()));
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(bytes));
}
BENCHMARK(BM_ReduceStaticScssValueOfBuiltinCalls);

const std::vector<std::string> LIST_AND_MAP_CALLS = {
    "nth(a b c, -1)",
    "length((a: 1, b: 2))",
    "index(a 'b' c, b)",
    "list-separator((a, b))",
    "is-bracketed([a b])",
    "append((a, b), c d)",
    "join(a b, c d, comma, true)",
    "set-nth(a b c, 2, x y)",
    "zip(1px 2px, solid dashed)",
    "list.slash(a, b c)",
    "map-get((a: (b: 1)), a, b)",
    "map.has-key((a: (b: 1)), a, b)",
    "map-keys((a: 1, 'b': 2))",
    "map-values((a: 1, b: x y))",
    "map.merge((a: (b: 1)), a, (c: 2))",
    "map.deep-merge((a: (b: 1)), (a: (c: 2)))",
    "map-remove((a: 1, b: 2), a)",
    "map.deep-remove((a: (b: 1, c: 2)), a, b)",
    "map.set((a: 1), a, b, 2)",
};

const std::vector<std::string> MATH_AND_META_CALLS = {
    "math.div(10px, 4)",
    "math.round(-2.5)",
    "ceil(1.2px)",
    "math.clamp(1px, 5px, 3px)",
    "math.hypot(3px, 4px)",
    "math.log(8, 2)",
    "math.sin(90deg)",
    "math.acos(0.5)",
    "math.atan2(-1, -1)",
    "type-of(1px + 2px)",
    "inspect((a, b))",
    "feature-exists(at-error)",
    "meta.calc-name(clamp(1px, 2px, 3px))",
    "meta.calc-args(min(1px, 2px))",
};

void reduce_each(benchmark::State& state, const std::vector<std::string>& calls) {
  for (auto _ : state) {
    for (const std::string& call : calls) {
      auto result = value_eval::reduce_static_scss_value(call);
      benchmark::DoNotOptimize(result);
    }
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(calls.size()));
}

void BM_ReduceListAndMapCalls(benchmark::State& state) { reduce_each(state, LIST_AND_MAP_CALLS); }
BENCHMARK(BM_ReduceListAndMapCalls);

void BM_ReduceMathAndMetaCalls(benchmark::State& state) { reduce_each(state, MATH_AND_META_CALLS); }
BENCHMARK(BM_ReduceMathAndMetaCalls);

}  // namespace
