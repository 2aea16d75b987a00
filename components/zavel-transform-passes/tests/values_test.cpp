#include "zavel-transform-passes/src/helpers/values.hpp"

#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::helpers::values {
namespace values_test {
namespace {

TEST(Values, FindsTheEndOfAFunctionCall) {
  struct Case {
    std::string_view text;
    uint64_t start;
    std::optional<uint64_t> end;
  };
  const Case cases[] = {
      {"f(a(b)c)", 1, 8},
      {"f(\")\")", 1, 6},  // the quoted ")" does not count
      {"f('a\\')')", 0, 9},
      {"f(a", 0, std::nullopt},
      {"a)b(c)", 0, std::nullopt},  // a ")" before any "("
      {"f(a)", 4, std::nullopt},
      {"f('\\", 0, std::nullopt},
      {"\xC3\xA9(\xE2\x82\xAC)", 0, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(matching_function_end(c.text, c.start), c.end);
  }
}

TEST(Values, ReadsStaticStrings) {
  struct Case {
    std::string_view text;
    std::optional<std::string> value;
  };
  const Case cases[] = {
      {"'abc'", "abc"},   {" \"a'b\" ", "a'b"}, {"''", ""},
      {"'a\\62 c'", std::nullopt}, {"'abc\"", std::nullopt}, {"'", std::nullopt},
      {"'a\nb'", std::nullopt},    {"abc", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(static_css_string_value(c.text), c.value);
  }
}

TEST(Values, CompactsSpacesBetweenAdjacentCalls) {
  struct Case {
    std::string_view text;
    std::string_view compacted;
  };
  const Case cases[] = {
      {"translate(1px) rotate(2deg)", "translate(1px)rotate(2deg)"},
      {"translate(1px) \n translate3d(1px, 0, 0)", "translate(1px) \n translate3d(1px, 0, 0)"},
      {"rotate(1deg) , scale(2)", "rotate(1deg) , scale(2)"},
      {"f(a) g(b c) h(d)", "f(a)g(b c)h(d)"},
      {"f(g(a) h(b))", "f(g(a) h(b))"},  // never inside parentheses
      {"f(a) ", "f(a) "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(compact_adjacent_css_function_separators(c.text), c.compacted);
  }
}

TEST(Values, NormalizesWhiteSpaceAndKeepsListsUnique) {
  EXPECT_EQ(ascii::normalize_ascii_whitespace(" \t a \n\v b\xC2\xA0" "c  "), "a b c");
  EXPECT_EQ(ascii::normalize_ascii_whitespace(" \t "), "");
  std::vector<std::string> list;
  for (const char* value : {"a", "b", "a"}) collections::push_unique_string(list, value);
  EXPECT_EQ(list, (std::vector<std::string>{"a", "b"}));
}

// The filter may let a text through that no name of the list is, never
// stop one that is.
TEST(Values, NameShapesStopOnlyTextsNoNameShares) {
  static constexpr std::string_view NAMES[] = {"color", "fill", "-webkit-mask"};
  constexpr ascii::NameShapes shapes(NAMES);
  struct Case {
    std::string_view text;
    bool may_hold;
  };
  const Case cases[] = {
      {"color", true},
      {"fill", true},
      {"-webkit-mask", true},
      {"caret", true},  // a first byte and length of "color"
      {"colors", false},
      {"margin", false},
      {"Color", false},  // no folding
      {"", false},
      {"\xC3\xA9t\xC3\xA9", false},
      {std::string_view("c\0lor", 5), true},  // the first byte and the length only
  };
  for (const Case& c : cases) EXPECT_EQ(shapes.may_hold(c.text), c.may_hold) << c.text;
  EXPECT_FALSE(shapes.may_hold(std::string(64, 'c')));  // longer than any name can be
}

}  // namespace
}  // namespace values_test
}  // namespace zavel_transform_passes::helpers::values
