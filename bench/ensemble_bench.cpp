// The replica ensemble:
// - the cross-file inconsistency report under the default options over a
//   module graph of 2,000 modules ("src/<dir>/<name>.css" in 40 directories)
//   and 20,000 seeded random edges, with eight replicas of 500 sites; goal:
//   within 200 ms on one core. The block model's module pairs are quadratic
//   by design, so half the modules (and edges) should take about a quarter
//   of the time.
#include "zavel-ensemble/src/sbm.hpp"

#include <benchmark/benchmark.h>

#include <cstdint>
#include <random>
#include <string>
#include <vector>

namespace {

namespace overlap = zavel_ensemble::overlap;
namespace sbm = zavel_ensemble::sbm;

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

// Replicas whose site .item-N has winner "d<N>" except on every
// (replica + 2)-th site, so pairs disagree on different shares.
std::vector<overlap::ReplicaSnapshotV0> generate_snapshots(uint64_t replica_count,
                                                           uint64_t site_count) {
  using zavel_cascade::model::CascadeDeclaration;
  using zavel_cascade::model::CascadeOutcome;
  std::vector<overlap::ReplicaSnapshotV0> snapshots;
  for (uint64_t r = 0; r < replica_count; ++r) {
    overlap::ReplicaSnapshotV0 replica{.replica_id = "replica-" + std::to_string(r),
                                       .site_outcomes = {}};
    for (uint64_t n = 0; n < site_count; ++n) {
      const std::string winner = n % (r + 2) == 0 ? "other-" + std::to_string(r) : "d";
      replica.site_outcomes.push_back(
          {.key = {.selector = ".item-" + std::to_string(n), .property = "color"},
           .detail = std::nullopt,
           .outcome = {CascadeOutcome::Winner{
               .winner = CascadeDeclaration{.id = winner + std::to_string(n)}}}});
    }
    snapshots.push_back(std::move(replica));
  }
  return snapshots;
}

void BM_CrossFileInconsistencyReport(benchmark::State& state) {
  const sbm::ModuleGraphV0 graph = generate_module_graph(static_cast<uint64_t>(state.range(0)));
  const std::vector<overlap::ReplicaSnapshotV0> snapshots = generate_snapshots(8, 500);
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
