#include "zavel-semantic/src/css_modules.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_semantic::css_modules {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_record_member;

void write_json(JsonSink& sink, const CssModulesSemanticCapabilitiesV0& capabilities) {
  sink.begin_object();
  write_member(sink, "parserFactSurfaceReady", capabilities.parser_fact_surface_ready);
  write_member(sink, "perFileSymbolSummaryReady", capabilities.per_file_symbol_summary_ready);
  write_member(sink, "composesEdgeSeedReady", capabilities.composes_edge_seed_ready);
  write_member(sink, "valueEdgeSeedReady", capabilities.value_edge_seed_ready);
  write_member(sink, "icssEdgeSeedReady", capabilities.icss_edge_seed_ready);
  write_member(sink, "animationEdgeSeedReady", capabilities.animation_edge_seed_ready);
  write_member(sink, "crossFileResolutionReady", capabilities.cross_file_resolution_ready);
  write_member(sink, "composesClosureReady", capabilities.composes_closure_ready);
  write_member(sink, "valueGraphResolutionReady", capabilities.value_graph_resolution_ready);
  write_member(sink, "cycleDetectionReady", capabilities.cycle_detection_ready);
  sink.end_object();
}

void write_json(JsonSink& sink, const CssModulesSemanticSummaryV0& summary) {
  sink.begin_object();
  write_member(sink, "schemaVersion", summary.schema_version);
  write_member(sink, "product", summary.product);
  write_member(sink, "status", summary.status);
  write_member(sink, "resolutionScope", summary.resolution_scope);
  write_member(sink, "classExportCount", summary.class_export_count);
  write_member(sink, "classExportNames", summary.class_export_names);
  write_member(sink, "composesEdgeSeedCount", summary.composes_edge_seed_count);
  write_member(sink, "composesLocalEdgeCount", summary.composes_local_edge_count);
  write_member(sink, "composesGlobalEdgeCount", summary.composes_global_edge_count);
  write_member(sink, "composesExternalEdgeCount", summary.composes_external_edge_count);
  write_member(sink, "composesTargetNames", summary.composes_target_names);
  write_member(sink, "composesImportSources", summary.composes_import_sources);
  write_member(sink, "valueEdgeSeedCount", summary.value_edge_seed_count);
  write_member(sink, "valueImportEdgeCount", summary.value_import_edge_count);
  write_member(sink, "valueDefinitionEdgeCount", summary.value_definition_edge_count);
  write_member(sink, "valueDefinitionNames", summary.value_definition_names);
  write_member(sink, "valueReferenceNames", summary.value_reference_names);
  write_member(sink, "valueImportSources", summary.value_import_sources);
  write_member(sink, "icssEdgeSeedCount", summary.icss_edge_seed_count);
  write_member(sink, "icssImportEdgeCount", summary.icss_import_edge_count);
  write_member(sink, "icssExportEdgeCount", summary.icss_export_edge_count);
  write_member(sink, "icssExportNames", summary.icss_export_names);
  write_member(sink, "icssImportLocalNames", summary.icss_import_local_names);
  write_member(sink, "icssImportRemoteNames", summary.icss_import_remote_names);
  write_member(sink, "icssImportSources", summary.icss_import_sources);
  write_member(sink, "keyframeNames", summary.keyframe_names);
  write_member(sink, "animationReferenceNames", summary.animation_reference_names);
  write_record_member(sink, "capabilities", summary.capabilities);
  write_member(sink, "nextPriorities", summary.next_priorities);
  sink.end_object();
}

}  // namespace zavel_semantic::css_modules
