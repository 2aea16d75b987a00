// The JSON forms of the Sass module-graph closure records, each written
// through its field table.

#include "zavel-semantic/src/sass_module_graph_closure.hpp"

#include "json_record/src/record.hpp"

namespace zavel_semantic::sass_module_graph {

using json_record::field;
using json_record::table;
using json_writer::JsonSink;

namespace {

using Edge = SassModuleGraphClosureEdgeV0;
// Each key is tied to a member pointer, so renaming a C++ field leaves the JSON key as it is:
// `kind` is written as "edgeKind" and `namespace_name` as "namespace". A field added to the struct
// but not here still compiles and still counts in `==`, yet is missing from the JSON.
constexpr auto EDGE = table<Edge>(
    field("fromStylePath", &Edge::from_style_path),
    field("targetStylePath", &Edge::target_style_path), field("edgeKind", &Edge::kind),
    field("depth", &Edge::depth), field("path", &Edge::path),
    field("namespaceKind", &Edge::namespace_kind), field("namespace", &Edge::namespace_name),
    field("forwardPrefix", &Edge::forward_prefix),
    field("visibilityFilterKind", &Edge::visibility_filter_kind),
    field("visibilityFilterNames", &Edge::visibility_filter_names),
    field("configurationSignature", &Edge::configuration_signature),
    field("configurationVariableCount", &Edge::configuration_variable_count),
    field("invalidConfigurationVariableNames", &Edge::invalid_configuration_variable_names),
    field("moduleInstanceIdentityKey", &Edge::module_instance_identity_key));

constexpr auto CYCLE = table<SassModuleCycleV0>(field("path", &SassModuleCycleV0::path));

using Summary = SassModuleGraphClosureSummaryV0;
// Readers need the last two keys to judge `edges`: with roots a, b and c and the limit reached at
// b, "truncated" is true and "truncatedAtRoot" is "b", so a's edges are complete, b's partial and
// c's absent.
constexpr auto SUMMARY = table<Summary>(
    field("edges", &Summary::edges), field("cycles", &Summary::cycles),
    field("truncated", &Summary::truncated), field("truncatedAtRoot", &Summary::truncated_at_root));

}  // namespace

// Overloads are chosen by record type, and the record is only read.
void write_json(JsonSink& sink, const SassModuleGraphClosureEdgeV0& edge) {
  json_record::write_object(sink, edge, EDGE);
}

void write_json(JsonSink& sink, const SassModuleCycleV0& cycle) {
  json_record::write_object(sink, cycle, CYCLE);
}

void write_json(JsonSink& sink, const SassModuleGraphClosureSummaryV0& summary) {
  json_record::write_object(sink, summary, SUMMARY);
}

}  // namespace zavel_semantic::sass_module_graph
