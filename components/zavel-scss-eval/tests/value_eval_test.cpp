/*
 * Checks static SCSS value folding by running tables of input text against the exact text, kind or
 * parsed list expected back. The top-level reducer has two ways to answer: it writes the folded
 * value, or it hands back text it cannot fold. The readers and single built-in calls answer with
 * an optional instead, where std::nullopt means that nothing could be settled without running
 * sass. The later tests call built-ins one at a time through a shared helper, and the last one
 * returns to the whole reducer to show calls feeding each other. The tests share no mutable state,
 * so their order does not matter.
 */
#include "zavel-scss-eval/src/value_eval.hpp"

#include "zavel-scss-eval/src/value_eval/numeric.hpp"
#include "zavel-scss-eval/tests/builtin_call.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::value_eval::value_eval_test {
namespace {

// For functions that answer with text for every input, so an input that cannot fold is expected
// back as written rather than as an empty optional. The views point at string literals, which
// outlive the test.
struct Case {
  std::string_view input;
  std::string_view expected;
};

// A call is replaced by its result before arithmetic is tried: str-length('abc') + 1 becomes 3 + 1
// and then 4. In to-upper-case(str-slice('abcd', 2)) the slice gives "bcd" first. Replacement
// touches only the call's own text, which is why x unquote('') y keeps both spaces around the
// vanished call. White space around the whole value is dropped. A name must match as a whole, so
// x-if is not if, and calls in quotes are plain text.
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
      // An inner call folds first, then the call around it; one that cannot
      // fold stays, and so does the call around it.
      {"str-length(nth(a b, 1))", "1"},
      {"if(true, nth(a b, 1), b)", "a"},
      {"str-length(nth(a b, 3))", "str-length(nth(a b, 3))"},
  };
  for (const Case& c : cases) {
    // EXPECT_EQ lets the loop go on after a mismatch, so the trace is what tells which row failed.
    SCOPED_TRACE(c.input);
    EXPECT_EQ(reduce_static_scss_value(std::string(c.input)), c.expected);
  }
}

// Looks up each row by its own name and expects the same row back, which fails for the later of
// two rows sharing a name if the lookup stops at the first.
TEST(StaticScssBuiltinFunctionTable, EveryRowServesItsOwnName) {
  // A name listed twice would leave its later row unreachable.
  const auto& table = static_scss_builtin_function_table();
  // Adding or removing a built-in changes this number, and putting a row at either end changes the
  // two names below, so those edits must be made here too.
  EXPECT_EQ(table.rows().size(), 133u);
  EXPECT_EQ(table.rows().front().name, "if");
  EXPECT_EQ(table.rows().back().name, "math.compatible");
  for (const auto& row : table.rows()) {
    SCOPED_TRACE(row.name);
    EXPECT_EQ(table.find(row.name), row);
  }
}

// Pins the depth limit from just beyond it: with eight levels the result would be a bare string
// and would not show where folding stops.
TEST(ReduceStaticScssValue, FoldsAtMostEightLevelsOfNesting) {
  std::string nine_levels = "'a'";
  // Each pass wraps the text once more, so nine passes give nine quote calls around 'a'. Folding
  // works from the inside out: the innermost call yields "a", seven more leave it unchanged, and
  // the outermost call is still there when the limit is reached.
  for (int level = 0; level < 9; ++level) nine_levels = "quote(" + nine_levels + ")";
  EXPECT_EQ(reduce_static_scss_value(nine_levels), R"(quote("a"))");
}

// The kind is that of the value after folding, so calc(1px + 2px) is a number, while calc(1px +
// 2%) cannot be added up and stays a calculation. Keywords count only in lower case: true is a
// bool but TRUE is a string. A slash between numbers makes 16 / 9 a number even though the reducer
// leaves that text alone, whereas a/b is a list.
TEST(StaticScssValueType, NamesTheKindOfTheReducedValue) {
  const struct {
    std::string_view text;
    // Empty when no kind can be given: a variable, blank text, a bare a:b outside a map, or an
    // unclosed parenthesis.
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

// The name may be in upper case and white space around the call is ignored, but the call must span
// the whole value.
TEST(StaticScssValueIsCalculation, OneWholeCallOfTheFourNames) {
  EXPECT_TRUE(static_scss_value_is_calculation(" CALC(1px + 2%) "));
  EXPECT_TRUE(static_scss_value_is_calculation("clamp(1px, 2vw, 3px)"));
  EXPECT_TRUE(static_scss_value_is_calculation("max(1px, 2em)"));
  // Here the text goes on after the closing parenthesis. In the last row a space parts the name
  // from its parenthesis, so it is no call at all.
  EXPECT_FALSE(static_scss_value_is_calculation("calc(1px) + 1"));
  EXPECT_FALSE(static_scss_value_is_calculation("abs(1px)"));
  EXPECT_FALSE(static_scss_value_is_calculation("calc (1px)"));
}

// One "!" that does not begin "!=" is enough to fail the text, wherever it stands: a != b !global
// has a valid comparison and still gives false. Text without any "!" passes, the empty text
// included.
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

// Only separators outside quotes, parentheses and brackets split, so a, (b c) has two items and
// the second keeps its parentheses. A comma split that would leave an empty item is not made: a,,b
// comes back as one item. A lone value is a list of one, with Space as its separator. A colon, a
// variable or an unclosed parenthesis gives no list, which differs from the empty list of ().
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
    // Compares items, brackets and separator together, so a right split with the wrong separator
    // still fails.
    EXPECT_EQ(parse_static_scss_list_value(c.text), c.list);
  }
}

// Rendering normalises the spacing instead of keeping the source's: a/b becomes a / b and a double
// space becomes one. Comma lists gain parentheses unless they have brackets, since a bare comma
// would split again inside a surrounding list or argument list.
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
    // Must be an ASSERT: the next line dereferences the optional, and an EXPECT would carry on
    // into an empty one.
    ASSERT_TRUE(list.has_value());
    EXPECT_EQ(static_scss_render_list_value(*list), c.rendered);
  }
  // An element with several items is wrapped so that it stays one item once placed in another
  // list: a b becomes (a b). Text already in parentheses is not wrapped twice, and empty text is
  // no element.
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

// The text is folded before it is read, so 1 + 1 gives 2, and 2.0 passes because its value is
// whole. Zero is refused because Sass counts from 1 at the front and from -1 at the back.
// 9223372036854775808 is one more than the largest int64_t and must be refused rather than wrap to
// a negative index.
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

// Covers the numeric step alone, without the built-in table. Text with nothing to fold keeps even
// its outer white space, unlike in the full reducer.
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
      // What sass writes with ten decimals and six would round stays.
      {"1.23456789012px", "1.23456789012px"},
      {"1in + 10px", "1in + 10px"},
      {"1px * 1.0000001", "1px * 1.0000001"},
  };
  for (const Case& c : scss) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(numeric::reduce_static_numeric_value(std::string(c.input)), c.expected);
  }
  // Less numbers are rewritten even without arithmetic: +007.500 loses its sign and spare zeros
  // and becomes 7.5, and -.5em gains a zero. calc() stays as written here, while sqrt(16) folds.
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

using testing::BuiltinCallCase;
using testing::expect_builtin_call_results;

// Negative indexes count from the end, so -1 of three items is the third and -4 is out of range.
// The smallest int64_t is tried because its negation does not fit the type. index compares without
// regard to quotes, so 'b' matches b, and a value that is not found gives no folded result.
TEST(ListBuiltins, ReadItemsByIndexLengthAndValue) {
  const BuiltinCallCase cases[] = {
      {"nth(a b c, -1)", "c"},
      {"list.nth((a, (b c), d), 2)", "(b c)"},
      {"nth((a b), 1)", "a"},
      {"nth(a b c, 1 + 1)", "b"},
      {"nth(a b c, 0)", std::nullopt},
      {"nth(a b c, 4)", std::nullopt},
      {"nth(a b c, -4)", std::nullopt},
      {"nth(a b c, -9223372036854775808)", std::nullopt},
      {"nth(a $b, 1)", std::nullopt},
      {"nth(a b c)", std::nullopt},
      {"length(a b c)", "3"},
      {"length(a)", "1"},
      {"length(())", "0"},
      {"list.length((a: 1, b: 2))", "2"},
      {"length([a, b])", "2"},
      {"length($x)", std::nullopt},
      {"index(a b c, b)", "2"},
      {"index(a 'b' c, b)", "2"},
      {"list.index(1px 2px, 2px)", "2"},
      {"index(a b, z)", std::nullopt},
      {"index(a b, $z)", std::nullopt},
      {"list-separator((a, b))", "comma"},
      {"list.separator([a, b])", "comma"},
      {"list-separator(a)", "space"},
      // A written "/" divides, and "(a,)" is a one-item comma list.
      {"length(a / b)", std::nullopt},
      {"nth((a,), 1)", std::nullopt},
      {"list-separator((a,))", std::nullopt},
      {"list-separator(())", std::nullopt},
      {"list-separator(a, b)", std::nullopt},
      {"is-bracketed([a b])", "true"},
      {"list.is-bracketed(a)", "false"},
      {"is-bracketed([a] [b])", "false"},
  };
  expect_builtin_call_results(cases);
}

// The result takes its brackets and separator from the first list unless an argument says
// otherwise. A single value has no separator of its own to give, so join(a, (b, c)) takes the
// comma of the second list. For $bracketed any plain word counts as true, hence maybe adds
// brackets, but option names must match in case. zip stops at its shortest list, so an empty one
// gives ().
TEST(ListBuiltins, BuildListsWithTheirSeparatorAndBrackets) {
  const BuiltinCallCase cases[] = {
      {"append(a b, c)", "a b c"},
      {"append((a, b), c)", "(a, b, c)"},
      {"append(a, b c)", "a (b c)"},
      {"append([a], b)", "[a b]"},
      {"list.append(a, b, $separator: comma)", "(a, b)"},
      {"append(a b, c, slash)", "a / b / c"},
      {"append(a, b, 'COMMA')", "(a, b)"},
      {"append(a, b, $foo: comma)", std::nullopt},
      {"append(a, b, dots)", std::nullopt},
      {"append(a, b: c)", std::nullopt},
      {"join(a, (b, c))", "(a, b, c)"},
      {"join(a, b)", "a b"},
      {"join(a b, c d, comma)", "(a, b, c, d)"},
      {"join(a, b, auto, true)", "[a b]"},
      {"list.join([a], b, $bracketed: false)", "a b"},
      {"join(a, b, $separator: slash)", "a / b"},
      {"join(a, b, $bracketed: auto, $separator: comma)", "(a, b)"},
      {"join(a, b, auto, maybe)", "[a b]"},
      {"join(a, b, auto, $b)", std::nullopt},
      {"join(a, b, $Separator: comma)", std::nullopt},
      {"join(a, b, comma, true, x)", std::nullopt},
      {"set-nth(a b c, 2, x y)", "a (x y) c"},
      {"list.set-nth([a, b], -1, c)", "[a, c]"},
      {"set-nth(a b c, 4, x)", std::nullopt},
      {"set-nth(a b c, 1, $x)", std::nullopt},
      {"zip(1px 2px, solid dashed)", "(1px solid, 2px dashed)"},
      {"list.zip(a b c, d e f)", "(a d, b e, c f)"},
      // One row would read back as the row itself, not as a list holding it.
      {"zip(a b c, d)", std::nullopt},
      {"append((), x y)", std::nullopt},
      {"append((), x)", "x"},
      {"zip(a b, ())", "()"},
      {"zip(a b, c: d)", std::nullopt},
      {"list.slash(a, b c)", "a / (b c)"},
      {"list.slash(a, $b)", std::nullopt},
  };
  expect_builtin_call_results(cases);
}

TEST(ListBuiltins, OptionReadersTakeAutoQuotesAndCase) {
  using Separator = StaticScssListSeparator;
  // White space, quotes and letter case are all put aside before the name is matched.
  EXPECT_EQ(parse_static_scss_list_separator_option(" 'Slash' ", Separator::Space),
            Separator::Slash);
  // The second argument is what auto resolves to, so the caller passes the separator it would
  // otherwise use. Empty text is not taken as auto.
  EXPECT_EQ(parse_static_scss_list_separator_option("auto", Separator::Comma), Separator::Comma);
  EXPECT_EQ(parse_static_scss_list_separator_option("", Separator::Comma), std::nullopt);
  EXPECT_EQ(parse_static_scss_list_bracketed_option("\"AUTO\"", true), true);
  // null reads as false, not as auto, so the true passed as the fallback is not used.
  EXPECT_EQ(parse_static_scss_list_bracketed_option("null", true), false);
  EXPECT_EQ(parse_static_scss_list_bracketed_option("$b", true), std::nullopt);
}

// 1/3 shows the precision rule: six decimals give 0.333333 and ten give 0.3333333333, so it is not
// folded. Halves round away from zero, 2.5 to 3 and -2.5 to -3. math.clamp takes minimum, value,
// maximum, so 5px is held to 3px. math.mod(-7, 3) is not folded; with mixed signs a floored
// remainder is 2 and a truncated one -1.
TEST(MathBuiltins, FoldAsTheirCssFunctions) {
  // A result that six decimals would write otherwise than sass's ten, or
  // that the lattice cannot check, is left to sass.
  const BuiltinCallCase cases[] = {
      {"math.div(1, 3)", std::nullopt},
      {"math.abs(-1.23456789px)", std::nullopt},
      {"math.max(1px, 3px)", "3px"},
      {"math.div(10px, 4)", "2.5px"},
      {"math.div(1px + 2px, 2)", "1.5px"},
      {"math.div(10px, 2px)", std::nullopt},
      {"math.div(1, 0)", std::nullopt},
      {"math.div(1)", std::nullopt},
      {"math.round(2.5)", "3"},
      {"math.round(-2.5)", "-3"},
      {"ROUND(1.4px)", "1px"},
      {"round(up, 1.5, 1)", std::nullopt},
      {"math.ceil(1.2px)", "2px"},
      {"floor(-1.2)", "-2"},
      {"math.abs(-3px)", "3px"},
      {"math.sign(-3px)", "-1"},
      {"math.sqrt(2)", std::nullopt},
      {"math.sqrt(-1)", std::nullopt},
      {"math.sqrt(4px)", std::nullopt},
      {"math.pow(2, 10)", std::nullopt},
      {"math.exp(0)", std::nullopt},
      {"math.log(8, 2)", std::nullopt},
      {"math.log(0)", std::nullopt},
      {"math.min(1px, 2px)", "1px"},
      {"math.max(1px, 3px, 2px)", "3px"},
      {"math.min(1px, 2em)", std::nullopt},
      {"math.min(1px + 1px, 3px)", std::nullopt},
      {"math.clamp(1px, 5px, 3px)", "3px"},
      {"math.hypot(3px, 4px)", std::nullopt},
      {"math.mod(7, 3)", "1"},
      {"math.rem(7px, 2px)", "1px"},
      {"math.mod(-7, 3)", std::nullopt},
  };
  expect_builtin_call_results(cases);
}

// A number without a unit is in radians, and other units are converted: 200GRAD is 180 degrees, so
// its cosine is -1. The sine of the double nearest to pi is about 1e-16 and is written 0, without
// a minus sign for the negated input. 3.141593 is truly off by about 3.46e-7, which ten decimals
// can show, so that result is kept. Inverse functions answer in degrees, and -1e308 * 10 overflows
// to infinity and is refused.
TEST(MathBuiltins, ComputeAnglesInDegreesAndSnapNoiseToZero) {
  const BuiltinCallCase cases[] = {
      {"math.sin(90deg)", "1"},
      {"math.sin(3.141592653589793)", "0"},
      {"math.sin(-3.141592653589793)", "0"},
      {"math.sin(3.141593)", "-0.0000003464"},
      {"math.tan(45deg)", "1"},
      {"math.cos(1turn)", "1"},
      {"math.cos(200GRAD)", "-1"},
      {"math.sin(1rad)", "0.8414709848"},
      {"math.sin(45deg + 45deg)", "1"},
      {"math.sin(1px)", std::nullopt},
      {"math.sin(a)", std::nullopt},
      {"math.asin(1)", "90deg"},
      {"math.acos(0.5)", "60deg"},
      {"math.acos(2)", std::nullopt},
      {"math.asin(1px)", std::nullopt},
      {"math.atan(1)", "45deg"},
      {"math.atan(-1e308 * 10)", std::nullopt},
      {"math.atan2(1, 1)", "45deg"},
      {"math.atan2(-1, -1)", "-135deg"},
      {"math.atan2(1px, 1PX)", "45deg"},
      {"math.atan2(-0, 1)", "0deg"},
      {"math.atan2(1px, 1em)", std::nullopt},
      {"math.atan2(1)", std::nullopt},
  };
  expect_builtin_call_results(cases);
}

// Feature names compare with exact case, so AT-ERROR is a definite false, while a variable gives
// no answer. meta.calc-name answers in lower case and in quotes. meta.calc-args refuses the whole
// call when one argument is a sum such as 50% + 1px. type-of(a/b) is refused here although the
// kind reader above calls the same text a list.
TEST(MetaBuiltins, NameKindsWriteValuesAndKnowFeatures) {
  const BuiltinCallCase cases[] = {
      {"type-of(1px + 2px)", "number"},
      {"meta.type-of((a, b))", "list"},
      {"type-of((a: 1))", "map"},
      {"type-of(true)", "bool"},
      {"type-of(TRUE)", "string"},
      {"type-of(a/b)", std::nullopt},
      {"type-of(a, b)", std::nullopt},
      {"type-of($x)", std::nullopt},
      {"inspect(1px + 2px)", "3px"},
      {"meta.inspect('x')", "'x'"},
      {"inspect(null)", "null"},
      {"inspect((a: 1))", std::nullopt},
      {"feature-exists(at-error)", "true"},
      {"meta.feature-exists('custom-property')", "true"},
      {"feature-exists(AT-ERROR)", "false"},
      {"feature-exists(flexbox)", "false"},
      {"feature-exists(units-level3)", std::nullopt},
      {"feature-exists($f)", std::nullopt},
      {"meta.calc-name(CLAMP(1px, 2px, 3px))", R"("clamp")"},
      {"meta.calc-name(calc(1px + 2%))", R"("calc")"},
      {"meta.calc-name(1px)", std::nullopt},
      {"meta.calc-args(min(1px, 2px))", "(1px, 2px)"},
      {"meta.calc-args(clamp(1px, 50%, 3px))", "(1px, 50%, 3px)"},
      {"meta.calc-args(clamp(1px, 50% + 1px, 3px))", std::nullopt},
      {"meta.calc-args(calc(1px + 2px))", std::nullopt},
      {"meta.calc-args(min(1px))", std::nullopt},
      {"meta.calc-args(max(1px, $a))", std::nullopt},
  };
  expect_builtin_call_results(cases);
}

// Each result becomes argument text for the call around it: length(nth(a b, 1) c) turns into
// length(a c) and then 2. map.set with the keys b, c stores a nested map, which map-get then walks
// with the same two keys. An inner call on $m cannot fold, so its outer call keeps its text too.
TEST(ReduceStaticScssValue, FoldsNestedListMapAndMathCalls) {
  const Case cases[] = {
      {"length(nth(a b, 1) c)", "2"},
      {"length(map-get($m, a))", "length(map-get($m, a))"},
      {"NTH(a b c, 2)", "b"},
      {"x-nth(a b c, 2)", "x-nth(a b c, 2)"},
      {"nth(map-keys((a: 1, b: 2)), 2)", "b"},
      {"math.div(length(a b c), 2)", "1.5"},
      {"type-of(nth(1px a, 1))", "number"},
      {"map-get(map.set((a: 1), b, c, 2), b, c)", "2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(reduce_static_scss_value(std::string(c.input)), c.expected);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::value_eval::value_eval_test
