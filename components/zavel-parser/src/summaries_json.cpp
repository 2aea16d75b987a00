/*
 * Maps the lex records to JSON through two field tables made at compile time, which name each key
 * and the member it reads. Writing a summary goes through its table, whose token row hands the
 * list to a codec that turns one token at a time into a record and writes it.
 */
#include "zavel-parser/src/summaries.hpp"

#include "json_record/src/record.hpp"
#include "json_writer/src/tree.hpp"

#include <nlohmann/json.hpp>

namespace zavel_parser::summaries {

using json_record::field;

constexpr auto LEX_TOKEN = json_record::table<ZavelParserLexTokenV0>(
    field("kind", &ZavelParserLexTokenV0::kind), field("text", &ZavelParserLexTokenV0::text),
    field("start", &ZavelParserLexTokenV0::start), field("end", &ZavelParserLexTokenV0::end));

// The tokenizer's tokens as an array of token records, each made as it is
// written, so that no list of records is ever built.
struct TokenRecordsCodec {
  // The single-token overload of `write_json` is declared in the header, so the call resolves
  // before its definition below. An empty list still writes an empty array.
  static void write(json_writer::JsonSink& sink, const std::vector<lex::Token>& tokens) {
    sink.begin_array();
    for (const lex::Token& token : tokens) write_json(sink, lex_token_record(token));
    sink.end_array();
  }
};

using LexSummary = ZavelParserLexSummaryV0;
// Keys are spelled by hand, so a new member stays out of the report until it has a row.
constexpr auto LEX_SUMMARY = json_record::table<LexSummary>(
    field("schemaVersion", &LexSummary::schema_version), field("product", &LexSummary::product),
    field("dialect", &LexSummary::dialect),
    field("tokens", &LexSummary::tokens, TokenRecordsCodec{}),
    field("parserErrorCount", &LexSummary::parser_error_count));

void write_json(json_writer::JsonSink& sink, const ZavelParserLexTokenV0& token) {
  json_record::write_object(sink, token, LEX_TOKEN);
}

void write_json(json_writer::JsonSink& sink, const ZavelParserLexSummaryV0& summary) {
  json_record::write_object(sink, summary, LEX_SUMMARY);
}

nlohmann::ordered_json to_json(const ZavelParserLexTokenV0& token) {
  return json_writer::to_tree(token);
}
nlohmann::ordered_json to_json(const ZavelParserLexSummaryV0& summary) {
  return json_writer::to_tree(summary);
}

}  // namespace zavel_parser::summaries
