/*
 * Projects summary edges onto hypergraph rows and records, relabels that projection into a second
 * wire form, and finds the cyclic groups among its nodes. Each edge is classified and given
 * "kind|path|name" node ids, then yields one row and one record tied by the same hyperedge id.
 * Records are matched to rows by that id and sorted before they are stored. The component report
 * works from the stored records alone, not from the rows, and so accepts either form. The
 * functions share no state beyond the values passed between them.
 */
#include "zavel-cross-file-summary/src/lib.hpp"

#include "zavel-cross-file-summary/src/named_graph_walks.hpp"

#include <algorithm>
#include <map>
#include <set>
#include <tuple>
#include <unordered_set>
#include <utility>

namespace zavel_cross_file_summary {
namespace {

// Joins the parts unescaped, so readers rely on the first two bars: "styleModule", "a.scss" and
// "-" give "styleModule|a.scss|-". The 2 in the reserve is for the bars.
std::string join_node_id(std::string_view kind, std::string_view path, std::string_view name) {
  std::string id;
  id.reserve(kind.size() + path.size() + name.size() + 2);
  id.append(kind).append("|").append(path).append("|").append(name);
  return id;
}

// `text` with its first `from` replaced by `to`; unchanged without one.
std::string replace_first(std::string text, std::string_view from, std::string_view to) {
  const std::size_t at = text.find(from);
  if (at != std::string::npos) text.replace(at, from.size(), to);
  return text;
}

// The record in the form of `product`, with its id's first `from` prefix
// text turned into `to`.
HypergraphSummaryEdgeRecordV0 relabel(HypergraphSummaryEdgeRecordV0 record, std::string_view from,
                                      std::string_view to, std::string_view product,
                                      std::string_view layer) {
  // The id is moved out and assigned back, so the text is edited without a copy. Layer marker and
  // feature gate both take `layer`, whatever the record held before.
  record.summary_edge_id = replace_first(std::move(record.summary_edge_id), from, to);
  record.product = product;
  record.layer_marker = layer;
  record.feature_gate = layer;
  return record;
}

// The path part of a node id: between the first and the second "|", or to
// the end when there is no second one; none without a "|".
std::optional<std::string_view> node_id_path(std::string_view node_id) {
  const std::size_t first = node_id.find('|');
  if (first == std::string_view::npos) return std::nullopt;
  const std::string_view rest = node_id.substr(first + 1);
  // Without a second bar `find` gives npos and `substr` keeps the whole rest. The result is a view
  // into the caller's text and must not outlive it.
  return rest.substr(0, rest.find('|'));
}

}  // namespace

// The four-iterator `equal` also compares lengths, so a missing or extra term gives false, as does
// the same set of labels in another order. Two empty lists agree.
bool ZavelQueryCrossFileSummaryEdgeV0::linear_provenance_round_trips_legacy_labels() const {
  return std::equal(provenance.begin(), provenance.end(), linear_provenance.terms.begin(),
                    linear_provenance.terms.end(),
                    [](const std::string& label, const auto& term) { return label == term.label; });
}

bool ZavelQueryCrossFileSummaryV0::linear_provenance_round_trips_legacy_labels() const {
  return std::all_of(edges.begin(), edges.end(), [](const ZavelQueryCrossFileSummaryEdgeV0& edge) {
    return edge.linear_provenance_round_trips_legacy_labels();
  });
}

// Builds the node id for one end of an edge from whichever optional fields are present. The two
// sides use different kind words: a "style" edge starts at a "styleModule" node but ends at a
// "styleSymbol" node, even for the same path and name. `canonical_scc_node_id` later bridges that
// difference.
std::string endpoint_node_id(const ZavelQueryCrossFileSummaryEdgeV0& edge, EndpointSideV0 side) {
  if (side == EndpointSideV0::From) {
    const std::string_view kind = edge.from_kind == "source"  ? "sourceModule"
                                  : edge.from_kind == "style" ? "styleModule"
                                                              : "foreignSymbol";
    // Each branch a view of its own: a conditional between a string and a
    // literal would make a temporary string that the view outlives.
    const std::string_view name = edge.owner_selector_name
                                      ? std::string_view(*edge.owner_selector_name)
                                  : edge.local_name ? std::string_view(*edge.local_name)
                                                    : std::string_view("-");
    return join_node_id(kind, edge.from_path, name);
  }
  // An edge without a target kind borrows the kind of its from side, and the path below falls back
  // in the same way, so an edge with neither points back into its own file.
  const std::string& kind_text = edge.target_kind ? *edge.target_kind : edge.from_kind;
  const std::string_view kind = kind_text == "source"  ? "sourceSymbol"
                                : kind_text == "style" ? "styleSymbol"
                                                       : "foreignSymbol";
  // Only the first target name can name the target node. The full list matters elsewhere, as the
  // sources of an expanding row.
  const std::string_view name = edge.remote_name ? std::string_view(*edge.remote_name)
                                : !edge.target_names.empty()
                                    ? std::string_view(edge.target_names.front())
                                    : std::string_view("-");
  return join_node_id(kind, edge.target_path ? *edge.target_path : edge.from_path, name);
}

// Matches the status text exactly, case included; any other status, the empty one too, is
// unsupported. The component report uses this to decide which records become graph edges.
bool summary_edge_has_supported_target(std::string_view status) {
  return status == "resolved" || status == "external" || status == "reachable" ||
         status == "localResolved" || status == "importResolved";
}

// Folds several spellings into one kind: "cssModulesValueImport" and "value" both give `Value`.
// Text not in the table, "foreignReference" included, ends as `ForeignReference`, whose rows do
// not expand names.
HypergraphEdgeKindV0 classify_summary_edge_kind(std::string_view edge_kind) {
  using enum HypergraphEdgeKindV0;
  static constexpr std::pair<std::string_view, HypergraphEdgeKindV0> KINDS[] = {
      {"composesLocal", ComposesLocal},
      {"composesGlobal", ComposesGlobal},
      {"composesExternal", ComposesExternal},
      {"cssModulesComposesImport", ComposesExternal},
      {"cssModulesComposesClosure", ComposesExternal},
      {"sassUse", SassUse},
      {"sassForward", SassForward},
      {"sassImport", SassImport},
      {"lessImport", LessImport},
      {"lessModuleGraphClosure", LessModuleGraphClosure},
      {"value", Value},
      {"cssModulesValueImport", Value},
      {"cssModulesValueClosure", Value},
      {"icss", Icss},
      {"cssModulesIcssImport", Icss},
      {"cssModulesIcssClosure", Icss},
  };
  for (const auto& [text, kind] : KINDS) {
    if (text == edge_kind) return kind;
  }
  return ForeignReference;
}

HypergraphIFDSSummaryEdgeV0 hypergraph_summary_edge_into_compatibility_wire_v0(
    HypergraphMonotoneFactPropagationSummaryEdgeV0 record) {
  return relabel(std::move(record), MONOTONE_SUMMARY_EDGE_ID_PREFIX, IFDS_SUMMARY_EDGE_ID_PREFIX,
                 IFDS_SUMMARY_EDGE_PRODUCT, IFDS_LAYER);
}

// Takes the record by reference and works on a copy, leaving the caller's record as it was; the
// opposite conversion consumes its argument instead.
HypergraphMonotoneFactPropagationSummaryEdgeV0
hypergraph_summary_edge_from_compatibility_wire_v0(const HypergraphIFDSSummaryEdgeV0& record) {
  return relabel(record, IFDS_SUMMARY_EDGE_ID_PREFIX, MONOTONE_SUMMARY_EDGE_ID_PREFIX,
                 MONOTONE_SUMMARY_EDGE_PRODUCT, MONOTONE_LAYER);
}

std::vector<HypergraphMonotoneFactPropagationSummaryEdgeV0>
tabulate_hypergraph_monotone_fact_propagation_summary_edges(
    std::span<const UnifiedHypergraphHyperedgeV0> rows,
    std::vector<HypergraphMonotoneFactPropagationSummaryEdgeV0> records) {
  // The set holds views into the rows' ids, so the rows must stay in place and unchanged until the
  // filter below has run.
  std::unordered_set<std::string_view> row_ids;
  row_ids.reserve(rows.size());
  for (const UnifiedHypergraphHyperedgeV0& row : rows) row_ids.insert(row.hyperedge_id);
  std::erase_if(records, [&](const HypergraphSummaryEdgeRecordV0& record) {
    return !row_ids.contains(record.hyperedge_id);
  });
  // Orders by edge id, then by hyperedge id, comparing bytes: "e10" comes before "e2". Records
  // equal in both keep their incoming order.
  std::stable_sort(
      records.begin(), records.end(),
      [](const HypergraphSummaryEdgeRecordV0& a, const HypergraphSummaryEdgeRecordV0& b) {
        return std::tie(a.edge_id, a.hyperedge_id) < std::tie(b.edge_id, b.hyperedge_id);
      });
  return records;
}

// Builds rows and records side by side in one pass over the edges, then sorts each list by its own
// key. The two orders may differ, so a record finds its row through the hyperedge id and not by
// position.
ZavelQueryUnifiedCrossFileHypergraphV0
summarize_zavel_query_unified_cross_file_monotone_fact_propagation_hypergraph(
    const ZavelQueryCrossFileSummaryV0& summary) {
  std::vector<UnifiedHypergraphHyperedgeV0> rows;
  std::vector<HypergraphSummaryEdgeRecordV0> records;
  std::set<std::string> node_ids;
  rows.reserve(summary.edges.size());
  records.reserve(summary.edges.size());
  for (const ZavelQueryCrossFileSummaryEdgeV0& edge : summary.edges) {
    const HypergraphEdgeKindV0 kind = classify_summary_edge_kind(edge.edge_kind);
    const bool expands_names = hypergraph_edge_kind_expands_names(kind);
    std::string from_node_id = endpoint_node_id(edge, EndpointSideV0::From);
    std::string target_node_id = endpoint_node_id(edge, EndpointSideV0::Target);
    std::vector<std::string> sources;
    // An expanding edge with target names takes those symbols as sources. A "value" edge with
    // names a and b and target path t.css gets "styleSymbol|t.css|a" and "styleSymbol|t.css|b".
    // Every other edge has its from node as the single source.
    if (expands_names && !edge.target_names.empty()) {
      const std::string& path = edge.target_path ? *edge.target_path : edge.from_path;
      sources.reserve(edge.target_names.size());
      for (const std::string& name : edge.target_names) {
        sources.push_back(join_node_id("styleSymbol", path, name));
      }
    } else {
      sources.push_back(from_node_id);
    }
    // The from node is counted even when target names replace it as source, so the node count can
    // exceed the number of nodes the rows mention. The set merges repeats across edges.
    node_ids.insert(from_node_id);
    node_ids.insert(target_node_id);
    node_ids.insert(sources.begin(), sources.end());
    std::string hyperedge_id = "hyperedge:";
    // Uses the classified kind's name, not the edge's own text, which the row keeps in
    // `edge_kind_name`. For a "cssModulesValueImport" edge e1 with one source the id reads
    // "hyperedge:value|e1|styleSymbol|t.css|a".
    hyperedge_id.append(hypergraph_edge_kind_name(kind))
        .append("|")
        .append(edge.edge_id)
        .append("|");
    for (std::size_t i = 0; i < sources.size(); ++i) {
      if (i > 0) hyperedge_id += '>';
      hyperedge_id += sources[i];
    }
    // The record is filled before the row because it copies the hyperedge id and target id that
    // the row then moves away. The from id can be moved here, since the node set and the sources
    // already have their copies.
    records.push_back(
        {.summary_edge_id = std::string(MONOTONE_SUMMARY_EDGE_ID_PREFIX) + edge.edge_id,
         .edge_id = edge.edge_id,
         .hyperedge_id = hyperedge_id,
         .from_node_id = std::move(from_node_id),
         .target_node_id = target_node_id,
         .provenance = edge.provenance,
         .linear_provenance = edge.linear_provenance,
         .status = edge.status,
         .edge_kind = kind});
    rows.push_back({.hyperedge_id = std::move(hyperedge_id),
                    .edge_id = edge.edge_id,
                    .source_node_ids = std::move(sources),
                    .target_node_id = std::move(target_node_id),
                    .edge_kind_name = edge.edge_kind,
                    .resolution = edge.status,
                    .expands_names = expands_names,
                    .edge_kind = kind});
  }
  std::stable_sort(
      rows.begin(), rows.end(),
      [](const UnifiedHypergraphHyperedgeV0& a, const UnifiedHypergraphHyperedgeV0& b) {
        return a.hyperedge_id < b.hyperedge_id;
      });
  ZavelQueryUnifiedCrossFileHypergraphV0 hypergraph;
  // The rows are only lent here, as a span; they are moved into the result last, after their size
  // has been read.
  hypergraph.summary_edges =
      tabulate_hypergraph_monotone_fact_propagation_summary_edges(rows, std::move(records));
  hypergraph.summary_edge_ids.reserve(hypergraph.summary_edges.size());
  for (const HypergraphSummaryEdgeRecordV0& record : hypergraph.summary_edges) {
    // These are the ids of the summary's own edges, without the record prefix, in the order of the
    // sorted records.
    hypergraph.summary_edge_ids.push_back(record.edge_id);
  }
  hypergraph.node_count = node_ids.size();
  hypergraph.hyperedge_count = rows.size();
  hypergraph.summary_edge_count = hypergraph.summary_edges.size();
  hypergraph.hyperedges = std::move(rows);
  return hypergraph;
}

// Runs the monotone projection and changes labels only. Node ids, hyperedge ids, counts and order
// stay as they were, so rows and records still match.
ZavelQueryUnifiedCrossFileHypergraphV0
summarize_zavel_query_unified_cross_file_hypergraph(const ZavelQueryCrossFileSummaryV0& summary) {
  ZavelQueryUnifiedCrossFileHypergraphV0 hypergraph =
      summarize_zavel_query_unified_cross_file_monotone_fact_propagation_hypergraph(summary);
  for (UnifiedHypergraphHyperedgeV0& row : hypergraph.hyperedges) {
    row.layer_marker = IFDS_LAYER;
    row.feature_gate = IFDS_LAYER;
  }
  for (HypergraphSummaryEdgeRecordV0& record : hypergraph.summary_edges) {
    // Moving a record into the call and assigning the result back is sound: the by-value parameter
    // has taken the contents before the assignment happens.
    record = hypergraph_summary_edge_into_compatibility_wire_v0(std::move(record));
  }
  hypergraph.projection = "hypergraphIfdsProjection";
  hypergraph.layer_marker = IFDS_LAYER;
  hypergraph.feature_gate = IFDS_LAYER;
  return hypergraph;
}

// Gives a named style symbol one id whichever end of an edge it came from.
// "styleModule|a.scss|btn" becomes "styleSymbol|a.scss|btn", while "styleModule|a.scss|-" stands
// for the module itself and stays. Without this a symbol would be one node as a target and another
// as a start, and a cycle through it would not close.
std::string canonical_scc_node_id(std::string_view node_id) {
  const std::size_t first = node_id.find('|');
  if (first == std::string_view::npos || node_id.substr(0, first) != "styleModule") {
    return std::string(node_id);
  }
  const std::size_t second = node_id.find('|', first + 1);
  if (second == std::string_view::npos || node_id.substr(second + 1) == "-") {
    return std::string(node_id);
  }
  // The tail starts at the first bar, so the separator comes along with path and name.
  return "styleSymbol" + std::string(node_id.substr(first));
}

// Reduces each supported record to one directed edge between canonical ids, splits that graph into
// components, and keeps those that contain a cycle. It borrows the records, so `hypergraph` must
// not change while it runs.
ZavelQueryUnifiedCrossFileSccReportV0 summarize_zavel_query_unified_cross_file_scc_report(
    const ZavelQueryUnifiedCrossFileHypergraphV0& hypergraph) {
  // The report reads ids, statuses and kinds, which both forms share, so the
  // records need no conversion back to the monotone form.
  struct SupportedEdge {
    const HypergraphSummaryEdgeRecordV0* record;
    std::string from;
    std::string target;
  };
  std::vector<SupportedEdge> supported;
  DirectedGraph graph;
  for (const HypergraphSummaryEdgeRecordV0& record : hypergraph.summary_edges) {
    if (!summary_edge_has_supported_target(record.status)) continue;
    SupportedEdge& edge =
        supported.emplace_back(SupportedEdge{&record, canonical_scc_node_id(record.from_node_id),
                                             canonical_scc_node_id(record.target_node_id)});
    // The bare look-up gives the target an entry even if no edge leaves it, so `graph.size()`
    // counts every node at the end.
    graph[edge.target];
    graph[edge.from].insert(edge.target);
  }
  const std::vector<std::vector<std::string>> components = collect_directed_graph_sccs(graph);
  // Keys are views into the strings of `components`, which stays const and alive for the rest of
  // the function.
  std::map<std::string_view, std::size_t> component_of;
  for (std::size_t i = 0; i < components.size(); ++i) {
    for (const std::string& node : components[i]) component_of.emplace(node, i);
  }
  // Each component's edges in record order: both ends inside it.
  std::vector<std::vector<const SupportedEdge*>> inside(components.size());
  // Pointers into `supported` are taken only now that it has stopped growing; taken in the loop
  // above, they could dangle after a reallocation.
  for (const SupportedEdge& edge : supported) {
    // `at` finds both ends, since each was made a key of the graph and every key lies in one
    // component.
    const std::size_t component = component_of.at(edge.from);
    if (component_of.at(edge.target) == component) inside[component].push_back(&edge);
  }
  ZavelQueryUnifiedCrossFileSccReportV0 report;
  for (std::size_t i = 0; i < components.size(); ++i) {
    const std::vector<const SupportedEdge*>& edges = inside[i];
    const bool closed_by_self_loop =
        std::any_of(edges.begin(), edges.end(),
                    [](const SupportedEdge* edge) { return edge->from == edge->target; });
    // A single node is cyclic only through an edge to itself. Two or more nodes in one component
    // always reach each other.
    if (components[i].size() < 2 && !closed_by_self_loop) continue;
    std::set<std::string> paths;
    for (const std::string& node : components[i]) {
      if (const auto path = node_id_path(node)) paths.emplace(*path);
    }
    std::set<std::string> kinds;
    std::set<std::string> edge_ids;
    for (const SupportedEdge* edge : edges) {
      kinds.emplace(hypergraph_edge_kind_name(edge->record->edge_kind));
      edge_ids.insert(edge->record->edge_id);
    }
    // Edges are counted per record, not per pair of nodes: two records from A to B and one back
    // give 3, though the graph's successor sets hold 2. Edge ids and kinds come from sets, so they
    // are ascending and without repeats.
    report.sccs.push_back({.node_count = components[i].size(),
                           .directed_edge_count = edges.size(),
                           .cross_file = paths.size() > 1,
                           .node_ids = components[i],
                           .style_paths = {paths.begin(), paths.end()},
                           .edge_kinds = {kinds.begin(), kinds.end()},
                           .summary_edge_ids = {edge_ids.begin(), edge_ids.end()}});
  }
  // Sorting comes before numbering, so the ids follow the ascending node lists and not the order
  // in which the components were closed.
  std::stable_sort(
      report.sccs.begin(), report.sccs.end(),
      [](const ZavelQueryCrossFileSccEvidenceV0& a, const ZavelQueryCrossFileSccEvidenceV0& b) {
        return std::tie(a.node_ids, a.summary_edge_ids) < std::tie(b.node_ids, b.summary_edge_ids);
      });
  for (std::size_t i = 0; i < report.sccs.size(); ++i) {
    report.sccs[i].scc_id = "exact-tarjan-scc:" + std::to_string(i + 1);
  }
  // The first two totals cover the whole supported graph, acyclic nodes and edges included; only
  // the last counts the components kept.
  report.node_count = graph.size();
  report.directed_edge_count = supported.size();
  report.scc_count = report.sccs.size();
  return report;
}

}  // namespace zavel_cross_file_summary
