/*
 * Checks the path from cross-file summary edges to a unified hypergraph and on to a report of
 * strongly connected components, along with the JSON text of the records. Edges first become node
 * ids and classified rows under monotone labels; the unified form carries the same content under
 * the older wire labels, and the report reads its summary edges from that form. Most tests run a
 * table of cases under a trace name or id. Whole records, vectors and JSON strings are compared
 * where possible, so changes of order, default or label show up as well as changes of value.
 */
#include "zavel-cross-file-summary/src/lib.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_cross_file_summary {
namespace {

using Edge = ZavelQueryCrossFileSummaryEdgeV0;
using Ids = std::vector<std::string>;
using zavel_abstract_value::semiring::LinearProvenanceTermV0;

// Gives each label its own term with coefficient 1, in the order passed. Repeated labels are not
// merged, which matters because the round-trip check depends on order and count.
NaturalCountLinearProvenanceV0 linear_of(std::initializer_list<const char*> labels) {
  NaturalCountLinearProvenanceV0 linear;
  for (const char* label : labels) linear.terms.push_back({.coefficient = 1, .label = label});
  return linear;
}

// A resolved composes edge from a.css to b.css, the shape most rows vary.
Edge composes_edge(std::string id) {
  // This kind text is classified as ComposesExternal, a kind that expands its target names. The
  // edge runs from styleModule|a.css|card to styleSymbol|b.css|x, as the first target name stands
  // for the target when no remote name is set.
  return {.edge_id = std::move(id),
          .edge_kind = "cssModulesComposesImport",
          .from_kind = "style",
          .from_path = "a.css",
          .target_path = "b.css",
          .owner_selector_name = "card",
          .target_names = {"x", "y"},
          .status = "resolved"};
}

// An id is the kind, path and name joined by bars. The from side says Module and takes the owner
// selector, then the local name; the target side says Symbol and takes the remote name, then the
// first target name. With no name the last part is "-". A target without its own kind and path
// uses those of the from side, so an edge that has only a from path still gets two ids.
TEST(EndpointNodeId, KindPathAndNameOfEachSide) {
  struct Case {
    std::string name;
    Edge edge;
    std::string from;
    std::string target;
  };
  // Kind texts must match exactly: "styles" is not "style" and gives foreignSymbol on both sides.
  // Bars are not escaped, so a|b.css with the name c|d gives an id whose parts can't be told apart
  // by splitting; code that reads ids back must allow for that.
  const std::vector<Case> cases{
      {"owner selector before local name",
       {.from_kind = "style",
        .from_path = "a.module.css",
        .owner_selector_name = "btn",
        .local_name = "local"},
       "styleModule|a.module.css|btn",
       "styleSymbol|a.module.css|-"},
      {"local name alone",
       {.from_kind = "source", .from_path = "c.tsx", .local_name = "l"},
       "sourceModule|c.tsx|l",
       "sourceSymbol|c.tsx|-"},
      {"foreign kind text",
       {.from_kind = "styles", .from_path = "a.css"},
       "foreignSymbol|a.css|-",
       "foreignSymbol|a.css|-"},
      {"first target name without a remote name",
       {.from_kind = "style", .from_path = "a.css", .target_names = {"x", "y"}},
       "styleModule|a.css|-",
       "styleSymbol|a.css|x"},
      {"remote name first",
       {.from_kind = "style", .from_path = "a.css", .remote_name = "z", .target_names = {"x"}},
       "styleModule|a.css|-",
       "styleSymbol|a.css|z"},
      {"target side of its own",
       {.from_kind = "style",
        .from_path = "a.css",
        .target_kind = "source",
        .target_path = "b.tsx",
        .target_names = {"x"}},
       "styleModule|a.css|-",
       "sourceSymbol|b.tsx|x"},
      {"bars are copied as they are",
       {.from_kind = "style", .from_path = "a|b.css", .owner_selector_name = "c|d"},
       "styleModule|a|b.css|c|d",
       "styleSymbol|a|b.css|-"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(endpoint_node_id(c.edge, EndpointSideV0::From), c.from);
    EXPECT_EQ(endpoint_node_id(c.edge, EndpointSideV0::Target), c.target);
  }
}

// The match is on the whole text, with case and spaces counted, so "Resolved" and "resolved " both
// fail. The answer matters beyond this function: an edge with an unsupported status is left out of
// the component graph.
TEST(SupportedStatus, FiveExactTexts) {
  struct Case {
    std::string_view status;
    bool supported;
  };
  const Case cases[] = {
      {"resolved", true},
      {"external", true},
      {"reachable", true},
      {"localResolved", true},
      {"importResolved", true},
      {"Resolved", false},
      {"resolved ", false},
      {"unresolvedReference", false},
      {"", false},
  };
  for (const Case& c : cases) {
    // The quotes in the failure message make a trailing space or an empty status visible.
    EXPECT_EQ(summary_edge_has_supported_target(c.status), c.supported) << '"' << c.status << '"';
  }
}

// The id conversion replaces the monotone prefix wherever it first occurs, even after "x:", and
// leaves an id without it as it is. Product, layer marker and feature gate change to the wire
// labels, while provenance, status and kind are carried over.
TEST(SummaryEdgeWireForms, ConvertAndConvertBack) {
  struct Case {
    std::string id;
    std::string wire_id;
  };
  const Case cases[] = {
      {"monotone-fact-propagation-summary:e1", "ifds-summary:e1"},
      {"x:monotone-fact-propagation-summary:e1", "x:ifds-summary:e1"},
      {"e1", "e1"},
      // Only the first occurrence turns.
      {"monotone-fact-propagation-summary:monotone-fact-propagation-summary:",
       "ifds-summary:monotone-fact-propagation-summary:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    const HypergraphMonotoneFactPropagationSummaryEdgeV0 monotone{
        .summary_edge_id = c.id,
        .edge_id = "e1",
        .provenance = {"p"},
        .linear_provenance = linear_of({"p"}),
        .status = "external",
        .edge_kind = HypergraphEdgeKindV0::Icss};
    const HypergraphIFDSSummaryEdgeV0 wire =
        hypergraph_summary_edge_into_compatibility_wire_v0(monotone);
    EXPECT_EQ(wire.summary_edge_id, c.wire_id);
    EXPECT_EQ(wire.product, "zavel-query.hypergraph-ifds-summary-edge");
    EXPECT_EQ(wire.layer_marker, "hypergraph-ifds");
    EXPECT_EQ(wire.feature_gate, "hypergraph-ifds");
    EXPECT_EQ(wire.provenance, monotone.provenance);
    EXPECT_EQ(wire.status, "external");
    EXPECT_EQ(wire.edge_kind, HypergraphEdgeKindV0::Icss);
    // The way back is checked only for ids that start with the monotone prefix. There the whole
    // record is compared, not just its id, so a field dropped in either direction would fail here.
    if (c.id.starts_with(MONOTONE_SUMMARY_EDGE_ID_PREFIX)) {
      EXPECT_EQ(hypergraph_summary_edge_from_compatibility_wire_v0(wire), monotone);
    }
  }
}

// The legacy label list and the linear terms must agree in number and order. {a, b} against terms
// b, a fails although both hold the same labels, and an extra entry on either side fails too.
TEST(LinearProvenance, RoundTripsLegacyLabelsInOrder) {
  struct Case {
    std::string name;
    std::vector<std::string> labels;
    NaturalCountLinearProvenanceV0 linear;
    bool round_trips;
  };
  const std::vector<Case> cases{
      {"same labels", {"a", "b"}, linear_of({"a", "b"}), true},
      {"other order", {"a", "b"}, linear_of({"b", "a"}), false},
      {"a label without its term", {"a"}, linear_of({}), false},
      {"a term without its label", {}, linear_of({"a"}), false},
      {"both empty", {}, linear_of({}), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Edge edge{.provenance = c.labels, .linear_provenance = c.linear};
    EXPECT_EQ(edge.linear_provenance_round_trips_legacy_labels(), c.round_trips);
  }
  const Edge good{.provenance = {"a"}, .linear_provenance = linear_of({"a"})};
  const Edge bad{.provenance = {"a"}, .linear_provenance = linear_of({"b"})};
  // A summary round-trips when each of its edges does, so one bad edge after a good one is enough
  // to fail it, and a summary without edges passes. The edges are taken by value so that they can
  // be moved into the temporary summary.
  const auto summary_round_trips = [](std::vector<Edge> edges) {
    return ZavelQueryCrossFileSummaryV0{.edges = std::move(edges)}
        .linear_provenance_round_trips_legacy_labels();
  };
  EXPECT_TRUE(summary_round_trips({}));
  EXPECT_TRUE(summary_round_trips({good, good}));
  EXPECT_FALSE(summary_round_trips({good, bad}));
}

// Kinds that expand names replace the from node by one source per target name, built on the target
// path. The row id joins the kind name, the edge id and the sources, with ">" between sources. If
// there are no names to expand, the from node remains the single source.
TEST(MonotoneProjection, OneRowAndOneRecordPerEdge) {
  struct Case {
    std::string name;
    Edge edge;
    HypergraphEdgeKindV0 kind;
    Ids sources;
    std::string target;
    std::string hyperedge_id;
    // Counts distinct ids over the from node, the sources and the target. The composes import has
    // styleModule|a.css|card, x and y, with the target equal to x, which makes 3. When the target
    // kind is "source", the target no longer equals the style symbol x, which makes 4.
    uint64_t node_count;
  };
  Edge closure = composes_edge("e1");
  closure.edge_kind = "lessModuleGraphClosure";
  Edge foreign = composes_edge("e1");
  // Only the Less closure text has a kind of its own; this Sass text looks alike but is classified
  // as a foreign reference.
  foreign.edge_kind = "sassModuleGraphClosure";
  Edge unnamed = composes_edge("e1");
  unnamed.edge_kind = "composesLocal";
  // Without target names the target node ends in "-" as well, since there is no remote name to use
  // in their place.
  unnamed.target_names.clear();
  Edge named_elsewhere = composes_edge("e1");
  // This changes only the target node. The expanded sources are still built as style symbols, so
  // source and target ids differ even for the same path and name.
  named_elsewhere.target_kind = "source";
  const std::vector<Case> cases{
      {"composes import expands its names",
       composes_edge("e1"),
       HypergraphEdgeKindV0::ComposesExternal,
       {"styleSymbol|b.css|x", "styleSymbol|b.css|y"},
       "styleSymbol|b.css|x",
       "hyperedge:composesExternal|e1|styleSymbol|b.css|x>styleSymbol|b.css|y",
       3},
      {"a closure kind keeps its from node",
       closure,
       HypergraphEdgeKindV0::LessModuleGraphClosure,
       {"styleModule|a.css|card"},
       "styleSymbol|b.css|x",
       "hyperedge:lessModuleGraphClosure|e1|styleModule|a.css|card",
       2},
      {"an unknown kind text is foreign",
       foreign,
       HypergraphEdgeKindV0::ForeignReference,
       {"styleModule|a.css|card"},
       "styleSymbol|b.css|x",
       "hyperedge:foreignReference|e1|styleModule|a.css|card",
       2},
      {"no names to expand",
       unnamed,
       HypergraphEdgeKindV0::ComposesLocal,
       {"styleModule|a.css|card"},
       "styleSymbol|b.css|-",
       "hyperedge:composesLocal|e1|styleModule|a.css|card",
       2},
      // Expanded sources are style symbols whatever the target kind says.
      {"sources stay style symbols",
       named_elsewhere,
       HypergraphEdgeKindV0::ComposesExternal,
       {"styleSymbol|b.css|x", "styleSymbol|b.css|y"},
       "sourceSymbol|b.css|x",
       "hyperedge:composesExternal|e1|styleSymbol|b.css|x>styleSymbol|b.css|y",
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ZavelQueryUnifiedCrossFileHypergraphV0 hypergraph =
        summarize_zavel_query_unified_cross_file_monotone_fact_propagation_hypergraph(
            {.edges = {c.edge}});
    ASSERT_EQ(hypergraph.hyperedges.size(), 1u);
    ASSERT_EQ(hypergraph.summary_edges.size(), 1u);
    const UnifiedHypergraphHyperedgeV0& row = hypergraph.hyperedges[0];
    EXPECT_EQ(row.hyperedge_id, c.hyperedge_id);
    EXPECT_EQ(row.edge_id, "e1");
    EXPECT_EQ(row.source_node_ids, c.sources);
    EXPECT_EQ(row.target_node_id, c.target);
    EXPECT_EQ(row.edge_kind, c.kind);
    // The row keeps the edge's own kind text beside the classified kind. For
    // "sassModuleGraphClosure" this is the one place where the text survives, since the row id
    // already says foreignReference.
    EXPECT_EQ(row.edge_kind_name, c.edge.edge_kind);
    EXPECT_EQ(row.expands_names, hypergraph_edge_kind_expands_names(c.kind));
    EXPECT_EQ(row.resolution, "resolved");
    EXPECT_EQ(row.layer_marker, "hypergraph-monotone-fact-propagation");
    const HypergraphSummaryEdgeRecordV0& record = hypergraph.summary_edges[0];
    EXPECT_EQ(record.summary_edge_id, "monotone-fact-propagation-summary:e1");
    EXPECT_EQ(record.hyperedge_id, c.hyperedge_id);
    // The record keeps the owner's node as its from end even when the row has expanded sources.
    // The component report follows these two ends, so replacing them by the expanded sources would
    // lose the link from the owner to the name it composes.
    EXPECT_EQ(record.from_node_id, "styleModule|a.css|card");
    EXPECT_EQ(record.target_node_id, c.target);
    EXPECT_EQ(record.edge_kind, c.kind);
    EXPECT_EQ(record.product, "zavel-query.hypergraph-monotone-fact-propagation-summary-edge");
    EXPECT_EQ(hypergraph.node_count, c.node_count);
  }
}

// Several texts share one kind: "value", "cssModulesValueImport" and "cssModulesValueClosure" all
// become Value. The match is case-sensitive, and an unknown or empty text becomes ForeignReference
// instead of an error.
TEST(MonotoneProjection, ClassifiesEveryKindText) {
  struct Case {
    std::string_view text;
    HypergraphEdgeKindV0 kind;
  };
  using enum HypergraphEdgeKindV0;
  const Case cases[] = {
      {"composesLocal", ComposesLocal},
      {"composesGlobal", ComposesGlobal},
      {"composesExternal", ComposesExternal},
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
      {"styleDesignTokenReference", ForeignReference},
      {"SassUse", ForeignReference},
      {"", ForeignReference},
  };
  for (const Case& c : cases) EXPECT_EQ(classify_summary_edge_kind(c.text), c.kind) << c.text;
}

// Rows and records are sorted by different keys, so equal indexes need not mean the same edge. The
// input order is e2, e1, e2. Row ids begin with the kind name, and composesGlobal sorts before
// icss, which puts both e2 rows first; the records follow the edge id and start with e1.
TEST(MonotoneProjection, RowsByIdRecordsByEdgeId) {
  Edge icss = composes_edge("e1");
  icss.edge_kind = "icss";
  Edge global = composes_edge("e2");
  global.edge_kind = "composesGlobal";
  const ZavelQueryUnifiedCrossFileHypergraphV0 hypergraph =
      summarize_zavel_query_unified_cross_file_monotone_fact_propagation_hypergraph(
          {.edges = {global, icss, global}});
  ASSERT_EQ(hypergraph.hyperedges.size(), 3u);
  // Nothing merged: the repeated edge gives a second row with the same id.
  EXPECT_EQ(hypergraph.hyperedges[0].edge_kind, HypergraphEdgeKindV0::ComposesGlobal);
  EXPECT_EQ(hypergraph.hyperedges[1].hyperedge_id, hypergraph.hyperedges[0].hyperedge_id);
  EXPECT_EQ(hypergraph.hyperedges[2].edge_kind, HypergraphEdgeKindV0::Icss);
  // The list holds plain edge ids without the summary prefix, and the repeated e2 stays in it
  // twice.
  EXPECT_EQ(hypergraph.summary_edge_ids, (Ids{"e1", "e2", "e2"}));
  EXPECT_EQ(hypergraph.hyperedge_count, 3u);
  EXPECT_EQ(hypergraph.summary_edge_count, 3u);
}

// A record whose hyperedge id matches no row is dropped, as the one for h9 is. The others come out
// with edge ids ascending, and within e1 the record for h1 precedes those for h2. The two records
// equal in both ids are both kept, in their input order.
TEST(MonotoneProjection, TabulationKeepsRecordsOfKnownRows) {
  const std::vector<UnifiedHypergraphHyperedgeV0> rows{{.hyperedge_id = "h1"},
                                                       {.hyperedge_id = "h2"}};
  const std::vector<HypergraphSummaryEdgeRecordV0> records{
      {.edge_id = "e2", .hyperedge_id = "h2"},
      {.edge_id = "e1", .hyperedge_id = "h9"},
      {.edge_id = "e1", .hyperedge_id = "h2", .status = "first"},
      {.edge_id = "e1", .hyperedge_id = "h1"},
      {.edge_id = "e1", .hyperedge_id = "h2", .status = "second"},
  };
  const auto table = tabulate_hypergraph_monotone_fact_propagation_summary_edges(rows, records);
  const std::vector<HypergraphSummaryEdgeRecordV0> expected{records[3], records[2], records[4],
                                                            records[0]};
  EXPECT_EQ(table, expected);
}

// Both functions run on the same summary, so the monotone result serves as the reference. The
// edges go in as e2, e1 to show that the sorted order also holds after relabelling.
TEST(UnifiedHypergraph, RelabelsTheProjection) {
  const ZavelQueryCrossFileSummaryV0 summary{.edges = {composes_edge("e2"), composes_edge("e1")}};
  const auto monotone =
      summarize_zavel_query_unified_cross_file_monotone_fact_propagation_hypergraph(summary);
  const auto unified = summarize_zavel_query_unified_cross_file_hypergraph(summary);
  EXPECT_EQ(unified.projection, "hypergraphIfdsProjection");
  EXPECT_EQ(unified.layer_marker, "hypergraph-ifds");
  EXPECT_EQ(unified.feature_gate, "hypergraph-ifds");
  EXPECT_EQ(unified.node_count, monotone.node_count);
  EXPECT_EQ(unified.summary_edge_ids, (Ids{"e1", "e2"}));
  ASSERT_EQ(unified.hyperedges.size(), monotone.hyperedges.size());
  for (std::size_t i = 0; i < unified.hyperedges.size(); ++i) {
    UnifiedHypergraphHyperedgeV0 row = unified.hyperedges[i];
    EXPECT_EQ(row.layer_marker, "hypergraph-ifds");
    EXPECT_EQ(row.product, "zavel-query.unified-hypergraph-hyperedge");
    // Putting the monotone labels back on the copy lets the whole row be compared: nothing but
    // these two fields may differ between the two forms.
    row.layer_marker = row.feature_gate = "hypergraph-monotone-fact-propagation";
    EXPECT_EQ(row, monotone.hyperedges[i]);
  }
  ASSERT_EQ(unified.summary_edges.size(), monotone.summary_edges.size());
  for (std::size_t i = 0; i < unified.summary_edges.size(); ++i) {
    // This relies on summary_edge_ids running parallel to summary_edges: entry i is the bare edge
    // id of record i, so "e1" becomes "ifds-summary:e1".
    EXPECT_EQ(unified.summary_edges[i].summary_edge_id,
              "ifds-summary:" + monotone.summary_edge_ids[i]);
    EXPECT_EQ(hypergraph_summary_edge_from_compatibility_wire_v0(unified.summary_edges[i]),
              monotone.summary_edges[i]);
  }

  // A summary without edges still gives a labelled result: the projection name and the evidence
  // labels are present although there are no rows and no nodes.
  const auto empty = summarize_zavel_query_unified_cross_file_hypergraph({});
  EXPECT_TRUE(empty.hyperedges.empty());
  EXPECT_TRUE(empty.summary_edges.empty());
  EXPECT_EQ(empty.node_count, 0u);
  EXPECT_EQ(empty.projection, "hypergraphIfdsProjection");
  EXPECT_EQ(empty.evidence_labels.front(), "P1.typeIntroduction");
  EXPECT_EQ(empty.evidence_labels.back(), "composesTailOrderingUsesVec");
}

// From ends are written as styleModule ids and target ends as styleSymbol ids, so a selector would
// be two nodes and a cycle through it would never close. Ids with a name are therefore brought to
// the symbol form. The "-" placeholder is no name and stays a module, but an empty text after the
// second bar counts as a name. Everything past that bar belongs to the name, so a|b is kept whole,
// and source modules are left as they are.
TEST(CanonicalSccNodeId, StyleModulesWithANameMeetTheirSymbols) {
  struct Case {
    std::string_view id;
    std::string_view expected;
  };
  const Case cases[] = {
      {"styleModule|x.css|btn", "styleSymbol|x.css|btn"},
      {"styleModule|x.css|-", "styleModule|x.css|-"},
      {"sourceModule|y.tsx|btn", "sourceModule|y.tsx|btn"},
      {"styleModule|x.css|a|b", "styleSymbol|x.css|a|b"},
      {"styleModule|x.css", "styleModule|x.css"},
      {"styleModule|x.css|", "styleSymbol|x.css|"},
      {"StyleModule|x.css|btn", "StyleModule|x.css|btn"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(canonical_scc_node_id(c.id), c.expected) << c.id;
}

// A supported record between two node ids, as the report reads it.
HypergraphSummaryEdgeRecordV0 record_of(std::string edge_id, std::string from, std::string target,
                                        std::string status = "resolved",
                                        HypergraphEdgeKindV0 kind = HypergraphEdgeKindV0::Value) {
  // The summary id, hyperedge id and provenance keep their defaults, since the report tests here
  // check none of them.
  return {.edge_id = std::move(edge_id),
          .from_node_id = std::move(from),
          .target_node_id = std::move(target),
          .status = std::move(status),
          .edge_kind = kind};
}

// The report takes the unified form, so each record is converted to its wire form first. The
// hyperedges and the counts of the hypergraph stay unset, which means the node and edge counts of
// the report must come from the summary edges themselves.
ZavelQueryUnifiedCrossFileSccReportV0
report_of(std::vector<HypergraphSummaryEdgeRecordV0> records) {
  ZavelQueryUnifiedCrossFileHypergraphV0 hypergraph;
  for (HypergraphSummaryEdgeRecordV0& record : records) {
    hypergraph.summary_edges.push_back(hypergraph_summary_edge_into_compatibility_wire_v0(record));
  }
  return summarize_zavel_query_unified_cross_file_scc_report(hypergraph);
}

TEST(SccReport, OppositeEdgesAcrossFilesFormOneComponent) {
  // The module id of btn meets the symbol id of btn.
  const auto report = report_of({
      record_of("e2", "styleModule|a.css|btn", "styleSymbol|b.css|card", "resolved",
                HypergraphEdgeKindV0::ComposesExternal),
      record_of("e1", "styleModule|b.css|card", "styleSymbol|a.css|btn", "importResolved"),
      record_of("e3", "styleModule|b.css|card", "styleSymbol|c.css|tail"),
  });
  // Four ids become three nodes once module ids are canonical: btn in a.css, card in b.css and
  // tail in c.css.
  EXPECT_EQ(report.node_count, 3u);
  EXPECT_EQ(report.directed_edge_count, 3u);
  ASSERT_EQ(report.scc_count, 1u);
  const ZavelQueryCrossFileSccEvidenceV0& scc = report.sccs[0];
  EXPECT_EQ(scc.scc_id, "exact-tarjan-scc:1");
  EXPECT_EQ(scc.node_ids, (Ids{"styleSymbol|a.css|btn", "styleSymbol|b.css|card"}));
  EXPECT_EQ(scc.node_count, 2u);
  // Only edges with both ends inside the component count. The edge e3 leaves card for tail, which
  // has no way back, so the report counts 3 edges but the component 2.
  EXPECT_EQ(scc.directed_edge_count, 2u);
  EXPECT_TRUE(scc.cross_file);
  EXPECT_EQ(scc.style_paths, (Ids{"a.css", "b.css"}));
  EXPECT_EQ(scc.edge_kinds, (Ids{"composesExternal", "value"}));
  // The ids come out sorted although e2 was passed first, and e3 is missing for the same reason it
  // is missing from the count.
  EXPECT_EQ(scc.summary_edge_ids, (Ids{"e1", "e2"}));
}

// A component of one node is reported only if the node has an edge to itself; otherwise each node
// of a plain chain would show up as a cycle. The self-loop case starts from a module id and ends
// at a symbol id, so it becomes a loop only after both are made canonical. A component counts as
// cross-file when its nodes lie in more than one path.
TEST(SccReport, KeepsCyclesOfSupportedEdgesOnly) {
  struct Case {
    std::string name;
    std::vector<HypergraphSummaryEdgeRecordV0> records;
    std::vector<Ids> components;
    std::vector<bool> cross_file;
  };
  const std::vector<Case> cases{
      {"an unsupported edge is not in the graph",
       {record_of("e1", "styleSymbol|a.css|x", "styleSymbol|b.css|y"),
        record_of("e2", "styleSymbol|b.css|y", "styleSymbol|a.css|x", "unresolvedReference")},
       {},
       {}},
      {"a self-loop is a component of one",
       {record_of("e1", "styleModule|a.css|x", "styleSymbol|a.css|x")},
       {{"styleSymbol|a.css|x"}},
       {false}},
      {"a chain has no component to report",
       {record_of("e1", "styleSymbol|a.css|x", "styleSymbol|b.css|y")},
       {},
       {}},
      {"components are numbered by their node ids",
       {record_of("e1", "styleSymbol|z.css|p", "styleSymbol|z.css|q"),
        record_of("e2", "styleSymbol|z.css|q", "styleSymbol|z.css|p"),
        record_of("e3", "styleSymbol|a.css|p", "styleSymbol|b.css|q"),
        record_of("e4", "styleSymbol|b.css|q", "styleSymbol|a.css|p")},
       {{"styleSymbol|a.css|p", "styleSymbol|b.css|q"},
        {"styleSymbol|z.css|p", "styleSymbol|z.css|q"}},
       {true, false}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto report = report_of(c.records);
    std::vector<Ids> components;
    std::vector<bool> cross_file;
    // Collecting the results first keeps a wrong number of components from indexing past either
    // list; the comparison below then prints both in full. Numbers start at 1 and follow the
    // sorted node ids, so the a.css and b.css pair gets 1 although its edges were passed last.
    for (std::size_t i = 0; i < report.sccs.size(); ++i) {
      components.push_back(report.sccs[i].node_ids);
      cross_file.push_back(report.sccs[i].cross_file);
      EXPECT_EQ(report.sccs[i].scc_id, "exact-tarjan-scc:" + std::to_string(i + 1));
    }
    EXPECT_EQ(components, c.components);
    EXPECT_EQ(cross_file, c.cross_file);
    EXPECT_EQ(report.scc_count, c.components.size());
  }
}

// Runs the whole path from plain edges to the report. Card in a.css composes box in b.css and box
// composes card, so the two module ids on the from ends must meet the symbol ids on the target
// ends.
TEST(SccReport, ReadsTheUnifiedHypergraphOfASummary) {
  Edge there = composes_edge("e1");
  // The default names x and y would lead to nodes with no edge back, so the target has to be the
  // selector that owns the second edge.
  there.target_names = {"box"};
  Edge back{.edge_id = "e2",
            .edge_kind = "composesExternal",
            .from_kind = "style",
            .from_path = "b.css",
            .target_path = "a.css",
            .owner_selector_name = "box",
            .target_names = {"card"},
            .status = "external"};
  const auto report = summarize_zavel_query_unified_cross_file_scc_report(
      summarize_zavel_query_unified_cross_file_hypergraph({.edges = {there, back}}));
  ASSERT_EQ(report.sccs.size(), 1u);
  EXPECT_EQ(report.sccs[0].node_ids, (Ids{"styleSymbol|a.css|card", "styleSymbol|b.css|box"}));
  // The two edges have different kind texts but one classified kind, and the report lists that
  // kind's name once.
  EXPECT_EQ(report.sccs[0].edge_kinds, (Ids{"composesExternal"}));
}

// The overload of write_json is chosen by the type of the record, so this one helper serves edges,
// summaries, provenance and component evidence.
template <class Record> std::string compact_json(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// An optional without a value is written as null instead of being left out, so the set of keys and
// their order are the same for each edge.
TEST(SummaryJson, AbsentOptionalsAreNullInKeyOrder) {
  const Edge edge{.edge_id = "e1",
                  .edge_kind = "sassUse",
                  .from_kind = "style",
                  .from_path = "a.scss",
                  .target_names = {"x"},
                  .status = "resolved",
                  .provenance = {"p"},
                  .linear_provenance = linear_of({"p"})};
  // The provenance part is produced by the same writer, so this fixes where the value stands in
  // the edge but not what its own text looks like.
  EXPECT_EQ(compact_json(edge),
            R"({"edgeId":"e1","edgeKind":"sassUse","fromKind":"style","fromPath":"a.scss",)"
            R"("targetKind":null,"targetPath":null,"source":null,"ownerSelectorName":null,)"
            R"("localName":null,"remoteName":null,"targetNames":["x"],"status":"resolved",)"
            R"("provenance":["p"],"linearProvenance":)" +
                compact_json(edge.linear_provenance) + "}");
  Edge present = edge;
  present.target_kind = "source";
  present.remote_name = "r";
  const std::string text = compact_json(present);
  // Each search text includes a neighbouring key that is still null, which shows that setting one
  // optional neither moves nor fills the next.
  EXPECT_NE(text.find(R"("targetKind":"source","targetPath":null,)"), std::string::npos) << text;
  EXPECT_NE(text.find(R"("localName":null,"remoteName":"r",)"), std::string::npos) << text;
}

TEST(SummaryJson, SummaryRecordInKeyOrder) {
  // The numbers are deliberately not in step with the lists: a style count of 2 and a kind count
  // of 3 stand beside no edges. They must be written as stored, not worked out from the lists.
  const ZavelQueryCrossFileSummaryV0 summary{
      .status = "summaryEdgeSeed",
      .summary_scope = "styleSemanticGraphBatch",
      .style_count = 2,
      .summary_edge_count = 0,
      .edge_kind_counts = {{.edge_kind = "sassUse", .count = 3}},
      .summary_hash = "h",
      .capabilities = {.css_modules_composes_edges_ready = true,
                       .linear_provenance_semiring_laws_hold = true},
      .next_priorities = {"summaryEdgeEquivalenceGate"}};
  // Capabilities that were not set are written as false, and the empty edge list as [], so a
  // reader finds each key in place.
  EXPECT_EQ(compact_json(summary),
            R"({"schemaVersion":"0","product":"zavel-query.cross-file-summary",)"
            R"("status":"summaryEdgeSeed","summaryScope":"styleSemanticGraphBatch","styleCount":2,)"
            R"("summaryEdgeCount":0,"edgeKindCounts":[{"edgeKind":"sassUse","count":3}],)"
            R"("summaryHash":"h","edges":[],"capabilities":{"cssModulesComposesEdgesReady":true,)"
            R"("cssModulesValueEdgesReady":false,"cssModulesIcssEdgesReady":false,)"
            R"("sassModuleEdgesReady":false,"styleDesignTokenReferenceEdgesReady":false,)"
            R"("sourceSelectorReferenceEdgesReady":false,"stableSummaryHashReady":false,)"
            R"("linearProvenanceReady":false,"linearProvenanceRoundTripReady":false,)"
            R"("linearProvenanceSemiringLawsHold":true},)"
            R"("nextPriorities":["summaryEdgeEquivalenceGate"]})");
}

TEST(SummaryJson, SccEvidenceInKeyOrder) {
  // One edge from a node to itself is the smallest input that gives a component. The labels in the
  // expected text are not set here, so they come from the defaults of the evidence record, and the
  // kind is written by its name, "value".
  const auto report = report_of({record_of("e1", "styleSymbol|a.css|x", "styleSymbol|a.css|x")});
  ASSERT_EQ(report.sccs.size(), 1u);
  EXPECT_EQ(compact_json(report.sccs[0]),
            R"({"schemaVersion":"0","product":"zavel-query.cross-file-scc-evidence",)"
            R"("featureGate":"cross-file-scc-v0","claimLevel":"fixtureWitnessExactTarjanScc",)"
            R"("theoremClaimed":false,"connectivityBackend":"exactTarjanScc",)"
            R"("polylogBoundScope":"notClaimedExactTraversal","sccId":"exact-tarjan-scc:1",)"
            R"("nodeCount":1,"directedEdgeCount":1,"crossFile":false,)"
            R"("nodeIds":["styleSymbol|a.css|x"],"stylePaths":["a.css"],"edgeKinds":["value"],)"
            R"("summaryEdgeIds":["e1"]})");
}

}  // namespace
}  // namespace zavel_cross_file_summary
