// Revision planning's graph functions on long chains and rings, the shapes
// that make them expensive: alpha-equivalence labels (linear on an acyclic
// graph, node count + 1 passes on a cycle) and the shadow oracle's closure,
// which a reversed chain walks against its edges. Nodes per second.
#include "zavel-incremental/src/lib.hpp"

#include <benchmark/benchmark.h>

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

}  // namespace
