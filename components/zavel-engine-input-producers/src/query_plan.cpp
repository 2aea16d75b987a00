/*
 * Builds the plan in one pass over the sources and one over the styles, without resolving
 * anything.
 */
#include "zavel-engine-input-producers/src/query_plan.hpp"

namespace engine_input_producers::query_plan {

QueryPlanSummaryV0 summarize_query_plan_input(const EngineInputV2& input) {
  QueryPlanSummaryV0 summary{.input_version = input.version};
  for (const SourceAnalysisInputV2& source : input.sources) {
    for (const ClassExpressionInputV2& expression : source.document.class_expressions) {
      summary.expression_semantics_ids.push_back(expression.id);
    }
  }
  for (const StyleAnalysisInputV2& style : input.styles) {
    for (const StyleSelectorV2& selector : style.document.selectors) {
      if (selector.is_canonical()) summary.selector_usage_ids.push_back(*selector.canonical_name);
    }
  }
  // Copied only after the source loop has filled the list; any earlier and ids would be missing.
  summary.source_expression_resolution_ids = summary.expression_semantics_ids;
  // Three expressions and four canonical selectors give 2 * 3 + 4 = 10.
  summary.total_query_count =
      2 * summary.expression_semantics_ids.size() + summary.selector_usage_ids.size();
  return summary;
}

}  // namespace engine_input_producers::query_plan
