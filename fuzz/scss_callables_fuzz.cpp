// Fuzz target for the callable readers of the static stylesheet evaluator:
// `@mixin` and `@function` declarations with their parameters, return
// clauses and locals, the calls of the declared functions, argument binding
// and the call tests on value texts. The first input byte picks the dialect
// (odd: indented syntax, even: SCSS); the rest is the source, any bytes at
// all. Besides crashes, hangs and sanitizer reports, a finding is any break
// of what callers rely on:
//   - every declaration's offsets lie in the source in order (start, body
//     start, body end, end), and declarations do not overlap;
//   - every return clause and local lies inside its function's body, every
//     loop header's body inside the function, and every expression is
//     non-empty;
//   - calls are ordered by (start, end) and lie in the source;
//   - a binding has one pair per parameter, in parameter order.
//
// Build and run:
//   cmake -S . -B build-fuzz -G Ninja -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_C_COMPILER=clang \
//     -DZAVEL_BUILD_FUZZ=ON -DZAVEL_BUILD_TESTS=OFF -DZAVEL_BUILD_BENCH=OFF
//   ninja -C build-fuzz scss-callables-fuzz
//   build-fuzz/fuzz/scss-callables-fuzz build-fuzz/fuzz/scss-callables-corpus \
//     fuzz/seeds/scss_callables -max_len=1048576 -timeout=10 -max_total_time=600 \
//     -artifact_prefix=build-fuzz/fuzz/
#include "invariants.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/scss/scss_callable_dependencies.hpp"
#include "zavel-scss-eval/src/scss/scss_calls.hpp"
#include "zavel-scss-eval/src/scss/scss_declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_argument_binding.hpp"

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <unordered_set>

namespace {

using namespace zavel_scss_eval::static_stylesheet;
using zavel_syntax::StyleDialect;

constexpr const char* TARGET = "scss-callables-fuzz";

void check_block(std::size_t source_size, std::size_t start, std::size_t body_start,
                 std::size_t body_end, std::size_t end, std::size_t& previous_end) {
  if (!(previous_end <= start && start <= body_start && body_start <= body_end && body_end <= end &&
        end <= source_size)) {
    zavel_fuzz::fail(TARGET, "a declaration's offsets are out of order or overlap");
  }
  previous_end = end;
}

void check_function(const scss_declarations::StaticScssFunctionDeclaration& function) {
  const auto inside = [&](std::size_t at) {
    return function.body_start <= at && at <= function.body_end;
  };
  for (const auto& clause : function.return_clauses) {
    if (clause.expression.empty() || !inside(clause.start)) {
      zavel_fuzz::fail(TARGET, "a return clause lies outside its function or is empty");
    }
    for (const auto& loop : clause.loop_headers) {
      if (!inside(loop.start) || !inside(loop.body_start) || !inside(loop.body_end) ||
          loop.body_start > loop.body_end) {
        zavel_fuzz::fail(TARGET, "a loop header lies outside its function");
      }
    }
  }
  for (const auto& local : function.local_variables) {
    if (!inside(local.start) || local.scope_start > local.scope_end) {
      zavel_fuzz::fail(TARGET, "a local lies outside its function or has a reversed scope");
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const StyleDialect dialect = data[0] % 2 == 1 ? StyleDialect::Sass : StyleDialect::Scss;
  const std::string source(reinterpret_cast<const char*>(data) + 1, size - 1);
  const auto tokens = zavel_parser::parse::tokenize(source, dialect).tokens;

  if (const auto mixins =
          scss_declarations::collect_static_scss_mixin_declarations(source, dialect, tokens)) {
    std::size_t previous_end = 0;
    for (const auto& mixin : *mixins) {
      check_block(source.size(), mixin.start, mixin.body_start, mixin.body_end, mixin.end,
                  previous_end);
    }
  }
  const auto functions =
      scss_declarations::collect_static_scss_function_declarations(source, dialect, tokens);
  if (!functions) return 0;
  std::unordered_set<std::string> known;
  std::size_t previous_end = 0;
  for (const auto& function : *functions) {
    check_block(source.size(), function.start, function.body_start, function.body_end, function.end,
                previous_end);
    check_function(function);
    known.insert(function.name);
    for (const auto& clause : function.return_clauses) {
      scss_callable_dependencies::static_scss_callable_names_in_value(clause.expression, known);
      scss_callable_dependencies::static_scss_function_value_contains_callable_to(clause.expression,
                                                                                  function.name);
    }
  }
  const auto calls = scss_calls::collect_static_scss_function_calls(source, tokens, *functions);
  if (!calls) return 0;
  const scss_calls::StaticScssFunctionCall* previous = nullptr;
  for (const auto& call : *calls) {
    if (call.start > call.end || call.end > source.size() ||
        (previous != nullptr &&
         std::tuple(previous->start, previous->end) > std::tuple(call.start, call.end))) {
      zavel_fuzz::fail(TARGET, "calls are out of order or outside the source");
    }
    previous = &call;
    for (const auto& argument : call.arguments) {
      scss_callable_dependencies::static_scss_function_value_contains_any_callable(argument.value);
    }
    for (const auto& function : *functions) {
      if (function.name != call.name) continue;
      const auto bound = scss_argument_binding::bind_static_scss_callable_arguments(
          function.parameters, call.arguments);
      if (!bound) continue;
      if (bound->size() != function.parameters.size()) {
        zavel_fuzz::fail(TARGET, "a binding does not have one pair per parameter");
      }
      for (std::size_t at = 0; at < bound->size(); ++at) {
        if ((*bound)[at].first != function.parameters[at].name) {
          zavel_fuzz::fail(TARGET, "a binding is out of parameter order");
        }
      }
    }
  }
  return 0;
}
