/*
 * Checks the summary of lexing a source text: its header fields, token list, diagnostic count and
 * JSON form. Each case summarizes a short literal in a chosen dialect, and where whole records are
 * compared, token_records first converts the summary's tokens through lex_token_record. The
 * records' texts are views into the source passed in, so that source must outlive them.
 */
#include "zavel-parser/src/summaries.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

namespace {

using zavel_parser::summaries::lex_token_record;
using zavel_parser::summaries::summarize_zavel_parser_lex;
using zavel_parser::summaries::ZavelParserLexSummaryV0;
using zavel_parser::summaries::ZavelParserLexTokenV0;
using zavel_syntax::StyleDialect;

std::vector<ZavelParserLexTokenV0> token_records(const ZavelParserLexSummaryV0& summary) {
  std::vector<ZavelParserLexTokenV0> records;
  for (const auto& token : summary.tokens) records.push_back(lex_token_record(token));
  return records;
}

TEST(LexSummary, ListsEveryTokenWithItsKindNameTextAndSpan) {
  auto summary = summarize_zavel_parser_lex("a{}", StyleDialect::Css);
  EXPECT_EQ(summary.schema_version, "0");
  EXPECT_EQ(summary.product, "zavel-parser.lex-result");
  EXPECT_EQ(summary.dialect, "css");
  const std::vector<ZavelParserLexTokenV0> expected = {
      {.kind = "Ident", .text = "a", .start = 0, .end = 1},
      {.kind = "LeftBrace", .text = "{", .start = 1, .end = 2},
      {.kind = "RightBrace", .text = "}", .start = 2, .end = 3},
  };
  // Comparing whole vectors also fixes the number and order of tokens. Spans are half-open byte
  // offsets: "{" is 1 to 2, and the next token starts at 2.
  EXPECT_EQ(token_records(summary), expected);
  EXPECT_EQ(summary.parser_error_count, 0u);
}

TEST(LexSummary, TokenTextsAreTheSourceBytes) {
  // A byte order mark is no token's, and indented Sass gives empty tokens:
  // each record's text is still exactly the source bytes of its span.
  const std::string_view sources[] = {"\xEF\xBB\xBF"
                                      "a{}",
                                      "a\n  b: c\nd\n  e: f\n"};
  for (const std::string_view source : sources) {
    SCOPED_TRACE(source);
    const auto summary = summarize_zavel_parser_lex(source, StyleDialect::Sass);
    // With no tokens the loop below would pass without checking anything.
    ASSERT_FALSE(summary.tokens.empty());
    for (const ZavelParserLexTokenV0& record : token_records(summary)) {
      EXPECT_EQ(record.text, source.substr(record.start, record.end - record.start));
      // Equal bytes could still be a copy; equal addresses show that the text is a view into the
      // source. Offsets count the byte order mark, so the "a" after its three bytes starts at 3.
      EXPECT_EQ(record.text.data(), source.data() + record.start);
    }
  }
}

TEST(LexSummary, CountsLexerDiagnostics) {
  // An unterminated string and an unexpected character.
  auto summary = summarize_zavel_parser_lex("a { content: 'x\n; b: ? }", StyleDialect::Scss);
  // The string must end at the line break: if it ran on, it would swallow the `?` and the count
  // would be 1.
  EXPECT_EQ(summary.parser_error_count, 2u);
}

TEST(LexSummary, EmptySourceHasNoTokens) {
  auto summary = summarize_zavel_parser_lex("", StyleDialect::Less);
  // Not even an end-of-input token is listed.
  EXPECT_TRUE(summary.tokens.empty());
  EXPECT_EQ(summary.parser_error_count, 0u);
}

TEST(LexSummary, NamesEachDialect) {
  const std::pair<StyleDialect, std::string_view> cases[] = {
      {StyleDialect::Css, "css"},
      {StyleDialect::Scss, "scss"},
      {StyleDialect::Sass, "sass"},
      {StyleDialect::Less, "less"},
  };
  for (auto [dialect, name] : cases) {
    EXPECT_EQ(summarize_zavel_parser_lex("a", dialect).dialect, name);
  }
}

TEST(LexSummary, JsonFormKeepsFieldOrderInBothWriters) {
  auto summary = summarize_zavel_parser_lex("$x", StyleDialect::Scss);
  json_writer::TextWriter text(json_writer::Layout::Compact);
  write_json(text, summary);
  EXPECT_EQ(text.text(), R"({"schemaVersion":"0","product":"zavel-parser.lex-result",)"
                         R"("dialect":"scss","tokens":[{"kind":"ScssVariable","text":"$x",)"
                         R"("start":0,"end":2}],"parserErrorCount":0})");
  // A JSON object that sorts its keys would put "dialect" before "schemaVersion" and fail here.
  EXPECT_EQ(to_json(summary).dump(), text.text());
}

}  // namespace
