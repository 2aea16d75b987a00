// Static @supports evaluation: hand-written preludes as style sheets hold
// them (bytes per second over the set), and conditions nested 100,000 levels
// deep, whose cost the nesting cap keeps at a fixed number of scans of the
// text rather than one per level.
#include "zavel-cascade/src/supports.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <string_view>

namespace {

namespace supports = zavel_cascade::supports;

constexpr std::string_view PRELUDES[] = {
    "(display: grid)",
    "(display: grid) and (not (display: inline-grid))",
    "not (-ms-grid-row: 1)",
    "(color: oklch(70% 0.1 200)) or (color: color(display-p3 1 0 0))",
    "selector(:has(> img))",
    "font-format(\"woff2\") and font-tech(color-COLRv1)",
    "((position: sticky) or (position: -webkit-sticky)) and (margin-inline: auto)",
    "(color: rgb(from var(--brand) r g b / 50%))",
};

void BM_StaticSupports_Preludes(benchmark::State& state) {
  supports::SupportsTargetCapabilityV0 target;
  target.supports_oklch_oklab = true;
  target.supports_logical_properties = true;
  const supports::StaticSupportsAssumptionV0 assumption =
      state.range(0) == 0 ? supports::StaticSupportsAssumptionV0{supports::ModernBrowser{}}
                          : supports::StaticSupportsAssumptionV0{target};
  std::size_t bytes = 0;
  for (const std::string_view prelude : PRELUDES) bytes += prelude.size();
  for (auto _ : state) {
    for (const std::string_view prelude : PRELUDES) {
      benchmark::DoNotOptimize(supports::evaluate_static_supports_condition(prelude, assumption));
    }
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * bytes));
}
BENCHMARK(BM_StaticSupports_Preludes)->Arg(0)->Arg(1);

void BM_StaticSupports_DeepNesting(benchmark::State& state) {
  std::string condition;
  for (int i = 0; i < 100'000; ++i) condition += state.range(0) == 0 ? "not " : "(";
  condition += "(display: grid)";
  if (state.range(0) != 0) condition.append(100'000, ')');
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        supports::evaluate_static_supports_condition(condition, supports::ModernBrowser{}));
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * condition.size()));
}
BENCHMARK(BM_StaticSupports_DeepNesting)->Arg(0)->Arg(1)->Unit(benchmark::kMillisecond);

}  // namespace
