/*
 * Checks, through two tables, how typed abstract values are judged truthy or falsey.
 * typed_scalar_truthiness is tried on single scalars, and typed_truthiness_label on whole values
 * whose typed payload holds one scalar, a set of them or something else. In both tables an empty
 * optional means that no decision can be made, which is a different answer from falsey.
 */
#include "zavel-scss-eval/src/control_flow/typed_truthiness.hpp"

#include "zavel-abstract-value/src/types.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace zavel_scss_eval::control_flow::typed_truthiness {
namespace {

using Scalar = zavel_abstract_value::AbstractCssTypedScalarValueV0;
using Typed = zavel_abstract_value::AbstractCssTypedValueV0;
using Value = zavel_abstract_value::AbstractCssValueV0;

// Sets only the kind and the text; whatever other fields the scalar has keep their defaults, so a
// case can depend on these two alone.
Scalar scalar(Scalar::Kind kind, std::string serialized) {
  Scalar made;
  made.kind = kind;
  made.serialized = std::move(serialized);
  return made;
}

TEST(TypedTruthiness, ScalarsByKind) {
  struct Case {
    Scalar scalar;
    std::optional<bool> truthiness;
  };
  // Sass treats just false and null as falsey, so 0px, 0 and an empty quoted string count as
  // truthy. The padded upper-case FALSE shows that keywords are matched without regard to case or
  // outer white space. The kind alone does not always settle the answer: a hex color is decided,
  // while a color in function form is not.
  const Case cases[] = {
      {scalar(Scalar::Kind::Dimension, "0px"), true},
      {scalar(Scalar::Kind::Integer, "0"), true},
      {scalar(Scalar::Kind::CssWide, "inherit"), true},
      {scalar(Scalar::Kind::Keyword, " FALSE "), false},
      {scalar(Scalar::Kind::Keyword, "null"), false},
      {scalar(Scalar::Kind::Keyword, ""), true},
      {scalar(Scalar::Kind::Color, "#fff"), true},
      {scalar(Scalar::Kind::Color, "rgb(0 0 0)"), std::nullopt},
      {scalar(Scalar::Kind::QuotedString, "\"\""), true},
      {scalar(Scalar::Kind::Url, "url(a)"), std::nullopt},
      {scalar(Scalar::Kind::Url, "a"), std::nullopt},
      {scalar(Scalar::Kind::Transform, "none"), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.scalar.serialized);
    EXPECT_EQ(typed_scalar_truthiness(c.scalar), c.truthiness);
  }
}

TEST(TypedTruthiness, LabelsOnlyTypedExactAndFiniteSetValues) {
  const Scalar truthy = scalar(Scalar::Kind::Number, "1");
  const Scalar falsey = scalar(Scalar::Kind::Keyword, "false");
  const Scalar unknown = scalar(Scalar::Kind::Image, "a");
  // The text beside the payload is a fixed phrase unrelated to the scalars, so a label can come
  // only from the typed part.
  const auto exact = [](Typed typed) {
    return Value{Value::Exact{.value = "text is not read", .typed = std::move(typed)}};
  };
  const auto set_of = [](std::vector<Scalar> scalars) {
    return Typed{Typed::FiniteSet{.values = std::move(scalars)}};
  };
  struct Case {
    std::string_view name;
    Value value;
    std::optional<std::string_view> label;
  };
  // A set gets a label only when its members all have the same known truthiness: two truthy
  // scalars give truthy, while one truthy and one falsey give none. An empty set has nothing to
  // agree on and stays unlabelled. The last two rows hold the text false without a payload, and
  // get no label even though the text reads as falsey.
  const Case cases[] = {
      {"exact scalar", exact(Typed{Typed::Exact{.value = falsey}}), "falsey"},
      {"set agreeing", exact(set_of({truthy, truthy})), "truthy"},
      {"set disagreeing", exact(set_of({truthy, falsey})), std::nullopt},
      {"set with an unknown", exact(set_of({unknown, truthy})), std::nullopt},
      {"empty set", exact(set_of({})), std::nullopt},
      {"compound", exact(Typed{Typed::Compound{.leaves = {truthy}}}), std::nullopt},
      {"typed top", exact(Typed{Typed::Top{}}), std::nullopt},
      {"finite set value",
       Value{Value::FiniteSet{.values = {"1", "2"}, .typed = set_of({truthy, truthy})}}, "truthy"},
      {"no payload", Value{Value::Exact{.value = "false"}}, std::nullopt},
      {"raw", Value{Value::Raw{.value = "false"}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(typed_truthiness_label(c.value), c.label);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::typed_truthiness
