#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"

#include "zavel-abstract-value/src/property_value.hpp"

#include <utility>

namespace zavel_scss_eval::static_stylesheet::reports {

model::ZavelScssEvalResolvedReplacementV0
resolved_replacement_value(std::string name, uint64_t start, uint64_t end, std::string text) {
  zavel_abstract_value::AbstractCssValueV0 value =
      zavel_abstract_value::property_value::abstract_css_value_from_text(text);
  std::optional<std::string> rendered = model::rendered_static_value(value);
  return {.name = std::move(name),
          .start = start,
          .end = end,
          .text = std::move(text),
          .rendered_value = std::move(rendered),
          .abstract_value = std::move(value)};
}

model::ZavelScssEvalStaticValueResolutionReportV0 build_static_value_resolution_report(
    std::string dialect, std::vector<model::ZavelScssEvalStaticValueResolutionV0> values) {
  return {.dialect = std::move(dialect), .values = std::move(values)};
}

}  // namespace zavel_scss_eval::static_stylesheet::reports
