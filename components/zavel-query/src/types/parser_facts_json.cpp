#include "zavel-query/src/types/parser_facts.hpp"

#include "json_writer/src/json_writer.hpp"

#include <nlohmann/json.hpp>

namespace zavel_query::types {
namespace {

using json_writer::JsonSink;

// Small writers for the members every record repeats.
void write_string(JsonSink& sink, std::string_view key, std::string_view value) {
  sink.key(key);
  sink.string(value);
}

void write_count(JsonSink& sink, std::string_view key, uint64_t value) {
  sink.key(key);
  sink.unsigned_integer(value);
}

void write_flag(JsonSink& sink, std::string_view key, bool value) {
  sink.key(key);
  sink.boolean(value);
}

template <class Text>
void write_optional_string(JsonSink& sink, std::string_view key, const std::optional<Text>& value) {
  if (value) write_string(sink, key, *value);
}

void write_names(JsonSink& sink, std::string_view key, const std::vector<std::string>& names) {
  sink.key(key);
  sink.begin_array();
  for (const std::string& name : names) sink.string(name);
  sink.end_array();
}

void write_member(JsonSink& sink, const ZavelQueryCssModuleValueImportEdgeFactV0& edge);
void write_member(JsonSink& sink, const ZavelQueryCssModuleValueDefinitionEdgeFactV0& edge);
void write_member(JsonSink& sink, const ZavelQueryCssModuleComposesEdgeFactV0& edge);
void write_member(JsonSink& sink, const ZavelQueryIcssImportEdgeFactV0& edge);
void write_member(JsonSink& sink, const ZavelQueryIcssExportEdgeFactV0& edge);
void write_member(JsonSink& sink, const ZavelQuerySassSymbolFactV0& symbol);
void write_member(JsonSink& sink, const ZavelQuerySassSymbolResolutionEdgeV0& edge);
void write_member(JsonSink& sink, const ZavelQuerySassModuleEdgeFactV0& edge);

template <class Record>
void write_list(JsonSink& sink, std::string_view key, const std::vector<Record>& records) {
  sink.key(key);
  sink.begin_array();
  for (const Record& record : records) write_member(sink, record);
  sink.end_array();
}

void write_member(JsonSink& sink, const ZavelQueryCssModuleValueImportEdgeFactV0& edge) {
  sink.begin_object();
  write_string(sink, "remoteName", edge.remote_name);
  write_string(sink, "localName", edge.local_name);
  write_string(sink, "importSource", edge.import_source);
  sink.end_object();
}

void write_member(JsonSink& sink, const ZavelQueryCssModuleValueDefinitionEdgeFactV0& edge) {
  sink.begin_object();
  write_string(sink, "definitionName", edge.definition_name);
  write_names(sink, "referenceNames", edge.reference_names);
  sink.end_object();
}

void write_member(JsonSink& sink, const ZavelQueryCssModuleComposesEdgeFactV0& edge) {
  sink.begin_object();
  write_string(sink, "kind", edge.kind);
  write_names(sink, "ownerSelectorNames", edge.owner_selector_names);
  write_names(sink, "targetNames", edge.target_names);
  write_optional_string(sink, "importSource", edge.import_source);
  sink.end_object();
}

void write_member(JsonSink& sink, const ZavelQueryIcssImportEdgeFactV0& edge) {
  sink.begin_object();
  write_string(sink, "localName", edge.local_name);
  write_string(sink, "remoteName", edge.remote_name);
  write_string(sink, "importSource", edge.import_source);
  sink.end_object();
}

void write_member(JsonSink& sink, const ZavelQueryIcssExportEdgeFactV0& edge) {
  sink.begin_object();
  write_string(sink, "exportName", edge.export_name);
  write_names(sink, "referenceNames", edge.reference_names);
  sink.end_object();
}

void write_member(JsonSink& sink, const ZavelQuerySassSymbolFactV0& symbol) {
  sink.begin_object();
  write_string(sink, "kind", symbol.kind);
  write_string(sink, "symbolKind", symbol.symbol_kind);
  write_string(sink, "name", symbol.name);
  write_string(sink, "role", symbol.role);
  write_optional_string(sink, "namespace", symbol.namespace_name);
  sink.end_object();
}

void write_member(JsonSink& sink, const ZavelQuerySassSymbolResolutionEdgeV0& edge) {
  sink.begin_object();
  write_string(sink, "symbolKind", edge.symbol_kind);
  write_string(sink, "name", edge.name);
  write_optional_string(sink, "namespace", edge.namespace_name);
  write_string(sink, "referenceKind", edge.reference_kind);
  write_string(sink, "referenceRole", edge.reference_role);
  write_count(sink, "referenceSourceOrder", edge.reference_source_order);
  write_optional_string(sink, "declarationKind", edge.declaration_kind);
  if (edge.declaration_source_order) {
    write_count(sink, "declarationSourceOrder", *edge.declaration_source_order);
  }
  write_string(sink, "status", edge.status);
  sink.end_object();
}

void write_member(JsonSink& sink, const ZavelQuerySassSymbolResolutionV0& resolution) {
  sink.begin_object();
  write_string(sink, "schemaVersion", resolution.schema_version);
  write_string(sink, "product", resolution.product);
  write_string(sink, "resolutionScope", resolution.resolution_scope);
  write_count(sink, "declarationCount", resolution.declaration_count);
  write_count(sink, "referenceCount", resolution.reference_count);
  write_count(sink, "resolvedReferenceCount", resolution.resolved_reference_count);
  write_count(sink, "unresolvedReferenceCount", resolution.unresolved_reference_count);
  write_list(sink, "edges", resolution.edges);
  const ZavelQuerySassSymbolResolutionCapabilitiesV0& capabilities = resolution.capabilities;
  sink.key("capabilities");
  sink.begin_object();
  write_flag(sink, "sameFileLexicalResolutionReady",
             capabilities.same_file_lexical_resolution_ready);
  write_flag(sink, "declarationBeforeReferenceReady",
             capabilities.declaration_before_reference_ready);
  write_flag(sink, "unresolvedReferenceReportingReady",
             capabilities.unresolved_reference_reporting_ready);
  write_flag(sink, "crossFileModuleResolutionReady",
             capabilities.cross_file_module_resolution_ready);
  sink.end_object();
  sink.end_object();
}

void write_member(JsonSink& sink, const ZavelQuerySassModuleEdgeFactV0& edge) {
  sink.begin_object();
  write_string(sink, "kind", edge.kind);
  write_string(sink, "source", edge.source);
  write_optional_string(sink, "namespaceKind", edge.namespace_kind);
  write_optional_string(sink, "namespace", edge.namespace_name);
  write_optional_string(sink, "forwardPrefix", edge.forward_prefix);
  write_optional_string(sink, "visibilityFilterKind", edge.visibility_filter_kind);
  write_names(sink, "visibilityFilterNames", edge.visibility_filter_names);
  sink.end_object();
}

}  // namespace

void write_json(JsonSink& sink, const ZavelQueryZavelParserStyleFactsV0& facts) {
  sink.begin_object();
  write_string(sink, "schemaVersion", facts.schema_version);
  write_string(sink, "product", facts.product);
  write_string(sink, "dialect", facts.dialect);
  write_names(sink, "classSelectorNames", facts.class_selector_names);
  write_names(sink, "idSelectorNames", facts.id_selector_names);
  write_names(sink, "placeholderSelectorNames", facts.placeholder_selector_names);
  write_names(sink, "keyframeNames", facts.keyframe_names);
  write_names(sink, "animationReferenceNames", facts.animation_reference_names);
  write_names(sink, "cssModuleValueDefinitionNames", facts.css_module_value_definition_names);
  write_names(sink, "cssModuleValueReferenceNames", facts.css_module_value_reference_names);
  write_names(sink, "cssModuleValueImportSources", facts.css_module_value_import_sources);
  write_list(sink, "cssModuleValueImportEdges", facts.css_module_value_import_edges);
  write_list(sink, "cssModuleValueDefinitionEdges", facts.css_module_value_definition_edges);
  write_names(sink, "cssModuleComposesTargetNames", facts.css_module_composes_target_names);
  write_names(sink, "cssModuleComposesImportSources", facts.css_module_composes_import_sources);
  write_list(sink, "cssModuleComposesEdges", facts.css_module_composes_edges);
  write_names(sink, "icssExportNames", facts.icss_export_names);
  write_names(sink, "icssImportLocalNames", facts.icss_import_local_names);
  write_names(sink, "icssImportRemoteNames", facts.icss_import_remote_names);
  write_names(sink, "icssImportSources", facts.icss_import_sources);
  write_list(sink, "icssImportEdges", facts.icss_import_edges);
  write_list(sink, "icssExportEdges", facts.icss_export_edges);
  write_names(sink, "variableNames", facts.variable_names);
  write_names(sink, "sassSymbolDeclarationNames", facts.sass_symbol_declaration_names);
  write_names(sink, "sassSymbolReferenceNames", facts.sass_symbol_reference_names);
  write_list(sink, "sassSymbolFacts", facts.sass_symbol_facts);
  sink.key("sassSymbolResolution");
  write_member(sink, facts.sass_symbol_resolution);
  write_names(sink, "sassModuleUseSources", facts.sass_module_use_sources);
  write_names(sink, "sassModuleForwardSources", facts.sass_module_forward_sources);
  write_names(sink, "sassModuleImportSources", facts.sass_module_import_sources);
  write_list(sink, "sassModuleEdges", facts.sass_module_edges);
  write_names(sink, "customPropertyNames", facts.custom_property_names);
  write_names(sink, "customPropertyDeclNames", facts.custom_property_decl_names);
  write_names(sink, "customPropertyRefNames", facts.custom_property_ref_names);
  write_names(sink, "atRuleNames", facts.at_rule_names);
  write_count(sink, "parserErrorCount", facts.parser_error_count);
  sink.end_object();
}

nlohmann::ordered_json to_json(const ZavelQueryZavelParserStyleFactsV0& facts) {
  json_writer::TreeWriter tree;
  write_json(tree, facts);
  return tree.take();
}

}  // namespace zavel_query::types
