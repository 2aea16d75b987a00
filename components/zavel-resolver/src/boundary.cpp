/*
 * Condenses one engine input into a flat set of counts. Two chains feed it: the producer signal
 * leads to the source resolution runtime index, and the module graph index leads to the runtime
 * query boundary. The intermediate results live only for the call; the returned record keeps the
 * version text and the numbers.
 */
#include "zavel-resolver/src/boundary.hpp"

#include "zavel-resolver/src/engine_input.hpp"
#include "zavel-resolver/src/module_graph.hpp"
#include "zavel-resolver/src/runtime_query.hpp"
#include "zavel-resolver/src/source_runtime.hpp"

namespace zavel_resolver::boundary {

ZavelResolverBoundarySummaryV0
summarize_zavel_resolver_boundary(const engine_input::EngineInputV2& input,
                                  const engine_input::EngineInputProducersV0& producers) {
  const auto signal = producers.summarize_source_resolution_canonical_producer_signal_input(input);
  const auto graph = module_graph::summarize_zavel_resolver_module_graph_index(input);
  // Takes the graph built above rather than the input, so the runtime query counts and the module
  // graph counts describe the same index.
  const auto queries = runtime_query::summarize_zavel_resolver_runtime_query_boundary(graph);
  // The producers are pure: the signal is asked for once and shared.
  const auto runtime = source_runtime::summarize_zavel_resolver_source_resolution_runtime(signal);
  // Designated initializers have to follow the member order of the struct in the header.
  return {
      .input_version = input.version,
      .source_resolution_query_count = signal.canonical_bundle.query_fragments.size(),
      .source_resolution_candidate_count = signal.canonical_bundle.candidates.size(),
      .source_resolution_evaluator_candidate_count = signal.evaluator_candidates.result_count,
      .module_graph_module_count = graph.module_count,
      .module_graph_source_expression_edge_count = graph.source_expression_edge_count,
      .runtime_query_module_count = queries.module_query_count,
      .runtime_query_ready_module_count = queries.fully_resolvable_module_count,
      .source_resolution_runtime_expression_count = runtime.expression_count,
      .source_resolution_runtime_resolved_expression_count = runtime.resolved_expression_count,
  };
}

}  // namespace zavel_resolver::boundary
