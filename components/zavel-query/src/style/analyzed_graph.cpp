/*
 * Reduces the facts of one style parse to counts. The entry point that takes a text picks the
 * dialect from the path, parses, and hands the facts to the other one, which does all the
 * counting, so both agree on the same parse.
 */
#include "zavel-query/src/style/analyzed_graph.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <algorithm>

namespace zavel_query::style::analyzed_graph {

using zavel_parser::facts::ParsedVariableFactKind;

AnalyzedGraphV0 summarize_zavel_query_analyzed_graph(std::string_view style_path,
                                                     std::string_view text) {
  const zavel_syntax::StyleDialect dialect = zavel_syntax::dialect_for_path(style_path);
  return summarize_zavel_query_analyzed_graph_from_facts(
      style_path, dialect, zavel_parser::parse::collect_style_facts(text, dialect));
}

AnalyzedGraphV0 summarize_zavel_query_analyzed_graph_from_facts(
    std::string_view style_path, zavel_syntax::StyleDialect dialect,
    const zavel_parser::facts::ParsedStyleFacts& facts) {
  const auto is_custom_property = [](const zavel_parser::facts::ParsedVariableFact& variable) {
    return variable.kind == ParsedVariableFactKind::CustomDeclaration ||
           variable.kind == ParsedVariableFactKind::CustomReference;
  };
  // `count_if` returns a signed number, and the braces would reject its implicit narrowing, hence
  // the cast.
  FastFactsV0 fast_facts{
      .style_path = std::string(style_path),
      .language = zavel_syntax::dialect_name(dialect),
      .selector_count = facts.selectors.size(),
      .custom_property_count =
          static_cast<uint64_t>(std::ranges::count_if(facts.variables, is_custom_property)),
      .sass_symbol_count = facts.sass_symbols.size(),
      .module_edge_count = facts.sass_module_edges.size(),
      .parser_error_count = facts.parse_error_count,
  };
  // All variables count as nodes, not just custom properties. With 2 selectors, 3 variables of
  // which 1 is custom, and 1 Sass symbol, `node_count` is 6 while `custom_property_count` is 1.
  const uint64_t node_count =
      facts.selectors.size() + facts.variables.size() + facts.sass_symbols.size();
  // Of these lists only the Sass module edges also have a count of their own in the fast facts.
  const uint64_t edge_count =
      facts.sass_module_edges.size() + facts.css_module_composes_edges.size() +
      facts.css_module_value_import_edges.size() + facts.css_module_value_definition_edges.size() +
      facts.icss_import_edges.size() + facts.icss_export_edges.size() + facts.animations.size();
  return {.style_path = std::string(style_path),
          .fast_facts = std::move(fast_facts),
          .node_count = node_count,
          .edge_count = edge_count};
}

}  // namespace zavel_query::style::analyzed_graph
