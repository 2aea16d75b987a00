// The selector model: hand-written selector lists as style sheets hold them,
// matched against an element (bytes per second over the set), and ":is("
// nested 100,000 levels deep, whose cost the nesting bound keeps at a fixed
// number of scans of the text rather than one per level.
#include "zavel-cascade/src/selector.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>
#include <vector>

namespace {

namespace selector = zavel_cascade::selector;

constexpr std::string_view SELECTORS[] = {
    ".button",
    "a.nav-link:hover",
    "button.primary, button.secondary, .btn[disabled]",
    "#main > .card .card__title",
    ":is(h1, h2, h3).title:not(.hidden)",
    "input[type=checkbox]:checked + label::before",
    ":where(.theme-dark) .panel",
    "ul.menu li.item:first-child a",
};

void BM_Selector_MatchLists(benchmark::State& state) {
  const selector::ElementSignature element{.tag = "button",
                                           .classes = {"button", "primary"},
                                           .pseudo_states = {"hover"},
                                           .classes_are_exact = true,
                                           .tag_is_exact = true};
  std::size_t bytes = 0;
  for (const std::string_view text : SELECTORS) bytes += text.size();
  for (auto _ : state) {
    for (const std::string_view text : SELECTORS) {
      benchmark::DoNotOptimize(selector::selector_match_witness(text, element));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_Selector_MatchLists);

void BM_Selector_ContextWitness(benchmark::State& state) {
  const std::vector<std::string> contexts(SELECTORS, SELECTORS + std::size(SELECTORS));
  const std::vector<std::string> declarations = {".card__title", ".item", "a", ".missing"};
  std::size_t bytes = 0;
  for (const std::string& context : contexts) bytes += context.size();
  for (auto _ : state) {
    benchmark::DoNotOptimize(selector::selector_context_witness(declarations, contexts));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes * declarations.size()));
}
BENCHMARK(BM_Selector_ContextWitness);

void BM_Selector_DeepNesting(benchmark::State& state) {
  std::string text;
  for (int i = 0; i < 100'000; ++i) text += ":is(";
  text += "#a";
  text.append(100'000, ')');
  for (auto _ : state) {
    benchmark::DoNotOptimize(selector::parse_simple_selector_signature(text));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_Selector_DeepNesting)->Unit(benchmark::kMillisecond);

}  // namespace
