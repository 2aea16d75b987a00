/*
 * Links each type fact to its class expression, style, selector index and flow hedge through
 * lookup tables built first, and derives the certainties from a joined fact. The rows hold
 * pointers into the input and into the join's own selector indexes, so they must not outlive
 * either.
 */
#include "zavel-engine-input-producers/src/type_fact_join.hpp"

#include "zavel-engine-input-producers/src/expression_domain.hpp"

#include "zavel-abstract-value/src/facts.hpp"

#include <string_view>
#include <unordered_map>

namespace engine_input_producers {

TypeFactJoin join_type_facts(const EngineInputV2& input) {
  const expression_domain::SelectorCertaintyFlowHedgeMap hedges =
      expression_domain::collect_expression_domain_selector_certainty_flow_hedges(input);
  std::unordered_map<std::string_view, const ClassExpressionInputV2*> expressions;
  for (const SourceAnalysisInputV2& source : input.sources) {
    for (const ClassExpressionInputV2& expression : source.document.class_expressions)
      expressions.insert_or_assign(expression.id, &expression);
  }
  std::unordered_map<std::string_view, const StyleAnalysisInputV2*> styles;
  for (const StyleAnalysisInputV2& style : input.styles)
    styles.insert_or_assign(style.file_path, &style);

  TypeFactJoin join;
  join.selector_indexes.reserve(styles.size());
  // One index for each style that won its path, all built before any row takes the address of one,
  // so no later insertion can disturb those pointers.
  for (const auto& [path, style] : styles) join.selector_indexes.try_emplace(style, *style);
  for (const TypeFactEntryV2Json& type_fact : input.type_facts) {
    const auto expression = expressions.find(type_fact.expression_id);
    if (expression == expressions.end()) continue;
    const auto style = styles.find(expression->second->scss_module_path);
    if (style == styles.end()) continue;
    // The expression was found by id alone, but the hedge needs the fact's file path too. A fact
    // in a.tsx can join an expression of b.tsx with the same id and still only gets a hedge
    // recorded for a.tsx.
    const auto hedge = hedges.find({type_fact.file_path, type_fact.expression_id});
    join.facts.push_back(
        {.type_fact = &type_fact,
         .expression = expression->second,
         .style = style->second,
         .selectors = &join.selector_indexes.at(style->second),
         .hedge = hedge == hedges.end() ? std::nullopt : std::optional(hedge->second)});
  }
  return join;
}

void sort_by_expression_id(std::vector<JoinedTypeFact>& facts) {
  sort_rows_by_key(facts, [](const JoinedTypeFact& joined) -> const std::string& {
    return joined.type_fact->expression_id;
  });
}

// The selector count feeds only the selector projection; the value certainty comes from the facts
// alone. Both constraint kinds are copies of the same value.
JoinedCertaintiesV0 joined_certainties_of(const JoinedTypeFact& joined, uint64_t selector_count) {
  const StringTypeFactsV2Json& facts = joined.type_fact->facts;
  SelectorCertaintyProjection projection =
      map_selector_certainty_projection(facts, selector_count, joined.hedge);
  return {.selector_certainty = std::move(projection.certainty),
          .value_certainty = map_value_certainty(facts),
          .selector_certainty_shape_kind = std::move(projection.shape_kind),
          .selector_certainty_shape_label = std::move(projection.shape_label),
          .value_certainty_shape_kind = map_value_certainty_shape_kind(facts),
          .value_certainty_shape_label =
              zavel_abstract_value::facts::value_certainty_shape_label_from_facts(
                  abstract_value_facts(facts)),
          .selector_constraint_kind = facts.constraint_kind,
          .value_certainty_constraint_kind = facts.constraint_kind};
}

}  // namespace engine_input_producers
