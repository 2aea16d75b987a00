/*
 * Lays out summary records and component evidence as JSON by pairing each record type with a
 * constant table of key texts and member pointers. Each writer passes its record and the matching
 * table to the shared object writer, so the layout lives in the tables and not in the functions.
 * Key texts are literals independent of the member names, so renaming a member keeps the output,
 * while editing a literal changes what readers must look up. The tables have internal linkage and
 * are reached from outside only through the overloads.
 */
#include "zavel-cross-file-summary/src/lib.hpp"

#include "json_record/src/record.hpp"

namespace zavel_cross_file_summary {

using json_record::field;
using json_writer::JsonSink;

using KindCount = ZavelQueryCrossFileSummaryEdgeKindCountV0;
static constexpr auto KIND_COUNT = json_record::table<KindCount>(
    field("edgeKind", &KindCount::edge_kind), field("count", &KindCount::count));

using Capabilities = ZavelQueryCrossFileSummaryCapabilitiesV0;
// The flags are written as the producer set them. For instance, the round-trip flag is not
// recomputed from the edges' labels here.
static constexpr auto CAPABILITIES = json_record::table<Capabilities>(
    field("cssModulesComposesEdgesReady", &Capabilities::css_modules_composes_edges_ready),
    field("cssModulesValueEdgesReady", &Capabilities::css_modules_value_edges_ready),
    field("cssModulesIcssEdgesReady", &Capabilities::css_modules_icss_edges_ready),
    field("sassModuleEdgesReady", &Capabilities::sass_module_edges_ready),
    field("styleDesignTokenReferenceEdgesReady",
          &Capabilities::style_design_token_reference_edges_ready),
    field("sourceSelectorReferenceEdgesReady",
          &Capabilities::source_selector_reference_edges_ready),
    field("stableSummaryHashReady", &Capabilities::stable_summary_hash_ready),
    field("linearProvenanceReady", &Capabilities::linear_provenance_ready),
    field("linearProvenanceRoundTripReady", &Capabilities::linear_provenance_round_trip_ready),
    field("linearProvenanceSemiringLawsHold", &Capabilities::linear_provenance_semiring_laws_hold));

using Edge = ZavelQueryCrossFileSummaryEdgeV0;
// The fallback of an absent target to the from side is not applied here: an edge from "style"
// without a target kind gets a null targetKind, not "style". Both provenance forms are written,
// even when their labels agree.
static constexpr auto EDGE = json_record::table<Edge>(
    field("edgeId", &Edge::edge_id), field("edgeKind", &Edge::edge_kind),
    field("fromKind", &Edge::from_kind), field("fromPath", &Edge::from_path),
    field("targetKind", &Edge::target_kind), field("targetPath", &Edge::target_path),
    field("source", &Edge::source), field("ownerSelectorName", &Edge::owner_selector_name),
    field("localName", &Edge::local_name), field("remoteName", &Edge::remote_name),
    field("targetNames", &Edge::target_names), field("status", &Edge::status),
    field("provenance", &Edge::provenance), field("linearProvenance", &Edge::linear_provenance));

using Summary = ZavelQueryCrossFileSummaryV0;
// Counts and hash come from their own fields, not from the edge list: a summary_edge_count of 5
// beside two edges is written as 5.
static constexpr auto SUMMARY = json_record::table<Summary>(
    field("schemaVersion", &Summary::schema_version), field("product", &Summary::product),
    field("status", &Summary::status), field("summaryScope", &Summary::summary_scope),
    field("styleCount", &Summary::style_count),
    field("summaryEdgeCount", &Summary::summary_edge_count),
    field("edgeKindCounts", &Summary::edge_kind_counts),
    field("summaryHash", &Summary::summary_hash), field("edges", &Summary::edges),
    field("capabilities", &Summary::capabilities),
    field("nextPriorities", &Summary::next_priorities));

using SccEvidence = ZavelQueryCrossFileSccEvidenceV0;
// The fixed texts are string views, so whatever replaces their literal defaults must stay alive
// until the write is done.
static constexpr auto SCC_EVIDENCE = json_record::table<SccEvidence>(
    field("schemaVersion", &SccEvidence::schema_version), field("product", &SccEvidence::product),
    field("featureGate", &SccEvidence::feature_gate),
    field("claimLevel", &SccEvidence::claim_level),
    field("theoremClaimed", &SccEvidence::theorem_claimed),
    field("connectivityBackend", &SccEvidence::connectivity_backend),
    field("polylogBoundScope", &SccEvidence::polylog_bound_scope),
    field("sccId", &SccEvidence::scc_id), field("nodeCount", &SccEvidence::node_count),
    field("directedEdgeCount", &SccEvidence::directed_edge_count),
    field("crossFile", &SccEvidence::cross_file), field("nodeIds", &SccEvidence::node_ids),
    field("stylePaths", &SccEvidence::style_paths), field("edgeKinds", &SccEvidence::edge_kinds),
    field("summaryEdgeIds", &SccEvidence::summary_edge_ids));

void write_json(JsonSink& sink, const ZavelQueryCrossFileSummaryEdgeKindCountV0& count) {
  json_record::write_object(sink, count, KIND_COUNT);
}

void write_json(JsonSink& sink, const ZavelQueryCrossFileSummaryCapabilitiesV0& capabilities) {
  json_record::write_object(sink, capabilities, CAPABILITIES);
}

void write_json(JsonSink& sink, const ZavelQueryCrossFileSummaryEdgeV0& edge) {
  json_record::write_object(sink, edge, EDGE);
}

// The summary is only read, so counts, hash and capabilities must be filled in before this call.
void write_json(JsonSink& sink, const ZavelQueryCrossFileSummaryV0& summary) {
  json_record::write_object(sink, summary, SUMMARY);
}

// The scc_id is written as it stands; evidence not yet numbered would carry an empty one.
void write_json(JsonSink& sink, const ZavelQueryCrossFileSccEvidenceV0& evidence) {
  json_record::write_object(sink, evidence, SCC_EVIDENCE);
}

}  // namespace zavel_cross_file_summary
