// The replica ensemble:
// - the overlaps of 64 replicas of 10,000 cascade sites each (2,016 pairs),
//   as the report takes them: the overlap index built once, then every pair
//   compared; sites keyed ".item-N" / "color", mostly definite winners the
//   replicas agree on, a few percent where one replica's winner differs, some
//   ranked sets (projected, listed in varying orders), a few sites missing
//   from some replicas; goal: within 200 ms on one core;
// - the same over 5,000 sites per replica; goal: doubling the sites costs at
//   most 2.5 times as much;
// - the cross-file inconsistency report under the default options over a
//   module graph of 2,000 modules ("src/<dir>/<name>.css" in 40 directories)
//   and 20,000 seeded random edges, with eight such replicas of 500 sites;
//   goal: within 200 ms on one core. The block model's module pairs are
//   quadratic by design, so half the modules (and edges) should take about a
//   quarter of the time.
#include "zavel-ensemble/src/overlap.hpp"
#include "zavel-ensemble/src/sbm.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace {

namespace overlap = zavel_ensemble::overlap;
namespace sbm = zavel_ensemble::sbm;
using zavel_cascade::model::CascadeDeclaration;
using zavel_cascade::model::CascadeOutcome;

// A fixed mix of the bits of (replica, site), so the data is the same on
// every run without a generator's state.
uint64_t mixed(uint64_t replica, uint64_t site) {
  uint64_t z = replica * 0x9e3779b97f4a7c15 + site * 0xbf58476d1ce4e5b9 + 0x94d049bb133111eb;
  z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9;
  z = (z ^ (z >> 27)) * 0x94d049bb133111eb;
  return z ^ (z >> 31);
}

CascadeOutcome definite(std::string id) {
  return {CascadeOutcome::Winner{.winner = CascadeDeclaration{.id = std::move(id)}}};
}

// `replica_count` replicas of `site_count` sites: 2% of the sites are ranked
// sets of three candidates whose order varies by replica, and of the others
// about 3% per replica have a winner of the replica's own; 0.5% of a
// replica's sites are missing.
std::vector<overlap::ReplicaSnapshotV0> generated_replicas(uint32_t replica_count,
                                                           uint32_t site_count) {
  std::vector<overlap::ReplicaSnapshotV0> snapshots(replica_count);
  for (uint32_t r = 0; r < replica_count; ++r) {
    overlap::ReplicaSnapshotV0& snapshot = snapshots[r];
    snapshot.replica_id = "replica-" + std::to_string(r);
    snapshot.site_outcomes.reserve(site_count);
    for (uint32_t s = 0; s < site_count; ++s) {
      const uint64_t roll = mixed(r, s) % 1000;
      if (roll < 5) continue;
      const std::string n = std::to_string(s);
      overlap::ReplicaSiteOutcomeV0 site{.key = {.selector = ".item-" + n, .property = "color"}};
      if (s % 50 == 7) {
        std::vector<std::string> ids = {"decl-" + n + "-a", "decl-" + n + "-b", "decl-" + n + "-c"};
        std::rotate(ids.begin(), ids.begin() + (r % 3), ids.end());
        CascadeOutcome::RankedSet ranked;
        for (std::string& id : ids) ranked.candidates.push_back({.id = std::move(id)});
        site.outcome = {std::move(ranked)};
      } else if (roll < 35) {
        site.outcome = definite("decl-" + n + "-r" + std::to_string(r));
      } else {
        site.outcome = definite("decl-" + n);
      }
      snapshot.site_outcomes.push_back(std::move(site));
    }
  }
  return snapshots;
}

void BM_ReplicaOverlaps_64Replicas(benchmark::State& state) {
  const auto site_count = static_cast<uint32_t>(state.range(0));
  const std::vector<overlap::ReplicaSnapshotV0> snapshots = generated_replicas(64, site_count);
  for (auto _ : state) {
    const overlap::ReplicaOverlapIndex index(snapshots,
                                             overlap::OutcomeProjectionPolicy::DefiniteAndRanked);
    double total = 0;
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
      for (std::size_t j = i + 1; j < snapshots.size(); ++j) total += index.overlap(i, j);
    }
    benchmark::DoNotOptimize(total);
  }
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations()) * 64 * 63 / 2);
}
BENCHMARK(BM_ReplicaOverlaps_64Replicas)->Arg(5'000)->Arg(10'000)->Unit(benchmark::kMillisecond);

constexpr uint64_t DIRECTORY_COUNT = 40;

// `module_count` modules spread over the directories, and ten edges per
// module between modules drawn at random from a fixed seed (a few are
// self-loops or repeats, as in a real import graph).
sbm::ModuleGraphV0 generate_module_graph(uint64_t module_count) {
  sbm::ModuleGraphV0 graph{.workspace_root = "/workspace", .modules = {}, .edges = {}};
  graph.modules.reserve(module_count);
  for (uint64_t i = 0; i < module_count; ++i) {
    graph.modules.push_back("src/dir-" + std::to_string(i % DIRECTORY_COUNT) + "/module-" +
                            std::to_string(i) + ".css");
  }
  std::mt19937_64 random(0x5eed);
  const uint64_t edge_count = 10 * module_count;
  graph.edges.reserve(edge_count);
  for (uint64_t e = 0; e < edge_count; ++e) {
    graph.edges.push_back({.from_module = graph.modules[random() % module_count],
                           .to_module = graph.modules[random() % module_count],
                           .edge_kind = "import"});
  }
  return graph;
}

void BM_CrossFileInconsistencyReport(benchmark::State& state) {
  const sbm::ModuleGraphV0 graph = generate_module_graph(static_cast<uint64_t>(state.range(0)));
  const std::vector<overlap::ReplicaSnapshotV0> snapshots = generated_replicas(8, 500);
  const zavel_ensemble::types::ReportOptionsV0 options;
  for (auto _ : state) {
    sbm::CrossFileInconsistencyReportV0 report = sbm::build_cross_file_inconsistency_report(
        graph.workspace_root, snapshots, graph, overlap::OutcomeProjectionPolicy::DefiniteOnly,
        options, std::nullopt);
    benchmark::DoNotOptimize(report);
  }
}
BENCHMARK(BM_CrossFileInconsistencyReport)->Arg(1000)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace
