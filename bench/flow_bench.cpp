// Class-value flow over a generated graph of 10,000 nodes (and a 1,000-node
// one to compare growth) with branches and loops: a cold analysis, and an
// analysis through the incremental store after a one-node edit, which should
// replay all but the nodes downstream of the edit (goal: at least 20 times
// faster than the cold one).
#include "zavel-abstract-value/src/flow.hpp"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

using namespace zavel_abstract_value;
using namespace zavel_abstract_value::flow;

constexpr int SEGMENTS_PER_CHAIN = 10;

ClassValueFlowNodeV0 make_node(std::string id, std::vector<std::string> predecessors,
                               FlowTransferKind kind, ExternalStringTypeFactsV0 facts = {}) {
  return {.id = std::move(id),
          .predecessor_ids = std::move(predecessors),
          .transfer = {.kind = kind, .facts = std::move(facts)}};
}

ExternalStringTypeFactsV0 literals(std::vector<std::string> values) {
  return {.kind = values.size() == 1 ? "exact" : "finiteSet", .values = std::move(values)};
}

// Each segment: a head (a fresh literal, or the previous segment's exit
// extended), a two-way branch and its join, a loop through a header, an exit
// refined by a prefix constraint, and a second literal source joined at the
// end. Segments chain in runs of ten. `edit` changes one literal of a
// segment in the middle of a run, about halfway through the graph.
ClassValueFlowGraphV0 generated_graph(int64_t segments, const std::string& edit) {
  const int64_t edited_segment = segments / 2 + SEGMENTS_PER_CHAIN / 2;
  ClassValueFlowGraphV0 graph;
  graph.nodes.reserve(static_cast<std::size_t>(segments) * 10);
  for (int64_t segment = 0; segment < segments; ++segment) {
    const std::string s = "s" + std::to_string(segment) + ".";
    const auto id = [&](const char* name) { return s + name; };
    if (segment % SEGMENTS_PER_CHAIN == 0) {
      graph.nodes.push_back(make_node(id("head"), {}, FlowTransferKind::AssignFacts,
                                      literals({"c" + std::to_string(segment)})));
    } else {
      graph.nodes.push_back(make_node(id("head"), {"s" + std::to_string(segment - 1) + ".exit"},
                                      FlowTransferKind::ConcatFacts, literals({"-n"})));
    }
    graph.nodes.push_back(
        make_node(id("left"), {id("head")}, FlowTransferKind::ConcatFacts, literals({"-a"})));
    graph.nodes.push_back(
        make_node(id("right"), {id("head")}, FlowTransferKind::ConcatFacts, literals({"-b"})));
    graph.nodes.push_back(
        make_node(id("branchJoin"), {id("left"), id("right")}, FlowTransferKind::Join));
    graph.nodes.push_back(
        make_node(id("loop"), {id("branchJoin"), id("body")}, FlowTransferKind::Join));
    graph.nodes.push_back(make_node(id("body"), {id("loop")}, FlowTransferKind::Join));
    graph.nodes.push_back(
        make_node(id("end"), {id("body")}, FlowTransferKind::ConcatFacts, literals({"-end"})));
    graph.nodes.push_back(
        make_node(id("refined"), {id("end")}, FlowTransferKind::RefineFacts,
                  {.kind = "constrained", .constraint_kind = "prefix", .prefix = "c"}));
    graph.nodes.push_back(make_node(id("other"), {}, FlowTransferKind::AssignFacts,
                                    literals({segment == edited_segment ? edit : "u", "v"})));
    graph.nodes.push_back(
        make_node(id("exit"), {id("refined"), id("other")}, FlowTransferKind::Join));
  }
  return graph;
}

void BM_FlowCold(benchmark::State& state) {
  const ClassValueFlowGraphV0 graph = generated_graph(state.range(0), "u");
  for (auto _ : state) benchmark::DoNotOptimize(analyze_class_value_flow(graph));
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(graph.nodes.size()));
}
BENCHMARK(BM_FlowCold)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_FlowIncrementalAfterOneNodeEdit(benchmark::State& state) {
  const ClassValueFlowGraphV0 graphs[] = {generated_graph(state.range(0), "u"),
                                          generated_graph(state.range(0), "w")};
  ClassValueFlowIncrementalStoreV0 store;
  // Each analysis takes the other graph than the one before, so every timed
  // one follows an edit.
  uint64_t revision = 1;
  benchmark::DoNotOptimize(
      analyze_class_value_flow_incremental_with_store(graphs[revision % 2], store, {revision}));
  for (auto _ : state) {
    ++revision;
    benchmark::DoNotOptimize(
        analyze_class_value_flow_incremental_with_store(graphs[revision % 2], store, {revision}));
  }
  state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(graphs[0].nodes.size()));
}
BENCHMARK(BM_FlowIncrementalAfterOneNodeEdit)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

}  // namespace
