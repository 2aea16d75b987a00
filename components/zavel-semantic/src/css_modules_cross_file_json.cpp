#include "zavel-semantic/src/css_modules_cross_file.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_semantic::css_modules_cross_file {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_member_or_null;
using json_writer::write_record_member;

namespace {

// The three closure edges share one field order and differ only in the keys
// of the two names.
template <class Edge>
void write_closure_edge(JsonSink& sink, const Edge& edge, std::string_view name_key,
                        std::string_view target_name_key) {
  const auto& [from, name, target, target_name, depth, path] = edge;
  sink.begin_object();
  write_member(sink, "fromStylePath", from);
  write_member(sink, name_key, name);
  write_member(sink, "targetStylePath", target);
  write_member(sink, target_name_key, target_name);
  write_member(sink, "depth", depth);
  write_member(sink, "path", path);
  sink.end_object();
}

void write_closure_counts(JsonSink& sink, const CssModulesCrossFileClosureSummaryV0& closure) {
  write_member(sink, "composesClosureEdgeCount", closure.composes_closure_edge_count);
  write_member(sink, "valueClosureEdgeCount", closure.value_closure_edge_count);
  write_member(sink, "icssClosureEdgeCount", closure.icss_closure_edge_count);
  write_member(sink, "composesCycleCount", closure.composes_cycle_count);
  write_member(sink, "valueCycleCount", closure.value_cycle_count);
  write_member(sink, "icssCycleCount", closure.icss_cycle_count);
}

void write_closure_lists(JsonSink& sink, const CssModulesCrossFileClosureSummaryV0& closure) {
  write_record_member(sink, "composesClosureEdges", closure.composes_closure_edges);
  write_record_member(sink, "valueClosureEdges", closure.value_closure_edges);
  write_record_member(sink, "icssClosureEdges", closure.icss_closure_edges);
  write_record_member(sink, "cycles", closure.cycles);
}

}  // namespace

void write_json(JsonSink& sink, const CssModulesImportEdgeResolutionV0& edge) {
  sink.begin_object();
  write_member(sink, "fromStylePath", edge.from_style_path);
  write_member(sink, "importKind", edge.import_kind);
  write_member(sink, "source", edge.source);
  write_member_or_null(sink, "resolvedStylePath", edge.resolved_style_path);
  write_member(sink, "status", edge.status);
  write_member_or_null(sink, "importGraphDistance", edge.import_graph_distance);
  write_member_or_null(sink, "importGraphOrder", edge.import_graph_order);
  write_member(sink, "importedNames", edge.imported_names);
  write_member(sink, "exportedNames", edge.exported_names);
  write_member(sink, "matchedNames", edge.matched_names);
  sink.end_object();
}

void write_json(JsonSink& sink, const CssModulesComposesClosureEdgeV0& edge) {
  write_closure_edge(sink, edge, "ownerSelectorName", "targetSelectorName");
}

void write_json(JsonSink& sink, const CssModulesValueClosureEdgeV0& edge) {
  write_closure_edge(sink, edge, "valueName", "targetValueName");
}

void write_json(JsonSink& sink, const CssModulesIcssClosureEdgeV0& edge) {
  write_closure_edge(sink, edge, "name", "targetName");
}

void write_json(JsonSink& sink, const CssModulesCycleV0& cycle) {
  sink.begin_object();
  write_member(sink, "kind", cycle.kind);
  write_member(sink, "path", cycle.path);
  sink.end_object();
}

void write_json(JsonSink& sink, const CssModulesCrossFileClosureCapabilitiesV0& capabilities) {
  sink.begin_object();
  write_member(sink, "composesClosureReady", capabilities.composes_closure_ready);
  write_member(sink, "valueClosureReady", capabilities.value_closure_ready);
  write_member(sink, "icssClosureReady", capabilities.icss_closure_ready);
  write_member(sink, "canonicalClassKeyMatchingReady",
               capabilities.canonical_class_key_matching_ready);
  write_member(sink, "cycleDetectionReady", capabilities.cycle_detection_ready);
  sink.end_object();
}

void write_json(JsonSink& sink, const CssModulesCrossFileClosureSummaryV0& summary) {
  sink.begin_object();
  write_closure_lists(sink, summary);
  write_member(sink, "schemaVersion", summary.schema_version);
  write_member(sink, "product", summary.product);
  write_member(sink, "status", summary.status);
  write_member(sink, "styleCount", summary.style_count);
  write_closure_counts(sink, summary);
  write_record_member(sink, "capabilities", summary.capabilities);
  sink.end_object();
}

void write_json(JsonSink& sink, const CssModulesCrossFileResolutionCapabilitiesV0& capabilities) {
  sink.begin_object();
  write_member(sink, "composesImportResolutionReady",
               capabilities.composes_import_resolution_ready);
  write_member(sink, "valueImportResolutionReady", capabilities.value_import_resolution_ready);
  write_member(sink, "icssImportResolutionReady", capabilities.icss_import_resolution_ready);
  write_member(sink, "importReachabilityReady", capabilities.import_reachability_ready);
  write_member(sink, "canonicalClassKeyMatchingReady",
               capabilities.canonical_class_key_matching_ready);
  write_member(sink, "composesClosureReady", capabilities.composes_closure_ready);
  write_member(sink, "valueClosureReady", capabilities.value_closure_ready);
  write_member(sink, "icssClosureReady", capabilities.icss_closure_ready);
  write_member(sink, "cycleDetectionReady", capabilities.cycle_detection_ready);
  sink.end_object();
}

void write_json(JsonSink& sink, const CssModulesCrossFileResolutionSummaryV0& summary) {
  sink.begin_object();
  write_member(sink, "schemaVersion", summary.schema_version);
  write_member(sink, "product", summary.product);
  write_member(sink, "status", summary.status);
  write_member(sink, "resolutionScope", summary.resolution_scope);
  write_member(sink, "styleCount", summary.style_count);
  write_member(sink, "importEdgeCount", summary.import_edge_count);
  write_member(sink, "resolvedImportEdgeCount", summary.resolved_import_edge_count);
  write_member(sink, "unresolvedImportEdgeCount", summary.unresolved_import_edge_count);
  write_member(sink, "matchedNameCount", summary.matched_name_count);
  write_record_member(sink, "edges", summary.edges);
  write_closure_counts(sink, summary.closure);
  write_closure_lists(sink, summary.closure);
  write_record_member(sink, "capabilities", summary.capabilities);
  write_member(sink, "nextPriorities", summary.next_priorities);
  sink.end_object();
}

}  // namespace zavel_semantic::css_modules_cross_file
