// The resolver's path walk over one very long path, with cold caches: the
// symbolic-link inspection of a path of N components, and the resolution of
// a specifier of N components. One odd import must not stall a long-lived
// process, so both must take time and memory linear in N: the fitted
// complexity says whether the time is, and the bytes per component
// ("peak_B/component", the most in use during one call; "kept_B/component",
// what the caches hold after it) stay flat across N when the memory is.
#include "heap_window.hpp"
#include "zavel-resolver/src/style_resolution.hpp"

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <thread>

namespace {

namespace resolution = zavel_resolver::style_resolution;

// Under a directory that does not exist, as the components of such a path
// mostly do not.
constexpr std::string_view IMPORTER_DIRECTORY = "/zavel-bench-workspace/src";
constexpr std::string_view IMPORTER = "/zavel-bench-workspace/src/app.scss";

// "./nx/nx/…/a", `component_count` components in all.
std::string long_specifier(int64_t component_count) {
  std::string specifier = ".";
  for (int64_t i = 2; i < component_count; ++i) specifier += "/nx";
  specifier += "/a";
  return specifier;
}

// Runs `walk` over a specifier of `state.range(0)` components, each time
// under a new cache version so that every prefix is asked of the file
// system again; emptying the caches is left out of the time.
template <class Walk> void measure_cold_walk(benchmark::State& state, Walk walk) {
  const int64_t component_count = state.range(0);
  const std::string specifier = long_specifier(component_count);
  // Memory is measured once, on a thread of its own: its caches start empty,
  // as a new worker's do, so all they grow to counts. This thread's caches
  // keep the room they grew to in earlier runs when a new version empties
  // them.
  std::thread([&] {
    const zavel_bench::HeapWindow window;
    benchmark::DoNotOptimize(walk(specifier));
    const auto per_component = [component_count](std::size_t bytes) {
      return static_cast<double>(bytes) / static_cast<double>(component_count);
    };
    state.counters["peak_B/component"] = per_component(window.peak());
    state.counters["kept_B/component"] = per_component(window.retained());
  }).join();
  for (auto _ : state) {
    state.PauseTiming();
    resolution::advance_zavel_resolver_style_identity_cache_version();
    state.ResumeTiming();
    benchmark::DoNotOptimize(walk(specifier));
  }
  resolution::advance_zavel_resolver_style_identity_cache_version();
  state.SetComplexityN(component_count);
  state.SetItemsProcessed(state.iterations() * component_count);
}

void symlink_chain_inspection(benchmark::State& state) {
  measure_cold_walk(state, [](const std::string& specifier) {
    return resolution::inspect_zavel_resolver_symlink_chain_v0(
        resolution::join_style_path(IMPORTER_DIRECTORY, specifier));
  });
}

void long_specifier_resolution(benchmark::State& state) {
  const std::set<std::string> known;
  measure_cold_walk(state, [&known](const std::string& specifier) {
    return resolution::summarize_zavel_resolver_style_module_resolution_with_path_mappings(
        IMPORTER, specifier, known, {}, {}, {});
  });
}

// 5,000 to 80,000 components, each size twice the one before.
void component_counts(benchmark::internal::Benchmark* benchmark) {
  for (int64_t count = 5'000; count <= 80'000; count *= 2) benchmark->Arg(count);
  benchmark->Complexity(benchmark::oN)->Unit(benchmark::kMillisecond);
}

BENCHMARK(symlink_chain_inspection)->Apply(component_counts);
BENCHMARK(long_specifier_resolution)->Apply(component_counts);

}  // namespace
