// The query layer's door to the style parser: the parser products that the
// runner's parser modes report.
#pragma once

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/public_product/index_records.hpp"
#include "zavel-parser/src/summaries.hpp"
#include "zavel-query/src/types/parser_facts.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <string_view>

namespace json_writer {
class JsonSink;
}

namespace zavel_query::style::parser_facade {

/// The lex product of `source` read in `dialect`; exactly what the parser's
/// own summary gives, its tokens views into `source`.
zavel_parser::summaries::ZavelParserLexSummaryV0
summarize_zavel_query_zavel_parser_lex(std::string_view source, zavel_syntax::StyleDialect dialect);

/// The parser style facts product of `source` read in `dialect`.
types::ZavelQueryZavelParserStyleFactsV0
summarize_zavel_query_zavel_parser_style_facts(std::string_view source,
                                               zavel_syntax::StyleDialect dialect);

/// The parser style facts product of a fact set already collected, named
/// after `dialect`; consumes the facts.
types::ZavelQueryZavelParserStyleFactsV0 summarize_zavel_query_zavel_parser_style_facts_from_facts(
    zavel_parser::facts::ParsedStyleFacts facts, zavel_syntax::StyleDialect dialect);

/// The CSS Modules intermediate index of `source` read in `dialect`; exactly
/// what the parser's own summarizer gives.
zavel_parser::public_product::ParserIndexSummaryV0
summarize_zavel_query_zavel_parser_css_modules_intermediate(std::string_view source,
                                                            zavel_syntax::StyleDialect dialect);

/// The runner's reports: each writes into `report` what the matching
/// `summarize_…` function above makes of `source` read in `dialect`.
void write_zavel_query_zavel_parser_lex(json_writer::JsonSink& report, std::string_view source,
                                        zavel_syntax::StyleDialect dialect);
void write_zavel_query_zavel_parser_style_facts(json_writer::JsonSink& report,
                                                std::string_view source,
                                                zavel_syntax::StyleDialect dialect);
void write_zavel_query_zavel_parser_css_modules_intermediate(json_writer::JsonSink& report,
                                                             std::string_view source,
                                                             zavel_syntax::StyleDialect dialect);

}  // namespace zavel_query::style::parser_facade
