// Linking a generated bundle from its linker projection to the global rule
// order: instance resolution through indexed resolver records, the
// closed-world bundle, cycle detection and the ordered module walk. The cost
// must grow no faster than n log n in modules plus edges.
#include "zavel-bundler/src/emission_items_link.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

using zavel_bundler::instance_resolution::TransformBundleResolvedDependencyV0;
using zavel_bundler::linker_inputs::LinkerInputV0;
using zavel_bundler::linker_inputs::TransformBundleEdgeKind;
using zavel_bundler::linker_inputs::TransformBundleLinkerProjectionV0;
using zavel_parser::closed_world::contract::ModuleInstanceKeyV0;

// Entry point, linker path, instance key, resolved path and edge target all take their text from
// here, so they match as strings; a second spelling of the path would leave edges pointing at no
// module.
std::string module_path(uint64_t index) { return "src/m" + std::to_string(index) + ".css"; }

// `resolved` gets exactly one record for each dependency in `projection`, since `add_edge` appends
// to both in the same call.
struct GeneratedBundle {
  TransformBundleLinkerProjectionV0 projection{};
  std::vector<TransformBundleResolvedDependencyV0> resolved{};
};

// Module i imports i + 1 and i + 2, composes a class of i + 3 every fifth
// module, and holds three rules; two back edges close two cycles, one of
// imports near the start and one of compositions near the end.
GeneratedBundle generated_bundle(uint64_t modules) {
  GeneratedBundle bundle;
  // Reads the importer from `input.instance`, so the instance must be set before the first edge is
  // added. Source, ordinal and kind are written alike on both sides, which lets a dependency be
  // paired with its record.
  const auto add_edge = [&](LinkerInputV0& input, uint64_t target, TransformBundleEdgeKind kind,
                            uint32_t ordinal, std::vector<std::string> local,
                            std::vector<std::string> remote) {
    // The specifier is relative while the record holds the full path: for target 7, "./m7.css"
    // resolves to "src/m7.css".
    const std::string source = "./m" + std::to_string(target) + ".css";
    input.dependencies.push_back({.import_source = source,
                                  .local_names = std::move(local),
                                  .remote_names = std::move(remote),
                                  .import_ordinal = ordinal,
                                  .kind = kind});
    bundle.resolved.push_back({.importer_module = input.instance.module.value,
                               .importer_configuration = input.instance.configuration.value,
                               .import_source = source,
                               .resolved_path = module_path(target),
                               .target = ModuleInstanceKeyV0::unconfigured({module_path(target)}),
                               .import_ordinal = ordinal,
                               .kind = kind});
  };
  for (uint64_t index = 0; index < modules; ++index) {
    LinkerInputV0 input{.linker_path = module_path(index),
                        .instance = ModuleInstanceKeyV0::unconfigured({module_path(index)})};
    // One counter runs through both edge kinds, so an ordinal is unique within its module: module
    // 0 imports 1 and 2 with ordinals 0 and 1, then composes from 3 with ordinal 2.
    uint32_t ordinal = 0;
    for (const uint64_t step : {1, 2}) {
      // Keeps targets inside the bundle: the last module but one gets a single forward import, the
      // last none.
      if (index + step < modules) {
        add_edge(input, index + step, TransformBundleEdgeKind::CssImport, ordinal++, {}, {});
      }
    }
    if (index % 5 == 0 && index + 3 < modules) {
      add_edge(input, index + 3, TransformBundleEdgeKind::CssModuleComposesExternal, ordinal++,
               {"c0"}, {"c1"});
    }
    // Closes the loop 0, 2, 4, 6, 8, 10, 0; it takes at least 11 modules for this edge to exist.
    if (index == 10) add_edge(input, 0, TransformBundleEdgeKind::CssImport, ordinal++, {}, {});
    if (index + 1 == modules) {
      // With 1,000 modules, 999 composes from 996, and the imports 996 to 998 to 999 complete the
      // loop. The subtraction is unsigned, so `modules` must be at least 4.
      add_edge(input, modules - 4, TransformBundleEdgeKind::CssModuleComposesExternal, ordinal++,
               {"c2"}, {"c0"});
    }
    // Every module declares c0, c1 and c2, so the names used by the composing edges exist in
    // whichever module they target.
    for (uint32_t rule = 0; rule < 3; ++rule) {
      const std::string name = "c" + std::to_string(rule);
      input.class_names.push_back(name);
      input.rules.push_back({.name = name, .start = rule * 10, .end = rule * 10 + 2});
    }
    bundle.projection.linker_inputs.push_back(std::move(input));
  }
  return bundle;
}

void link_generated_bundle(benchmark::State& state) {
  const auto modules = static_cast<uint64_t>(state.range(0));
  const GeneratedBundle bundle = generated_bundle(modules);
  // Counted from the built bundle, before timing starts: 1,000 modules give 999 + 998 imports, 200
  // forward compositions and 2 back edges, 2,199 in all.
  uint64_t edges = 0;
  for (const LinkerInputV0& input : bundle.projection.linker_inputs) {
    edges += input.dependencies.size();
  }
  std::size_t rules = 0;
  for (auto _ : state) {
    // Module 0 is the sole entry, yet the chain of i + 1 imports reaches every module.
    auto linked = zavel_bundler::emission_items_link::
        link_zavel_transform_bundle_projection_with_resolved_dependencies_and_options(
            {module_path(0)}, bundle.projection, bundle.resolved, {},
            {.ordered_emission = true, .allow_path_candidates = false});
    if (!linked) {
      state.SkipWithError("the generated bundle did not link");
      return;
    }
    rules = linked->global_rule_order.size();
    benchmark::DoNotOptimize(linked);
  }
  // The fit runs over modules plus edges, 3,199 for the smallest size, not over the bare argument.
  state.SetComplexityN(static_cast<int64_t>(modules + edges));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * (modules + edges)));
  state.counters["rules"] = static_cast<double>(rules);
}
BENCHMARK(link_generated_bundle)
    ->Arg(1'000)
    ->Arg(4'000)
    ->Arg(16'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
