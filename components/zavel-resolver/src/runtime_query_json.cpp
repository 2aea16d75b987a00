// The JSON forms of the runtime query boundary, each written once through a
// sink.

#include "zavel-resolver/src/runtime_query.hpp"

#include "json_record/src/record.hpp"

#include <array>

namespace zavel_resolver::runtime_query {

using json_record::constant;
using json_record::field;
using json_record::JsonSink;

using Query = ZavelResolverRuntimeModuleQueryV0;
// The order of the entries is the order of the keys in the output, so a new member belongs at the
// place where its key should appear. The three capability flags are written beside the status
// because "partial" alone does not tell which questions the module can answer.
static constexpr auto QUERY = json_record::table<Query>(
    field("styleFilePath", &Query::style_file_path),
    field("sourceExpressionIds", &Query::source_expression_ids),
    field("typeFactExpressionIds", &Query::type_fact_expression_ids),
    field("selectorNames", &Query::selector_names),
    field("canonicalSelectorNames", &Query::canonical_selector_names),
    field("canResolveSourceExpressions", &Query::can_resolve_source_expressions),
    field("canCheckTypeFactEdges", &Query::can_check_type_fact_edges),
    field("canQuerySelectorNames", &Query::can_query_selector_names),
    field("status", &Query::status));

using Summary = ZavelResolverRuntimeQueryBoundarySummaryV0;
// Writes 12 keys for a struct of 9 members: the header adds the schema version and the product,
// and the capability list is a constant. That list is the same for every summary, even one without
// modules; what a given module can answer stands in its own query. The array size must follow the
// number of names, since a size left too large would add empty strings without a compile error.
static constexpr auto SUMMARY = json_record::table<Summary>(
    json_record::product_header("0", RUNTIME_QUERY_BOUNDARY_PRODUCT),
    field("inputProduct", &Summary::input_product), field("inputVersion", &Summary::input_version),
    field("moduleQueryCount", &Summary::module_query_count),
    field("fullyResolvableModuleCount", &Summary::fully_resolvable_module_count),
    field("sourceOnlyModuleCount", &Summary::source_only_module_count),
    field("styleOnlyModuleCount", &Summary::style_only_module_count),
    field("unresolvedTypeFactCount", &Summary::unresolved_type_fact_count),
    constant("runtimeCapabilities",
             std::array<std::string_view, 4>{"moduleLookupByStylePath",
                                             "sourceExpressionEdgeLookup", "typeFactEdgeLookup",
                                             "selectorNameLookup"}),
    field("blockingGaps", &Summary::blocking_gaps),
    field("moduleQueries", &Summary::module_queries));

void write_json(JsonSink& sink, const ZavelResolverRuntimeModuleQueryV0& query) {
  json_record::write_object(sink, query, QUERY);
}

// The header and the capabilities come from the table alone, so comparing two summaries with ==
// does not involve them.
void write_json(JsonSink& sink, const ZavelResolverRuntimeQueryBoundarySummaryV0& summary) {
  json_record::write_object(sink, summary, SUMMARY);
}

}  // namespace zavel_resolver::runtime_query
