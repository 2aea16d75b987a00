// Summary products of one style source. The lex product is the only one with
// a JSON form: the runner writes it as its report.
#pragma once

#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace json_writer {
class JsonSink;
}

namespace zavel_parser::summaries {

/// One token of the lex product.
struct ZavelParserLexTokenV0 {
  std::string_view kind;  // the kind's text form; static
  std::string text;
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const ZavelParserLexTokenV0&) const = default;
};

/// The product "zavel-parser.lex-result": every token of a source in source
/// order, with the number of lexer diagnostics.
struct ZavelParserLexSummaryV0 {
  std::string_view schema_version = "0";
  std::string_view product = "zavel-parser.lex-result";
  std::string_view dialect;  // "css", "scss", "sass" or "less"
  std::vector<ZavelParserLexTokenV0> tokens;
  uint64_t parser_error_count = 0;
  bool operator==(const ZavelParserLexSummaryV0&) const = default;
};

/// Tokenizes `source` in `dialect` into the lex product. Never fails.
ZavelParserLexSummaryV0 summarize_zavel_parser_lex(std::string_view source,
                                                   zavel_syntax::StyleDialect dialect);

/// Writes the records as JSON objects, keys in field order under their
/// camelCase names.
void write_json(json_writer::JsonSink& sink, const ZavelParserLexTokenV0& token);
void write_json(json_writer::JsonSink& sink, const ZavelParserLexSummaryV0& summary);
nlohmann::ordered_json to_json(const ZavelParserLexTokenV0& token);
nlohmann::ordered_json to_json(const ZavelParserLexSummaryV0& summary);

}  // namespace zavel_parser::summaries
