#include "zavel-value-lattice/src/number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace zavel_value_lattice::number {
namespace {

TEST(NumericPrefixEnd, DelimitsTheLiteral) {
  struct Case {
    std::string_view text;
    std::optional<std::size_t> end;
  };
  const Case cases[] = {
      {"12px", 2},  {"-.5em", 3},        {"5.", 2},    {".5", 2},   {".", std::nullopt},
      {"+", std::nullopt}, {"e5", std::nullopt}, {"1E-2", 4}, {"1e", 1}, {"1e+", 1},
      {"1e3px", 3}, {"1em", 1},          {"", std::nullopt}, {"-", std::nullopt}, {"+.e1", std::nullopt},
      {"007", 3},   {"1.5.5", 3},
  };
  for (const Case& c : cases) EXPECT_EQ(numeric_prefix_end(c.text), c.end) << c.text;
}

TEST(ParseNumericValueWithUnit, ReadsOneNumberAndItsUnit) {
  struct Case {
    std::string_view text;
    std::optional<double> value;
    std::string_view unit;
  };
  const Case cases[] = {
      {" 12.5px ", 12.5, "px"}, {"50%", 50, "%"},   {"10PX", 10, "PX"},   {"+5.", 5, ""},
      {"1e3px", 1000, "px"},    {"1e", 1, "e"},     {"-.5", -0.5, ""},    {"1e-400", 0, ""},
      {"3 px", std::nullopt, ""}, {"1px2", std::nullopt, ""}, {"1e999px", std::nullopt, ""},
      {"px", std::nullopt, ""}, {"1%%", std::nullopt, ""}, {"1p\xc3\xa9", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const auto number = parse_numeric_value_with_unit(c.text);
    ASSERT_EQ(number.has_value(), c.value.has_value()) << c.text;
    if (!number) continue;
    EXPECT_EQ(number->value, *c.value) << c.text;
    EXPECT_EQ(number->unit, c.unit) << c.text;
  }
}

TEST(ParseDecimal, RoundsCorrectlyUnderflowsToZeroAndRefusesOverflow) {
  EXPECT_EQ(parse_decimal("0.1"), 0.1);
  EXPECT_EQ(parse_decimal("+2.5e1"), 25);
  EXPECT_EQ(parse_decimal("1e-400"), 0);
  EXPECT_TRUE(std::signbit(*parse_decimal("-1e-400")));
  EXPECT_EQ(parse_decimal("0.000001e-320"), 0);
  EXPECT_EQ(parse_decimal("1e99999999999999999999"), std::nullopt);
  EXPECT_EQ(parse_decimal("1e-99999999999999999999"), 0);
  EXPECT_EQ(parse_decimal("100000e304"), std::nullopt);
  EXPECT_EQ(parse_decimal("1.7976931348623157e308"), std::numeric_limits<double>::max());
  for (std::string_view refused : {"inf", "nan", "1px", " 1", "0x10", ""}) {
    EXPECT_EQ(parse_decimal(refused), std::nullopt) << refused;
  }
}

TEST(FormatCssNumber, PrintsIntegersExactlyAndFractionsToSixDigits) {
  struct Case {
    double value;
    std::string_view text;
  };
  const Case cases[] = {
      {3, "3"},           {-0.0, "-0"},        {123.456, "123.456"}, {0.5, "0.5"},
      {1.23456789, "1.234568"}, {100.5, "100.5"}, {0.1 + 0.2, "0.3"}, {1.0 / 3, "0.333333"},
      {2.0 / 3, "0.666667"}, {1.0000004, "1"},  {-0.0000001, "-0"},    {1e21, "1000000000000000000000"},
      {-2.5, "-2.5"},
  };
  for (const Case& c : cases) EXPECT_EQ(format_css_number(c.value), c.text) << c.value;
  EXPECT_EQ(format_numeric_value_with_unit({.value = 1.5, .unit = "PX"}), "1.5PX");
  EXPECT_EQ(format_css_number(std::numeric_limits<double>::max()).size(), 309u);
}

TEST(CompressNumberPrefix, ShortensWithoutChangingTheValue) {
  struct Case {
    std::string_view literal;
    std::string_view text;
  };
  const Case cases[] = {
      {"+007.500E+03", "7.5e3"}, {"-0.0", "0"},  {"0.0e10", "0"}, {"1.0e-05", "1e-5"},
      {"00", "0"},               {"-.50", "-.5"}, {"10.0", "10"}, {"0.010", ".01"},
      {"1e0", "1"},              {"1e-0", "1"},  {"1e+000", "1"}, {"0e5", "0"},
      {"-0e5", "0"},             {"5.", "5"},    {"-1.50e2", "-1.5e2"}, {"", "0"},
  };
  for (const Case& c : cases) EXPECT_EQ(compress_number_prefix(c.literal), c.text) << c.literal;
  EXPECT_EQ(compress_integer_digits("000"), "0");
  EXPECT_EQ(compress_integer_digits("0120"), "120");
}

TEST(CompressNumericTokenText, KeepsTheUnitAndReportsOnlyChanges) {
  EXPECT_EQ(compress_numeric_token_text("0.50px"), ".5px");
  EXPECT_EQ(compress_numeric_token_text("-0px"), "0px");
  EXPECT_EQ(compress_numeric_token_text("1.0E+2PX"), "1e2PX");
  for (std::string_view unchanged : {"10px", ".5em", "abc", ""}) {
    EXPECT_EQ(compress_numeric_token_text(unchanged), std::nullopt) << unchanged;
  }
}

// The expression reader on its own; the reducers built on it have their own
// tests.
TEST(NumericExpressionParser, ReadsSumsAndProductsWithUnitRules) {
  struct Case {
    std::string_view text;
    std::optional<double> value;
    std::string_view unit;
  };
  const Case cases[] = {
      {"1px + 2px * 3", 7, "px"}, {"(1px + 2px) * 3", 9, "px"}, {"2 * 3px", 6, "px"},
      {"3px * 2", 6, "px"},       {"6px / 2", 3, "px"},         {"1 -2", -1, ""},
      {"1-2", -1, ""},            {"1 - -2", 3, ""},            {"( 1 )", 1, ""},
      {"1px + 2PX", std::nullopt, ""}, {"0 + 1px", std::nullopt, ""},
      {"3px * 2px", std::nullopt, ""}, {"6px / 2px", std::nullopt, ""},
      {"1 / 0", std::nullopt, ""}, {"-(2)", std::nullopt, ""}, {"- 2", std::nullopt, ""},
      {"1 +", std::nullopt, ""},  {"(1", std::nullopt, ""},     {"1e308 * 10", std::nullopt, ""},
      {"1 / (1e308 * 10)", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    NumericExpressionParser parser(c.text);
    auto result = parser.parse_expression();
    if (result && !parser.at_end()) result.reset();
    ASSERT_EQ(result.has_value(), c.value.has_value()) << c.text;
    if (!result) continue;
    EXPECT_EQ(result->value, *c.value) << c.text;
    EXPECT_EQ(result->unit, c.unit) << c.text;
  }
}

TEST(NumericExpressionParser, DeepParenthesesAreRefusedNotRecursedInto) {
  const std::size_t depth = 100000;
  const std::string text = std::string(depth, '(') + "1" + std::string(depth, ')');
  NumericExpressionParser parser(text);
  EXPECT_EQ(parser.parse_expression(), std::nullopt);

  const std::size_t allowed = NumericExpressionParser::MAX_NESTING_DEPTH;
  const std::string shallow = std::string(allowed, '(') + "1" + std::string(allowed, ')');
  NumericExpressionParser shallow_parser(shallow);
  EXPECT_EQ(shallow_parser.parse_expression(), (NumericValueWithUnit{.value = 1, .unit = ""}));
}

}  // namespace
}  // namespace zavel_value_lattice::number
