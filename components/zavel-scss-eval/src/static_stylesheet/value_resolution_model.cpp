#include "zavel-scss-eval/src/static_stylesheet/value_resolution_model.hpp"

#include "zavel-abstract-value/src/property_value.hpp"

#include <utility>
#include <variant>

namespace zavel_scss_eval::static_stylesheet::value_resolution_model {

using model::StaticValueResolutionOutcome;
using model::StaticValueResolutionReason;
using Value = zavel_abstract_value::AbstractCssValueV0;

StaticStylesheetAbstractResolution raw_static_abstract_value(std::string_view text,
                                                             StaticValueResolutionReason reason) {
  return {.abstract_value = Value{Value::Raw{.value = std::string(text)}},
          .rendered_value = std::string(text),
          .outcome = StaticValueResolutionOutcome::Raw,
          .reason = reason};
}

StaticStylesheetAbstractResolution top_static_abstract_value(StaticValueResolutionReason reason) {
  return {.abstract_value = Value{Value::Top{}},
          .rendered_value = std::nullopt,
          .outcome = StaticValueResolutionOutcome::Top,
          .reason = reason};
}

StaticStylesheetAbstractResolution resolved_static_abstract_value(std::string_view value) {
  Value abstract = zavel_abstract_value::property_value::abstract_css_value_from_text(value);
  std::optional<std::string> rendered = model::rendered_static_value(abstract);
  const bool is_raw = std::holds_alternative<Value::Raw>(abstract.shape);
  return {.abstract_value = std::move(abstract),
          .rendered_value = std::move(rendered),
          .outcome =
              is_raw ? StaticValueResolutionOutcome::Raw : StaticValueResolutionOutcome::Resolved,
          .reason = is_raw ? StaticValueResolutionReason::UnsupportedDynamic
                           : StaticValueResolutionReason::Resolved};
}

std::string static_value_resolution_source_text(std::string_view source, std::size_t start,
                                                std::size_t end) {
  if (start > end || end > source.size()) return {};
  return std::string(source.substr(start, end - start));
}

model::ZavelScssEvalStaticValueResolutionV0
static_value_resolution_record(std::string name, uint64_t start, uint64_t end,
                               std::string source_text, StaticStylesheetAbstractResolution answer) {
  return {.name = std::move(name),
          .start = start,
          .end = end,
          .source_text = std::move(source_text),
          .rendered_value = std::move(answer.rendered_value),
          .abstract_value = std::move(answer.abstract_value),
          .outcome = answer.outcome,
          .reason = answer.reason};
}

}  // namespace zavel_scss_eval::static_stylesheet::value_resolution_model
