#include "zavel-engine-input-producers/src/source_resolution.hpp"

namespace engine_input_producers::source_resolution {

SourceResolutionPlanSummaryV0 summarize_source_resolution_plan_input(const EngineInputV2& input) {
  SourceResolutionPlanSummaryV0 summary{.input_version = input.version};
  for (const SourceAnalysisInputV2& source : input.sources) {
    for (const ClassExpressionInputV2& expression : source.document.class_expressions) {
      summary.planned_expression_ids.push_back(expression.id);
      summary.distinct_style_file_paths.insert(expression.scss_module_path);
      ++summary.expression_kind_counts[expression.kind];
      if (expression.kind == "styleAccess") {
        ++summary.style_access_count;
        if (expression.access_path)
          summary.style_access_path_depth_sum += expression.access_path->size();
      } else if (expression.kind == "symbolRef" && expression.root_binding_decl_id) {
        ++summary.symbol_ref_with_binding_count;
      }
    }
  }
  return summary;
}

}  // namespace engine_input_producers::source_resolution
