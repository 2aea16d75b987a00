#include "zavel-scss-eval/src/control_flow/transfer.hpp"

#include "zavel-abstract-value/src/types.hpp"
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"

#include <string>
#include <variant>

namespace zavel_scss_eval::control_flow::transfer {
namespace {

using value_eval::truthiness::static_scss_literal_truthiness;
using Value = zavel_abstract_value::AbstractCssValueV0;

// The truthiness the members of a finite set agree on, those of unknown
// truthiness left out.
std::optional<bool> agreed_truthiness(const std::vector<std::string>& members) {
  std::optional<bool> agreed;
  for (const std::string& member : members) {
    const auto truthiness = static_scss_literal_truthiness(member);
    if (!truthiness) continue;
    if (agreed && agreed != truthiness) return std::nullopt;
    agreed = truthiness;
  }
  return agreed;
}

struct Label {
  std::optional<bool> operator()(const Value::Bottom&) const { return std::nullopt; }
  std::optional<bool> operator()(const Value::Top&) const { return std::nullopt; }
  std::optional<bool> operator()(const Value::Exact& exact) const {
    return static_scss_literal_truthiness(exact.value);
  }
  std::optional<bool> operator()(const Value::Raw& raw) const {
    return static_scss_literal_truthiness(raw.value);
  }
  std::optional<bool> operator()(const Value::FiniteSet& set) const {
    return agreed_truthiness(set.values);
  }
};

}  // namespace

std::optional<std::string_view> scss_static_truthiness_label(const Value& value) {
  return value_eval::truthiness::truthiness_label(std::visit(Label{}, value.shape));
}

}  // namespace zavel_scss_eval::control_flow::transfer
