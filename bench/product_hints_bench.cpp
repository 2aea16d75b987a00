// The designer-intent posterior over 100,000 selectors in the shapes a style
// sheet holds (BEM blocks and modifiers, utility and atomic classes, long
// hyphenated names, compound selectors with pseudo-classes and combinators),
// each asked about as the checker's cascade family asks: two declarations,
// one source-order tie, a few var() references.
#include "zavel-product-hints/src/designer_intent.hpp"

#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace hints = zavel_product_hints;

constexpr std::array<std::string_view, 8> HEADS{
    ".card__title--active", ".mt-4",       ".u-hidden",    ".btn", ".is-open",
    ".nav-item-link-x",     ".grid__cell", "  ..has-icon",
};
constexpr std::array<std::string_view, 6> TAILS{
    "", ":hover", " > .x", " + .sibling", ", .other", "[data-state=\"on\"]",
};

std::vector<hints::DesignerIntentPosteriorInputV0> generated_inputs(std::size_t count) {
  std::vector<hints::DesignerIntentPosteriorInputV0> inputs;
  inputs.reserve(count);
  for (std::size_t i = 0; i < count; ++i) {
    std::string selector(HEADS[i % HEADS.size()]);
    selector += std::to_string(i % 97);  // distinct texts, as a real sheet has
    selector += TAILS[(i / HEADS.size()) % TAILS.size()];
    inputs.push_back({.selector = std::move(selector),
                      .declaration_count = 2,
                      .source_order_tie_count = 1,
                      .var_reference_count = i % 3});
  }
  return inputs;
}

void BM_DesignerIntentPosterior_GeneratedSelectors(benchmark::State& state) {
  const std::vector<hints::DesignerIntentPosteriorInputV0> inputs = generated_inputs(100'000);
  for (auto _ : state) {
    for (const hints::DesignerIntentPosteriorInputV0& input : inputs) {
      benchmark::DoNotOptimize(hints::infer_designer_intent_posterior_v0(input));
    }
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * inputs.size()));
}
BENCHMARK(BM_DesignerIntentPosterior_GeneratedSelectors)->Unit(benchmark::kMillisecond);

}  // namespace
