#include "zavel-value-lattice/src/functions.hpp"

#include <gtest/gtest.h>

namespace zavel_value_lattice::functions {
namespace {

TEST(WholeFunctionValue, InnerTextOfOneCall) {
  struct Case {
    std::string_view value;
    std::string_view name;
    std::optional<std::string_view> inner;
  };
  const Case cases[] = {
      {"  Calc(1px + 2px) ", "calc", "1px + 2px"},
      {"calc (1px)", "calc", std::nullopt},
      {"calc(", "calc", std::nullopt},
      {"calc()", "calc", ""},
      {"ca", "calc", std::nullopt},
      {"f(a) + g(b)", "f", "a) + g(b"},
      {"calc(1px) x", "calc", std::nullopt},
      // A name that would end inside a multi-byte character of the value.
      {"\xc3\xa9(1)", "\xc3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_whole_function_value_inner(c.value, c.name), c.inner) << c.value;
}

TEST(WholeFunctionValue, ArgumentsAreTheInnerTextSplitOnCommas) {
  EXPECT_EQ(parse_whole_function_value_arguments("rgb( 1, 2 ,3 )", "rgb"),
            (std::vector<std::string>{"1", "2", "3"}));
  // The unbalanced ")" of an inner text that spans two calls fails the split.
  EXPECT_EQ(parse_whole_function_value_arguments("f(a) + g(b)", "f"), std::nullopt);
  EXPECT_EQ(parse_whole_function_value_arguments("f()", "f"), std::nullopt);
  EXPECT_EQ(split_top_level_whitespace_value_components(" 1px  solid red "),
            (std::vector<std::string>{"1px", "solid", "red"}));
  EXPECT_EQ(split_top_level_value_arguments("a,,b"), std::nullopt);
}

TEST(MatchingFunctionCallEnd, CountsParenthesesOutsideStrings) {
  struct Case {
    std::string_view value;
    std::size_t open;
    std::optional<std::size_t> end;
  };
  const Case cases[] = {
      {"f(a(b)c)d", 1, 7},   {"f(')')", 1, 5},      {"f(a", 1, std::nullopt},
      {"f(a)", 0, std::nullopt}, {"f(a)", 4, std::nullopt}, {"f([)]", 1, 3},
      {"f('\\')')", 1, 7},   {"f('a\\", 1, std::nullopt}, {"f(\\))", 1, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(matching_function_call_end(c.value, c.open), c.end) << c.value;
}

}  // namespace
}  // namespace zavel_value_lattice::functions
