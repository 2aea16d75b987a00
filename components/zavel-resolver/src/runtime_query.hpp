// The runtime query boundary: for each module of a module graph index, which
// runtime questions (source expressions, type-fact edges, selector names)
// can be answered, and what keeps the graph from being fully resolvable.
//
// Invariant: a pure function of the graph record, which may have been read
// back from JSON: the gaps follow the graph's counts, the queries its
// modules, even when the two disagree.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_resolver::module_graph {
struct ZavelResolverModuleGraphModuleV0;
struct ZavelResolverModuleGraphSummaryV0;
}  // namespace zavel_resolver::module_graph

namespace zavel_resolver::runtime_query {

inline constexpr std::string_view RUNTIME_QUERY_BOUNDARY_PRODUCT =
    "zavel-resolver.runtime-query-boundary";

enum class ModuleQueryStatusV0 : uint8_t { Ready, Partial, SourceOnly, StyleOnly };
constexpr std::array<std::string_view, 4> enum_texts(ModuleQueryStatusV0) {
  return {"ready", "partial", "sourceOnly", "styleOnly"};
}

/// The text of `status`, as listed by `enum_texts`.
std::string_view module_query_status_name(ModuleQueryStatusV0 status);

/// The runtime questions one module can answer.
struct ZavelResolverRuntimeModuleQueryV0 {
  std::string style_file_path{};
  std::vector<std::string> source_expression_ids{};
  std::vector<std::string> type_fact_expression_ids{};
  std::vector<std::string> selector_names{};
  std::vector<std::string> canonical_selector_names{};
  bool can_resolve_source_expressions = false;
  bool can_check_type_fact_edges = false;
  bool can_query_selector_names = false;
  ModuleQueryStatusV0 status = ModuleQueryStatusV0::Partial;
  bool operator==(const ZavelResolverRuntimeModuleQueryV0&) const = default;
};

struct ZavelResolverRuntimeQueryBoundarySummaryV0 {
  std::string input_product{};  // the graph's product
  std::string input_version{};  // the graph's input version
  uint64_t module_query_count = 0;
  uint64_t fully_resolvable_module_count = 0;  // queries with status "ready"
  uint64_t source_only_module_count = 0;
  uint64_t style_only_module_count = 0;
  uint64_t unresolved_type_fact_count = 0;  // the graph's
  /// "emptyModuleGraph", "partialModuleCoverage", "unresolvedTypeFactEdges",
  /// each only when it applies, in this order.
  std::vector<std::string> blocking_gaps{};
  std::vector<ZavelResolverRuntimeModuleQueryV0> module_queries{};  // module order
  bool operator==(const ZavelResolverRuntimeQueryBoundarySummaryV0&) const = default;
};

/// The module's names (not its kinds) and what its three input flags allow:
/// source and style make it "ready" with type facts and "partial" without;
/// source alone is "sourceOnly" (type-fact edges checkable when type facts
/// reached it), style alone "styleOnly", neither "partial". Never fails.
ZavelResolverRuntimeModuleQueryV0 runtime_module_query_from_graph_module(
    const module_graph::ZavelResolverModuleGraphModuleV0& module);

/// One query per module, their tallies and the gaps. Pure; never fails.
ZavelResolverRuntimeQueryBoundarySummaryV0 summarize_zavel_resolver_runtime_query_boundary(
    const module_graph::ZavelResolverModuleGraphSummaryV0& graph);

/// Writers of the JSON forms, keys in field order; the summary starts with
/// "schemaVersion" "0" and its product and lists its fixed runtime
/// capabilities before the gaps.
void write_json(json_writer::JsonSink& sink, const ZavelResolverRuntimeModuleQueryV0& query);
void write_json(json_writer::JsonSink& sink,
                const ZavelResolverRuntimeQueryBoundarySummaryV0& summary);

}  // namespace zavel_resolver::runtime_query
