/*
 * Checks the label that control flow gives an abstract value when it is used as a condition. The
 * label is taken from the value's text, and is missing when that text does not settle the question
 * or when there is no text, as with bottom and top.
 */
#include "zavel-scss-eval/src/control_flow/transfer.hpp"

#include "zavel-abstract-value/src/types.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>

namespace zavel_scss_eval::control_flow::transfer {
namespace {

using Value = zavel_abstract_value::AbstractCssValueV0;

// Builds the set directly from the members, without any merging or reordering on the way.
Value finite_set(std::vector<std::string> members) {
  return Value{Value::FiniteSet{.values = std::move(members)}};
}

TEST(TruthinessLabel, FollowsTheValuesText) {
  struct Case {
    std::string_view name;
    Value value;
    std::optional<std::string_view> label;
  };
  const Case cases[] = {
      {"bottom", Value{Value::Bottom{}}, std::nullopt},
      {"top", Value{Value::Top{}}, std::nullopt},
      {"exact null", Value{Value::Exact{.value = "null"}}, "falsey"},
      {"exact 0", Value{Value::Exact{.value = "0"}}, "truthy"},
      {"raw comparison", Value{Value::Raw{.value = "1px < 2px"}}, "truthy"},
      {"raw variable", Value{Value::Raw{.value = "$a"}}, std::nullopt},
      {"members agree", finite_set({"a", "b"}), "truthy"},
      {"members disagree", finite_set({"a", "null"}), std::nullopt},
      {"unknown members left out", finite_set({"$a", "false"}), "falsey"},
      {"no member known", finite_set({"$a", "$b"}), std::nullopt},
  };
  // Members of a finite set are judged one by one and the unknown ones are skipped. {"$a",
  // "false"} is thus "falsey", {"a", "null"} has no label because its members contradict each
  // other, and {"$a", "$b"} has none because nothing is left to judge.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(scss_static_truthiness_label(c.value), c.label);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::transfer
