// The Sass module graph on generated workspaces: the visible members of a
// module at the top of a graph of forwards and imports in which every module
// is reached along many paths, and the `with` clause of the last `@use` of a
// long module, which is looked up by its ordinal. Edges and bytes per second.
#include "zavel-semantic/src/sass_module_configuration.hpp"
#include "zavel-semantic/src/sass_module_graph.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

namespace graph = zavel_semantic::sass_module_graph;

struct NoExternalModules {
  graph::SassExportedMembers
  external_module_exports(const graph::SassModuleGraphEdgeFactV0&) const {
    return {};
  }
  graph::SassExportedMembers builtin_sass_symbol_exports(std::string_view) const { return {}; }
};

graph::SassModuleGraphEdgeFactV0 edge(const std::string& from, std::string_view kind,
                                      const std::string& to) {
  return {.from_style_path = from,
          .source = to,
          .kind = kind,
          .status = "resolved",
          .resolved_style_path = to};
}

// Layers of `WIDTH` modules, each forwarding or importing every module of
// the next layer (one forward of the top layer prefixed); each module
// declares four members.
void BM_VisibleSymbolsOfLayeredGraph(benchmark::State& state) {
  const int layers = static_cast<int>(state.range(0));
  constexpr int WIDTH = 4;
  graph::SassDeclaredMemberTable declared;
  std::vector<graph::SassModuleGraphEdgeFactV0> edges;
  const auto name = [](int layer, int column) {
    return "l" + std::to_string(layer) + "c" + std::to_string(column);
  };
  for (int layer = 0; layer < layers; ++layer) {
    for (int column = 0; column < WIDTH; ++column) {
      const std::string module = name(layer, column);
      for (std::string_view kind : {"variable", "mixin", "function", "placeholder"}) {
        declared[module].push_back({.kind = kind, .name = module + "_" + std::string(kind)});
      }
      if (layer + 1 == layers) continue;
      for (int next = 0; next < WIDTH; ++next) {
        graph::SassModuleGraphEdgeFactV0 passing =
            edge(module, next % 2 == 0 ? "sassForward" : "sassImport", name(layer + 1, next));
        if (layer == 0 && next == 0) passing.forward_prefix = "top-*";
        edges.push_back(std::move(passing));
      }
    }
  }
  graph::SassModuleGraphEdgeFactV0 use = edge("main", "sassUse", name(0, 0));
  use.namespace_kind = "default";
  use.namespace_name = "top";
  edges.push_back(use);
  const NoExternalModules resolver;
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        graph::collect_visible_sass_symbol_keys("main", edges, declared, resolver));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(edges.size()));
}
BENCHMARK(BM_VisibleSymbolsOfLayeredGraph)->Arg(8)->Arg(32);

void BM_UseOverridesAtLastOrdinal(benchmark::State& state) {
  const int rules = static_cast<int>(state.range(0));
  std::string source;
  for (int i = 0; i < rules; ++i) {
    source += "@use 'module-" + std::to_string(i) + "' as m" + std::to_string(i) +
              " with ($primary: red, $gap_size: (4px, 8px), $font: 'Helvetica, sans');\n"
              ".rule-" +
              std::to_string(i) + " { color: m" + std::to_string(i) + ".$primary; }\n";
  }
  for (auto _ : state) {
    benchmark::DoNotOptimize(graph::derive_sass_module_rule_variable_overrides_at_ordinal(
        source, "@use", static_cast<uint64_t>(rules - 1)));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_UseOverridesAtLastOrdinal)->Arg(1000);

// Forwards resolve to "/w/<source>.scss"; no module declares a name of its
// own, so the bench measures the forward walk, not the static evaluator.
struct WorkspaceForwards {
  std::optional<std::string> resolve_style_module_source(std::string_view, std::string_view source,
                                                         const std::string& root) const {
    return root + std::string(source) + ".scss";
  }
  graph::SassConfigurableNames derive_static_scss_stylesheet_module_configurable_variable_names(
      std::string_view, zavel_syntax::StyleDialect) const {
    return {};
  }
};

// The configurable names of a module with one prefixed `@forward` (with a
// `with` clause) per leaf module. Each forward's rule is looked up once
// among all of them, so the bytes per second of the module must stay flat as
// the forwards grow.
void BM_ConfigurableNamesOfManyForwards(benchmark::State& state) {
  const int forwards = static_cast<int>(state.range(0));
  graph::SassWorkspaceSources workspace;
  std::string source;
  for (int i = 0; i < forwards; ++i) {
    const std::string leaf = "leaf" + std::to_string(i);
    workspace.emplace("/w/" + leaf + ".scss", "$a: 1 !default;");
    source += "@forward '" + leaf + "' as " + leaf + "-* with ($a: 2 !default);\n";
  }
  const WorkspaceForwards context;
  for (auto _ : state) {
    benchmark::DoNotOptimize(graph::derive_sass_module_configurable_variable_names(
        "/w/main.scss", source, std::string("/w/"), workspace, context));
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(source.size()));
}
BENCHMARK(BM_ConfigurableNamesOfManyForwards)->Arg(100)->Arg(400);

}  // namespace
