/*
 * Turns one parsed style source into its fact set. The driver takes a single census of the tokens
 * and hands it to most of the collectors, which fill their own lists one after another; the
 * at-rule list is filled here, one fact per at-keyword. Selectors are collected first because they
 * decide whether placeholder definitions are looked for at all. The list counts are taken last,
 * and again whenever a set is reduced, so that they match the lists a caller gets.
 */
#include "zavel-parser/src/facts.hpp"

#include "zavel-parser/src/facts/animations.hpp"
#include "zavel-parser/src/facts/at_rules.hpp"
#include "zavel-parser/src/facts/css_modules.hpp"
#include "zavel-parser/src/facts/icss.hpp"
#include "zavel-parser/src/facts/sass.hpp"
#include "zavel-parser/src/facts/scan.hpp"
#include "zavel-parser/src/facts/selectors.hpp"
#include "zavel-parser/src/facts/variables.hpp"

#include <algorithm>

namespace zavel_parser::facts {

parse::ParseResult parse_style_fact_source(std::string_view source,
                                           zavel_syntax::StyleDialect dialect) {
  return parse::parse_with_token_views(source, dialect);
}

// Takes the set by value, so the caller's copy stays whole and the lists that survive are moved on
// rather than copied.
ProductFacts ProductFacts::from(ParsedStyleFacts facts) {
  const bool keeps_sass = facts.dialect == zavel_syntax::StyleDialect::Scss ||
                          facts.dialect == zavel_syntax::StyleDialect::Sass;
  // Plain CSS and Less lose their Sass lists here; the lists emptied further down go in every
  // dialect.
  if (!keeps_sass) {
    facts.sass_symbols = {};
    facts.sass_module_edges = {};
    facts.sass_placeholder_definitions = {};
  }
  facts.sass_includes = {};
  facts.extend_targets = {};
  facts.icss = {};
  facts.icss_import_edges = {};
  facts.icss_export_edges = {};
  facts.at_rules = {};
  // Has to follow the last emptied list: the counts that came in with `facts` still describe the
  // full set.
  facts.fact_counts = fact_list_lengths(facts);
  return ProductFacts{std::move(facts)};
}

ParsedStyleFacts facts_from_cst(std::string_view source, const parse::ParseResult& result,
                                FactReading reading) {
  ParsedStyleFacts facts;
  facts.dialect = result.dialect;

  const std::vector<parse::SyntaxTokenView>& views = result.token_views();
  // Each collector starts from the tokens of the census, so that one pass
  // over the views tells all of them where, if anywhere, to look.
  const scan::TokenCensus census = scan::take_census(source, result);
  {
    // Only the selector collector needs these keys, so the enclosing braces free them before the
    // other collectors run.
    selectors::SelectorFactKeySet seen;
    // Most rules of a sheet name a selector or two, and most class names
    // follow a dot: sized by the larger count, the list is seldom moved as it
    // grows, nor left with much room unused, even in a rule whose selector
    // list names thousands of classes.
    const std::size_t expected = std::max(census.block_count, census.dot_count);
    // With 3 blocks and 5 dots both containers reserve room for 5; it is a capacity only, and more
    // selectors than that still fit.
    seen.reserve(expected);
    facts.selectors.reserve(expected);
    selectors::collect_selector_facts(scan::SourceTokens{source, views}, census.statement_marks,
                                      seen, facts.selectors);
  }
  const bool all = reading == FactReading::All;
  facts.variables = variables::collect_variable_facts_from_cst(
      source, result, census,
      all ? variables::VariableDetail::All : variables::VariableDetail::Names);
  facts.sass_symbols = sass::collect_sass_symbol_facts_from_cst(source, result, census);
  if (all) facts.sass_includes = sass::collect_sass_include_facts_from_cst(source, result, census);
  facts.sass_module_edges = sass::collect_sass_module_edge_facts_from_cst(source, result, census);
  // Placeholder definitions are looked for only where rule headers declared
  // a placeholder.
  const bool has_placeholder = std::ranges::any_of(facts.selectors, [](const auto& selector) {
    return selector.kind == ParsedSelectorFactKind::Placeholder;
  });
  // A `Names` reading never gets here, and the list then stays empty even when the sheet declares
  // placeholders.
  if (all && has_placeholder) {
    facts.sass_placeholder_definitions =
        sass::collect_sass_placeholder_definition_facts_from_cst(source, result);
  }
  if (all) {
    facts.extend_targets = sass::collect_extend_target_facts_from_cst(source, result, census);
  }
  facts.animations = animations::collect_animation_facts_from_cst(source, result, census);
  facts.css_module_values =
      css_modules::collect_css_module_value_facts_from_cst(source, result, census);
  if (all) {
    facts.css_module_value_import_edges =
        css_modules::collect_css_module_value_import_edge_facts_from_cst(source, result, census);
    facts.css_module_value_definition_edges =
        css_modules::collect_css_module_value_definition_edge_facts_from_cst(source, result,
                                                                             census);
  }
  facts.css_module_composes =
      css_modules::collect_css_module_composes_facts_from_cst(source, result, census);
  if (all) {
    facts.css_module_composes_edges =
        css_modules::collect_css_module_composes_edge_facts_from_cst(source, result, census);
  }
  facts.icss = icss::collect_icss_facts_from_cst(source, result, census);
  if (all) {
    facts.icss_import_edges = icss::collect_icss_import_edge_facts_from_cst(source, result, census);
    facts.icss_export_edges = icss::collect_icss_export_edge_facts_from_cst(source, result, census);
  }
  // The size is exact, since the loop below pushes one fact for each at-keyword, unknown names
  // included.
  facts.at_rules.reserve(census.at_keywords.size());
  for (const uint32_t index : census.at_keywords) {
    const parse::SyntaxTokenView& view = views[index];
    facts.at_rules.push_back(
        at_rules::at_rule_fact_from_cst_token(source, view.start, view.end, result.dialect));
  }

  // Must stay after every collector; a list filled later would be missing from the counts.
  facts.fact_counts = fact_list_lengths(facts);
  // Counts the diagnostics of the parse, since collectors report none of their own.
  facts.parse_error_count = result.diagnostics.size();
  return facts;
}

}  // namespace zavel_parser::facts

namespace zavel_parser::parse {

facts::ParsedStyleFacts collect_style_facts(std::string_view source,
                                            zavel_syntax::StyleDialect dialect) {
  const ParseResult result = facts::parse_style_fact_source(source, dialect);
  // The parse dies with this call, which is fine because facts own their texts.
  return facts::facts_from_cst(source, result);
}

}  // namespace zavel_parser::parse
