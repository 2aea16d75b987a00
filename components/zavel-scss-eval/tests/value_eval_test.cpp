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
      {" math.$pi ", "3.1415926536"},
      {"math.$e", "2.7182818285"},
      {"math.$max-safe-integer", "9007199254740991"},
      {"math.$min-safe-integer", "-9007199254740991"},
      // Not zero, though sass prints them so: folding would lose them in
      // arithmetic that follows.
      {"math.$epsilon", "math.$epsilon"},
      {"math.$min-number", "math.$min-number"},
      {"math.$PI", "math.$PI"},
      {"$pi", "$pi"},
      {"math.$pi * 2", "math.$pi * 2"},
      // A slash between literal numbers separates; in parentheses, or as
      // part of another operation, it divides.
      {"16 / 9", "16 / 9"},
      {"1 / 1 / 2 / 2", "1 / 1 / 2 / 2"},
      {"12px/1.5", "12px/1.5"},
      {"(10px / 2)", "5px"},
      {"1 + 4 / 2", "3"},
      {"calc(10px / 2)", "5px"},
      {"if(true, a, b)", "a"},
      {"if(null, a, b)", "b"},
      {"IF(1 == 1, str-length('ab'), b)", "2"},
      {"if(true, a)", "if(true, a)"},
      {"if($x, a, b)", "if($x, a, b)"},
      {"x-if(true, a, b)", "x-if(true, a, b)"},
      // A call whose folding is not built stays, and so does the call around it.
      {"str-length(nth(a b, 1))", "str-length(nth(a b, 1))"},
      {"if(true, nth(a b, 1), b)", "if(true, nth(a b, 1), b)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(reduce_static_scss_value(std::string(c.input)), c.expected);
  }
}

TEST(StaticScssBuiltinFunctionTable, EveryRowServesItsOwnName) {
  // A name listed twice would leave its later row unreachable.
  const auto& table = static_scss_builtin_function_table();
  EXPECT_EQ(table.rows().size(), 134u);
  EXPECT_EQ(table.rows().front().name, "if");
  EXPECT_EQ(table.rows().back().name, "math.compatible");
  for (const auto& row : table.rows()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(table.find(row.name), row);
  }
}

TEST(ReduceStaticScssValue, FoldsAtMostEightLevelsOfNesting) {
  std::string nine_levels = "'a'";
  for (int level = 0; level < 9; ++level) nine_levels = "quote(" + nine_levels + ")";
  EXPECT_EQ(reduce_static_scss_value(nine_levels), R"(quote("a"))");
}

TEST(StaticScssValueType, NamesTheKindOfTheReducedValue) {
  const struct {
    std::string_view text;
    std::optional<std::string_view> kind;
  } cases[] = {
      {"1px", "number"},
      {"(a: 1)", "map"},
      {"()", "list"},
      {"[a]", "list"},
      {"a b", "list"},
      {"a, b", "list"},
      {"a/b", "list"},
      {"'x'", "string"},
      {"x", "string"},
      {"true", "bool"},
      {"TRUE", "string"},
      {"Null", "string"},
      {"null", "null"},
      {"#fff", "color"},
      {"rgba(0, 0, 0, 0.5)", "color"},
      {"calc(1px + 2px)", "number"},
      {"16 / 9", "number"},
      {"calc(1px + 2%)", "calculation"},
      {"str-length('abc')", "number"},
      {"$x", std::nullopt},
      {"  ", std::nullopt},
      {"a:b", std::nullopt},
      {"(a", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(static_scss_value_type(c.text), c.kind);
  }
}

TEST(StaticScssValueIsCalculation, OneWholeCallOfTheFourNames) {
  EXPECT_TRUE(static_scss_value_is_calculation(" CALC(1px + 2%) "));
  EXPECT_TRUE(static_scss_value_is_calculation("clamp(1px, 2vw, 3px)"));
  EXPECT_TRUE(static_scss_value_is_calculation("max(1px, 2em)"));
  EXPECT_FALSE(static_scss_value_is_calculation("calc(1px) + 1"));
  EXPECT_FALSE(static_scss_value_is_calculation("abs(1px)"));
  EXPECT_FALSE(static_scss_value_is_calculation("calc (1px)"));
}

TEST(StaticScssBangUsage, OnlyNotEqualsPasses) {
  const struct {
    std::string_view text;
    bool comparison_only;
  } cases[] = {
      {"$a != $b", true},
      {"1px", true},
      {"", true},
      {"a !default", false},
      {"red !important", false},
      {"a!", false},
      {"a != b !global", false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(static_scss_bang_usage_is_comparison_only(c.text), c.comparison_only);
  }
}

TEST(StaticScssListValue, ParsesSplittingAtCommaThenSlashThenWhiteSpace) {
  using enum StaticScssListSeparator;
  const struct {
    std::string_view text;
    std::optional<StaticScssListValue> list;
  } cases[] = {
      {"[a b]", StaticScssListValue{.items = {"a", "b"}, .bracketed = true, .separator = Space}},
      {"(a, b)", StaticScssListValue{.items = {"a", "b"}, .bracketed = false, .separator = Comma}},
      {"a / b", StaticScssListValue{.items = {"a", "b"}, .bracketed = false, .separator = Slash}},
      {"a", StaticScssListValue{.items = {"a"}, .bracketed = false, .separator = Space}},
      {"a, (b c)",
       StaticScssListValue{.items = {"a", "(b c)"}, .bracketed = false, .separator = Comma}},
      {"a,,b", StaticScssListValue{.items = {"a,,b"}, .bracketed = false, .separator = Space}},
      {"()", StaticScssListValue{.items = {}, .bracketed = false, .separator = Space}},
      {"[]", StaticScssListValue{.items = {}, .bracketed = true, .separator = Space}},
      {"'a, b' c",
       StaticScssListValue{.items = {"'a, b'", "c"}, .bracketed = false, .separator = Space}},
      {"a: b", std::nullopt},
      {"a $b", std::nullopt},
      {"a (b", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_static_scss_list_value(c.text), c.list);
  }
}

TEST(StaticScssListValue, RendersAndPreparesElements) {
  const struct {
    std::string_view text;
    std::string_view rendered;
  } renders[] = {
      {"(a, b)", "(a, b)"}, {"a  b", "a b"}, {"a/b", "a / b"},
      {"[a, b]", "[a, b]"}, {"()", "()"},    {"[]", "[]"},
  };
  for (const auto& c : renders) {
    SCOPED_TRACE(c.text);
    const auto list = parse_static_scss_list_value(c.text);
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(static_scss_render_list_value(*list), c.rendered);
  }
  const struct {
    std::string_view text;
    std::optional<std::string_view> element;
  } elements[] = {
      {"a b", "(a b)"},       {"(a b)", "(a b)"},   {" a ", "a"},       {"a, b", "(a, b)"},
      {"a: b", std::nullopt}, {"$a", std::nullopt}, {"", std::nullopt}, {"(a", std::nullopt},
  };
  for (const auto& c : elements) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(static_scss_list_append_item_text(c.text), c.element);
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
      {"+-1", std::nullopt},
      {"-1", -1},
      {"9223372036854775808", std::nullopt},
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
      // A "-" after white space and before a number starts a list item.
      {"1px -2px", "1px -2px"},
      {"-15px -15px", "-15px -15px"},
      {"(1px) -2px", "(1px) -2px"},
      {"1px - 2px", "-1px"},
      {"1px-2px", "-1px"},
      {"2 * -3", "-6"},
      {"1px - -2px", "3px"},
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
