// Fact propagation over a 10,000-node hypergraph of style modules: 100
// modules of 100 symbols each, every module's root fanning out to its
// symbols, one symbol leading back to the root (a cycle per module), and the
// roots chained module to module, every tenth link a composes edge that grows
// the class set. Four events seed class values at the roots of modules 0, 25,
// 50 and 75. Measured: the batch propagation alone, and the exact run that
// gets the previous run's summary cache entry after one event changed.
#include "zavel-streaming-ifds/src/exact.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using zavel_streaming_ifds::AbstractClassValueV0;
using zavel_streaming_ifds::DemandSlicedMonotoneFactPropagationEventInputV0;
using zavel_streaming_ifds::HypergraphEdgeKindV0;
using zavel_streaming_ifds::UnifiedHypergraphHyperedgeV0;

constexpr int MODULES = 100;
constexpr int SYMBOLS = 100;

std::string symbol(int module, int at) {
  return "styleModule|m" + std::to_string(module) + ".css|" +
         (at == 0 ? std::string("root") : "s" + std::to_string(at));
}

std::vector<UnifiedHypergraphHyperedgeV0> module_graph() {
  std::vector<UnifiedHypergraphHyperedgeV0> rows;
  const auto add = [&rows](std::string from, std::string to, HypergraphEdgeKindV0 kind) {
    const std::string id = "edge" + std::to_string(rows.size());
    rows.push_back({.hyperedge_id = id,
                    .edge_id = id,
                    .source_node_ids = {std::move(from)},
                    .target_node_id = std::move(to),
                    .edge_kind = kind});
  };
  for (int module = 0; module < MODULES; ++module) {
    for (int at = 1; at < SYMBOLS; ++at) {
      add(symbol(module, 0), symbol(module, at), HypergraphEdgeKindV0::Value);
    }
    add(symbol(module, 1), symbol(module, 0), HypergraphEdgeKindV0::Icss);
    if (module + 1 < MODULES) {
      add(symbol(module, 0), symbol(module + 1, 0),
          module % 10 == 9 ? HypergraphEdgeKindV0::ComposesLocal : HypergraphEdgeKindV0::SassUse);
    }
  }
  return rows;
}

std::vector<DemandSlicedMonotoneFactPropagationEventInputV0> seeds(const std::string& last_value) {
  std::vector<DemandSlicedMonotoneFactPropagationEventInputV0> events;
  for (int module = 0; module < MODULES; module += 25) {
    const std::string value = module == 75 ? last_value : "class" + std::to_string(module);
    events.push_back(zavel_streaming_ifds::node_fact_event(
        "event" + std::to_string(module), 1, symbol(module, 0),
        AbstractClassValueV0{AbstractClassValueV0::Exact{value}}));
  }
  return events;
}

void BM_BatchPropagation(benchmark::State& state) {
  const auto table =
      zavel_streaming_ifds::demand_sliced_monotone_fact_propagation_transfer_table_v0(
          module_graph());
  const auto events = seeds("class75");
  std::size_t facts = 0;
  for (auto _ : state) {
    facts = zavel_streaming_ifds::propagate_monotone_facts_with_table(table, events, events.size())
                .value()
                .size();
    benchmark::DoNotOptimize(facts);
  }
  state.counters["facts"] = static_cast<double>(facts);
}
BENCHMARK(BM_BatchPropagation)->Unit(benchmark::kMillisecond);

void BM_ExactRunAfterOneEdit(benchmark::State& state) {
  const auto rows = module_graph();
  const zavel_streaming_ifds::DemandSlicedMonotoneFactPropagationExactBfsConnectivityBackendV0
      backend;
  const std::string start = symbol(0, 0);
  const auto first = zavel_streaming_ifds::run_demand_sliced_monotone_fact_propagation_exact_v0(
                         "first", start, rows, seeds("class75"), backend, {})
                         .value();
  const auto edited = seeds("edited75");
  uint64_t reused = 0;
  for (auto _ : state) {
    const auto report = zavel_streaming_ifds::run_demand_sliced_monotone_fact_propagation_exact_v0(
                            "second", start, rows, edited, backend, first.summary_cache_entries)
                            .value();
    reused = report.reused_fact_key_count;
    benchmark::DoNotOptimize(reused);
  }
  state.counters["reusedKeys"] = static_cast<double>(reused);
}
BENCHMARK(BM_ExactRunAfterOneEdit)->Unit(benchmark::kMillisecond);

}  // namespace
