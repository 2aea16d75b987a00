/*
 * Checks how CSS numbers are read, printed and shortened, and how static math expressions and
 * calls reduce to one value. The tests climb in layers, from the end of a literal through units,
 * decimals and printing to the expression parser and the reducers that take a whole call as text.
 * Tables pair an input with its result, where an empty optional means the input must be refused.
 */
#include "zavel-value-lattice/src/number.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace zavel_value_lattice::number {
namespace {

TEST(NumericPrefixEnd, DelimitsTheLiteral) {
  struct Case {
    std::string_view text;
    std::optional<std::size_t> end;
  };
  // The end is the offset just past the literal. An exponent belongs to it once a digit follows:
  // 1E-2 ends at 4, while 1e, 1e+ and 1em end at 1. A point needs digits on one side only, so 5.
  // and .5 both end at 2.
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
  // Space around the text is dropped, but space before the unit is refused, and the unit keeps its
  // case. A lone e is a unit, so 1e reads as 1 with unit e. Too small a value becomes 0, too large
  // a one is refused.
  const Case cases[] = {
      {" 12.5px ", 12.5, "px"}, {"50%", 50, "%"},   {"10PX", 10, "PX"},   {"+5.", 5, ""},
      {"1e3px", 1000, "px"},    {"1e", 1, "e"},     {"-.5", -0.5, ""},    {"1e-400", 0, ""},
      {"3 px", std::nullopt, ""}, {"1px2", std::nullopt, ""}, {"1e999px", std::nullopt, ""},
      {"px", std::nullopt, ""}, {"1%%", std::nullopt, ""}, {"1p\xc3\xa9", std::nullopt, ""},
  };
  for (const Case& c : cases) {
    const auto number = parse_numeric_value_with_unit(c.text);
    // Stops the test on a mismatch, because the comparisons below dereference both optionals.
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
  // Negative zero equals 0, so a plain comparison would pass even if the sign were lost.
  EXPECT_TRUE(std::signbit(*parse_decimal("-1e-400")));
  // The mantissa counts too: 1e-320 is still a subnormal double, but this literal is 1e-326, less
  // than half the smallest one, and rounds to 0.
  EXPECT_EQ(parse_decimal("0.000001e-320"), 0);
  EXPECT_EQ(parse_decimal("1e99999999999999999999"), std::nullopt);
  EXPECT_EQ(parse_decimal("1e-99999999999999999999"), 0);
  // The exponent 304 is in range on its own, but the digits before it make the value 1e309, above
  // the largest double.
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
  // At most six fraction digits are kept, rounded, without trailing zeros, so 0.1 + 0.2 gives 0.3.
  // The sign outlives rounding to zero, and large integers are written out with no exponent.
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
  // In +007.500E+03 the plus signs and needless zeros go and E becomes e, giving 7.5e3. The
  // exponent is not folded into the digits: -1.50e2 becomes -1.5e2, not -150. A zero mantissa
  // loses its sign and exponent, and empty input still yields 0.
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
  EXPECT_EQ(compress_numeric_token_text("1.0ex"), "1ex");
  // A literal losing its exponent would take a unit that reads as one.
  for (std::string_view unchanged : {"10px", ".5em", "abc", "", "1e0e5", "1.50e0E-5x"}) {
    // 1e0e5 is 1 with unit e5; without its e0 it would spell 1e5, which is 100000. The empty
    // result also covers text that is already shortest or holds no number.
    EXPECT_EQ(compress_numeric_token_text(unchanged), std::nullopt) << unchanged;
  }
}

// The byte check that spares most literals the rewrite agrees with the
// rewrite on every literal of up to six bytes over signs, zeros, a nonzero
// digit, a point and both exponent letters, and on long literals at the
// edge of the double range, where a "-0.000…1" could underflow to zero.
TEST(CompressNumberPrefix, ByteCheckAgreesWithTheRewrite) {
  std::vector<std::string> literals;
  const std::string_view alphabet = "+-07.eE";
  std::vector<std::string> level = {""};
  for (int length = 1; length <= 6; ++length) {
    std::vector<std::string> next;
    for (const std::string& prefix : level) {
      for (char c : alphabet) next.push_back(prefix + c);
    }
    // The copy has to come before the move, which leaves next without dependable contents.
    literals.insert(literals.end(), next.begin(), next.end());
    level = std::move(next);
  }
  // The range straddles two limits: the first form is 300 bytes long with 296 zeros and passes the
  // length limit below with 297, while -1 followed by 309 zeros no longer fits a double.
  for (std::size_t zeros = 280; zeros <= 320; ++zeros) {
    const std::string run(zeros, '0');
    for (const std::string& literal :
         {"-0." + run + "1", "-." + run + "1", "-1" + run, "-1" + run + ".5", "1." + run + "5",
          "-." + run, "1." + run, "." + run + "10"}) {
      literals.push_back(literal);
    }
  }
  for (const std::string& literal : literals) {
    if (numeric_prefix_end(literal) != literal.size()) continue;
    const bool unchanged = compress_number_prefix(literal) == literal;
    // The byte check must match the rewrite up to 300 bytes when there is no plus sign or exponent
    // letter. Elsewhere it must say no even if the rewrite changes nothing, as with 7e7; that no
    // only costs a rewrite.
    const bool judged = literal.size() <= 300 && literal.find_first_of("+eE") == std::string::npos;
    if (judged) {
      EXPECT_EQ(is_short_compressed_number_prefix(literal), unchanged) << literal;
    } else {
      EXPECT_FALSE(is_short_compressed_number_prefix(literal)) << literal;
    }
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
  // Products bind tighter than sums. A sum needs units equal byte for byte, which refuses px with
  // PX and a bare 0 with 1px; a product takes a unit on one side at most, and a divisor none. An
  // infinite intermediate is refused even in a divisor, where 1 / (1e308 * 10) would otherwise
  // come out as 0.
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
  // Recursing once per parenthesis at this depth could overflow the stack, so the parser has to
  // give up at its limit.
  const std::size_t depth = 100000;
  const std::string text = std::string(depth, '(') + "1" + std::string(depth, ')');
  NumericExpressionParser parser(text);
  EXPECT_EQ(parser.parse_expression(), std::nullopt);

  // The limit itself is still accepted; using the constant keeps this text at the edge when the
  // limit changes.
  const std::size_t allowed = NumericExpressionParser::MAX_NESTING_DEPTH;
  const std::string shallow = std::string(allowed, '(') + "1" + std::string(allowed, ')');
  NumericExpressionParser shallow_parser(shallow);
  EXPECT_EQ(shallow_parser.parse_expression(), (NumericValueWithUnit{.value = 1, .unit = ""}));
}

// One reducer, a whole call with its name and parentheses, and the text it must reduce to, empty
// for a refusal. The views own nothing, so their text must outlive the case.
struct ReducerCase {
  functions::StaticFunctionHandler reducer;
  std::string_view call;
  std::optional<std::string_view> reduced;
};

void check_reducers(std::span<const ReducerCase> cases) {
  for (const ReducerCase& c : cases) {
    SCOPED_TRACE(c.call);
    EXPECT_EQ(c.reducer(c.call), c.reduced);
  }
}

TEST(StaticMathReducers, CallShapeAndExpressions) {
  // The name may be in any case but must touch its parenthesis, and the call must fill the text
  // apart from outer space. calc(1px) + calc(2px) starts and ends like one call yet is two, so it
  // is refused. sign drops the unit, and halves round away from zero: -2.5 gives -3.
  const ReducerCase cases[] = {
      {parse_reducible_calc_value, "calc(1px + 2px * 3)", "7px"},
      {parse_reducible_calc_value, "calc((1px + 2px) * 3)", "9px"},
      {parse_reducible_calc_value, " CALC( 50% ) ", "50%"},
      {parse_reducible_calc_value, "calc(1 / 3)", "0.333333"},
      {parse_reducible_calc_value, "calc(1px + 1em)", std::nullopt},
      {parse_reducible_calc_value, "calc(1px + calc(1px))", std::nullopt},
      {parse_reducible_calc_value, "calc(1e308 * 10)", std::nullopt},
      {parse_reducible_calc_value, "calc()", std::nullopt},
      {parse_reducible_calc_value, "calc( )", std::nullopt},
      {parse_reducible_calc_value, "calc (1px)", std::nullopt},
      {parse_reducible_calc_value, "calc(1px) x", std::nullopt},
      {parse_reducible_calc_value, "calc(1px) + calc(2px)", std::nullopt},
      {parse_reducible_calc_value, "calc(1px 2px)", std::nullopt},
      {parse_reducible_calc_value, "min(1px)", std::nullopt},
      {parse_reducible_abs_value, "abs(-0.5em)", "0.5em"},
      {parse_reducible_sign_value, "sign(-3px)", "-1"},
      {parse_reducible_sign_value, "sign(2em)", "1"},
      {parse_reducible_sign_value, "sign(-0)", "0"},
      {parse_reducible_sqrt_value, "sqrt(2)", "1.414214"},
      {parse_reducible_sqrt_value, "sqrt(4px)", std::nullopt},
      {parse_reducible_sqrt_value, "sqrt(-4)", std::nullopt},
      {parse_reducible_exp_value, "exp(0)", "1"},
      {parse_reducible_exp_value, "exp(1000)", std::nullopt},
      {parse_reducible_exp_value, "exp(1px)", std::nullopt},
      {parse_reducible_round_to_integer_value, "round(7px)", "7px"},
      {parse_reducible_round_to_integer_value, "round(2.5)", "3"},
      {parse_reducible_round_to_integer_value, "round(-2.5)", "-3"},
      {parse_reducible_round_to_integer_value, "round(7px, 2px)", std::nullopt},
      {parse_reducible_ceil_value, "ceil(1.2px)", "2px"},
      {parse_reducible_floor_value, "floor(-1.2px)", "-2px"},
  };
  check_reducers(cases);
}

// An empty argument spoils the list. min refuses the sum 2px + 1px as an argument, while rem
// evaluates 1 + 1 and divides by 2. In clamp the lower bound wins: clamp(30px, 25px, 20px) caps 25
// to 20, then lifts it to 30.
TEST(StaticMathReducers, ArgumentListsAndTheirRules) {
  // For -7 by 3, CSS mod gives 2 and rem gives -1; negative operands are refused here. Stepped
  // rounding to nearest refuses a tie: 7 lies midway between 6 and 8, while 8 by 3 is nearer to 9.
  // With 1e308 and 1e-10 the quotient, 1e318, is beyond a double.
  const ReducerCase cases[] = {
      {parse_reducible_min_value, "min(1px, 3px, 2px)", "1px"},
      {parse_reducible_min_value, "min(5px)", "5px"},
      {parse_reducible_max_value, "max(-1px, -0.5px)", "-0.5px"},
      {parse_reducible_min_value, "min(1px, 2px + 1px)", std::nullopt},
      {parse_reducible_max_value, "max(1px, 1em)", std::nullopt},
      {parse_reducible_max_value, "max(1px, 2PX)", std::nullopt},
      {parse_reducible_min_value, "min(1px,, 2px)", std::nullopt},
      {parse_reducible_min_value, "min(1px, 2px,)", std::nullopt},
      {parse_reducible_min_value, "min()", std::nullopt},
      {parse_reducible_clamp_value, "clamp(10px, 5px, 20px)", "10px"},
      {parse_reducible_clamp_value, "clamp(10px, 15px, 20px)", "15px"},
      {parse_reducible_clamp_value, "clamp(10px, 25px, 20px)", "20px"},
      {parse_reducible_clamp_value, "clamp(30px, 25px, 20px)", "30px"},
      {parse_reducible_clamp_value, "clamp(1px, 2px)", std::nullopt},
      {parse_reducible_clamp_value, "clamp(1px, 2px, 3em)", std::nullopt},
      {parse_reducible_pow_value, "pow(2, 10)", "1024"},
      {parse_reducible_pow_value, "pow(2, 10px)", std::nullopt},
      {parse_reducible_pow_value, "pow(2)", std::nullopt},
      {parse_reducible_pow_value, "pow(-8, 0.5)", std::nullopt},
      {parse_reducible_pow_value, "pow(0, -1)", std::nullopt},
      {parse_reducible_log_value, "log(8, 2)", "3"},
      {parse_reducible_log_value, "log(1)", "0"},
      {parse_reducible_log_value, "log(8, 1)", std::nullopt},
      {parse_reducible_log_value, "log(8, 0)", std::nullopt},
      {parse_reducible_log_value, "log(8, -2)", std::nullopt},
      {parse_reducible_log_value, "log(0)", std::nullopt},
      {parse_reducible_log_value, "log(8px)", std::nullopt},
      {parse_reducible_log_value, "log(8, 2, 2)", std::nullopt},
      {parse_reducible_hypot_value, "hypot(3px, 4px)", "5px"},
      {parse_reducible_hypot_value, "hypot(-3px)", "3px"},
      {parse_reducible_hypot_value, "hypot(3px, 4em)", std::nullopt},
      {parse_reducible_mod_value, "mod(7px, 3px)", "1px"},
      {parse_reducible_rem_value, "rem(7.5, 1 + 1)", "1.5"},
      {parse_reducible_mod_value, "mod(-7px, 3px)", std::nullopt},
      {parse_reducible_rem_value, "rem(7, 0)", std::nullopt},
      {parse_reducible_rem_value, "rem(7, -2)", std::nullopt},
      {parse_reducible_mod_value, "mod(7px, 3em)", std::nullopt},
      {parse_reducible_mod_value, "mod(7px)", std::nullopt},
      {parse_reducible_mod_value, "rem(7px, 3px)", std::nullopt},
      {parse_reducible_round_value, "round(down, -2.5px, 1px)", "-3px"},
      {parse_reducible_round_value, "round(to-zero, -2.5px, 1px)", "-2px"},
      {parse_reducible_round_value, "round( UP , 1.2, 1)", "2"},
      {parse_reducible_round_value, "round(up, 7px, 5px)", "10px"},
      {parse_reducible_round_value, "round(8px, 3px)", "9px"},
      {parse_reducible_round_value, "round(nearest, 7px, 2px)", std::nullopt},
      {parse_reducible_round_value, "round(7px, 2px)", std::nullopt},
      {parse_reducible_round_value, "round(-7px, 2px)", std::nullopt},
      {parse_reducible_round_value, "round(sideways, 7px, 2px)", std::nullopt},
      {parse_reducible_round_value, "round(7px, 0px)", std::nullopt},
      {parse_reducible_round_value, "round(7px, 2em)", std::nullopt},
      {parse_reducible_round_value, "round(up, 1e308, 1e-10)", std::nullopt},
      {parse_reducible_round_value, "round(7px)", std::nullopt},
      {parse_reducible_round_value, "round(up, 1, 1, 1)", std::nullopt},
  };
  check_reducers(cases);
  // Large arguments whose squares would overflow still have a hypotenuse.
  EXPECT_TRUE(parse_reducible_hypot_value("hypot(3e200, 4e200)").has_value());
}

TEST(StaticMathReducers, SharedEnginesTakeTheFunctionName) {
  const auto larger = [](double a, double b) { return std::max(a, b); };
  // The engine matches the call against the name it is handed, so math.mod works and max is
  // refused when largest is asked for.
  EXPECT_EQ(parse_reducible_extreme_value("largest(1px, 3px)", "largest", larger), "3px");
  EXPECT_EQ(parse_reducible_extreme_value("max(1px, 3px)", "largest", larger), std::nullopt);
  EXPECT_EQ(parse_reducible_positive_remainder_value("math.mod(7, 4)", "math.mod"), "3");
  EXPECT_EQ(parse_reducible_positive_remainder_value("mod(7, 4)", "rem"), std::nullopt);
}

TEST(StaticMathReducers, DeepParenthesesAreRefusedWithoutExhaustingTheStack) {
  const std::size_t depth = 100000;
  const std::string call =
      "calc(" + std::string(depth, '(') + "1px" + std::string(depth, ')') + ")";
  EXPECT_EQ(parse_reducible_calc_value(call), std::nullopt);
  EXPECT_EQ(parse_reducible_hypot_value("hypot(" + std::string(depth, '(') + ")"), std::nullopt);
}

TEST(ReduceStaticNumericExpression, ReadsTheWholeTextAsOneExpression) {
  const struct {
    std::string_view text;
    std::optional<std::string_view> reduced;
  } cases[] = {
      {"1px + 2px * 3", "7px"},    {" 2 * 3px ", "6px"},      {"10 / 4", "2.5"},
      {"calc(1px)", std::nullopt}, {"1px 2px", std::nullopt}, {"1e308 * 10", std::nullopt},
      {"", std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(reduce_static_numeric_expression(c.text), c.reduced) << c.text;
  }
}

TEST(StaticMathFunctionTable, ListsTheCssMathFunctionsAndRoundServesBothForms) {
  std::vector<std::string_view> names;
  for (const functions::StaticFunctionRow& row : static_math_function_table().rows()) {
    names.push_back(row.name);
  }
  // Order counts as well as membership, so adding, dropping or moving a table row fails here.
  EXPECT_EQ(names,
            (std::vector<std::string_view>{"calc", "min", "max", "clamp", "abs", "sign", "round",
                                           "mod", "rem", "hypot", "sqrt", "pow", "exp", "log"}));

  const auto round = functions::static_css_function_at("round(", 0, static_math_function_table());
  ASSERT_TRUE(round.has_value());
  // One handler has to pick the form by the arguments. The tie in round(7px, 2px) stays refused
  // and does not fall back to the integer form.
  const ReducerCase cases[] = {
      {round->handler, "round(7.5px)", "8px"},
      {round->handler, "round(up, 7px, 5px)", "10px"},
      {round->handler, "round(7px, 2px)", std::nullopt},
      {round->handler, "round()", std::nullopt},
  };
  check_reducers(cases);
}

}  // namespace
}  // namespace zavel_value_lattice::number
