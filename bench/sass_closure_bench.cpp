// The Sass module-graph closure of a generated 1,000-module workspace made of
// chains of diamonds (each top module uses one module and forwards another,
// both of which lead to the next top), so that every root reaches each later
// top twice and the seen set has to keep the walk from doubling at every
// diamond. A chain of L modules has about L * L / 1.2 closure edges, and each
// edge writes its whole path, so the record itself grows with L cubed; the
// argument is L, with 1,000 / L chains side by side. The rates per closure
// edge and per path entry written must stay flat (within a log factor) as L
// grows: the walk costs what it writes and no more.
#include "zavel-semantic/src/sass_module_graph_closure.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace {

namespace sass = zavel_semantic::sass_module_graph;

// Configures nothing: the bench measures the walk, not the `with` parsing.
struct EmptyConfigurationResolver {
  sass::SassConfigurableNames configurable_names(std::string_view) const { return {}; }
  sass::SassModuleConfiguration
  forward_effective_variable_overrides(const sass::SassForwardConfigurationRequestV0&) const {
    return {};
  }
  sass::SassModuleConfiguration use_variable_overrides(std::string_view, uint64_t) const {
    return {};
  }
};

std::string module_path(uint64_t index) {
  char name[64];
  std::snprintf(name, sizeof name, "/w/styles/m%06llu.scss",
                static_cast<unsigned long long>(index));
  return name;
}

sass::SassModuleGraphEdgeFactV0 edge(uint64_t from, uint64_t to, std::string_view kind,
                                     uint64_t ordinal) {
  return {.from_style_path = module_path(from),
          .source = module_path(to),
          .kind = kind,
          .ordinal = ordinal,
          .status = "resolved",
          .resolved_style_path = module_path(to),
          .namespace_kind = kind == "sassUse" ? "default" : "",
          .configuration_signature = "with:none"};
}

constexpr uint64_t WORKSPACE_MODULES = 1000;

// WORKSPACE_MODULES modules in chains of `chain_modules` diamonds: in each
// chain, top 3k uses 3k + 1 and forwards 3k + 2, and both lead to the next
// top 3k + 3.
std::vector<sass::SassModuleGraphEdgeFactV0> diamond_chains(uint64_t chain_modules) {
  std::vector<sass::SassModuleGraphEdgeFactV0> edges;
  for (uint64_t first = 0; first < WORKSPACE_MODULES; first += chain_modules) {
    const uint64_t end = std::min(first + chain_modules, WORKSPACE_MODULES);
    for (uint64_t top = first; top + 3 < end; top += 3) {
      edges.push_back(edge(top, top + 1, "sassUse", 0));
      edges.push_back(edge(top, top + 2, "sassForward", 0));
      edges.push_back(edge(top + 1, top + 3, "sassUse", 0));
      edges.push_back(edge(top + 2, top + 3, "sassForward", 0));
    }
  }
  return edges;
}

void sass_closure_of_diamond_chains(benchmark::State& state) {
  const std::vector<sass::SassModuleGraphEdgeFactV0> edges =
      diamond_chains(static_cast<uint64_t>(state.range(0)));
  const EmptyConfigurationResolver resolver;
  uint64_t closure_edges = 0;
  uint64_t path_entries = 0;
  for (auto _ : state) {
    const sass::SassModuleGraphClosureSummaryV0 summary =
        sass::summarize_sass_module_graph_closure(edges, resolver);
    closure_edges = summary.edges.size();
    path_entries = 0;
    for (const auto& closure_edge : summary.edges) path_entries += closure_edge.path.size();
    benchmark::DoNotOptimize(summary);
  }
  state.counters["closureEdges"] = static_cast<double>(closure_edges);
  state.counters["pathEntries"] = static_cast<double>(path_entries);
  state.counters["edgesPerSecond"] = benchmark::Counter(
      static_cast<double>(closure_edges), benchmark::Counter::kIsIterationInvariantRate);
  state.counters["pathEntriesPerSecond"] = benchmark::Counter(
      static_cast<double>(path_entries), benchmark::Counter::kIsIterationInvariantRate);
}
BENCHMARK(sass_closure_of_diamond_chains)
    ->Arg(50)
    ->Arg(100)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond);

}  // namespace
