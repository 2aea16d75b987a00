// A batch of style-module specifiers resolved against the known style paths
// of a workspace, with the per-thread identity caches warm, as the query
// layer resolves every import of a file within one revision. The identity
// index of the known paths is built once per batch, so the cost per
// specifier must not grow with the number of known paths: the two sizes of
// the workspace below should give about the same rate.
#include "zavel-resolver/src/style_resolution.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace {

namespace resolution = zavel_resolver::style_resolution;

constexpr int64_t SPECIFIER_COUNT = 10'000;
constexpr int64_t MIN_KNOWN_COUNT = 1'000;

// Paths under a directory that does not exist, so that the file system
// answers every first question with an absence, as it does for most
// candidates.
std::string known_path(int64_t index) {
  return "/zavel-bench-workspace/src/dir" + std::to_string(index % 97) + "/m" +
         std::to_string(index) + ".scss";
}

void style_module_batch(benchmark::State& state) {
  const int64_t known_count = state.range(0);
  std::set<std::string> known;
  for (int64_t i = 0; i < known_count; ++i) known.insert(known_path(i));
  // The same specifiers for every workspace size, so that only the number of
  // known paths changes: half name one of the first thousand known modules
  // (without extension, the common spelling), a quarter name none, a quarter
  // are external.
  std::vector<std::string> specifiers;
  specifiers.reserve(SPECIFIER_COUNT);
  for (int64_t i = 0; i < SPECIFIER_COUNT; ++i) {
    const int64_t target = (i * 7919) % MIN_KNOWN_COUNT;
    switch (i % 4) {
    case 0:
    case 1:
      specifiers.push_back("./dir" + std::to_string(target % 97) + "/m" + std::to_string(target));
      break;
    case 2:
      specifiers.push_back("../missing/part" + std::to_string(i));
      break;
    default:
      specifiers.push_back(i % 8 == 3 ? "sass:math" : "https://cdn.test/a.css");
      break;
    }
  }
  const std::string importer = "/zavel-bench-workspace/src/app.scss";
  const auto run = [&] {
    return resolution::summarize_zavel_resolver_specifier_resolution_runtime_with_path_mappings(
        importer, specifiers, known, {}, {}, {});
  };
  // Warms the caches of this thread: every later batch asks the file system
  // nothing.
  const resolution::ZavelResolverSpecifierResolutionRuntimeV0 warm = run();
  for (auto _ : state) {
    auto runtime = run();
    benchmark::DoNotOptimize(runtime);
  }
  state.SetItemsProcessed(state.iterations() * SPECIFIER_COUNT);
  state.counters["resolved"] = static_cast<double>(warm.resolved_specifier_count);
}

BENCHMARK(style_module_batch)->Arg(MIN_KNOWN_COUNT)->Arg(10'000)->Unit(benchmark::kMillisecond);

}  // namespace
