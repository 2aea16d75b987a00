/*
 * Writes the CSS Modules semantic summary and its capability flags as JSON objects. Two constant
 * tables bind the JSON keys to struct members, and one write_json overload per struct passes the
 * value and its table to json_record::write_object, so changing the output means changing a table,
 * not a function.
 */
#include "zavel-semantic/src/css_modules.hpp"

#include "json_record/src/record.hpp"

namespace zavel_semantic::css_modules {

using json_record::field;
using json_record::table;
using json_writer::JsonSink;

namespace {

using Capabilities = CssModulesSemanticCapabilitiesV0;
// Some keys, such as composesClosureReady and cycleDetectionReady, also occur in the capability
// tables of the cross-file summaries. The flags here are members of a separate struct and can hold
// different values.
constexpr auto CAPABILITIES = table<Capabilities>(
    field("parserFactSurfaceReady", &Capabilities::parser_fact_surface_ready),
    field("perFileSymbolSummaryReady", &Capabilities::per_file_symbol_summary_ready),
    field("composesEdgeSeedReady", &Capabilities::composes_edge_seed_ready),
    field("valueEdgeSeedReady", &Capabilities::value_edge_seed_ready),
    field("icssEdgeSeedReady", &Capabilities::icss_edge_seed_ready),
    field("animationEdgeSeedReady", &Capabilities::animation_edge_seed_ready),
    field("crossFileResolutionReady", &Capabilities::cross_file_resolution_ready),
    field("composesClosureReady", &Capabilities::composes_closure_ready),
    field("valueGraphResolutionReady", &Capabilities::value_graph_resolution_ready),
    field("cycleDetectionReady", &Capabilities::cycle_detection_ready));

using Summary = CssModulesSemanticSummaryV0;
// Counts and name lists are separate members, written as they stand: classExportCount is not
// derived from classExportNames, so the code that fills the summary has to keep the two in
// agreement. The order of the fields here puts a count before the names it belongs to.
constexpr auto SUMMARY = table<Summary>(
    field("schemaVersion", &Summary::schema_version), field("product", &Summary::product),
    field("status", &Summary::status), field("resolutionScope", &Summary::resolution_scope),
    field("classExportCount", &Summary::class_export_count),
    field("classExportNames", &Summary::class_export_names),
    field("composesEdgeSeedCount", &Summary::composes_edge_seed_count),
    field("composesLocalEdgeCount", &Summary::composes_local_edge_count),
    field("composesGlobalEdgeCount", &Summary::composes_global_edge_count),
    field("composesExternalEdgeCount", &Summary::composes_external_edge_count),
    field("composesTargetNames", &Summary::composes_target_names),
    field("composesImportSources", &Summary::composes_import_sources),
    field("valueEdgeSeedCount", &Summary::value_edge_seed_count),
    field("valueImportEdgeCount", &Summary::value_import_edge_count),
    field("valueDefinitionEdgeCount", &Summary::value_definition_edge_count),
    field("valueDefinitionNames", &Summary::value_definition_names),
    field("valueReferenceNames", &Summary::value_reference_names),
    field("valueImportSources", &Summary::value_import_sources),
    field("icssEdgeSeedCount", &Summary::icss_edge_seed_count),
    field("icssImportEdgeCount", &Summary::icss_import_edge_count),
    field("icssExportEdgeCount", &Summary::icss_export_edge_count),
    field("icssExportNames", &Summary::icss_export_names),
    field("icssImportLocalNames", &Summary::icss_import_local_names),
    field("icssImportRemoteNames", &Summary::icss_import_remote_names),
    field("icssImportSources", &Summary::icss_import_sources),
    field("keyframeNames", &Summary::keyframe_names),
    field("animationReferenceNames", &Summary::animation_reference_names),
    field("capabilities", &Summary::capabilities),
    field("nextPriorities", &Summary::next_priorities));

}  // namespace

// Has external linkage so that other source files can call it, while the table it uses stays
// private to this one.
void write_json(JsonSink& sink, const CssModulesSemanticCapabilitiesV0& capabilities) {
  json_record::write_object(sink, capabilities, CAPABILITIES);
}

void write_json(JsonSink& sink, const CssModulesSemanticSummaryV0& summary) {
  json_record::write_object(sink, summary, SUMMARY);
}

}  // namespace zavel_semantic::css_modules
