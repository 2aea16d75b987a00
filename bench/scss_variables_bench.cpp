// SCSS variable resolution of the static stylesheet evaluator: n variables,
// each referenced once from its own rule block, every reference resolved
// at its place as text and as an abstract answer, the declaration index
// built once (goal: 10k references under 50 ms on one core, growing no
// faster than n log n); and module exports over the same shape.
#include "zavel-parser/src/facts.hpp"
#include "zavel-scss-eval/src/scss/scss_exports.hpp"
#include "zavel-scss-eval/src/scss/scss_variables.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using namespace zavel_scss_eval::static_stylesheet;
using zavel_syntax::StyleDialect;

// n declarations and n rules, each referencing one variable; with
// `chained`, seven in eight declarations refer to the one before. The
// offsets of the references.
std::string variables_source(int64_t count, bool chained, std::vector<std::size_t>& references) {
  std::string source;
  for (int64_t at = 0; at < count; ++at) {
    const std::string name = "$v" + std::to_string(at);
    const bool literal = !chained || at % 8 == 0;
    source += name + ": " +
              (literal ? std::to_string(at) + "px" : "$v" + std::to_string(at - 1) + " + 1px") +
              ";\n";
  }
  for (int64_t at = 0; at < count; ++at) {
    source += ".r" + std::to_string(at) + " { width: ";
    references.push_back(source.size());
    source += "$v" + std::to_string(at) + "; }\n";
  }
  return source;
}

void resolve_references(benchmark::State& state, bool chained) {
  std::vector<std::size_t> references;
  const std::string source = variables_source(state.range(0), chained, references);
  const auto facts = zavel_parser::parse::collect_style_facts(source, StyleDialect::Scss);
  std::size_t resolved = 0;
  for (auto _ : state) {
    const auto scopes = scopes::collect_static_stylesheet_scopes(source, StyleDialect::Scss);
    const auto declarations = declarations::collect_static_scss_variable_declarations(
        source, StyleDialect::Scss, facts.variables, *scopes);
    const scss_visibility::StaticScssVariableIndex index(source, *scopes, *declarations);
    resolved = 0;
    for (std::size_t at = 0; at < references.size(); ++at) {
      const std::string name = "$v" + std::to_string(at);
      scss_variables::StaticScssResolutionSet active;
      resolved += scss_variables::resolve_static_scss_variable_value_at_position(
                      index, name, references[at], active)
                      .has_value();
      resolved += scss_variables::resolve_static_scss_variable_abstract_value_at_position(
                      index, name, references[at], active, 128)
                      .rendered_value.has_value();
    }
    benchmark::DoNotOptimize(resolved);
  }
  state.counters["resolved"] = static_cast<double>(resolved);
  state.SetComplexityN(state.range(0));
}
void BM_ScssVariableReferences(benchmark::State& state) { resolve_references(state, false); }
BENCHMARK(BM_ScssVariableReferences)
    ->RangeMultiplier(4)
    ->Range(256, 16384)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

// Seven in eight references follow a chain of up to seven declarations.
void BM_ScssVariableChainedReferences(benchmark::State& state) { resolve_references(state, true); }
BENCHMARK(BM_ScssVariableChainedReferences)
    ->RangeMultiplier(4)
    ->Range(256, 16384)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

void BM_ScssModuleExports(benchmark::State& state) {
  std::vector<std::size_t> references;
  const std::string source = variables_source(state.range(0), true, references);
  for (auto _ : state) {
    benchmark::DoNotOptimize(scss_exports::derive_static_scss_stylesheet_module_variable_exports(
        source, StyleDialect::Scss));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(source.size()));
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ScssModuleExports)
    ->RangeMultiplier(4)
    ->Range(256, 16384)
    ->Unit(benchmark::kMillisecond);

}  // namespace
