// Summary products of one style source. The lex product is the only one with
// a JSON form: the runner writes it as its report. The style-facts summary
// stays in memory; the query layer writes its body under a header of its own.
#pragma once

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/lex.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace json_writer {
class JsonSink;
}

namespace zavel_parser::summaries {

/// One token of the lex product. `text` is a view into the source that was
/// tokenized, so the record is only valid while that source lives.
struct ZavelParserLexTokenV0 {
  std::string_view kind;  // the kind's text form; static
  std::string_view text;
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const ZavelParserLexTokenV0&) const = default;
};

/// The product record of `token`; its text is the token's view.
ZavelParserLexTokenV0 lex_token_record(const lex::Token& token);

/// The product "zavel-parser.lex-result": every token of a source in source
/// order, with the number of lexer diagnostics.
///
/// IMPORTANT: the tokens are the tokenizer's views into the source, each
/// written as a `ZavelParserLexTokenV0` as the product is written: a report
/// of a large source never holds a second copy of its token texts. The
/// summary is valid only while the source it was made from lives.
struct ZavelParserLexSummaryV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-parser.lex-result";
  std::string_view dialect;  // "css", "scss", "sass" or "less"
  std::vector<lex::Token> tokens;
  uint64_t parser_error_count = 0;
  bool operator==(const ZavelParserLexSummaryV0&) const = default;
};

/// Tokenizes `source` in `dialect` into the lex product, whose tokens are
/// views into `source`. Never fails. Counts as a `parse::lex` call for the
/// lex instrumentation.
ZavelParserLexSummaryV0 summarize_zavel_parser_lex(std::string_view source,
                                                   zavel_syntax::StyleDialect dialect);

// -- The style-facts summary ---------------------------------------------------
// Summary records keep the texts of a fact and drop its spans; enumerated
// kinds become their fixed texts.

struct ZavelParserCssModuleValueImportEdgeFactV0 {
  std::string remote_name;
  std::string local_name;
  std::string import_source;
  bool operator==(const ZavelParserCssModuleValueImportEdgeFactV0&) const = default;
};

struct ZavelParserCssModuleValueDefinitionEdgeFactV0 {
  std::string definition_name;
  std::vector<std::string> reference_names;
  bool operator==(const ZavelParserCssModuleValueDefinitionEdgeFactV0&) const = default;
};

struct ZavelParserCssModuleComposesEdgeFactV0 {
  std::string_view kind;  // "local", "global" or "external"
  std::vector<std::string> owner_selector_names;
  std::vector<std::string> target_names;
  std::optional<std::string> import_source;
  bool operator==(const ZavelParserCssModuleComposesEdgeFactV0&) const = default;
};

struct ZavelParserIcssImportEdgeFactV0 {
  std::string local_name;
  std::string remote_name;
  std::string import_source;
  bool operator==(const ZavelParserIcssImportEdgeFactV0&) const = default;
};

struct ZavelParserIcssExportEdgeFactV0 {
  std::string export_name;
  std::vector<std::string> reference_names;
  bool operator==(const ZavelParserIcssExportEdgeFactV0&) const = default;
};

struct ZavelParserSassSymbolFactV0 {
  std::string_view kind;  // "sassVariableDeclaration", ..., "sassFunctionCall"
  std::string_view symbol_kind;
  std::string name;
  std::string_view role;
  std::optional<std::string> namespace_name;  // "namespace"
  bool operator==(const ZavelParserSassSymbolFactV0&) const = default;
};

struct ZavelParserSassModuleEdgeFactV0 {
  std::string_view kind;  // "sassUse", "sassForward" or "sassImport"
  std::string source;
  std::optional<std::string_view> namespace_kind;
  std::optional<std::string> namespace_name;  // "namespace"
  std::optional<std::string> forward_prefix;
  std::optional<std::string_view> visibility_filter_kind;
  std::vector<std::string> visibility_filter_names;
  bool operator==(const ZavelParserSassModuleEdgeFactV0&) const = default;
};

/// One Sass reference and the declaration it resolved to, if any.
struct ZavelParserSassSymbolResolutionEdgeV0 {
  std::string_view symbol_kind;
  std::string name;
  std::optional<std::string> namespace_name;  // "namespace"
  std::string_view reference_kind;
  std::string_view reference_role;
  uint64_t reference_source_order = 0;  // index in the Sass symbol facts
  std::optional<std::string_view> declaration_kind;
  std::optional<uint64_t> declaration_source_order;
  std::string_view status;  // "resolved" or "unresolved"
  bool operator==(const ZavelParserSassSymbolResolutionEdgeV0&) const = default;
};

/// What the resolution can answer: declarations before references within one
/// file, not across files.
struct ZavelParserSassSymbolResolutionCapabilitiesV0 {
  bool same_file_lexical_resolution_ready = true;
  bool declaration_before_reference_ready = true;
  bool unresolved_reference_reporting_ready = true;
  bool cross_file_module_resolution_ready = false;
  bool operator==(const ZavelParserSassSymbolResolutionCapabilitiesV0&) const = default;
};

/// Every Sass reference of one file matched against the declarations written
/// before it in the same file.
struct ZavelParserSassSymbolResolutionV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-parser.sass-symbol-same-file-resolution";
  std::string_view resolution_scope = "same-file";
  uint64_t declaration_count = 0;
  uint64_t reference_count = 0;
  uint64_t resolved_reference_count = 0;
  uint64_t unresolved_reference_count = 0;
  std::vector<ZavelParserSassSymbolResolutionEdgeV0> edges;
  ZavelParserSassSymbolResolutionCapabilitiesV0 capabilities;
  bool operator==(const ZavelParserSassSymbolResolutionV0&) const = default;
};

/// The names and edges of one fact set: everything of a style-facts record
/// after its header. The parser's summary below and the query layer's record
/// both hold it; its fields come from one list, `style_facts_fields.def`.
struct ZavelParserStyleFactsBodyV0 {
#define ZAVEL_STYLE_FACTS_FIELD(Type, member, key) Type member{};
#include "zavel-parser/src/style_facts_fields.def"
#undef ZAVEL_STYLE_FACTS_FIELD
  bool operator==(const ZavelParserStyleFactsBodyV0&) const = default;
};

/// The product "zavel-parser.style-facts": the names and edges of one fact
/// set under the product's header.
struct ZavelParserStyleFactsSummaryV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-parser.style-facts";
  std::string_view dialect;
  ZavelParserStyleFactsBodyV0 body;
  bool operator==(const ZavelParserStyleFactsSummaryV0&) const = default;
};

/// Parses `source` in `dialect`, collects its facts and summarizes them.
/// Never fails.
ZavelParserStyleFactsSummaryV0
summarize_zavel_parser_style_facts(std::string_view source, zavel_syntax::StyleDialect dialect);

/// The summary of a fact set already collected; consumes it.
ZavelParserStyleFactsSummaryV0
summarize_zavel_parser_style_facts_from_facts(facts::ParsedStyleFacts facts);

/// Writes the records as JSON objects, keys in field order under their
/// camelCase names.
void write_json(json_writer::JsonSink& sink, const ZavelParserLexTokenV0& token);
void write_json(json_writer::JsonSink& sink, const ZavelParserLexSummaryV0& summary);
nlohmann::ordered_json to_json(const ZavelParserLexTokenV0& token);
nlohmann::ordered_json to_json(const ZavelParserLexSummaryV0& summary);

}  // namespace zavel_parser::summaries
