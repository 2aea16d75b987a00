#include "zavel-query-core/src/flow_runtime.hpp"

#include "zavel-engine-input-producers/src/engine_input.hpp"
#include "zavel-engine-input-producers/src/expression_domain.hpp"

#include <algorithm>
#include <cassert>
#include <utility>

namespace zavel_query_core {

namespace flow = zavel_abstract_value::flow;
using engine_input_producers::expression_domain::ExpressionDomainFlowGraphEntryV0;

ZavelQueryExpressionDomainIncrementalFlowAnalysisV0
ZavelQueryExpressionDomainFlowRuntimeV0::analyze_input(
    const engine_input_producers::EngineInputV2& input) {
  ++revision_;
  std::vector<ExpressionDomainFlowGraphEntryV0> graphs =
      engine_input_producers::expression_domain::collect_expression_domain_flow_graphs(input);

  // Drop first what the input lacks, so that a graph id that comes back
  // later starts from an empty store rather than from a stale one.
  std::vector<std::string_view> present;
  present.reserve(graphs.size());
  for (const ExpressionDomainFlowGraphEntryV0& graph : graphs) present.push_back(graph.graph_id);
  std::sort(present.begin(), present.end());
  // Both sides in byte order: one merge walk instead of a search per id.
  auto wanted = present.begin();
  for (auto held = graphs_.begin(); held != graphs_.end();) {
    while (wanted != present.end() && *wanted < held->first) ++wanted;
    if (wanted != present.end() && *wanted == held->first) {
      ++held;
    } else {
      held = graphs_.erase(held);
    }
  }

  ZavelQueryExpressionDomainIncrementalFlowAnalysisV0 record{.input_version = input.version,
                                                             .revision = revision_};
  record.analyses.reserve(graphs.size());
  for (ExpressionDomainFlowGraphEntryV0& graph : graphs) {
    GraphState& state = graphs_.try_emplace(graph.graph_id).first->second;
    auto analysis = flow::analyze_class_value_flow_incremental_with_database(
        graph.graph, state.database, state.analysis, {revision_});
    // The analysis refuses only a graph that repeats a node id, and these
    // graphs have one node each; it refuses before touching the store, so
    // the state stays as the last analysis left it.
    assert(analysis && "a one-node flow graph cannot repeat a node id");
    if (!analysis) continue;
    state.snapshot = analysis->next_snapshot;
    // A reused analysis is the one the state holds already.
    if (!analysis->reused_previous_analysis) state.analysis = analysis->analysis;
    if (analysis->incremental_plan.dirty_node_count != 0) ++record.dirty_graph_count;
    if (analysis->reused_previous_analysis) ++record.reused_graph_count;
    record.analyses.push_back({.graph_id = std::move(graph.graph_id),
                               .file_path = std::move(graph.file_path),
                               .analysis = std::move(*analysis)});
  }
  record.graph_count = record.analyses.size();
  return record;
}

std::vector<std::string_view> ZavelQueryExpressionDomainFlowRuntimeV0::held_graph_ids() const {
  std::vector<std::string_view> ids;
  ids.reserve(graphs_.size());
  for (const auto& [id, state] : graphs_) ids.push_back(id);
  return ids;
}

const zavel_incremental::IncrementalSnapshotV0*
ZavelQueryExpressionDomainFlowRuntimeV0::snapshot(std::string_view graph_id) const {
  const auto found = graphs_.find(graph_id);
  return found == graphs_.end() ? nullptr : &found->second.snapshot;
}

}  // namespace zavel_query_core
