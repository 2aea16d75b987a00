// The parser facade's products as the query layer versions and writes them.
// The record twins the parser's in-memory style-facts summary, field for
// field, under its own product ids; where a member record is the same it is
// the parser's record itself.
#pragma once

#include "zavel-parser/src/summaries.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace json_writer {
class JsonSink;
}

namespace zavel_query::types {

using ZavelQueryCssModuleValueImportEdgeFactV0 =
    zavel_parser::summaries::ZavelParserCssModuleValueImportEdgeFactV0;
using ZavelQueryCssModuleValueDefinitionEdgeFactV0 =
    zavel_parser::summaries::ZavelParserCssModuleValueDefinitionEdgeFactV0;
using ZavelQueryCssModuleComposesEdgeFactV0 =
    zavel_parser::summaries::ZavelParserCssModuleComposesEdgeFactV0;
using ZavelQueryIcssImportEdgeFactV0 = zavel_parser::summaries::ZavelParserIcssImportEdgeFactV0;
using ZavelQueryIcssExportEdgeFactV0 = zavel_parser::summaries::ZavelParserIcssExportEdgeFactV0;
using ZavelQuerySassSymbolFactV0 = zavel_parser::summaries::ZavelParserSassSymbolFactV0;
using ZavelQuerySassSymbolResolutionEdgeV0 =
    zavel_parser::summaries::ZavelParserSassSymbolResolutionEdgeV0;
using ZavelQuerySassSymbolResolutionCapabilitiesV0 =
    zavel_parser::summaries::ZavelParserSassSymbolResolutionCapabilitiesV0;
/// Filled with the product "zavel-query.sass-symbol-same-file-resolution".
using ZavelQuerySassSymbolResolutionV0 = zavel_parser::summaries::ZavelParserSassSymbolResolutionV0;

/// A Sass module edge; unlike the parser's summary it keeps the `@forward`
/// prefix.
struct ZavelQuerySassModuleEdgeFactV0 {
  std::string_view kind;  // "sassUse", "sassForward" or "sassImport"
  std::string source;
  std::optional<std::string_view> namespace_kind;
  std::optional<std::string> namespace_name;  // "namespace"
  std::optional<std::string> forward_prefix;
  std::optional<std::string_view> visibility_filter_kind;
  std::vector<std::string> visibility_filter_names;
  bool operator==(const ZavelQuerySassModuleEdgeFactV0&) const = default;
};

/// The product "zavel-query.zavel-parser-style-facts". Lists marked "fact
/// order" keep repeats; the other name lists are sorted byte-wise and
/// distinct.
struct ZavelQueryZavelParserStyleFactsV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-query.zavel-parser-style-facts";
  std::string_view dialect;
  std::vector<std::string> class_selector_names;        // fact order
  std::vector<std::string> id_selector_names;           // fact order
  std::vector<std::string> placeholder_selector_names;  // fact order
  std::vector<std::string> keyframe_names;              // fact order
  std::vector<std::string> animation_reference_names;   // fact order
  std::vector<std::string> css_module_value_definition_names;
  std::vector<std::string> css_module_value_reference_names;
  std::vector<std::string> css_module_value_import_sources;
  std::vector<ZavelQueryCssModuleValueImportEdgeFactV0> css_module_value_import_edges;
  std::vector<ZavelQueryCssModuleValueDefinitionEdgeFactV0> css_module_value_definition_edges;
  std::vector<std::string> css_module_composes_target_names;
  std::vector<std::string> css_module_composes_import_sources;
  std::vector<ZavelQueryCssModuleComposesEdgeFactV0> css_module_composes_edges;
  std::vector<std::string> icss_export_names;
  std::vector<std::string> icss_import_local_names;
  std::vector<std::string> icss_import_remote_names;
  std::vector<std::string> icss_import_sources;
  std::vector<ZavelQueryIcssImportEdgeFactV0> icss_import_edges;
  std::vector<ZavelQueryIcssExportEdgeFactV0> icss_export_edges;
  std::vector<std::string> variable_names;
  std::vector<std::string> sass_symbol_declaration_names;
  std::vector<std::string> sass_symbol_reference_names;
  std::vector<ZavelQuerySassSymbolFactV0> sass_symbol_facts;
  ZavelQuerySassSymbolResolutionV0 sass_symbol_resolution;
  std::vector<std::string> sass_module_use_sources;
  std::vector<std::string> sass_module_forward_sources;
  std::vector<std::string> sass_module_import_sources;
  std::vector<ZavelQuerySassModuleEdgeFactV0> sass_module_edges;
  std::vector<std::string> custom_property_names;
  std::vector<std::string> custom_property_decl_names;
  std::vector<std::string> custom_property_ref_names;
  std::vector<std::string> at_rule_names;  // fact order
  uint64_t parser_error_count = 0;
  bool operator==(const ZavelQueryZavelParserStyleFactsV0&) const = default;
};

/// Writes the record as one JSON object, keys in field order under their
/// camelCase names; an absent optional member keeps its key with the value
/// null, so every object of one record type has the same keys.
void write_json(json_writer::JsonSink& sink, const ZavelQueryZavelParserStyleFactsV0& facts);
nlohmann::ordered_json to_json(const ZavelQueryZavelParserStyleFactsV0& facts);

}  // namespace zavel_query::types
