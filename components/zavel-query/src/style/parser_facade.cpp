#include "zavel-query/src/style/parser_facade.hpp"

#include "zavel-parser/src/public_product/intermediate_index.hpp"

#include <utility>

namespace zavel_query::style::parser_facade {

using zavel_parser::summaries::ZavelParserSassModuleEdgeFactV0;

zavel_parser::summaries::ZavelParserLexSummaryV0
summarize_zavel_query_zavel_parser_lex(std::string_view source,
                                       zavel_syntax::StyleDialect dialect) {
  return zavel_parser::summaries::summarize_zavel_parser_lex(source, dialect);
}

types::ZavelQueryZavelParserStyleFactsV0
summarize_zavel_query_zavel_parser_style_facts(std::string_view source,
                                               zavel_syntax::StyleDialect dialect) {
  return summarize_zavel_query_zavel_parser_style_facts_from_facts(
      zavel_parser::parse::collect_style_facts(source, dialect), dialect);
}

types::ZavelQueryZavelParserStyleFactsV0 summarize_zavel_query_zavel_parser_style_facts_from_facts(
    zavel_parser::facts::ParsedStyleFacts facts, zavel_syntax::StyleDialect dialect) {
  // The parser's summary drops the `@forward` prefixes that this product
  // keeps, so they are taken out first, one per module edge.
  std::vector<std::optional<std::string>> forward_prefixes;
  forward_prefixes.reserve(facts.sass_module_edges.size());
  for (zavel_parser::facts::ParsedSassModuleEdgeFact& edge : facts.sass_module_edges) {
    forward_prefixes.push_back(std::move(edge.forward_prefix));
  }
  auto summary =
      zavel_parser::summaries::summarize_zavel_parser_style_facts_from_facts(std::move(facts));

  types::ZavelQueryZavelParserStyleFactsV0 product{
      .dialect = zavel_syntax::dialect_name(dialect),
      .class_selector_names = std::move(summary.class_selector_names),
      .id_selector_names = std::move(summary.id_selector_names),
      .placeholder_selector_names = std::move(summary.placeholder_selector_names),
      .keyframe_names = std::move(summary.keyframe_names),
      .animation_reference_names = std::move(summary.animation_reference_names),
      .css_module_value_definition_names = std::move(summary.css_module_value_definition_names),
      .css_module_value_reference_names = std::move(summary.css_module_value_reference_names),
      .css_module_value_import_sources = std::move(summary.css_module_value_import_sources),
      .css_module_value_import_edges = std::move(summary.css_module_value_import_edges),
      .css_module_value_definition_edges = std::move(summary.css_module_value_definition_edges),
      .css_module_composes_target_names = std::move(summary.css_module_composes_target_names),
      .css_module_composes_import_sources = std::move(summary.css_module_composes_import_sources),
      .css_module_composes_edges = std::move(summary.css_module_composes_edges),
      .icss_export_names = std::move(summary.icss_export_names),
      .icss_import_local_names = std::move(summary.icss_import_local_names),
      .icss_import_remote_names = std::move(summary.icss_import_remote_names),
      .icss_import_sources = std::move(summary.icss_import_sources),
      .icss_import_edges = std::move(summary.icss_import_edges),
      .icss_export_edges = std::move(summary.icss_export_edges),
      .variable_names = std::move(summary.variable_names),
      .sass_symbol_declaration_names = std::move(summary.sass_symbol_declaration_names),
      .sass_symbol_reference_names = std::move(summary.sass_symbol_reference_names),
      .sass_symbol_facts = std::move(summary.sass_symbol_facts),
      .sass_symbol_resolution = std::move(summary.sass_symbol_resolution),
      .sass_module_use_sources = std::move(summary.sass_module_use_sources),
      .sass_module_forward_sources = std::move(summary.sass_module_forward_sources),
      .sass_module_import_sources = std::move(summary.sass_module_import_sources),
      .sass_module_edges = {},
      .custom_property_names = std::move(summary.custom_property_names),
      .custom_property_decl_names = std::move(summary.custom_property_decl_names),
      .custom_property_ref_names = std::move(summary.custom_property_ref_names),
      .at_rule_names = std::move(summary.at_rule_names),
      .parser_error_count = summary.parser_error_count,
  };
  product.sass_symbol_resolution.product = "zavel-query.sass-symbol-same-file-resolution";
  product.sass_module_edges.reserve(summary.sass_module_edges.size());
  for (std::size_t i = 0; i < summary.sass_module_edges.size(); ++i) {
    ZavelParserSassModuleEdgeFactV0& edge = summary.sass_module_edges[i];
    product.sass_module_edges.push_back({
        .kind = edge.kind,
        .source = std::move(edge.source),
        .namespace_kind = edge.namespace_kind,
        .namespace_name = std::move(edge.namespace_name),
        .forward_prefix = std::move(forward_prefixes[i]),
        .visibility_filter_kind = edge.visibility_filter_kind,
        .visibility_filter_names = std::move(edge.visibility_filter_names),
    });
  }
  return product;
}

zavel_parser::public_product::ParserIndexSummaryV0
summarize_zavel_query_zavel_parser_css_modules_intermediate(std::string_view source,
                                                            zavel_syntax::StyleDialect dialect) {
  return zavel_parser::public_product::summarize_css_modules_intermediate(source, dialect);
}

}  // namespace zavel_query::style::parser_facade
