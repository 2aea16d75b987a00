/*
 * Checks how Less number and list calls reduce to text, and which units can be converted. The
 * table tests pair a call with the text expected from it and hand the whole table to one shared
 * checker. Where both strings of a row are equal, the call has to stay as written. The last test
 * asks the unit lookup directly.
 */
#include "zavel-scss-eval/src/less/less_numbers.hpp"

#include "zavel-scss-eval/tests/less_reduction_cases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::less_numbers {
namespace {

using Case = zavel_scss_eval::testing::LessReductionCase;
using zavel_scss_eval::testing::check_less_reductions;

// percentage multiplies by 100 and drops em or s, so 5em gives 500%, yet 1in keeps the call.
// convert hands the number back unchanged when the target is unknown or of another family, as with
// 5px to s.
TEST(LessNumbers, UnitsAndConversion) {
  const Case cases[] = {
      {"unit(5px)", "5"},
      {"unit(5, px)", "5px"},
      {"unit(5, %)", "5%"},
      {"unit(1.23456789, px)", "1.23456789px"},
      {"unit(5, 'px')", "unit(5, 'px')"},
      {"get-unit(5px)", "px"},
      {"get-unit(5)", ""},
      {"percentage(0.5)", "50%"},
      {"percentage(5em)", "500%"},
      {"percentage(2s)", "200%"},
      {"percentage(1in)", "percentage(1in)"},
      {"convert(1in, px)", "96px"},
      {"convert(1s, ms)", "1000ms"},
      {"convert(90deg, rad)", "1.57079633rad"},
      {"convert(10mm, cm)", "1cm"},
      {"convert(1turn, 'deg')", "360deg"},
      {"convert(5px, s)", "5px"},
      {"convert(5em, px)", "5em"},
      {"convert(5px, q)", "5px"},
      {"convert(5px, '%')", "convert(5px, '%')"},
      {"convert(5px, %)", "convert(5px, %)"},
  };
  check_less_reductions(cases);
}

// Halves round away from zero, so -2.5 gives -3. A digit count that is negative, fractional or
// above 100 keeps the call.
TEST(LessNumbers, RoundingAndTrigonometry) {
  const Case cases[] = {
      {"round(1.2345, 2)", "1.23"},
      {"round(2.5px)", "3px"},
      {"round(-2.5)", "-3"},
      {"round(1.23456789, 8)", "1.23456789"},
      {"round(1.23456789, 7)", "1.2345679"},
      {"round(1.23456789, 10)", "1.23456789"},
      {"round(1.5, 100)", "1.5"},
      {"round(1.5, 101)", "round(1.5, 101)"},
      {"round(1.5, -1)", "round(1.5, -1)"},
      {"round(1.5, 1.5)", "round(1.5, 1.5)"},
      {"pi()", "3.14159265"},
      {"pi(1)", "pi(1)"},
      {"sin(90deg)", "1"},
      {"cos(90deg)", "0"},
      {"tan(45deg)", "1"},
      {"sin(0.5turn)", "0"},
      {"sin(90DEG)", "sin(90DEG)"},
      {"asin(2)", "asin(2)"},
      {"asin(1px)", "asin(1px)"},
      {"acos(0)", "1.57079633rad"},
      {"atan(1)", "0.78539816rad"},
  };
  check_less_reductions(cases);
}

// length and extract read only their first argument as the list, so length(a, b, c) is 1.
TEST(LessNumbers, Lists) {
  // Adding 0.1 three times in binary floating point slightly exceeds 0.3, so that range ends at
  // 0.2, while steps of 0.25 are exact and reach 1.
  const Case cases[] = {
      {"length(a b c)", "3"},
      {"length(a, b, c)", "1"},
      {"length(1px 2px, 3px)", "2"},
      {"length()", "length()"},
      {"extract(a b c, 2)", "b"},
      {"extract(a, b, c, 3)", "extract(a, b, c, 3)"},
      {"extract(a b c, 2, 3)", "b"},
      {"extract(a b c, 4)", "extract(a b c, 4)"},
      {"extract(a b c, 0)", "extract(a b c, 0)"},
      {"range(4)", "1 2 3 4"},
      {"range(10px, 30px, 10)", "10px 20px 30px"},
      {"range(0, 1, 0.25)", "0 0.25 0.5 0.75 1"},
      {"range(0, 0.3, 0.1)", "0 0.1 0.2"},
      {"range(5, 1)", ""},
      {"range(1, 5, 0)", "range(1, 5, 0)"},
      {"range(1, 2000)", "range(1, 2000)"},
  };
  check_less_reductions(cases);
  // 1024 items still fold, whereas range(1, 2000) above stays a call.
  const std::string all =
      less_values::reduce_static_less_value_with_escape_flag("range(1, 1024)").text;
  EXPECT_TRUE(all.ends_with(" 1023 1024"));
}

TEST(LessNumbers, ConvertibleUnitsAreLessOwn) {
  EXPECT_EQ(static_less_convertible_unit("cm")->family, StaticLessUnitFamily::Length);
  EXPECT_EQ(static_less_convertible_unit("ms")->factor, 0.001);
  EXPECT_EQ(static_less_convertible_unit("turn")->factor, 360);
  // Lookup is case-sensitive, and an unknown or empty name gives no unit.
  EXPECT_EQ(static_less_convertible_unit("q"), std::nullopt);
  EXPECT_EQ(static_less_convertible_unit("Hz"), std::nullopt);
  EXPECT_EQ(static_less_convertible_unit("PX"), std::nullopt);
  EXPECT_EQ(static_less_convertible_unit(""), std::nullopt);
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::less_numbers
