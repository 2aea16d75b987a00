// Revision planning's graph functions on long chains and rings, the shapes
// that make them expensive: alpha-equivalence labels (linear on an acyclic
// graph, node count + 1 passes on a cycle) and the shadow oracle's closure,
// which a reversed chain walks against its edges. Nodes per second.
#include "zavel-incremental/src/lib.hpp"
#include "zavel-incremental/src/store.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

using zavel_incremental::IncrementalNodeInputV0;

std::string node_id(int64_t at) { return "n" + std::to_string(1000000 + at); }

// Node i depends on node i + 1; with `is_ring` the last depends on the first.
std::vector<IncrementalNodeInputV0> chain(int64_t length, bool is_ring) {
  std::vector<IncrementalNodeInputV0> nodes;
  nodes.reserve(static_cast<std::size_t>(length));
  for (int64_t at = 0; at < length; ++at) {
    IncrementalNodeInputV0 node{.id = node_id(at), .digest = "d" + std::to_string(at % 7)};
    if (at + 1 < length) {
      node.dependency_ids.push_back(node_id(at + 1));
    } else if (is_ring) {
      node.dependency_ids.push_back(node_id(0));
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
}

void alpha_hashes(benchmark::State& state, bool is_ring) {
  const std::vector<IncrementalNodeInputV0> nodes = chain(state.range(0), is_ring);
  for (auto _ : state) {
    benchmark::DoNotOptimize(zavel_incremental::alpha_equivalence_hashes_by_node(nodes));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

void BM_AlphaHashesChain(benchmark::State& state) { alpha_hashes(state, false); }
BENCHMARK(BM_AlphaHashesChain)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// Quadratic as defined: every node changes in every one of the passes.
void BM_AlphaHashesRing(benchmark::State& state) { alpha_hashes(state, true); }
BENCHMARK(BM_AlphaHashesRing)->Arg(1000)->Arg(10000)->Unit(benchmark::kMillisecond);

// Only the last node changed; everything before it depends on it.
void BM_ShadowOracleReversedChain(benchmark::State& state) {
  const std::vector<IncrementalNodeInputV0> before = chain(state.range(0), false);
  zavel_incremental::IncrementalSnapshotV0 previous;
  for (const IncrementalNodeInputV0& node : before) {
    previous.nodes.push_back({node.id, node.digest, node.dependency_ids});
  }
  zavel_incremental::IncrementalGraphInputV0 after{.nodes = before};
  after.nodes.back().digest = "changed";
  for (auto _ : state) {
    benchmark::DoNotOptimize(
        zavel_incremental::summarize_incremental_shadow_delta_oracle_v0(after, previous, {}));
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_ShadowOracleReversedChain)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

// The graph store: planning a first revision settles one signature memo per
// node, and one per cycle that signs its members together; re-planning after
// one leaf edit re-runs only that leaf's dependents.
namespace store {

using zavel_incremental::IncrementalGraphInputV0;
using zavel_incremental::ZavelIncrementalDatabaseV0;

// `count` diamonds in a chain: 2^count paths from the top to the bottom.
std::vector<IncrementalNodeInputV0> diamond_chain(int64_t count) {
  std::vector<IncrementalNodeInputV0> nodes;
  for (int64_t k = 0; k < count; ++k) {
    const std::string next = "t" + std::to_string(k + 1);
    nodes.push_back(
        {"t" + std::to_string(k), "top", {"l" + std::to_string(k), "r" + std::to_string(k)}});
    nodes.push_back({"l" + std::to_string(k), "left", {next}});
    nodes.push_back({"r" + std::to_string(k), "right", {next}});
  }
  nodes.push_back({"t" + std::to_string(count), "bottom", {}});
  return nodes;
}

void BM_PlanDiamondChain(benchmark::State& state) {
  const IncrementalGraphInputV0 graph{.nodes = diamond_chain(state.range(0)), .revision = {1}};
  for (auto _ : state) {
    ZavelIncrementalDatabaseV0 store;
    benchmark::DoNotOptimize(store.plan_and_upsert_graph_input(graph));
  }
}
BENCHMARK(BM_PlanDiamondChain)->Arg(64)->Unit(benchmark::kMicrosecond);

// Node i depends on up to three nodes of higher index, so the graph is
// acyclic; the draws come from a fixed generator.
std::vector<IncrementalNodeInputV0> random_dag(int64_t size) {
  uint64_t state = 88172645463325252ull;
  const auto next = [&state](uint64_t bound) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    return state % bound;
  };
  std::vector<IncrementalNodeInputV0> nodes;
  nodes.reserve(static_cast<std::size_t>(size));
  for (int64_t at = 0; at < size; ++at) {
    IncrementalNodeInputV0 node{.id = node_id(at), .digest = "d" + std::to_string(next(5))};
    const int64_t remaining = size - at - 1;
    for (uint64_t edge = remaining > 0 ? next(4) : 0; edge > 0; --edge) {
      node.dependency_ids.push_back(node_id(
          at + 1 +
          static_cast<int64_t>(next(static_cast<uint64_t>(std::min<int64_t>(remaining, 64))))));
    }
    nodes.push_back(std::move(node));
  }
  return nodes;
}

// Plans `nodes` as the first revision of a fresh store.
void plan_first_revision(benchmark::State& state, std::vector<IncrementalNodeInputV0> nodes) {
  const IncrementalGraphInputV0 graph{.nodes = std::move(nodes), .revision = {1}};
  for (auto _ : state) {
    ZavelIncrementalDatabaseV0 store;
    benchmark::DoNotOptimize(store.plan_and_upsert_graph_input(graph));
  }
  state.SetComplexityN(state.range(0));
}

// Re-plans `nodes` after editing the digest of the last one; reports how many
// nodes the plan found dirty (each one signature re-run).
void replan_after_last_node_edit(benchmark::State& state,
                                 std::vector<IncrementalNodeInputV0> nodes) {
  const IncrementalGraphInputV0 graph{.nodes = std::move(nodes), .revision = {1}};
  IncrementalGraphInputV0 edited = graph;
  edited.revision = {2};
  edited.nodes.back().digest = "edited";
  uint64_t dirty = 0;
  for (auto _ : state) {
    state.PauseTiming();
    ZavelIncrementalDatabaseV0 store;
    store.plan_and_upsert_graph_input(graph);
    state.ResumeTiming();
    dirty = store.plan_and_upsert_graph_input(edited).computation_plan.dirty_node_count;
  }
  state.counters["dirty"] = static_cast<double>(dirty);
  state.SetComplexityN(state.range(0));
}

void BM_PlanRandomDag(benchmark::State& state) {
  plan_first_revision(state, random_dag(state.range(0)));
}
BENCHMARK(BM_PlanRandomDag)
    ->RangeMultiplier(4)
    ->Range(6250, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The last node is a leaf.
void BM_ReplanRandomDagAfterLeafEdit(benchmark::State& state) {
  replan_after_last_node_edit(state, random_dag(state.range(0)));
}
BENCHMARK(BM_ReplanRandomDagAfterLeafEdit)
    ->RangeMultiplier(4)
    ->Range(6250, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// Rings of ten nodes (style modules that import each other), every member
// also depending on the first member of the next ring, so that the rings form
// one chain of components: a leaf edit in the last ring dirties every node.
std::vector<IncrementalNodeInputV0> chained_rings(int64_t size) {
  constexpr int64_t RING = 10;
  std::vector<IncrementalNodeInputV0> nodes;
  nodes.reserve(static_cast<std::size_t>(size));
  for (int64_t at = 0; at < size; ++at) {
    const int64_t first = at - at % RING;
    const int64_t end = std::min(first + RING, size);
    IncrementalNodeInputV0 node{.id = node_id(at), .digest = "d" + std::to_string(at % 7)};
    node.dependency_ids.push_back(node_id(at + 1 < end ? at + 1 : first));
    if (end < size) node.dependency_ids.push_back(node_id(end));
    nodes.push_back(std::move(node));
  }
  return nodes;
}

void BM_PlanChainedRings(benchmark::State& state) {
  plan_first_revision(state, chained_rings(state.range(0)));
}
BENCHMARK(BM_PlanChainedRings)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// The last node lies in the last ring: every ring is signed and labelled
// again.
void BM_ReplanChainedRingsAfterLeafEdit(benchmark::State& state) {
  replan_after_last_node_edit(state, chained_rings(state.range(0)));
}
BENCHMARK(BM_ReplanChainedRingsAfterLeafEdit)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

// One ring of up to 100,000 nodes: storing it and reading one signature, which
// signs the whole ring in one computation. Planning a ring that long is
// dominated by its alpha labels, quadratic as defined (BM_AlphaHashesRing).
void BM_SignRing(benchmark::State& state) {
  const IncrementalGraphInputV0 graph{.nodes = chain(state.range(0), true), .revision = {1}};
  for (auto _ : state) {
    ZavelIncrementalDatabaseV0 store;
    store.upsert_graph_input(graph);
    benchmark::DoNotOptimize(store.node_dirty_signature(node_id(0)));
  }
  state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_SignRing)
    ->RangeMultiplier(10)
    ->Range(1000, 100000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oN);

}  // namespace store

}  // namespace
