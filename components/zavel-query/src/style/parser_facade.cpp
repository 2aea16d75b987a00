/*
 * Turns style text into the parser's products and passes them on. The lex summary and the
 * intermediate index go through as the parser gives them, while the style facts get a header of
 * the query layer around the parser's body. The lex and style-facts writers build the summary
 * first and then write it; the intermediate index goes straight to the parser's own writer.
 */
#include "zavel-query/src/style/parser_facade.hpp"

#include "zavel-parser/src/public_product/intermediate_index.hpp"

#include <utility>

namespace zavel_query::style::parser_facade {

zavel_parser::summaries::ZavelParserLexSummaryV0
summarize_zavel_query_zavel_parser_lex(std::string_view source,
                                       zavel_syntax::StyleDialect dialect) {
  return zavel_parser::summaries::summarize_zavel_parser_lex(source, dialect);
}

types::ZavelQueryZavelParserStyleFactsV0
summarize_zavel_query_zavel_parser_style_facts(std::string_view source,
                                               zavel_syntax::StyleDialect dialect) {
  // The dialect has two uses here: it decides how the text is read into facts, and then it gives
  // the name in the product's header.
  return summarize_zavel_query_zavel_parser_style_facts_from_facts(
      zavel_parser::parse::collect_style_facts(source, dialect), dialect);
}

types::ZavelQueryZavelParserStyleFactsV0 summarize_zavel_query_zavel_parser_style_facts_from_facts(
    zavel_parser::facts::ParsedStyleFacts facts, zavel_syntax::StyleDialect dialect) {
  types::ZavelQueryZavelParserStyleFactsV0 product;
  product.dialect = zavel_syntax::dialect_name(dialect);
  // Only the body of the parser's summary is kept; schema version and product id stay at the
  // record's own defaults. `facts` is spent after the move.
  product.body =
      zavel_parser::summaries::summarize_zavel_parser_style_facts_from_facts(std::move(facts)).body;
  // Has to follow the assignment of the body, which would otherwise put the parser's value back.
  product.body.sass_symbol_resolution.product = "zavel-query.sass-symbol-same-file-resolution";
  return product;
}

zavel_parser::public_product::ParserIndexSummaryV0
summarize_zavel_query_zavel_parser_css_modules_intermediate(std::string_view source,
                                                            zavel_syntax::StyleDialect dialect) {
  return zavel_parser::public_product::summarize_css_modules_intermediate(source, dialect);
}

void write_zavel_query_zavel_parser_lex(json_writer::JsonSink& report, std::string_view source,
                                        zavel_syntax::StyleDialect dialect) {
  // The summary lives only for this call, and its tokens are views into `source`, so the text must
  // stay alive until the write is done.
  write_json(report, summarize_zavel_query_zavel_parser_lex(source, dialect));
}

void write_zavel_query_zavel_parser_style_facts(json_writer::JsonSink& report,
                                                std::string_view source,
                                                zavel_syntax::StyleDialect dialect) {
  write_json(report, summarize_zavel_query_zavel_parser_style_facts(source, dialect));
}

void write_zavel_query_zavel_parser_css_modules_intermediate(json_writer::JsonSink& report,
                                                             std::string_view source,
                                                             zavel_syntax::StyleDialect dialect) {
  zavel_parser::public_product::write_css_modules_intermediate(report, source, dialect);
}

}  // namespace zavel_query::style::parser_facade
