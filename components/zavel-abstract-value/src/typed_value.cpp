#include "zavel-abstract-value/src/typed_value.hpp"

#include "zavel-abstract-value/src/registered_property.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/lib.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>
#include <string>
#include <vector>

namespace zavel_abstract_value::typed_value {
namespace {

using registered_property::DeclaredNumericTypeV0;
using registered_property::DeclaredValueKindV0;
using ScalarKind = AbstractCssTypedScalarValueV0::Kind;

// Indexed by `ScalarKind`; a dimension's label comes from its family instead.
constexpr std::array<std::string_view, 10> SCALAR_KIND_LABELS = {
    "dimension",    "number", "integer", "color",     "keyword",
    "quotedString", "url",    "image",   "transform", "cssWide"};

// Indexed by `DeclaredNumericTypeV0`.
constexpr std::array<std::string_view, 5> DIMENSION_LABELS = {
    "dimension:length", "dimension:percentage", "dimension:angle", "dimension:time",
    "dimension:resolution"};

struct UnitFactor {
  DeclaredNumericTypeV0 type;
  std::string_view unit;
  double factor;  // to the family's canonical unit
};

// The conversions of CSS Values and Units between units of fixed size.
constexpr std::array<UnitFactor, 18> UNIT_FACTORS = {{
    {DeclaredNumericTypeV0::Length, "px", 1},
    {DeclaredNumericTypeV0::Length, "in", 96},
    {DeclaredNumericTypeV0::Length, "cm", 37.79527559055118},
    {DeclaredNumericTypeV0::Length, "mm", 3.7795275590551185},
    {DeclaredNumericTypeV0::Length, "q", 0.9448818897637796},
    {DeclaredNumericTypeV0::Length, "pt", 1.3333333333333333},
    {DeclaredNumericTypeV0::Length, "pc", 16},
    {DeclaredNumericTypeV0::Percentage, "%", 1},
    {DeclaredNumericTypeV0::Angle, "deg", 1},
    {DeclaredNumericTypeV0::Angle, "rad", 57.29577951308232},
    {DeclaredNumericTypeV0::Angle, "grad", 0.9},
    {DeclaredNumericTypeV0::Angle, "turn", 360},
    {DeclaredNumericTypeV0::Time, "s", 1},
    {DeclaredNumericTypeV0::Time, "ms", 0.001},
    {DeclaredNumericTypeV0::Resolution, "dppx", 1},
    {DeclaredNumericTypeV0::Resolution, "x", 1},
    {DeclaredNumericTypeV0::Resolution, "dpi", 0.010416666666666666},
    {DeclaredNumericTypeV0::Resolution, "dpcm", 0.026458333333333334},
}};

Scalar scalar_of(ScalarKind kind, std::string_view serialized) {
  Scalar scalar;
  scalar.kind = kind;
  scalar.serialized = std::string(serialized);
  return scalar;
}

// A number-bearing scalar, when `trimmed` reads as one number whose unit fits
// the kind: any unit for a dimension, none for a number, none and no fraction
// for an integer.
std::optional<Scalar> numeric_scalar(ScalarKind kind, std::string_view trimmed,
                                     DeclaredNumericTypeV0 type) {
  const auto number = zavel_value_lattice::number::parse_numeric_value_with_unit(trimmed);
  if (!number) return std::nullopt;
  if (kind != ScalarKind::Dimension && !number->unit.empty()) return std::nullopt;
  if (kind == ScalarKind::Integer && std::trunc(number->value) != number->value) {
    return std::nullopt;
  }
  Scalar scalar = scalar_of(kind, trimmed);
  scalar.number = zavel_value_lattice::number::format_css_number(number->value);
  if (kind == ScalarKind::Dimension) {
    scalar.unit.reserve(number->unit.size());
    for (char byte : number->unit) scalar.unit.push_back(zavel_syntax::keyword::fold_ascii(byte));
    scalar.numeric_type = type;
  }
  return scalar;
}

bool all_share_family(const std::vector<Scalar>& scalars, const Scalar& with) {
  return std::all_of(scalars.begin(), scalars.end(), [&](const Scalar& scalar) {
    return typed_scalars_share_family(scalar, with);
  });
}

// The union of the scalars of `first` followed by those of `second`.
Typed union_of(const std::vector<Scalar>& first, std::span<const Scalar> second) {
  std::vector<Scalar> all = first;
  all.insert(all.end(), second.begin(), second.end());
  return finite_typed_value_set_from_iter(all);
}

// Rule by rule: `left` is neither absent nor top.
Typed join_present(const Typed& left, const Typed& right) {
  const Typed top{Typed::Top{}};
  if (const auto* exact = std::get_if<Typed::Exact>(&right.shape)) {
    const Scalar& r = exact->value;
    if (const auto* left_exact = std::get_if<Typed::Exact>(&left.shape)) {
      if (left_exact->value == r) return left;
      if (!typed_scalars_share_family(left_exact->value, r)) return top;
      const std::array<Scalar, 2> pair = {left_exact->value, r};
      return finite_typed_value_set_from_iter(pair);
    }
    if (const auto* set = std::get_if<Typed::FiniteSet>(&left.shape)) {
      if (set->values.empty() || !all_share_family(set->values, r)) return top;
      return union_of(set->values, std::span(&r, 1));
    }
    return top;
  }
  if (const auto* compound = std::get_if<Typed::Compound>(&right.shape)) {
    const auto* left_compound = std::get_if<Typed::Compound>(&left.shape);
    return left_compound && left_compound->leaves == compound->leaves ? left : top;
  }
  if (const auto* set = std::get_if<Typed::FiniteSet>(&right.shape)) {
    if (const auto* left_exact = std::get_if<Typed::Exact>(&left.shape)) {
      if (set->values.empty() || !all_share_family(set->values, left_exact->value)) return top;
      return union_of(set->values, std::span(&left_exact->value, 1));
    }
    if (const auto* left_set = std::get_if<Typed::FiniteSet>(&left.shape)) {
      if (left_set->values.empty() || set->values.empty()) return top;
      const Scalar& first = left_set->values.front();
      if (!all_share_family(left_set->values, first) || !all_share_family(set->values, first)) {
        return top;
      }
      return union_of(left_set->values, set->values);
    }
    return top;
  }
  return top;
}

}  // namespace

std::optional<Scalar> abstract_css_typed_scalar_from_text(std::string_view text) {
  const std::string_view trimmed = zavel_value_lattice::trim_white_space(text);
  const auto declared =
      registered_property::classify_registered_property_declared_value_v0(trimmed);
  if (!declared) return std::nullopt;
  using Declared = DeclaredValueKindV0::Kind;
  switch (declared->kind) {
  case Declared::Dimension:
    return numeric_scalar(ScalarKind::Dimension, trimmed, declared->numeric_type);
  case Declared::Number:
    return numeric_scalar(ScalarKind::Number, trimmed, declared->numeric_type);
  case Declared::Integer:
    return numeric_scalar(ScalarKind::Integer, trimmed, declared->numeric_type);
  case Declared::HexColor:
  case Declared::ColorFunction:
  case Declared::NamedColor:
    return scalar_of(ScalarKind::Color, trimmed);
  case Declared::Url:
    return scalar_of(ScalarKind::Url, trimmed);
  case Declared::Image:
    return scalar_of(ScalarKind::Image, trimmed);
  case Declared::Transform:
    return scalar_of(ScalarKind::Transform, trimmed);
  case Declared::QuotedString:
    return scalar_of(ScalarKind::QuotedString, trimmed);
  case Declared::Identifier:
    return scalar_of(ScalarKind::Keyword, trimmed);
  case Declared::CssWide:
    return scalar_of(ScalarKind::CssWide, trimmed);
  }
  assert(false && "unhandled declared value kind");
  return std::nullopt;
}

std::string_view abstract_css_typed_scalar_kind_label(const Scalar& scalar) {
  if (scalar.kind == ScalarKind::Dimension) {
    return DIMENSION_LABELS[static_cast<std::size_t>(scalar.numeric_type)];
  }
  return SCALAR_KIND_LABELS[static_cast<std::size_t>(scalar.kind)];
}

std::string_view abstract_css_typed_value_kind_label(const Typed& typed) {
  if (const auto* exact = std::get_if<Typed::Exact>(&typed.shape)) {
    return abstract_css_typed_scalar_kind_label(exact->value);
  }
  if (std::holds_alternative<Typed::Compound>(typed.shape)) return "compound";
  if (std::holds_alternative<Typed::FiniteSet>(typed.shape)) return "finiteSet";
  return "top";
}

bool typed_scalars_share_family(const Scalar& left, const Scalar& right) {
  return abstract_css_typed_scalar_kind_label(left) == abstract_css_typed_scalar_kind_label(right);
}

Typed finite_typed_value_set_from_iter(std::span<const Scalar> scalars) {
  std::vector<Scalar> kept;
  for (const Scalar& scalar : scalars) {
    if (std::find(kept.begin(), kept.end(), scalar) == kept.end()) kept.push_back(scalar);
  }
  if (kept.size() == 1) return Typed{Typed::Exact{.value = std::move(kept.front())}};
  return Typed{Typed::FiniteSet{.values = std::move(kept)}};
}

std::optional<Typed> join_abstract_css_typed_values(const std::optional<Typed>& left,
                                                    const std::optional<Typed>& right) {
  if (!left) return right;
  if (!right) return left;
  if (std::holds_alternative<Typed::Top>(left->shape)) return Typed{Typed::Top{}};
  return join_present(*left, *right);
}

std::optional<std::pair<uint8_t, double>> typed_scalar_comparable_number(const Scalar& scalar) {
  if (scalar.kind != ScalarKind::Dimension && scalar.kind != ScalarKind::Number &&
      scalar.kind != ScalarKind::Integer) {
    return std::nullopt;
  }
  const auto number = zavel_value_lattice::number::parse_decimal(scalar.number);
  if (!number) return std::nullopt;
  if (scalar.kind != ScalarKind::Dimension) return std::pair<uint8_t, double>{0, *number};
  const zavel_syntax::keyword::CssKeywordText unit(scalar.unit);
  for (const UnitFactor& row : UNIT_FACTORS) {
    if (row.type == scalar.numeric_type && unit.equals(row.unit)) {
      return std::pair<uint8_t, double>{static_cast<uint8_t>(row.type) + 1, *number * row.factor};
    }
  }
  return std::nullopt;
}

std::optional<bool>
compare_abstract_css_values_with_typed_payloads(const AbstractCssValueV0& left,
                                                CssValueComparison comparison,
                                                const AbstractCssValueV0& right) {
  // The comparable number of a value, when it is exact with an exact scalar.
  const auto comparable =
      [](const AbstractCssValueV0& value) -> std::optional<std::pair<uint8_t, double>> {
    const auto* exact = std::get_if<AbstractCssValueV0::Exact>(&value.shape);
    if (!exact || !exact->typed) return std::nullopt;
    const auto* scalar = std::get_if<AbstractCssTypedValueV0::Exact>(&exact->typed->shape);
    if (!scalar) return std::nullopt;
    return typed_scalar_comparable_number(scalar->value);
  };
  const auto l = comparable(left);
  const auto r = comparable(right);
  if (!l || !r || l->first != r->first) return std::nullopt;
  // Unit conversions leave rounding noise (2.54cm is 1in only up to it).
  // Values that close are equal, so neither is less than the other: a pair
  // is never both equal and strictly ordered.
  constexpr double TOLERANCE = 1e-9;
  const bool close = std::fabs(l->second - r->second) <= TOLERANCE;
  const bool less = !close && l->second < r->second;
  const bool greater = !close && l->second > r->second;
  switch (comparison) {
  case CssValueComparison::Equal:
    return close;
  case CssValueComparison::NotEqual:
    return !close;
  case CssValueComparison::Less:
    return less;
  case CssValueComparison::LessOrEqual:
    return less || close;
  case CssValueComparison::Greater:
    return greater;
  case CssValueComparison::GreaterOrEqual:
    break;
  }
  // `GreaterOrEqual`, and any larger ordinal read from outside.
  return greater || close;
}

}  // namespace zavel_abstract_value::typed_value
