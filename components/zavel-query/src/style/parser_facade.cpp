#include "zavel-query/src/style/parser_facade.hpp"

namespace zavel_query::style::parser_facade {

zavel_parser::summaries::ZavelParserLexSummaryV0
summarize_zavel_query_zavel_parser_lex(std::string_view source,
                                       zavel_syntax::StyleDialect dialect) {
  return zavel_parser::summaries::summarize_zavel_parser_lex(source, dialect);
}

}  // namespace zavel_query::style::parser_facade
