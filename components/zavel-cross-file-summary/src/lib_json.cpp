#include "zavel-cross-file-summary/src/lib.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

namespace zavel_cross_file_summary {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_member_or_null;
using json_writer::write_record_member;

void write_json(JsonSink& sink, const ZavelQueryCrossFileSummaryEdgeKindCountV0& count) {
  sink.begin_object();
  write_member(sink, "edgeKind", count.edge_kind);
  write_member(sink, "count", count.count);
  sink.end_object();
}

void write_json(JsonSink& sink, const ZavelQueryCrossFileSummaryCapabilitiesV0& capabilities) {
  sink.begin_object();
  write_member(sink, "cssModulesComposesEdgesReady", capabilities.css_modules_composes_edges_ready);
  write_member(sink, "cssModulesValueEdgesReady", capabilities.css_modules_value_edges_ready);
  write_member(sink, "cssModulesIcssEdgesReady", capabilities.css_modules_icss_edges_ready);
  write_member(sink, "sassModuleEdgesReady", capabilities.sass_module_edges_ready);
  write_member(sink, "styleDesignTokenReferenceEdgesReady",
               capabilities.style_design_token_reference_edges_ready);
  write_member(sink, "sourceSelectorReferenceEdgesReady",
               capabilities.source_selector_reference_edges_ready);
  write_member(sink, "stableSummaryHashReady", capabilities.stable_summary_hash_ready);
  write_member(sink, "linearProvenanceReady", capabilities.linear_provenance_ready);
  write_member(sink, "linearProvenanceRoundTripReady",
               capabilities.linear_provenance_round_trip_ready);
  write_member(sink, "linearProvenanceSemiringLawsHold",
               capabilities.linear_provenance_semiring_laws_hold);
  sink.end_object();
}

void write_json(JsonSink& sink, const ZavelQueryCrossFileSummaryEdgeV0& edge) {
  sink.begin_object();
  write_member(sink, "edgeId", edge.edge_id);
  write_member(sink, "edgeKind", edge.edge_kind);
  write_member(sink, "fromKind", edge.from_kind);
  write_member(sink, "fromPath", edge.from_path);
  write_member_or_null(sink, "targetKind", edge.target_kind);
  write_member_or_null(sink, "targetPath", edge.target_path);
  write_member_or_null(sink, "source", edge.source);
  write_member_or_null(sink, "ownerSelectorName", edge.owner_selector_name);
  write_member_or_null(sink, "localName", edge.local_name);
  write_member_or_null(sink, "remoteName", edge.remote_name);
  write_member(sink, "targetNames", edge.target_names);
  write_member(sink, "status", edge.status);
  write_member(sink, "provenance", edge.provenance);
  write_record_member(sink, "linearProvenance", edge.linear_provenance);
  sink.end_object();
}

void write_json(JsonSink& sink, const ZavelQueryCrossFileSummaryV0& summary) {
  sink.begin_object();
  write_member(sink, "schemaVersion", summary.schema_version);
  write_member(sink, "product", summary.product);
  write_member(sink, "status", summary.status);
  write_member(sink, "summaryScope", summary.summary_scope);
  write_member(sink, "styleCount", summary.style_count);
  write_member(sink, "summaryEdgeCount", summary.summary_edge_count);
  write_record_member(sink, "edgeKindCounts", summary.edge_kind_counts);
  write_member(sink, "summaryHash", summary.summary_hash);
  write_record_member(sink, "edges", summary.edges);
  write_record_member(sink, "capabilities", summary.capabilities);
  write_member(sink, "nextPriorities", summary.next_priorities);
  sink.end_object();
}

void write_json(JsonSink& sink, const ZavelQueryCrossFileSccEvidenceV0& evidence) {
  sink.begin_object();
  write_member(sink, "schemaVersion", evidence.schema_version);
  write_member(sink, "product", evidence.product);
  write_member(sink, "featureGate", evidence.feature_gate);
  write_member(sink, "claimLevel", evidence.claim_level);
  write_member(sink, "theoremClaimed", evidence.theorem_claimed);
  write_member(sink, "connectivityBackend", evidence.connectivity_backend);
  write_member(sink, "polylogBoundScope", evidence.polylog_bound_scope);
  write_member(sink, "sccId", evidence.scc_id);
  write_member(sink, "nodeCount", evidence.node_count);
  write_member(sink, "directedEdgeCount", evidence.directed_edge_count);
  write_member(sink, "crossFile", evidence.cross_file);
  write_member(sink, "nodeIds", evidence.node_ids);
  write_member(sink, "stylePaths", evidence.style_paths);
  write_member(sink, "edgeKinds", evidence.edge_kinds);
  write_member(sink, "summaryEdgeIds", evidence.summary_edge_ids);
  sink.end_object();
}

}  // namespace zavel_cross_file_summary
