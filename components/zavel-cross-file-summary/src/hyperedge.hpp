// The hyperedge row of the unified cross-file hypergraph: the one shape in
// which the graph of style modules and symbols reaches every reader, the
// summary's projection producing it and the fact propagation consuming it.
//
// Invariants: a row owns its texts; `edge_kind` alone decides how a fact
// crosses the edge, the other labels are carried for the row's builders.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_cross_file_summary {

/// How a cross-file edge relates its endpoints; the values are fixed.
enum class HypergraphEdgeKindV0 : uint8_t {
  ComposesLocal = 0,
  ComposesGlobal = 1,
  ComposesExternal = 2,
  SassUse = 3,
  SassForward = 4,
  SassImport = 5,
  LessImport = 6,
  LessModuleGraphClosure = 7,
  Value = 8,
  Icss = 9,
  ForeignReference = 10,
};

/// The camelCase name of a kind: "composesLocal" … "foreignReference".
std::string_view hypergraph_edge_kind_name(HypergraphEdgeKindV0 kind);

/// Whether an edge of `kind` that lists target names takes the named target
/// symbols as its sources: every kind but "lessModuleGraphClosure" and
/// "foreignReference".
bool hypergraph_edge_kind_expands_names(HypergraphEdgeKindV0 kind);

/// One hyperedge: facts holding at the sources reach the target.
struct UnifiedHypergraphHyperedgeV0 {
  std::string hyperedge_id{};
  std::string edge_id{};  // the summary edge's id in projected rows
  std::vector<std::string> source_node_ids{};  // builder's order, repeats possible
  std::string target_node_id{};
  std::string schema_version = "0";
  std::string product = "zavel-query.unified-hypergraph-hyperedge";
  std::string layer_marker = "hypergraph-monotone-fact-propagation";
  std::string feature_gate = "hypergraph-monotone-fact-propagation";
  std::string edge_kind_name{};  // as its producer wrote it
  std::string resolution{};      // the summary edge's status, "resolved", "known"
  bool expands_names = false;
  HypergraphEdgeKindV0 edge_kind = HypergraphEdgeKindV0::ComposesLocal;
  bool operator==(const UnifiedHypergraphHyperedgeV0&) const = default;
};

}  // namespace zavel_cross_file_summary
