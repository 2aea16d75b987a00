#include "zavel-scss-eval/src/static_stylesheet/model.hpp"

#include <algorithm>
#include <variant>

namespace zavel_scss_eval::static_stylesheet::model {

using Value = zavel_abstract_value::AbstractCssValueV0;

std::optional<std::string> rendered_static_value(const Value& value) {
  struct Render {
    std::optional<std::string> operator()(const Value::Bottom&) const { return std::string(); }
    std::optional<std::string> operator()(const Value::Exact& exact) const { return exact.value; }
    std::optional<std::string> operator()(const Value::FiniteSet& set) const {
      if (set.values.empty()) return std::nullopt;
      return set.values.front();
    }
    std::optional<std::string> operator()(const Value::Raw& raw) const { return raw.value; }
    std::optional<std::string> operator()(const Value::Top&) const { return std::nullopt; }
  };
  return std::visit(Render{}, value.shape);
}

std::string_view static_stylesheet_evaluator_name(zavel_syntax::StyleDialect dialect) {
  return dialect == zavel_syntax::StyleDialect::Less ? "zavel-query-static-less-variable-evaluator"
                                                     : "zavel-query-static-scss-variable-evaluator";
}

uint64_t static_stylesheet_unreflected_replacement_count(
    const ZavelScssEvalStaticStylesheetEvaluationV0& evaluation) {
  const uint64_t total = evaluation.resolved_replacements.size();
  return total - std::min(total, evaluation.reflected_replacement_count);
}

uint64_t static_stylesheet_native_value_edit_count(
    const ZavelScssEvalStaticStylesheetEvaluationV0& evaluation) {
  return static_cast<uint64_t>(
      std::ranges::count(evaluation.native_edits, StaticStylesheetNativeEditKind::ValueReplacement,
                         &ZavelScssEvalStaticStylesheetNativeEditV0::edit_kind));
}

StaticValueResolutionCounts
static_value_resolution_counts(const ZavelScssEvalStaticValueResolutionReportV0& report) {
  StaticValueResolutionCounts counts;
  for (const auto& value : report.values) {
    if (value.outcome == StaticValueResolutionOutcome::Resolved) ++counts.resolved;
    if (std::holds_alternative<Value::Raw>(value.abstract_value.shape)) ++counts.raw;
    if (std::holds_alternative<Value::Top>(value.abstract_value.shape)) ++counts.top;
    switch (value.reason) {
    case StaticValueResolutionReason::Resolved:
      break;
    case StaticValueResolutionReason::Cycle:
      ++counts.cycle;
      break;
    case StaticValueResolutionReason::FuelExhausted:
      ++counts.fuel_exhausted;
      break;
    case StaticValueResolutionReason::UnresolvedReference:
      ++counts.unresolved_reference;
      break;
    case StaticValueResolutionReason::UnsupportedDynamic:
      ++counts.unsupported_dynamic;
      break;
    }
  }
  return counts;
}

}  // namespace zavel_scss_eval::static_stylesheet::model
