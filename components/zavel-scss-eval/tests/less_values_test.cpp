/*
 * Reduces Less value text and compares the resulting text together with its escaped flag. Most
 * tables go through check, where a row without a third field asserts that the flag is false, so
 * leaving it out is an expectation too. The remaining tests feed the reducer extreme nesting, run
 * two number writers over the same doubles, and look up the rows of the built-in function table by
 * name.
 */
#include "zavel-scss-eval/src/less/less_values.hpp"

#include "zavel-value-lattice/src/functions.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::less_values {
namespace {

struct Case {
  std::string_view value;
  std::string_view expected;
  bool escaped = false;
};

// Each value reduced; a case whose expected text equals its value is a value
// (or call) that must stay exactly as written.
void check(std::span<const Case> cases) {
  // The EXPECT macros let the loop go on after a wrong row, and the trace names the row that
  // failed.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    const StaticLessValueText reduced =
        reduce_static_less_value_with_escape_flag(std::string(c.value));
    EXPECT_EQ(reduced.text, c.expected);
    EXPECT_EQ(reduced.escaped, c.escaped);
  }
}

// Quoting alone does not decide the result: e('1.50') stays whole because a bare 1.50 would be
// read again as a number and lose its zero, as 0.50px does elsewhere. The result of escape() is
// percent-encoded but not flagged as escaped.
TEST(LessValueReduction, UnwrapsEscapesOfWholeValuesThatReadBackBare) {
  const Case cases[] = {
      {"~'calc(100% - 2px)'", "calc(100% - 2px)", true},
      {"  ~\"a b\"  ", "a b", true},
      {"~'a", "~'a"},
      {"e('x y')", "x y", true},
      {"e(x y)", "e(x y)"},
      {"E(foo-bar_1)", "foo-bar_1", true},
      {"e('')", "", true},
      {"e()", "e()"},
      {"escape('a=1')", "a%3D1"},
      {"escape('a b') c", "escape('a b') c"},
      {"1px e('x')", "1px e('x')"},
      // An escape whose text would not read back bare stays as written.
      {"escape('x/y?z&w')", "escape('x/y?z&w')"},
      {"~'x/y'", "~'x/y'"},
      {"e('1-1')", "e('1-1')"},
      {"e('1.50')", "e('1.50')"},
      {"~'a.b'", "~'a.b'"},
      {"e('@a')", "e('@a')"},
      {"~'a%-1'", "~'a%-1'"},
      {"~'calc(1.50px + 1px)'", "~'calc(1.50px + 1px)'"},
      {"~'a  b'", "~'a  b'"},
      {"~'a, b c'", "a, b c", true},
      {"~'a%20b'", "a%20b", true},
      {"~'-x a%20b'", "~'-x a%20b'"},
      {"~'10%20 -x'", "~'10%20 -x'"},
      {"~'x 1e3'", "~'x 1e3'"},
      {"~'x 007'", "~'x 007'"},
      {"~'a b,'", "~'a b,'"},
      {"~'-x 10px, 0 100% a-1'", "-x 10px, 0 100% a-1", true},
      {"escape('a=1&b')", "escape('a=1&b')"},
      {"escape('aé')", "a%C3%A9"},
  };
  check(cases);
}

// Spacing decides between a list and a subtraction: 1px -1px keeps two items, while 1px - 1px
// folds to 0px. A slash divides only inside parentheses here, so (12px/1.5) gives 8px and the bare
// form stays.
TEST(LessValueReduction, FoldsNumbersLikeLessKeepsListsAndSlashes) {
  const Case cases[] = {
      {"1px -1px", "1px -1px"},
      {"-15px -15px", "-15px -15px"},
      {"1px -.5px", "1px -.5px"},
      {"12px/1.5", "12px/1.5"},
      {"(12px/1.5)", "8px"},
      {"1px - 1px", "0px"},
      {"1px + 2px", "3px"},
      {"0.50px", "0.5px"},
      {"sqrt(16) red(#f00)", "4 255"},
      {"a -b", "a -b"},
  };
  check(cases);
}

// An inner result becomes the argument of the outer call: round(2.5px) gives 3px, from which unit
// takes 3. Names match in any case but only as whole words, so RED is called and xred is not.
TEST(LessValueReduction, ReplacesBuiltInCallsInnermostFirst) {
  const Case cases[] = {
      {"rgba(255, 0, 0, 1)", "#ff0000"},
      {"rgba(255, 0, 0, 0.5)", "rgba(255, 0, 0, 0.5)"},
      {"RED(#f00)", "255"},
      {"xred(#f00)", "xred(#f00)"},
      {"alpha(fade(red, 50%))", "0.5"},
      {"escape(a(b))", "escape(a(b))"},
      {"escape('a(b)')", "a%28b%29"},
      {"e(%('%d', 1))", "1", true},
      {"escape(%('a b'))", "a%20b"},
      {"red(foo) red(#f00)", "red(foo) 255"},
      {"'red(#f00)' red(#f00)", "'red(#f00)' 255"},
      {"%('%d/%d', 1, 2)", "'1/2'"},
      {"1px solid darken(#fff, 10%)", "1px solid #e6e6e6"},
      {"red(isdefined(@x))", "red(isdefined(@x))"},
      {"if(iscolor(#f00), 1px, 2px)", "1px"},
      {"unit(round(2.5px))", "3"},
  };
  check(cases);
}

TEST(LessValueReduction, DeepNestingKeepsOuterLevelsAndEnds) {
  const struct {
    std::string_view open;
    std::string_view inner;
    std::string_view close;
  } cases[] = {
      {"lighten(", "#000", ", 1%)"},
      {"%(", "'%d'", ", 1)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.open);
    std::string value;
    for (int i = 0; i < 100000; ++i) value += c.open;
    value += c.inner;
    for (int i = 0; i < 100000; ++i) value += c.close;
    const StaticLessValueText reduced = reduce_static_less_value_with_escape_flag(value);
    EXPECT_FALSE(reduced.escaped);
    // Two openings left at the front show that outer levels stayed unreduced; the shorter text
    // checked next shows that inner ones were folded.
    EXPECT_TRUE(reduced.text.starts_with(std::string(c.open) + std::string(c.open)));
    EXPECT_LT(reduced.text.size(), value.size());
  }
}

// Both writers avoid exponents, even for 1e21. With 0.0000005, six decimals leave nothing but
// zeros and give 0, while eight keep 0.00000050, which is trimmed to 0.0000005.
TEST(LessNumberWriters, SixAndEightDecimalsTrimmed) {
  const struct {
    double value;
    std::string_view number;
    std::string_view channel;
  } cases[] = {
      {1.0 / 3, "0.333333", "0.33333333"},
      {2.5, "2.5", "2.5"},
      {255, "255", "255"},
      {1e21, "1000000000000000000000", "1000000000000000000000"},
      {-0.5, "-0.5", "-0.5"},
      {0.0000005, "0", "0.0000005"},
      {0.12345675, "0.123457", "0.12345675"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(format_static_less_number(c.value), c.number);
    EXPECT_EQ(format_static_less_channel_number(c.value), c.channel);
  }
}

TEST(LessFunctionTable, SeventyRowsEachNameOnce) {
  const auto rows = static_less_function_rows();
  // This stops the test on a wrong size, because front and back need a row to read. Adding a
  // function means raising the count.
  ASSERT_EQ(rows.size(), 70u);
  EXPECT_EQ(rows.front().name, "unit");
  EXPECT_EQ(rows.back().name, "%");
  for (const auto& row : rows) {
    SCOPED_TRACE(row.name);
    const auto found = static_less_functions().find(row.name);
    ASSERT_TRUE(found);
    // If two rows shared a name but not a handler, the lookup could agree with only one of them
    // and the other would fail here.
    EXPECT_EQ(found->handler, row.handler);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::less_values
