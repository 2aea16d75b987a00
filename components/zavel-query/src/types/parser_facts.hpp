// The parser facade's products as the query layer versions and writes them.
// The record holds the body of the parser's in-memory style-facts summary
// under its own header and product ids; its member records are the parser's
// records themselves.
#pragma once

#include "zavel-parser/src/summaries.hpp"

#include <string_view>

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
using ZavelQuerySassSymbolResolutionV0 = zavel_parser::summaries::ZavelParserSassSymbolResolutionV0;

using ZavelQuerySassModuleEdgeFactV0 = zavel_parser::summaries::ZavelParserSassModuleEdgeFactV0;

/// The product "zavel-query.zavel-parser-style-facts": the header, then the
/// members of the body, all at the same level.
struct ZavelQueryZavelParserStyleFactsV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-query.zavel-parser-style-facts";
  std::string_view dialect;
  /// As the parser summarizes the facts, except that the Sass symbol
  /// resolution carries the product "zavel-query.sass-symbol-same-file-resolution".
  zavel_parser::summaries::ZavelParserStyleFactsBodyV0 body;
  bool operator==(const ZavelQueryZavelParserStyleFactsV0&) const = default;
};

/// Writes the record as one JSON object, keys in field order under their
/// camelCase names; an absent optional member keeps its key with the value
/// null, so every object of one record type has the same keys.
void write_json(json_writer::JsonSink& sink, const ZavelQueryZavelParserStyleFactsV0& facts);
nlohmann::ordered_json to_json(const ZavelQueryZavelParserStyleFactsV0& facts);

}  // namespace zavel_query::types
