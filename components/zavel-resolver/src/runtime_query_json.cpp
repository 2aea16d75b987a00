// The JSON forms of the runtime query boundary, each written once through a
// sink.

#include "zavel-resolver/src/runtime_query.hpp"

#include "json_writer/src/members.hpp"

namespace zavel_resolver::runtime_query {

using json_writer::JsonSink;
using json_writer::write_member;

void write_json(JsonSink& sink, const ZavelResolverRuntimeModuleQueryV0& query) {
  sink.begin_object();
  write_member(sink, "styleFilePath", query.style_file_path);
  write_member(sink, "sourceExpressionIds", query.source_expression_ids);
  write_member(sink, "typeFactExpressionIds", query.type_fact_expression_ids);
  write_member(sink, "selectorNames", query.selector_names);
  write_member(sink, "canonicalSelectorNames", query.canonical_selector_names);
  write_member(sink, "canResolveSourceExpressions", query.can_resolve_source_expressions);
  write_member(sink, "canCheckTypeFactEdges", query.can_check_type_fact_edges);
  write_member(sink, "canQuerySelectorNames", query.can_query_selector_names);
  write_member(sink, "status", module_query_status_name(query.status));
  sink.end_object();
}

void write_json(JsonSink& sink, const ZavelResolverRuntimeQueryBoundarySummaryV0& summary) {
  sink.begin_object();
  write_member(sink, "schemaVersion", "0");
  write_member(sink, "product", RUNTIME_QUERY_BOUNDARY_PRODUCT);
  write_member(sink, "inputProduct", summary.input_product);
  write_member(sink, "inputVersion", summary.input_version);
  write_member(sink, "moduleQueryCount", summary.module_query_count);
  write_member(sink, "fullyResolvableModuleCount", summary.fully_resolvable_module_count);
  write_member(sink, "sourceOnlyModuleCount", summary.source_only_module_count);
  write_member(sink, "styleOnlyModuleCount", summary.style_only_module_count);
  write_member(sink, "unresolvedTypeFactCount", summary.unresolved_type_fact_count);
  sink.key("runtimeCapabilities");
  sink.begin_array();
  for (const std::string_view capability : {"moduleLookupByStylePath", "sourceExpressionEdgeLookup",
                                            "typeFactEdgeLookup", "selectorNameLookup"}) {
    sink.string(capability);
  }
  sink.end_array();
  write_member(sink, "blockingGaps", summary.blocking_gaps);
  json_writer::write_record_member(sink, "moduleQueries", summary.module_queries);
  sink.end_object();
}

}  // namespace zavel_resolver::runtime_query
