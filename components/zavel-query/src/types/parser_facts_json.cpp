#include "zavel-query/src/types/parser_facts.hpp"

#include "json_writer/src/json_writer.hpp"
#include "json_writer/src/members.hpp"

#include <nlohmann/json.hpp>

namespace zavel_query::types {
namespace {

using json_writer::JsonSink;
using json_writer::write_member;
using json_writer::write_member_or_null;

void write_record(JsonSink& sink, const ZavelQueryCssModuleValueImportEdgeFactV0& edge);
void write_record(JsonSink& sink, const ZavelQueryCssModuleValueDefinitionEdgeFactV0& edge);
void write_record(JsonSink& sink, const ZavelQueryCssModuleComposesEdgeFactV0& edge);
void write_record(JsonSink& sink, const ZavelQueryIcssImportEdgeFactV0& edge);
void write_record(JsonSink& sink, const ZavelQueryIcssExportEdgeFactV0& edge);
void write_record(JsonSink& sink, const ZavelQuerySassSymbolFactV0& symbol);
void write_record(JsonSink& sink, const ZavelQuerySassSymbolResolutionEdgeV0& edge);
void write_record(JsonSink& sink, const ZavelQuerySassSymbolResolutionV0& resolution);
void write_record(JsonSink& sink, const ZavelQuerySassModuleEdgeFactV0& edge);

// One member of a record: names and counts as plain values, records and
// lists of records through `write_record`.
void write_field(JsonSink& sink, std::string_view key, const std::vector<std::string>& names) {
  write_member(sink, key, names);
}

void write_field(JsonSink& sink, std::string_view key, uint64_t count) {
  write_member(sink, key, count);
}

void write_field(JsonSink& sink, std::string_view key,
                 const ZavelQuerySassSymbolResolutionV0& resolution) {
  sink.key(key);
  write_record(sink, resolution);
}

template <class Record>
void write_field(JsonSink& sink, std::string_view key, const std::vector<Record>& records) {
  sink.key(key);
  sink.begin_array();
  for (const Record& record : records) write_record(sink, record);
  sink.end_array();
}

void write_record(JsonSink& sink, const ZavelQueryCssModuleValueImportEdgeFactV0& edge) {
  sink.begin_object();
  write_member(sink, "remoteName", edge.remote_name);
  write_member(sink, "localName", edge.local_name);
  write_member(sink, "importSource", edge.import_source);
  sink.end_object();
}

void write_record(JsonSink& sink, const ZavelQueryCssModuleValueDefinitionEdgeFactV0& edge) {
  sink.begin_object();
  write_member(sink, "definitionName", edge.definition_name);
  write_member(sink, "referenceNames", edge.reference_names);
  sink.end_object();
}

void write_record(JsonSink& sink, const ZavelQueryCssModuleComposesEdgeFactV0& edge) {
  sink.begin_object();
  write_member(sink, "kind", edge.kind);
  write_member(sink, "ownerSelectorNames", edge.owner_selector_names);
  write_member(sink, "targetNames", edge.target_names);
  write_member_or_null(sink, "importSource", edge.import_source);
  sink.end_object();
}

void write_record(JsonSink& sink, const ZavelQueryIcssImportEdgeFactV0& edge) {
  sink.begin_object();
  write_member(sink, "localName", edge.local_name);
  write_member(sink, "remoteName", edge.remote_name);
  write_member(sink, "importSource", edge.import_source);
  sink.end_object();
}

void write_record(JsonSink& sink, const ZavelQueryIcssExportEdgeFactV0& edge) {
  sink.begin_object();
  write_member(sink, "exportName", edge.export_name);
  write_member(sink, "referenceNames", edge.reference_names);
  sink.end_object();
}

void write_record(JsonSink& sink, const ZavelQuerySassSymbolFactV0& symbol) {
  sink.begin_object();
  write_member(sink, "kind", symbol.kind);
  write_member(sink, "symbolKind", symbol.symbol_kind);
  write_member(sink, "name", symbol.name);
  write_member(sink, "role", symbol.role);
  write_member_or_null(sink, "namespace", symbol.namespace_name);
  sink.end_object();
}

void write_record(JsonSink& sink, const ZavelQuerySassSymbolResolutionEdgeV0& edge) {
  sink.begin_object();
  write_member(sink, "symbolKind", edge.symbol_kind);
  write_member(sink, "name", edge.name);
  write_member_or_null(sink, "namespace", edge.namespace_name);
  write_member(sink, "referenceKind", edge.reference_kind);
  write_member(sink, "referenceRole", edge.reference_role);
  write_member(sink, "referenceSourceOrder", edge.reference_source_order);
  write_member_or_null(sink, "declarationKind", edge.declaration_kind);
  write_member_or_null(sink, "declarationSourceOrder", edge.declaration_source_order);
  write_member(sink, "status", edge.status);
  sink.end_object();
}

void write_record(JsonSink& sink, const ZavelQuerySassSymbolResolutionV0& resolution) {
  sink.begin_object();
  write_member(sink, "schemaVersion", resolution.schema_version);
  write_member(sink, "product", resolution.product);
  write_member(sink, "resolutionScope", resolution.resolution_scope);
  write_member(sink, "declarationCount", resolution.declaration_count);
  write_member(sink, "referenceCount", resolution.reference_count);
  write_member(sink, "resolvedReferenceCount", resolution.resolved_reference_count);
  write_member(sink, "unresolvedReferenceCount", resolution.unresolved_reference_count);
  write_field(sink, "edges", resolution.edges);
  const ZavelQuerySassSymbolResolutionCapabilitiesV0& capabilities = resolution.capabilities;
  sink.key("capabilities");
  sink.begin_object();
  write_member(sink, "sameFileLexicalResolutionReady",
               capabilities.same_file_lexical_resolution_ready);
  write_member(sink, "declarationBeforeReferenceReady",
               capabilities.declaration_before_reference_ready);
  write_member(sink, "unresolvedReferenceReportingReady",
               capabilities.unresolved_reference_reporting_ready);
  write_member(sink, "crossFileModuleResolutionReady",
               capabilities.cross_file_module_resolution_ready);
  sink.end_object();
  sink.end_object();
}

void write_record(JsonSink& sink, const ZavelQuerySassModuleEdgeFactV0& edge) {
  sink.begin_object();
  write_member(sink, "kind", edge.kind);
  write_member(sink, "source", edge.source);
  write_member_or_null(sink, "namespaceKind", edge.namespace_kind);
  write_member_or_null(sink, "namespace", edge.namespace_name);
  write_member_or_null(sink, "forwardPrefix", edge.forward_prefix);
  write_member_or_null(sink, "visibilityFilterKind", edge.visibility_filter_kind);
  write_member(sink, "visibilityFilterNames", edge.visibility_filter_names);
  sink.end_object();
}

}  // namespace

void write_json(JsonSink& sink, const ZavelQueryZavelParserStyleFactsV0& facts) {
  sink.begin_object();
  write_member(sink, "schemaVersion", facts.schema_version);
  write_member(sink, "product", facts.product);
  write_member(sink, "dialect", facts.dialect);
#define ZAVEL_STYLE_FACTS_FIELD(Type, member, key) write_field(sink, key, facts.body.member);
#include "zavel-parser/src/style_facts_fields.def"
#undef ZAVEL_STYLE_FACTS_FIELD
  sink.end_object();
}

nlohmann::ordered_json to_json(const ZavelQueryZavelParserStyleFactsV0& facts) {
  return json_writer::to_tree(facts);
}

}  // namespace zavel_query::types
