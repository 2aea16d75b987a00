/*
 * Derives one query per graph module from its three input flags, then tallies the queries and
 * names the gaps. Each query gets its status and its capability flags in the same branch, so the
 * two stay in step. The summary reads the "ready" tally back from the finished queries, but takes
 * the module total for the gaps from the graph's own count.
 */
#include "zavel-resolver/src/runtime_query.hpp"

#include "base/src/enum_text.hpp"
#include "zavel-resolver/src/module_graph.hpp"

namespace zavel_resolver::runtime_query {

std::string_view module_query_status_name(ModuleQueryStatusV0 status) {
  return base::enum_text(status);
}

ZavelResolverRuntimeModuleQueryV0 runtime_module_query_from_graph_module(
    const module_graph::ZavelResolverModuleGraphModuleV0& module) {
  // The capability flags start as false, and each branch below switches on only what its inputs
  // allow.
  ZavelResolverRuntimeModuleQueryV0 query{
      .style_file_path = module.style_file_path,
      .source_expression_ids = module.source_expression_ids,
      .type_fact_expression_ids = module.type_fact_expression_ids,
      .selector_names = module.selector_names,
      .canonical_selector_names = module.canonical_selector_names,
  };
  const bool source = module.has_source_input;
  const bool style = module.has_style_input;
  if (source && style) {
    query.status =
        module.has_type_fact_input ? ModuleQueryStatusV0::Ready : ModuleQueryStatusV0::Partial;
    query.can_resolve_source_expressions = true;
    query.can_check_type_fact_edges = module.has_type_fact_input;
    query.can_query_selector_names = true;
  } else if (source) {
    // Expression resolution and selector queries stay off without a style input, even when type
    // facts are present.
    query.status = ModuleQueryStatusV0::SourceOnly;
    query.can_check_type_fact_edges = module.has_type_fact_input;
  } else if (style) {
    query.status = ModuleQueryStatusV0::StyleOnly;
    query.can_query_selector_names = true;
  } else {
    // Shares its status with a source and style module that lacks type facts, but leaves all
    // capabilities off. A caller has to read the flags, not the status, to learn what a partial
    // module can answer.
    query.status = ModuleQueryStatusV0::Partial;
  }
  return query;
}

ZavelResolverRuntimeQueryBoundarySummaryV0 summarize_zavel_resolver_runtime_query_boundary(
    const module_graph::ZavelResolverModuleGraphSummaryV0& graph) {
  ZavelResolverRuntimeQueryBoundarySummaryV0 summary{
      .input_product = graph.product,
      .input_version = graph.input_version,
      .unresolved_type_fact_count = graph.unresolved_type_fact_count,
  };
  summary.module_queries.reserve(graph.modules.size());
  for (const auto& module : graph.modules) {
    summary.module_queries.push_back(runtime_module_query_from_graph_module(module));
    if (summary.module_queries.back().status == ModuleQueryStatusV0::Ready) {
      ++summary.fully_resolvable_module_count;
    }
    // A partial module enters none of the three tallies; their number is the query count less the
    // ready, source-only and style-only counts.
    if (module.has_source_input && !module.has_style_input) ++summary.source_only_module_count;
    if (module.has_style_input && !module.has_source_input) ++summary.style_only_module_count;
  }
  summary.module_query_count = summary.module_queries.size();
  // A module count of 0 cannot also satisfy the next test, because no unsigned tally is below 0,
  // so these two gaps exclude each other. With a count of 3 and 2 ready modules, only
  // "partialModuleCoverage" is added of the two.
  if (graph.module_count == 0) summary.blocking_gaps.emplace_back("emptyModuleGraph");
  if (summary.fully_resolvable_module_count < graph.module_count) {
    summary.blocking_gaps.emplace_back("partialModuleCoverage");
  }
  if (graph.unresolved_type_fact_count != 0) {
    summary.blocking_gaps.emplace_back("unresolvedTypeFactEdges");
  }
  return summary;
}

}  // namespace zavel_resolver::runtime_query
