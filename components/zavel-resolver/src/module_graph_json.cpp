// The JSON forms of the module graph index: written once through a sink, and
// read back for the runtime query boundary.

#include "zavel-resolver/src/module_graph.hpp"

#include "json_record/src/record.hpp"

namespace zavel_resolver::module_graph {

using json_record::field;
using json_record::JsonSink;

using Module = ZavelResolverModuleGraphModuleV0;
// Each JSON key is bound here to one struct member. write_json and read_json both pass this table,
// so renaming a key changes the written form and the form looked for on reading together.
static constexpr auto MODULE = json_record::named_table<Module>(
    "struct ZavelResolverModuleGraphModuleV0", field("styleFilePath", &Module::style_file_path),
    field("sourceExpressionIds", &Module::source_expression_ids),
    field("sourceExpressionKinds", &Module::source_expression_kinds),
    field("typeFactExpressionIds", &Module::type_fact_expression_ids),
    field("selectorNames", &Module::selector_names),
    field("canonicalSelectorNames", &Module::canonical_selector_names),
    field("hasSourceInput", &Module::has_source_input),
    field("hasStyleInput", &Module::has_style_input),
    field("hasTypeFactInput", &Module::has_type_fact_input));

using Summary = ZavelResolverModuleGraphSummaryV0;
// The counts are plain fields beside the lists. Nothing here derives moduleCount from modules or
// compares the two, so whoever fills a summary has to keep them in step.
static constexpr auto SUMMARY = json_record::named_table<Summary>(
    "struct ZavelResolverModuleGraphSummaryV0", field("schemaVersion", &Summary::schema_version),
    field("product", &Summary::product), field("inputVersion", &Summary::input_version),
    field("moduleCount", &Summary::module_count),
    field("sourceExpressionEdgeCount", &Summary::source_expression_edge_count),
    field("typeFactEdgeCount", &Summary::type_fact_edge_count),
    field("selectorCount", &Summary::selector_count),
    field("unresolvedTypeFactCount", &Summary::unresolved_type_fact_count),
    field("modules", &Summary::modules),
    field("unresolvedTypeFactExpressionIds", &Summary::unresolved_type_fact_expression_ids));

void write_json(JsonSink& sink, const ZavelResolverModuleGraphModuleV0& module) {
  json_record::write_object(sink, module, MODULE);
}

// The struct type picks the overload, and the overload picks the table, so a further record type
// needs its own table and its own pair of functions.
void write_json(JsonSink& sink, const ZavelResolverModuleGraphSummaryV0& summary) {
  json_record::write_object(sink, summary, SUMMARY);
}

// Internal linkage keeps this reader inside the file; other code enters through
// read_zavel_resolver_module_graph_module, which also turns the error into text.
static void read_json(json_record::JsonReader& reader, Module& module) {
  json_record::read_object(reader, module, MODULE);
}

static void read_json(json_record::JsonReader& reader, Summary& summary) {
  json_record::read_object(reader, summary, SUMMARY);
}

// Failure is returned as a value: map_error touches only the error side, running it through
// json_reader::describe to get the string, and passes a successfully read record on unchanged.
tl::expected<ZavelResolverModuleGraphModuleV0, std::string>
read_zavel_resolver_module_graph_module(std::string_view json_text) {
  return json_record::read_record<Module>(json_text).map_error(json_reader::describe);
}

tl::expected<ZavelResolverModuleGraphSummaryV0, std::string>
read_zavel_resolver_module_graph_summary(std::string_view json_text) {
  return json_record::read_record<Summary>(json_text).map_error(json_reader::describe);
}

}  // namespace zavel_resolver::module_graph
