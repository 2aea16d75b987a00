// The JSON form of the resolver boundary summary, written once through a
// sink.

#include "zavel-resolver/src/boundary.hpp"

#include "json_writer/src/members.hpp"

#include <initializer_list>

namespace zavel_resolver::boundary {
namespace {

using json_writer::JsonSink;
using json_writer::write_member;

void write_names(JsonSink& sink, std::string_view key,
                 std::initializer_list<std::string_view> names) {
  sink.key(key);
  sink.begin_array();
  for (const std::string_view name : names) sink.string(name);
  sink.end_array();
}

}  // namespace

void write_json(JsonSink& sink, const ZavelResolverBoundarySummaryV0& summary) {
  sink.begin_object();
  write_member(sink, "schemaVersion", "0");
  write_member(sink, "product", BOUNDARY_PRODUCT);
  write_member(sink, "resolverName", "zavel-resolver");
  write_member(sink, "inputVersion", summary.input_version);
  write_names(sink, "delegatedSourceResolutionProducts",
              {"engine-input-producers.source-resolution-query-fragments",
               "engine-input-producers.source-resolution-canonical-producer"});
  write_names(sink, "resolverOwnedProducts",
              {"zavel-resolver.module-graph-index", "zavel-resolver.runtime-query-boundary",
               "zavel-resolver.source-resolution-runtime-index",
               "zavel-resolver.style-module-resolution",
               "zavel-resolver.specifier-resolution-runtime"});
  write_member(sink, "sourceResolutionQueryCount", summary.source_resolution_query_count);
  write_member(sink, "sourceResolutionCandidateCount", summary.source_resolution_candidate_count);
  write_member(sink, "sourceResolutionEvaluatorCandidateCount",
               summary.source_resolution_evaluator_candidate_count);
  write_member(sink, "moduleGraphModuleCount", summary.module_graph_module_count);
  write_member(sink, "moduleGraphSourceExpressionEdgeCount",
               summary.module_graph_source_expression_edge_count);
  write_member(sink, "runtimeQueryModuleCount", summary.runtime_query_module_count);
  write_member(sink, "runtimeQueryReadyModuleCount", summary.runtime_query_ready_module_count);
  write_member(sink, "sourceResolutionRuntimeExpressionCount",
               summary.source_resolution_runtime_expression_count);
  write_member(sink, "sourceResolutionRuntimeResolvedExpressionCount",
               summary.source_resolution_runtime_resolved_expression_count);
  write_names(sink, "readySurfaces",
              {"resolverBoundarySummary", "resolverModuleGraphIndex",
               "resolverRuntimeQueryBoundary", "resolverSourceResolutionRuntimeIndex",
               "resolverStyleModuleResolution", "resolverSpecifierResolutionRuntime",
               "resolverBundlerPathAliasMapping", "resolverTsconfigPathMapping",
               "sourceResolutionQueryFragments", "sourceResolutionCanonicalProducerSignal"});
  write_names(sink, "cmeCoupledSurfaces", {"EngineInputV2", "producerSourceResolutionRows"});
  write_names(sink, "nextDecouplingTargets", {});
  sink.end_object();
}

}  // namespace zavel_resolver::boundary
