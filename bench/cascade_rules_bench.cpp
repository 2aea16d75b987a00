// The checker's cascade family over generated sheets:
// - 10,000 declarations in 2,000 (selector, property, context) groups of
//   five, some layered, some important, some reading custom properties;
//   goal: within 50 ms on one core;
// - 5,000 and 10,000 declarations of distinct properties, where no two
//   compete; goal: the larger costs no more than twice the smaller, since
//   the pairwise work stays inside the groups.
// The grammar's verdicts are taken once outside the timed loop, so the
// figures are the family's own.
#include "zavel-checker/src/cascade_rules.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <utility>

namespace {

namespace cascade_rules = zavel_checker::cascade_rules;
namespace inputs = zavel_checker::inputs;

// `count` declarations, `group_size` to a (selector, property, context) key.
inputs::ZavelCheckerCascadeInputV0 generated_sheet(uint32_t count, uint32_t group_size) {
  inputs::ZavelCheckerCascadeInputV0 input;
  for (uint32_t i = 0; i < count; ++i) {
    const uint32_t group = i / group_size;
    inputs::ZavelCheckerCascadeDeclarationInputV0 declaration{
        .declaration_id = "decl-" + std::to_string(i),
        .selector = ".card-" + std::to_string(group % 400) + "__title",
        .property = "margin-" + std::to_string(group),
        .value = i % 3 == 0 ? "var(--space-" + std::to_string(group % 50) + ")"
                            : std::to_string(i % 7) + "px",
        .source_order = i,
        .important = i % 11 == 0};
    if (i % 3 == 0) declaration.var_references = {"--space-" + std::to_string(group % 50)};
    if (group % 4 == 0) declaration.condition_context = {"@media (min-width: 40rem)"};
    if (i % 2 == 0) {
      declaration.layer_name = "layer-" + std::to_string(i % 6);
      declaration.layer_order = i % 6;
    }
    input.declarations.push_back(std::move(declaration));
  }
  for (uint32_t i = 0; i < 50; ++i) {
    input.custom_properties.push_back({.name = "--space-" + std::to_string(i),
                                       .dependencies = {"--space-" + std::to_string((i + 1) % 60)},
                                       .guaranteed_invalid = false});
  }
  return input;
}

void run_family(benchmark::State& state, uint32_t count, uint32_t group_size) {
  const inputs::ZavelCheckerCascadeInputV0 input = generated_sheet(count, group_size);
  const auto verdicts = cascade_rules::standard_property_value_verdicts_v0(input.declarations);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        cascade_rules::evaluate_zavel_checker_cascade_rules_with_standard_property_value_verdicts(
            input, verdicts));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * count));
}

void BM_CascadeRules_GroupsOfFive(benchmark::State& state) { run_family(state, 10'000, 5); }
BENCHMARK(BM_CascadeRules_GroupsOfFive)->Unit(benchmark::kMillisecond);

void BM_CascadeRules_DistinctProperties(benchmark::State& state) {
  run_family(state, static_cast<uint32_t>(state.range(0)), 1);
}
BENCHMARK(BM_CascadeRules_DistinctProperties)
    ->Arg(5'000)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
