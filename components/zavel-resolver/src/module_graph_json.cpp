// The JSON forms of the module graph index: written once through a sink, and
// read back for the runtime query boundary.

#include "zavel-resolver/src/module_graph.hpp"

#include "json_reader/src/document_reading.hpp"
#include "json_reader/src/json_reader.hpp"
#include "json_writer/src/members.hpp"

#include <utility>

namespace zavel_resolver::module_graph {
namespace {

using json_reader::document::Json;
using json_writer::JsonSink;
using json_writer::write_member;

constexpr std::string_view MODULE_EXPECTATION = "struct ZavelResolverModuleGraphModuleV0";
constexpr std::string_view SUMMARY_EXPECTATION = "struct ZavelResolverModuleGraphSummaryV0";

ZavelResolverModuleGraphModuleV0 read_module(const Json& value, const std::string& path) {
  const json_reader::document::RecordReader record(value, path, MODULE_EXPECTATION);
  return {
      .style_file_path = record.text("styleFilePath"),
      .source_expression_ids = record.names("sourceExpressionIds"),
      .source_expression_kinds = record.names("sourceExpressionKinds"),
      .type_fact_expression_ids = record.names("typeFactExpressionIds"),
      .selector_names = record.names("selectorNames"),
      .canonical_selector_names = record.names("canonicalSelectorNames"),
      .has_source_input = record.flag("hasSourceInput"),
      .has_style_input = record.flag("hasStyleInput"),
      .has_type_fact_input = record.flag("hasTypeFactInput"),
  };
}

ZavelResolverModuleGraphSummaryV0 read_summary(const Json& value) {
  const json_reader::document::RecordReader record(value, "", SUMMARY_EXPECTATION);
  return {
      .schema_version = record.text("schemaVersion"),
      .product = record.text("product"),
      .input_version = record.text("inputVersion"),
      .module_count = record.count("moduleCount"),
      .source_expression_edge_count = record.count("sourceExpressionEdgeCount"),
      .type_fact_edge_count = record.count("typeFactEdgeCount"),
      .selector_count = record.count("selectorCount"),
      .unresolved_type_fact_count = record.count("unresolvedTypeFactCount"),
      .modules = record.records("modules", read_module),
      .unresolved_type_fact_expression_ids = record.names("unresolvedTypeFactExpressionIds"),
  };
}

}  // namespace

void write_json(JsonSink& sink, const ZavelResolverModuleGraphModuleV0& module) {
  sink.begin_object();
  write_member(sink, "styleFilePath", module.style_file_path);
  write_member(sink, "sourceExpressionIds", module.source_expression_ids);
  write_member(sink, "sourceExpressionKinds", module.source_expression_kinds);
  write_member(sink, "typeFactExpressionIds", module.type_fact_expression_ids);
  write_member(sink, "selectorNames", module.selector_names);
  write_member(sink, "canonicalSelectorNames", module.canonical_selector_names);
  write_member(sink, "hasSourceInput", module.has_source_input);
  write_member(sink, "hasStyleInput", module.has_style_input);
  write_member(sink, "hasTypeFactInput", module.has_type_fact_input);
  sink.end_object();
}

void write_json(JsonSink& sink, const ZavelResolverModuleGraphSummaryV0& summary) {
  sink.begin_object();
  write_member(sink, "schemaVersion", summary.schema_version);
  write_member(sink, "product", summary.product);
  write_member(sink, "inputVersion", summary.input_version);
  write_member(sink, "moduleCount", summary.module_count);
  write_member(sink, "sourceExpressionEdgeCount", summary.source_expression_edge_count);
  write_member(sink, "typeFactEdgeCount", summary.type_fact_edge_count);
  write_member(sink, "selectorCount", summary.selector_count);
  write_member(sink, "unresolvedTypeFactCount", summary.unresolved_type_fact_count);
  json_writer::write_record_member(sink, "modules", summary.modules);
  write_member(sink, "unresolvedTypeFactExpressionIds",
               summary.unresolved_type_fact_expression_ids);
  sink.end_object();
}

tl::expected<ZavelResolverModuleGraphModuleV0, std::string>
read_zavel_resolver_module_graph_module(std::string_view json_text) {
  return json_reader::document::read_checked_document(
      json_text, [](const Json& value) { return read_module(value, ""); });
}

tl::expected<ZavelResolverModuleGraphSummaryV0, std::string>
read_zavel_resolver_module_graph_summary(std::string_view json_text) {
  return json_reader::document::read_checked_document(json_text, read_summary);
}

}  // namespace zavel_resolver::module_graph
