// The JSON form of the resolver boundary summary, written once through a
// sink.

#include "zavel-resolver/src/boundary.hpp"

#include "json_record/src/record.hpp"

#include <array>

namespace zavel_resolver::boundary {

using json_record::constant;
using json_record::field;
using json_record::JsonSink;

using Summary = ZavelResolverBoundarySummaryV0;

// The sizes of these arrays are spelled out: an entry added without raising the size fails to
// compile, while one removed without lowering it leaves an empty text at the end of the list.
static constexpr std::array<std::string_view, 2> DELEGATED_PRODUCTS{
    "engine-input-producers.source-resolution-query-fragments",
    "engine-input-producers.source-resolution-canonical-producer"};

// These names are literals of their own: the module graph entry repeats the text of
// `MODULE_GRAPH_INDEX_PRODUCT`, so a rename there has to be carried over here by hand.
static constexpr std::array<std::string_view, 5> RESOLVER_OWNED_PRODUCTS{
    "zavel-resolver.module-graph-index", "zavel-resolver.runtime-query-boundary",
    "zavel-resolver.source-resolution-runtime-index", "zavel-resolver.style-module-resolution",
    "zavel-resolver.specifier-resolution-runtime"};

// Fixed text that no count influences: an input with no sources and no styles still lists the same
// surfaces.
static constexpr std::array<std::string_view, 10> READY_SURFACES{
    "resolverBoundarySummary",         "resolverModuleGraphIndex",
    "resolverRuntimeQueryBoundary",    "resolverSourceResolutionRuntimeIndex",
    "resolverStyleModuleResolution",   "resolverSpecifierResolutionRuntime",
    "resolverBundlerPathAliasMapping", "resolverTsconfigPathMapping",
    "sourceResolutionQueryFragments",  "sourceResolutionCanonicalProducerSignal"};

// Goes out under the key "cmeCoupledSurfaces", which does not follow the name of the constant.
static constexpr std::array<std::string_view, 2> ENGINE_INPUT_COUPLED_SURFACES{
    "EngineInputV2", "producerSourceResolutionRows"};

// Ties each JSON key to a member of the summary or to a constant. Keys are literals, so renaming a
// member leaves the JSON as it is, whereas editing a key changes what readers of it must look for.
// Constants have no member behind them, so two summaries compare equal on the version and counts
// alone.
static constexpr auto SUMMARY = json_record::table<Summary>(
    json_record::product_header("0", BOUNDARY_PRODUCT),
    constant("resolverName", std::string_view("zavel-resolver")),
    field("inputVersion", &Summary::input_version),
    constant("delegatedSourceResolutionProducts", DELEGATED_PRODUCTS),
    constant("resolverOwnedProducts", RESOLVER_OWNED_PRODUCTS),
    field("sourceResolutionQueryCount", &Summary::source_resolution_query_count),
    field("sourceResolutionCandidateCount", &Summary::source_resolution_candidate_count),
    field("sourceResolutionEvaluatorCandidateCount",
          &Summary::source_resolution_evaluator_candidate_count),
    field("moduleGraphModuleCount", &Summary::module_graph_module_count),
    field("moduleGraphSourceExpressionEdgeCount",
          &Summary::module_graph_source_expression_edge_count),
    field("runtimeQueryModuleCount", &Summary::runtime_query_module_count),
    field("runtimeQueryReadyModuleCount", &Summary::runtime_query_ready_module_count),
    field("sourceResolutionRuntimeExpressionCount",
          &Summary::source_resolution_runtime_expression_count),
    field("sourceResolutionRuntimeResolvedExpressionCount",
          &Summary::source_resolution_runtime_resolved_expression_count),
    constant("readySurfaces", READY_SURFACES),
    constant("cmeCoupledSurfaces", ENGINE_INPUT_COUPLED_SURFACES),
    constant("nextDecouplingTargets", std::array<std::string_view, 0>{}));

void write_json(JsonSink& sink, const ZavelResolverBoundarySummaryV0& summary) {
  // A member of the summary reaches the JSON through its row in `SUMMARY`, so a new count needs
  // both.
  json_record::write_object(sink, summary, SUMMARY);
}

}  // namespace zavel_resolver::boundary
