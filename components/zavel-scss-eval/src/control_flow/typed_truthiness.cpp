/*
 * Reads truthiness from the typed payload of an abstract value instead of from its text. The label
 * function first finds the payload slot, then visits the payload's shape, and both an exact
 * payload and the members of a set end in the same per-scalar decision. A result of none means
 * undecided, which callers must keep apart from falsey.
 */
#include "zavel-scss-eval/src/control_flow/typed_truthiness.hpp"

#include "zavel-abstract-value/src/types.hpp"
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <cassert>
#include <variant>

namespace zavel_scss_eval::control_flow::typed_truthiness {
namespace {

using Typed = zavel_abstract_value::AbstractCssTypedValueV0;
using Scalar = zavel_abstract_value::AbstractCssTypedScalarValueV0;
using Value = zavel_abstract_value::AbstractCssValueV0;

// The truthiness every scalar has; none as soon as one is unknown or differs.
std::optional<bool> shared_truthiness(const std::vector<Scalar>& scalars) {
  std::optional<bool> shared;
  for (const Scalar& scalar : scalars) {
    const auto truthiness = typed_scalar_truthiness(scalar);
    // Unlike the text-based reading of a set, an unknown scalar is not passed over: a dimension
    // beside a url gives none, two dimensions give true. An empty list also ends as none.
    if (!truthiness || (shared && shared != truthiness)) return std::nullopt;
    shared = truthiness;
  }
  return shared;
}

struct PayloadTruthiness {
  std::optional<bool> operator()(const Typed::Exact& exact) const {
    return typed_scalar_truthiness(exact.value);
  }
  std::optional<bool> operator()(const Typed::FiniteSet& set) const {
    return shared_truthiness(set.values);
  }
  std::optional<bool> operator()(const Typed::Compound&) const { return std::nullopt; }
  std::optional<bool> operator()(const Typed::Top&) const { return std::nullopt; }
};

}  // namespace

// Null means the kind of value has no slot, a pointer to an empty optional means the slot is
// unfilled. The pointer is valid just as long as `value` lives, so don't call this on a temporary
// and keep the result.
const std::optional<Typed>* typed_payload(const Value& value) {
  if (const auto* exact = std::get_if<Value::Exact>(&value.shape)) return &exact->typed;
  if (const auto* set = std::get_if<Value::FiniteSet>(&value.shape)) return &set->typed;
  return nullptr;
}

std::optional<std::string_view> typed_truthiness_label(const Value& value) {
  const std::optional<Typed>* typed = typed_payload(value);
  if (typed == nullptr || !*typed) return std::nullopt;
  return value_eval::truthiness::truthiness_label(std::visit(PayloadTruthiness{}, (*typed)->shape));
}

std::optional<bool> typed_scalar_truthiness(const Scalar& scalar) {
  switch (scalar.kind) {
  // Sass counts zero as true, so the amount is not looked at: 0 and 0px are truthy like 10px.
  case Scalar::Kind::Dimension:
  case Scalar::Kind::Number:
  case Scalar::Kind::Integer:
  case Scalar::Kind::CssWide:
    return true;
  case Scalar::Kind::Color:
  case Scalar::Kind::QuotedString:
    // A colour or string written as a call may stand for anything.
    if (scalar.serialized.find('(') != std::string::npos) return std::nullopt;
    // The empty string is true in Sass too, so no test for emptiness is needed.
    return true;
  case Scalar::Kind::Keyword: {
    const zavel_syntax::keyword::CssKeywordText keyword(
        zavel_value_lattice::trim_white_space(scalar.serialized));
    return !(keyword.equals("null") || keyword.equals("false"));
  }
  case Scalar::Kind::Url:
  case Scalar::Kind::Image:
  case Scalar::Kind::Transform:
    return std::nullopt;
  }
  assert(false && "unhandled AbstractCssTypedScalarValueV0::Kind");
  return std::nullopt;
}

}  // namespace zavel_scss_eval::control_flow::typed_truthiness
