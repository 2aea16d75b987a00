#include "zavel-parser/src/summaries.hpp"

#include "zavel-parser/src/parse.hpp"

namespace zavel_parser::summaries {

ZavelParserLexSummaryV0 summarize_zavel_parser_lex(std::string_view source,
                                                   zavel_syntax::StyleDialect dialect) {
  lex::LexResult lexed = parse::lex(source, dialect);
  ZavelParserLexSummaryV0 summary{
      .dialect = zavel_syntax::dialect_name(dialect),
      .tokens = {},
      .parser_error_count = lexed.diagnostics.size(),
  };
  summary.tokens.reserve(lexed.tokens.size());
  for (lex::LexedToken& token : lexed.tokens) {
    summary.tokens.push_back(ZavelParserLexTokenV0{
        .kind = zavel_syntax::kind_name(token.kind),
        .text = std::move(token.text),
        .start = token.range.start,
        .end = token.range.end,
    });
  }
  return summary;
}

}  // namespace zavel_parser::summaries
