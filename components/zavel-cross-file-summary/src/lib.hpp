// The cross-file summary of style modules and what the graph analyses read
// off it: the summary records the query layer fills and writes, the node-id
// scheme of the unified cross-file hypergraph, the projection of every
// summary edge onto one hyperedge row and one summary-edge record, and the
// report of the strongly connected components that cross files.
//
// Invariants: every summary edge gives exactly one row and one record,
// whatever its kind or status; only the five supported statuses admit an edge
// to the component report. A node id is kind, "|", path, "|", name, with path
// and name copied as they are, so readers split an id at most twice. Texts
// that shape a result are ordered byte-wise. Nothing here fails: unknown kind
// texts are foreign, missing names are "-". Pure functions, any thread.
#pragma once

#include "zavel-abstract-value/src/semiring.hpp"
#include "zavel-cross-file-summary/src/hyperedge.hpp"

#include <array>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}

namespace zavel_cross_file_summary {

using zavel_abstract_value::semiring::NaturalCountLinearProvenanceV0;

/// One cross-file edge as the query layer found it. An absent `target_kind`
/// or `target_path` reads as the from side's.
struct ZavelQueryCrossFileSummaryEdgeV0 {
  std::string edge_id{};
  std::string edge_kind{};  // the producer's text, e.g. "cssModulesComposesImport"
  std::string from_kind{};  // "style", "source", anything else is foreign
  std::string from_path{};
  std::optional<std::string> target_kind{};
  std::optional<std::string> target_path{};
  std::optional<std::string> source{};  // a producer's label, never read here
  std::optional<std::string> owner_selector_name{};
  std::optional<std::string> local_name{};
  std::optional<std::string> remote_name{};
  std::vector<std::string> target_names{};  // producer's order
  std::string status{};
  std::vector<std::string> provenance{};
  NaturalCountLinearProvenanceV0 linear_provenance{};
  bool operator==(const ZavelQueryCrossFileSummaryEdgeV0&) const = default;

  /// Whether the labels of `linear_provenance`'s terms, in order, are
  /// exactly `provenance` (byte-equal, same length; both empty is true).
  bool linear_provenance_round_trips_legacy_labels() const;
};

/// How many edges of one kind text a summary holds.
struct ZavelQueryCrossFileSummaryEdgeKindCountV0 {
  std::string edge_kind{};
  uint64_t count = 0;
  bool operator==(const ZavelQueryCrossFileSummaryEdgeKindCountV0&) const = default;
};

/// What the producer of a summary could provide.
struct ZavelQueryCrossFileSummaryCapabilitiesV0 {
  bool css_modules_composes_edges_ready = false;
  bool css_modules_value_edges_ready = false;
  bool css_modules_icss_edges_ready = false;
  bool sass_module_edges_ready = false;
  bool style_design_token_reference_edges_ready = false;
  bool source_selector_reference_edges_ready = false;
  bool stable_summary_hash_ready = false;
  bool linear_provenance_ready = false;
  bool linear_provenance_round_trip_ready = false;
  bool linear_provenance_semiring_laws_hold = false;
  bool operator==(const ZavelQueryCrossFileSummaryCapabilitiesV0&) const = default;
};

/// The cross-file summary of one file ("summaryEdgeSeed",
/// "styleSemanticGraphBatch") or of the workspace ("workspaceSummaryEdgeSeed",
/// "workspaceStyleAndSource"). The counts and the hash are the producer's.
struct ZavelQueryCrossFileSummaryV0 {
  std::string schema_version = "0";
  std::string product = "zavel-query.cross-file-summary";
  std::string status{};
  std::string summary_scope{};
  uint64_t style_count = 0;
  uint64_t summary_edge_count = 0;
  std::vector<ZavelQueryCrossFileSummaryEdgeKindCountV0> edge_kind_counts{};
  std::string summary_hash{};
  std::vector<ZavelQueryCrossFileSummaryEdgeV0> edges{};  // producer's order
  ZavelQueryCrossFileSummaryCapabilitiesV0 capabilities{};
  std::vector<std::string> next_priorities{};
  bool operator==(const ZavelQueryCrossFileSummaryV0&) const = default;

  /// Whether every edge round-trips its labels; true without edges.
  bool linear_provenance_round_trips_legacy_labels() const;
};

/// Which end of an edge a node id names.
enum class EndpointSideV0 : uint8_t {
  /// "styleModule", "sourceModule" or "foreignSymbol" by `from_kind`, the
  /// from path, and the owner selector, else the local name, else "-".
  From,
  /// "styleSymbol", "sourceSymbol" or "foreignSymbol" by the target kind, the
  /// target path, and the remote name, else the first target name, else "-".
  Target,
};

/// The node id of one end of `edge`: kind, "|", path, "|", name.
std::string endpoint_node_id(const ZavelQueryCrossFileSummaryEdgeV0& edge, EndpointSideV0 side);

/// Whether an edge of `status` takes part in graph analyses: exactly
/// "resolved", "external", "reachable", "localResolved" and "importResolved",
/// byte for byte.
bool summary_edge_has_supported_target(std::string_view status);

/// The edge kind of a producer's kind text, matched byte for byte; the
/// closure and import spellings of CSS Modules join their kind, every other
/// text is "foreignReference".
HypergraphEdgeKindV0 classify_summary_edge_kind(std::string_view edge_kind);

inline constexpr std::string_view MONOTONE_SUMMARY_EDGE_ID_PREFIX =
    "monotone-fact-propagation-summary:";
inline constexpr std::string_view IFDS_SUMMARY_EDGE_ID_PREFIX = "ifds-summary:";
inline constexpr std::string_view MONOTONE_SUMMARY_EDGE_PRODUCT =
    "zavel-query.hypergraph-monotone-fact-propagation-summary-edge";
inline constexpr std::string_view IFDS_SUMMARY_EDGE_PRODUCT =
    "zavel-query.hypergraph-ifds-summary-edge";
inline constexpr std::string_view MONOTONE_LAYER = "hypergraph-monotone-fact-propagation";
inline constexpr std::string_view IFDS_LAYER = "hypergraph-ifds";

/// The record that ties a summary edge to its hyperedge row and keeps its
/// identity, status and provenance. One type serves both wire forms: the
/// monotone form the projection makes (`MONOTONE_SUMMARY_EDGE_PRODUCT`, both
/// labels `MONOTONE_LAYER`, id prefix "monotone-fact-propagation-summary:")
/// and the compatibility form of the unified hypergraph
/// (`IFDS_SUMMARY_EDGE_PRODUCT`, `IFDS_LAYER`, "ifds-summary:"); `product`
/// tells which. Only the conversions below change form.
struct HypergraphSummaryEdgeRecordV0 {
  std::string summary_edge_id{};
  std::string edge_id{};
  std::string hyperedge_id{};
  std::string from_node_id{};
  std::string target_node_id{};
  std::vector<std::string> provenance{};
  NaturalCountLinearProvenanceV0 linear_provenance{};
  std::string_view schema_version = "0";
  std::string_view product = MONOTONE_SUMMARY_EDGE_PRODUCT;
  std::string_view layer_marker = MONOTONE_LAYER;
  std::string_view feature_gate = MONOTONE_LAYER;
  std::string status{};
  HypergraphEdgeKindV0 edge_kind = HypergraphEdgeKindV0::ComposesLocal;
  bool operator==(const HypergraphSummaryEdgeRecordV0&) const = default;
};

/// The names of the two forms; both are `HypergraphSummaryEdgeRecordV0`.
using HypergraphMonotoneFactPropagationSummaryEdgeV0 = HypergraphSummaryEdgeRecordV0;
using HypergraphIFDSSummaryEdgeV0 = HypergraphSummaryEdgeRecordV0;

/// `record` in the compatibility form: the first
/// "monotone-fact-propagation-summary:" of its id, wherever it stands, becomes
/// "ifds-summary:" (an id without it stays), and product and labels change;
/// every other field is moved over.
HypergraphIFDSSummaryEdgeV0 hypergraph_summary_edge_into_compatibility_wire_v0(
    HypergraphMonotoneFactPropagationSummaryEdgeV0 record);

/// The reverse: a monotone record from a compatibility one, the first
/// "ifds-summary:" of the id turned back. Undoes the forward conversion for
/// every record the projection makes, whose ids start with the prefix.
HypergraphMonotoneFactPropagationSummaryEdgeV0
hypergraph_summary_edge_from_compatibility_wire_v0(const HypergraphIFDSSummaryEdgeV0& record);

/// The ten evidence labels every unified hypergraph carries, in order.
inline constexpr std::array<std::string_view, 10> UNIFIED_HYPERGRAPH_EVIDENCE_LABELS = {
    "P1.typeIntroduction",
    "P2.byteEqualAdjacencyProjection",
    "P3.sccUnification",
    "P4.summaryEdgeSetEquality",
    "P5.projectionHelper",
    "P6.closureBodySwitchOver",
    "P7.v0Publication",
    "batchConnectivityOracle",
    "streamingOracleWireCompatible",
    "composesTailOrderingUsesVec"};

/// The unified cross-file hypergraph of a summary, in the monotone form the
/// projection returns or in the compatibility form of the unified entry;
/// `projection`, the labels, the rows' labels and the records' form say which.
/// Kept in memory only.
struct ZavelQueryUnifiedCrossFileHypergraphV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-query.unified-cross-file-hypergraph";
  std::string_view projection = "hypergraphMonotoneFactPropagationProjection";
  std::string_view layer_marker = MONOTONE_LAYER;
  std::string_view feature_gate = MONOTONE_LAYER;
  uint64_t node_count = 0;  // distinct from, target and source ids
  uint64_t hyperedge_count = 0;
  uint64_t summary_edge_count = 0;
  std::vector<UnifiedHypergraphHyperedgeV0> hyperedges{};      // by `hyperedge_id`, stable
  std::vector<HypergraphSummaryEdgeRecordV0> summary_edges{};  // by edge id, then hyperedge id
  std::vector<std::string> summary_edge_ids{};                 // `edge_id` of each record
  std::array<std::string_view, 10> evidence_labels = UNIFIED_HYPERGRAPH_EVIDENCE_LABELS;
  bool operator==(const ZavelQueryUnifiedCrossFileHypergraphV0&) const = default;
};

/// The records among `records` whose `hyperedge_id` names one of `rows`,
/// sorted stably by edge id and then hyperedge id, byte-wise.
std::vector<HypergraphMonotoneFactPropagationSummaryEdgeV0>
tabulate_hypergraph_monotone_fact_propagation_summary_edges(
    std::span<const UnifiedHypergraphHyperedgeV0> rows,
    std::vector<HypergraphMonotoneFactPropagationSummaryEdgeV0> records);

/// The monotone projection of `summary`: per edge, in order, one row from its
/// sources to its target node and one record. The sources are the named
/// target symbols ("styleSymbol|" target path "|" name) when the kind expands
/// names and the edge lists some, else the from node. The row id is
/// "hyperedge:" kind name "|" edge id "|" sources joined by ">"; the row keeps
/// the producer's kind text and status. Rows come out sorted by id (stable),
/// records tabulated; nothing is merged or dropped.
ZavelQueryUnifiedCrossFileHypergraphV0
summarize_zavel_query_unified_cross_file_monotone_fact_propagation_hypergraph(
    const ZavelQueryCrossFileSummaryV0& summary);

/// The projection relabelled into the compatibility form: projection
/// "hypergraphIfdsProjection", every label "hypergraph-ifds", every record
/// converted; order, counts and ids unchanged.
ZavelQueryUnifiedCrossFileHypergraphV0
summarize_zavel_query_unified_cross_file_hypergraph(const ZavelQueryCrossFileSummaryV0& summary);

/// The id under which a node takes part in components: a "styleModule" id
/// with a name other than "-" becomes the "styleSymbol" id of the same path
/// and name (everything after the second "|", kept whole), so a selector's
/// module node meets its symbol node; every other text is returned as it is.
std::string canonical_scc_node_id(std::string_view node_id);

/// One reported component of the unified hypergraph, with its evidence.
struct ZavelQueryCrossFileSccEvidenceV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-query.cross-file-scc-evidence";
  std::string_view feature_gate = "cross-file-scc-v0";
  std::string_view claim_level = "fixtureWitnessExactTarjanScc";
  bool theorem_claimed = false;
  std::string_view connectivity_backend = "exactTarjanScc";
  std::string_view polylog_bound_scope = "notClaimedExactTraversal";
  std::string scc_id{};  // "exact-tarjan-scc:" and the 1-based report position
  uint64_t node_count = 0;
  uint64_t directed_edge_count = 0;             // supported records inside, repeats counted
  bool cross_file = false;                      // more than one path among the node ids
  std::vector<std::string> node_ids{};          // canonical, ascending
  std::vector<std::string> style_paths{};       // distinct, ascending
  std::vector<std::string> edge_kinds{};        // kind names, distinct, ascending
  std::vector<std::string> summary_edge_ids{};  // distinct, ascending
  bool operator==(const ZavelQueryCrossFileSccEvidenceV0&) const = default;
};

/// The components of a unified hypergraph that form dependency cycles.
/// Kept in memory only.
struct ZavelQueryUnifiedCrossFileSccReportV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-query.unified-cross-file-scc-report";
  std::string_view feature_gate = "cross-file-scc-v0";
  std::string_view claim_level = "fixtureWitnessExactTarjanScc";
  bool theorem_claimed = false;
  std::string_view connectivity_backend = "exactTarjanScc";
  std::string_view polylog_bound_scope = "notClaimedExactTraversal";
  uint64_t node_count = 0;           // nodes of the supported-edge graph
  uint64_t directed_edge_count = 0;  // supported records, repeats counted
  uint64_t scc_count = 0;
  std::vector<ZavelQueryCrossFileSccEvidenceV0> sccs{};
  std::array<std::string_view, 3> evidence_labels = {
      "exactTarjanSccBackend", "theorem_claimed=false",
      "polylog_bound_scope=notClaimedExactTraversal"};
  bool operator==(const ZavelQueryUnifiedCrossFileSccReportV0&) const = default;
};

/// The components of the graph whose edges are the supported records of
/// `hypergraph` (either form), between canonical node ids: those of two or
/// more nodes and those closed by a self-loop, sorted by node ids and then
/// edge ids and numbered in that order. An edge of an unsupported status is
/// not in the graph, so it neither joins nor counts.
ZavelQueryUnifiedCrossFileSccReportV0 summarize_zavel_query_unified_cross_file_scc_report(
    const ZavelQueryUnifiedCrossFileHypergraphV0& hypergraph);

/// Writers: one JSON object per record, keys in the order of the fields
/// (camelCase), an absent optional written as null, never left out; the
/// linear provenance by its own writer. The sink decides where the text goes
/// and how a failure of its output reaches the caller.
void write_json(json_writer::JsonSink& sink,
                const ZavelQueryCrossFileSummaryEdgeKindCountV0& count);
void write_json(json_writer::JsonSink& sink,
                const ZavelQueryCrossFileSummaryCapabilitiesV0& capabilities);
void write_json(json_writer::JsonSink& sink, const ZavelQueryCrossFileSummaryEdgeV0& edge);
void write_json(json_writer::JsonSink& sink, const ZavelQueryCrossFileSummaryV0& summary);
void write_json(json_writer::JsonSink& sink, const ZavelQueryCrossFileSccEvidenceV0& evidence);

}  // namespace zavel_cross_file_summary
