// The graph walks of the cross-file summary on workspace-sized graphs: the
// component split must grow linearly with the edges (apart from the ordered
// map it reads), and the cycle search must stay within its work cap however
// many cycles a graph holds.
#include "zavel-cross-file-summary/src/named_graph_walks.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>

namespace {

using zavel_cross_file_summary::DirectedGraph;

std::string node_name(uint64_t index) { return "styleSymbol|f" + std::to_string(index) + ".css|n"; }

// `edges` random edges over edges / 4 nodes, the same graph every run.
DirectedGraph random_graph(uint64_t edges) {
  const uint64_t nodes = edges / 4;
  std::mt19937_64 random(edges);
  std::uniform_int_distribution<uint64_t> pick(0, nodes - 1);
  DirectedGraph graph;
  uint64_t added = 0;
  while (added < edges) {
    if (graph[node_name(pick(random))].insert(node_name(pick(random))).second) ++added;
  }
  return graph;
}

void split_random_graph_into_components(benchmark::State& state) {
  const auto edges = static_cast<uint64_t>(state.range(0));
  const DirectedGraph graph = random_graph(edges);
  std::size_t components = 0;
  for (auto _ : state) {
    const auto split = zavel_cross_file_summary::collect_directed_graph_sccs(graph);
    components = split.size();
    benchmark::DoNotOptimize(split);
  }
  state.SetComplexityN(static_cast<int64_t>(edges));
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * edges));
  state.counters["components"] = static_cast<double>(components);
}
BENCHMARK(split_random_graph_into_components)
    ->Arg(250'000)
    ->Arg(500'000)
    ->Arg(1'000'000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// 10,000 nodes in clusters of `cluster` nodes, each a ring with three random
// chords per node inside its cluster: every cluster is one component with
// far more simple cycles than the cap lets the search expand when the
// clusters are large, and few enough to list them all when they are small.
DirectedGraph clustered_cycle_graph(uint64_t cluster) {
  constexpr uint64_t NODES = 10'000;
  std::mt19937_64 random(cluster);
  std::uniform_int_distribution<uint64_t> pick(0, cluster - 1);
  DirectedGraph graph;
  for (uint64_t node = 0; node < NODES; ++node) {
    const uint64_t base = node - node % cluster;
    auto& successors = graph[node_name(node)];
    successors.insert(node_name(base + (node - base + 1) % cluster));
    if (cluster > 4) {
      for (int chord = 0; chord < 3; ++chord) successors.insert(node_name(base + pick(random)));
    }
  }
  return graph;
}

void search_cycles_under_the_cap(benchmark::State& state) {
  const auto cluster = static_cast<uint64_t>(state.range(0));
  const DirectedGraph graph = clustered_cycle_graph(cluster);
  std::size_t cycles = 0;
  for (auto _ : state) {
    const auto found = zavel_cross_file_summary::collect_directed_graph_cycles(graph);
    cycles = found.size();
    benchmark::DoNotOptimize(found);
  }
  const auto components = static_cast<double>((10'000 + cluster - 1) / cluster);
  state.counters["components"] = components;
  state.counters["cycles"] = static_cast<double>(cycles);
  // The most queue entries the search may take: the cap per component.
  state.counters["work_bound"] =
      components * static_cast<double>(zavel_cross_file_summary::DEFAULT_WALK_WORK_CAP);
}
// Rings of 4 (one cycle each, never capped), clusters of 100 and one
// cluster of all 10,000 nodes (each capped, one cycle each).
BENCHMARK(search_cycles_under_the_cap)
    ->Arg(4)
    ->Arg(100)
    ->Arg(10'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
