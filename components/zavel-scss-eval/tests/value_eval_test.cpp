#include "zavel-scss-eval/src/value_eval.hpp"

#include "zavel-scss-eval/src/value_eval/numeric.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::value_eval::value_eval_test {
namespace {

struct Case {
  std::string_view input;
  std::string_view expected;
};

TEST(ReduceStaticScssValue, EvaluatesBuiltinCallsThenFoldsNumbers) {
  const Case cases[] = {
      {"  foo  ", "foo"},
      {"str-length('abc') + 1", "4"},
      {"a quote(b) c", R"(a "b" c)"},
      {"to-upper-case(str-slice('abcd', 2))", R"("BCD")"},
      {"percentage(str-length('ab') / 4)", "50%"},
      {"unit(percentage(0.5))", R"("%")"},
      {"percentage(1px) + 1", "percentage(1px) + 1"},
      {"unit(percentage(1px))", "unit(percentage(1px))"},
      {"'str-length(abc)'", "'str-length(abc)'"},
      {"calc(1px + 2px)", "3px"},
      {"(1 + 2)", "3"},
      {"x unquote('') y", "x  y"},
      {"unquote('')", ""},
      {"string.index(abc, c) math.unit(1em)", R"(3 "em")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(reduce_static_scss_value(std::string(c.input)), c.expected);
  }
}

TEST(ParseStaticScssListIndex, ReadsNonZeroIntegersAfterFolding) {
  const struct {
    std::string_view text;
    std::optional<int64_t> expected;
  } cases[] = {
      {" 3 ", 3},
      {"-2", -2},
      {"+4", 4},
      {"1 + 1", 2},
      {"(5)", 5},
      {"2.0", 2},
      {"0", std::nullopt},
      {"1.5", std::nullopt},
      {"2px", std::nullopt},
      {"+", std::nullopt},
      {"99999999999999999999", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_static_scss_list_index(c.text), c.expected);
  }
}

TEST(StaticNumericReduction, FoldsScssAndLessTexts) {
  const Case scss[] = {
      {" foo ", " foo "},
      {"min(1px, 3px) + 1", "1px + 1"},
      {"( 2px * 3 )", "6px"},
      {"1px + 2px", "3px"},
  };
  for (const Case& c : scss) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(numeric::reduce_static_numeric_value(std::string(c.input)), c.expected);
  }
  const Case less[] = {
      {"0.50px", "0.5px"},  {"-0.5em", "-0.5em"}, {"-.5em", "-0.5em"},
      {"+007.500", "7.5"},  {"sqrt(16)", "4"},    {"calc(1px + 2px)", "calc(1px + 2px)"},
      {"1px + 2px", "3px"}, {" foo ", " foo "},
  };
  for (const Case& c : less) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(numeric::reduce_static_less_numeric_value(std::string(c.input)), c.expected);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::value_eval::value_eval_test
