// The semantic checks of the transform runtime. The minification
// differential compares bulma.css with its published minified form (goal:
// 150 ms on one core for one copy, 1x, 2x and 4x growing no faster than
// n log n). Winner equality of a pass that touched one rule of the
// application sheet is measured from the observation candidates and layer
// orders the executor's semantic check already holds (goal: 5 ms), and,
// for scale, with everything built afresh.
#include "fixture.hpp"
#include "zavel-semantic/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/runtime/provenance.hpp"
#include "zavel-transform-passes/src/runtime/semantic_preservation.hpp"
#include "zavel-transform-passes/src/runtime/winner_equality.hpp"

#include <benchmark/benchmark.h>

#include <optional>
#include <string>
#include <vector>

namespace {

namespace semantic = zavel_transform_passes::runtime::semantic_preservation;
namespace winners = zavel_transform_passes::runtime::winner_equality;
using zavel_syntax::StyleDialect;

std::optional<std::string> copies_of(std::string_view name, std::size_t copies) {
  const std::optional<std::string> sheet = zavel_bench::read_fixture(name);
  if (!sheet) return std::nullopt;
  std::string repeated;
  repeated.reserve(sheet->size() * copies);
  for (std::size_t i = 0; i < copies; ++i) repeated += *sheet;
  return repeated;
}

void compare_bulma_with_its_minified_form(benchmark::State& state) {
  const auto copies = static_cast<std::size_t>(state.range(0));
  const std::optional<std::string> sheet =
      copies_of("../../node_modules/bulma/css/bulma.css", copies);
  const std::optional<std::string> minified =
      copies_of("../../node_modules/bulma/css/bulma.min.css", copies);
  if (!sheet || !minified) return state.SkipWithError("bulma missing (run scripts/setup)");
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        semantic::compare_transform_css_semantics_v0(*sheet, *minified, StyleDialect::Css));
  }
  state.SetBytesProcessed(
      static_cast<int64_t>(state.iterations() * (sheet->size() + minified->size())));
}
BENCHMARK(compare_bulma_with_its_minified_form)
    ->Arg(1)
    ->Arg(2)
    ->Arg(4)
    ->Unit(benchmark::kMillisecond);

// The application sheet before and after a rewrite of one rule (a second
// declaration added to its first rule with a class selector).
struct OneRuleRewrite {
  std::string input{};
  std::string output{};
  std::vector<zavel_transform_passes::model::TransformProvenanceMutationSpanV0> spans{};
};

std::optional<OneRuleRewrite> one_rule_rewrite() {
  const std::optional<std::string> sheet = zavel_bench::read_fixture("app.css");
  if (!sheet) return std::nullopt;
  // The first rule whose selector starts with a class, at any indentation.
  std::size_t rule = sheet->find("\n");
  while (rule != std::string::npos &&
         sheet->find_first_not_of(' ', rule + 1) != sheet->find('.', rule)) {
    rule = sheet->find('\n', rule + 1);
  }
  const std::size_t close = rule == std::string::npos ? rule : sheet->find('}', rule);
  if (close == std::string::npos) return std::nullopt;
  OneRuleRewrite rewrite{.input = *sheet, .output = *sheet};
  rewrite.output.insert(close, "  color: currentcolor;\n");
  rewrite.spans = zavel_transform_passes::runtime::provenance::derive_transform_mutation_spans(
      rewrite.input, rewrite.output);
  return rewrite;
}

const zavel_transform_passes::model::TransformCascadeEnvironmentV0 ENVIRONMENT{};

void winner_equality_of_one_rule(benchmark::State& state) {
  const std::optional<OneRuleRewrite> rewrite = one_rule_rewrite();
  if (!rewrite) return state.SkipWithError("bench/fixtures/app.css missing");
  using zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source;
  const auto input = lower_transform_ir_from_source(rewrite->input, StyleDialect::Css, "bench");
  const auto output = lower_transform_ir_from_source(rewrite->output, StyleDialect::Css, "bench");
  const auto input_candidates = semantic::semantic_declaration_candidates(input, {});
  const auto output_candidates = semantic::semantic_declaration_candidates(output, {});
  const auto input_layers =
      zavel_semantic::summarize_style_layer_order_from_source(rewrite->input, StyleDialect::Css);
  const auto output_layers =
      zavel_semantic::summarize_style_layer_order_from_source(rewrite->output, StyleDialect::Css);
  std::size_t obligations = 0;
  for (auto _ : state) {
    const auto evaluation = winners::evaluate_transform_winner_equality_of_sides(
        zavel_transform_cst::TransformPassKind::RuleMerging,
        {.ir = &input, .candidates = input_candidates, .layer_order = &input_layers},
        {.ir = &output, .candidates = output_candidates, .layer_order = &output_layers},
        rewrite->spans, StyleDialect::Css, &ENVIRONMENT);
    obligations = evaluation.obligations.size();
    benchmark::DoNotOptimize(evaluation);
  }
  state.counters["pairs"] = static_cast<double>(obligations);
}
BENCHMARK(winner_equality_of_one_rule)->Unit(benchmark::kMillisecond);

void winner_equality_of_one_rule_from_scratch(benchmark::State& state) {
  const std::optional<OneRuleRewrite> rewrite = one_rule_rewrite();
  if (!rewrite) return state.SkipWithError("bench/fixtures/app.css missing");
  using zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source;
  const auto input = lower_transform_ir_from_source(rewrite->input, StyleDialect::Css, "bench");
  const auto output = lower_transform_ir_from_source(rewrite->output, StyleDialect::Css, "bench");
  for (auto _ : state) {
    benchmark::DoNotOptimize(winners::evaluate_transform_winner_equality(
        zavel_transform_cst::TransformPassKind::RuleMerging, input, output, rewrite->spans,
        StyleDialect::Css, {.environment = &ENVIRONMENT}));
  }
}
BENCHMARK(winner_equality_of_one_rule_from_scratch)->Unit(benchmark::kMillisecond);

}  // namespace
