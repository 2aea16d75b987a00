// The CSS Modules closure of a generated workspace, sources resolved by the
// style-module resolver: files in composes chains of fixed length, every
// fourth file also importing a `@value` from the next one. With the chain
// length fixed the closure edges grow linearly with the files, so the time
// per closure edge ("timePerEdge") must stay flat, give or take the log
// factor of the ordered maps, as the file count doubles.
#include "zavel-semantic/src/css_modules_cross_file.hpp"

#include "zavel-resolver/src/package_resolution.hpp"
#include "zavel-semantic/src/sass_module_graph_closure.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

namespace {

namespace cross_file = zavel_semantic::css_modules_cross_file;
using cross_file::CssModulesCrossFileStyleFactsV0;

constexpr uint64_t CHAIN_LENGTH = 8;

std::string file_path(uint64_t index) { return "src/f" + std::to_string(index) + ".module.css"; }

// File i exports "root", "button" and "label"; "button" composes "root"
// locally and, unless it ends its chain, "button" of file i + 1. Every fourth
// file imports `@value accent` from the next one and defines "gap" with it.
std::vector<CssModulesCrossFileStyleFactsV0> generated_workspace(uint64_t files) {
  std::vector<CssModulesCrossFileStyleFactsV0> records;
  records.reserve(files);
  for (uint64_t index = 0; index < files; ++index) {
    const std::string next_source = "./f" + std::to_string(index + 1) + ".module.css";
    CssModulesCrossFileStyleFactsV0 record{
        .style_path = file_path(index),
        .class_export_names = {"button", "label", "root"},
        .value_export_names = {"accent", "gap"},
    };
    record.composes_edges.push_back(
        {.owner_selector_names = {"button"}, .target_selector_names = {"root"}, .kind = "local"});
    const bool ends_chain = (index + 1) % CHAIN_LENGTH == 0 || index + 1 == files;
    if (!ends_chain) {
      record.composes_edges.push_back({.owner_selector_names = {"button", "label"},
                                       .target_selector_names = {"button"},
                                       .source = next_source,
                                       .kind = "external"});
      if (index % 4 == 0) {
        record.value_import_edges.push_back(
            {.imported_name = "accent", .local_name = "theme", .source = next_source});
        record.value_definition_edges.push_back({.name = "gap", .referenced_names = {"theme"}});
      }
    }
    records.push_back(std::move(record));
  }
  return records;
}

void close_generated_css_modules_workspace(benchmark::State& state) {
  const auto records = generated_workspace(static_cast<uint64_t>(state.range(0)));
  const std::vector<cross_file::StylePackageManifest> no_manifests;
  uint64_t edges = 0;
  for (auto _ : state) {
    const auto closure =
        cross_file::summarize_css_modules_cross_file_closure(records, no_manifests);
    edges = closure.composes_closure_edge_count + closure.value_closure_edge_count +
            closure.icss_closure_edge_count;
    benchmark::DoNotOptimize(closure);
  }
  state.counters["closureEdges"] = static_cast<double>(edges);
  state.counters["timePerEdge"] =
      benchmark::Counter(static_cast<double>(edges) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(close_generated_css_modules_workspace)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

// The resolution of the same workspace, each file also importing the next
// one of its chain, so that every importer's reachability is a walk of the
// import graph. Each record's imports and its reachability are looked at
// once, so the time per record ("timePerRecord") must stay flat, give or take
// the log factor of the ordered maps, as the file count doubles.
void resolve_generated_css_modules_workspace(benchmark::State& state) {
  const uint64_t files = static_cast<uint64_t>(state.range(0));
  const auto records = generated_workspace(files);
  std::vector<cross_file::StyleImportEdgeFact> import_edges;
  for (uint64_t index = 0; index + 1 < files; ++index) {
    if ((index + 1) % CHAIN_LENGTH == 0) continue;
    import_edges.push_back(
        {.from_style_path = file_path(index), .target_style_path = file_path(index + 1)});
  }
  const std::vector<cross_file::StylePackageManifest> no_manifests;
  for (auto _ : state) {
    const auto resolution = cross_file::summarize_css_modules_cross_file_resolution(
        records, import_edges, no_manifests);
    benchmark::DoNotOptimize(resolution);
  }
  state.counters["timePerRecord"] =
      benchmark::Counter(static_cast<double>(files) * static_cast<double>(state.iterations()),
                         benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}
BENCHMARK(resolve_generated_css_modules_workspace)
    ->Arg(500)
    ->Arg(1000)
    ->Arg(2000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
