// The checker and the product hints its rule families read:
// - reading a generated cascade input of 10,000 declarations (every fifth a
//   custom property, half of them layered, some in conditions, with the
//   custom properties and registrations they name); goal: at least 50 MB/s
//   on one core;
// - the cascade family over 10,000 declarations in 2,000 (selector,
//   property, context) groups of five, some layered, some important, some
//   reading custom properties; goal: within 50 ms on one core; and over
//   5,000 and 10,000 declarations of distinct properties, where no two
//   compete; goal: the larger costs no more than twice the smaller, since
//   the pairwise work stays inside the groups (the grammar's verdicts are
//   taken once outside the timed loop, so the figures are the family's
//   own);
// - the designer-intent posterior over 100,000 selectors in the shapes a
//   style sheet holds (BEM blocks and modifiers, utility and atomic classes,
//   long hyphenated names, compound selectors with pseudo-classes and
//   combinators), each asked about as the cascade family asks: two
//   declarations, one source-order tie, a few var() references; goal:
//   within 50 ms on one core;
// - the cascade gate over the same 10,000 declarations in groups of five:
//   the family and the gate's check of the findings against the rule
//   catalogue; goal: within 60 ms on one core;
// - the k-limited flow M-tier gate over 1,000 call sites of 100 callees with
//   k 1, each a small graph (two assigned classes joined, then refined or
//   concatenated), against a universe of 200 selectors; goal: within 100 ms
//   on one core.
#include "zavel-checker/src/cascade_rules.hpp"
#include "zavel-checker/src/inputs.hpp"
#include "zavel-checker/tests/input_writers.hpp"
#include "zavel-product-hints/src/designer_intent.hpp"
#include "zavel-query-checker-orchestrator/src/gates.hpp"
#include "zavel-query-checker-orchestrator/src/m_tier_gate.hpp"

#include "zavel-abstract-value/src/flow.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace {

namespace cascade_rules = zavel_checker::cascade_rules;
namespace inputs = zavel_checker::inputs;
namespace hints = zavel_product_hints;
namespace flow = zavel_abstract_value::flow;
namespace orchestrator = zavel_query_checker_orchestrator;

// A cascade input of `count` declarations, as JSON text.
std::string generate_cascade_input(uint32_t count) {
  inputs::ZavelCheckerCascadeInputV0 input;
  input.declarations.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i);
    const bool is_custom = i % 5 == 0;
    inputs::ZavelCheckerCascadeDeclarationInputV0 declaration{
        .declaration_id = "decl-" + n,
        .selector = ".card-" + std::to_string(i % 500) + " > .card__title--active:hover",
        .property = is_custom ? "--space-" + n : "margin-inline",
        .value = "calc(var(--space-" + std::to_string(i / 5 * 5) + ", 4px) * 2) auto",
        .source_order = i,
        .important = i % 7 == 0,
        .var_references = {"--space-" + std::to_string(i / 5 * 5)}};
    if (i % 10 == 0)
      declaration.condition_context = {"@media (min-width: 40rem)", "@supports (gap: 1px)"};
    if (i % 2 == 0) {
      declaration.layer_name = "components.cards";
      declaration.layer_order = i % 4;
    }
    if (is_custom) {
      input.custom_properties.push_back({.name = declaration.property,
                                         .dependencies = {"--space-0"},
                                         .guaranteed_invalid = false});
      if (i % 50 == 0) {
        input.custom_property_registrations.push_back({.name = declaration.property,
                                                       .syntax = "<length>",
                                                       .inherits = "false",
                                                       .initial_value = "0px"});
      }
    }
    input.declarations.push_back(std::move(declaration));
  }
  return inputs::compact_input_json(input);
}

void BM_CheckerReadCascadeInput(benchmark::State& state) {
  const std::string text = generate_cascade_input(10'000);
  if (!inputs::read_zavel_checker_cascade_input_v0(text)) {
    state.SkipWithError("the generated cascade input does not read");
    return;
  }
  for (auto _ : state) {
    auto input = inputs::read_zavel_checker_cascade_input_v0(text);
    benchmark::DoNotOptimize(input);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
  state.counters["bytes"] = static_cast<double>(text.size());
}
BENCHMARK(BM_CheckerReadCascadeInput)->Unit(benchmark::kMillisecond);

constexpr std::array<std::string_view, 8> HEADS{
    ".card__title--active", ".mt-4",       ".u-hidden",    ".btn", ".is-open",
    ".nav-item-link-x",     ".grid__cell", "  ..has-icon",
};
constexpr std::array<std::string_view, 6> TAILS{
    "", ":hover", " > .x", " + .sibling", ", .other", "[data-state=\"on\"]",
};

std::vector<hints::DesignerIntentPosteriorInputV0> generated_posterior_inputs(std::size_t count) {
  std::vector<hints::DesignerIntentPosteriorInputV0> generated;
  generated.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string selector(HEADS[i % HEADS.size()]);
    selector += std::to_string(i % 97);  // distinct texts, as a real sheet has
    selector += TAILS[(i / HEADS.size()) % TAILS.size()];
    generated.push_back({.selector = std::move(selector),
                         .declaration_count = 2,
                         .source_order_tie_count = 1,
                         .var_reference_count = i % 3});
  }
  return generated;
}

void BM_DesignerIntentPosterior_GeneratedSelectors(benchmark::State& state) {
  const std::vector<hints::DesignerIntentPosteriorInputV0> asked =
      generated_posterior_inputs(100'000);
  for (auto _ : state) {
    for (const hints::DesignerIntentPosteriorInputV0& input : asked) {
      benchmark::DoNotOptimize(hints::infer_designer_intent_posterior_v0(input));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * asked.size()));
}
BENCHMARK(BM_DesignerIntentPosterior_GeneratedSelectors)->Unit(benchmark::kMillisecond);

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

void BM_CascadeGate_GroupsOfFive(benchmark::State& state) {
  const inputs::ZavelCheckerCascadeInputV0 input = generated_sheet(10'000, 5);
  const auto verdicts = cascade_rules::standard_property_value_verdicts_v0(input.declarations);
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        orchestrator::gates::
            run_zavel_query_checker_cascade_gate_with_standard_property_value_verdicts_v0(
                input, verdicts));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * input.declarations.size()));
}
BENCHMARK(BM_CascadeGate_GroupsOfFive)->Unit(benchmark::kMillisecond);

flow::ClassValueFlowNodeV0 flow_node(std::string id, std::vector<std::string> predecessors,
                                     flow::FlowTransferKind kind,
                                     zavel_abstract_value::ExternalStringTypeFactsV0 facts) {
  return {.id = std::move(id),
          .predecessor_ids = std::move(predecessors),
          .transfer = {.kind = kind, .facts = std::move(facts)}};
}

// `count` call sites of 100 callees, two to four enclosing calls deep; the
// exit values are exact, finite, prefixed and unknown in turn, so that every
// M-tier rule has findings somewhere.
std::vector<flow::KLimitedCallSiteFlowInputV0> generated_call_sites(uint32_t count) {
  using Kind = flow::FlowTransferKind;
  std::vector<flow::KLimitedCallSiteFlowInputV0> sites;
  sites.reserve(count);
  for (uint32_t i = 0; i < count; ++i) {
    const std::string n = std::to_string(i % 300);
    std::vector<flow::ClassValueFlowNodeV0> nodes = {
        flow_node("a", {}, Kind::AssignFacts, {.kind = "exact", .values = {{"btn-" + n}}}),
        flow_node("b", {}, Kind::AssignFacts,
                  {.kind = "finiteSet", .values = {{"card-" + n, "card-" + n + "--open"}}}),
        flow_node("j", {"a", "b"}, Kind::Join, {})};
    if (i % 4 == 2)
      nodes.push_back(
          flow_node("x", {"j"}, Kind::ConcatFacts,
                    {.kind = "constrained", .constraint_kind = "prefix", .prefix = "-x"}));
    else if (i % 4 == 3)
      nodes.push_back(flow_node("x", {"j"}, Kind::AssignFacts, {.kind = "unknown"}));
    else
      nodes.push_back(flow_node("x", {"j"}, Kind::Join, {}));
    std::vector<std::string> stack;
    for (uint32_t depth = 0; depth < 2 + i % 3; ++depth)
      stack.push_back("site-" + std::to_string((i + depth * 7) % 50));
    sites.push_back({.callee_key = "callee-" + std::to_string(i % 100),
                     .call_site_stack = std::move(stack),
                     .graph = {.nodes = std::move(nodes)},
                     .exit_node_id = "x"});
  }
  return sites;
}

void BM_KLimitedFlowMTierGate_ThousandCallSites(benchmark::State& state) {
  const std::vector<flow::KLimitedCallSiteFlowInputV0> sites = generated_call_sites(1'000);
  std::vector<std::string> universe;
  for (uint32_t i = 0; i < 200; ++i) universe.push_back("btn-" + std::to_string(i));
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        orchestrator::m_tier_gate::run_zavel_query_checker_k_limited_flow_m_tier_gate_v0(
            sites, universe, 1));
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * sites.size()));
}
BENCHMARK(BM_KLimitedFlowMTierGate_ThousandCallSites)->Unit(benchmark::kMillisecond);

}  // namespace
