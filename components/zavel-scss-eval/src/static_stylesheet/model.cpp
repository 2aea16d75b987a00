#include "zavel-scss-eval/src/static_stylesheet/model.hpp"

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

}  // namespace zavel_scss_eval::static_stylesheet::model
