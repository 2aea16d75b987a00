/*
 * Checks how CSS function calls are found in a value, taken apart and folded to static text. The
 * early tests cover the string helpers that strip a call, split its arguments and match its
 * parentheses. The later ones build a StaticFunctionTable from rows that pair a name with a
 * folding function, look calls up in it, then run the substitution for one pass and until stable.
 * Rows made of stub functions let a test tell which row was chosen and whether a call was folded
 * or left alone.
 */
#include "zavel-value-lattice/src/functions.hpp"

#include "zavel-value-lattice/src/number.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zavel_value_lattice::functions {
namespace {

TEST(WholeFunctionValue, InnerTextOfOneCall) {
  struct Case {
    std::string_view value;
    std::string_view name;
    std::optional<std::string_view> inner;
  };
  // An absent inner text means the value is not such a call, while "calc()" is one whose inner
  // text is empty. Only the leading name with its parenthesis and the last ")" are compared, not
  // whether those two match, so "f(a) + g(b)" yields "a) + g(b".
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
  // The inner text of "f()" is empty but present, yet the split into arguments gives none, so a
  // caller can't tell an empty call from a failed split here.
  EXPECT_EQ(parse_whole_function_value_arguments("f()", "f"), std::nullopt);
  EXPECT_EQ(split_top_level_whitespace_value_components(" 1px  solid red "),
            (std::vector<std::string>{"1px", "solid", "red"}));
  EXPECT_EQ(split_top_level_value_arguments("a,,b"), std::nullopt);
}

TEST(CallsSubstitutionFunction, FindsVarEnvAndAttrAnywhereInAnyCase) {
  // The name must touch its parenthesis and must not continue an earlier name: "var (--a)" and
  // "x-env(a)" are both refused. Nesting doesn't matter, so a reference deep inside "max(1px,
  // min(...))" still counts.
  const std::pair<std::string_view, bool> cases[] = {
      {"var(--a)", true},
      {"VAR(--a)", true},
      {"0 Env(safe-area-inset-left)", true},
      {"attr(data-size px, 1px)", true},
      {"calc(var(--a) + 1px)", true},
      {"max(1px, min(2px, aTTr(x px)))", true},
      {"rgb(0 0 0)", false},
      {"var", false},
      {"var (--a)", false},
      // the tail of a longer name is another function
      {"myvar(--a)", false},
      {"x-env(a)", false},
      {"--attr(a)", false},
      {"", false},
  };
  for (const auto& [value, calls] : cases) {
    EXPECT_EQ(calls_substitution_function(value), calls) << value;
  }
}

TEST(MatchingFunctionCallEnd, CountsParenthesesOutsideStrings) {
  struct Case {
    std::string_view value;
    std::size_t open;
    std::optional<std::size_t> end;
  };
  // The result is the index of the closing parenthesis itself, not the one after it: in
  // "f(a(b)c)d" the call opened at 1 ends at 7. An index that holds no "(" or equals the length
  // gives none. Square brackets aren't counted, and a backslash escapes only inside a string, so
  // "f(\))" ends at 3.
  const Case cases[] = {
      {"f(a(b)c)d", 1, 7},   {"f(')')", 1, 5},      {"f(a", 1, std::nullopt},
      {"f(a)", 0, std::nullopt}, {"f(a)", 4, std::nullopt}, {"f([)]", 1, 3},
      {"f('\\')')", 1, 7},   {"f('a\\", 1, std::nullopt}, {"f(\\))", 1, 3},
  };
  for (const Case& c : cases) EXPECT_EQ(matching_function_call_end(c.value, c.open), c.end) << c.value;
}

// Stands for a row whose name matches but whose call can't be folded, so the call text has to
// stay.
std::optional<std::string> decline(std::string_view) { return std::nullopt; }

// The marker has no parenthesis after it, so a folded call is never taken for a new call to "f" on
// the next pass.
std::optional<std::string> fold_to_marker(std::string_view) { return "F"; }

TEST(StaticCssFunctionAt, FindsTheFirstRowWhoseNameStartsACall) {
  // Two rows share the name "abs" and differ only in their function, which is what shows that the
  // first one wins.
  const StaticFunctionRow rows[] = {
      {"math.abs", decline}, {"abs", decline}, {"abs", fold_to_marker}, {"a", fold_to_marker}};
  const StaticFunctionTable table(rows);
  struct Case {
    std::string_view value;
    std::size_t position;
    std::optional<StaticFunctionRow> row;
  };
  // The whole name before the parenthesis has to match, so position 5 of "math.abs(1)" is no call
  // to "abs": the "." before it belongs to the name. A letter, digit, "-" or "_" joins in the same
  // way, but a non-ASCII byte doesn't. The literal is cut after "\xa1" because the "ab" that
  // follows would otherwise be read as more hex digits. Positions at and past the end give none.
  const Case cases[] = {
      {"abs(1)", 0, rows[1]},
      {"ABS(1)", 0, rows[1]},
      {"(abs(1)", 1, rows[1]},
      {"1 abs(", 2, rows[1]},
      {"math.abs(1)", 0, rows[0]},
      {"math.abs(1)", 5, std::nullopt},
      {"Math.ABS(1)", 0, rows[0]},
      {"math.absx(1)", 0, std::nullopt},
      {"ab(1)", 0, std::nullopt},
      {"math.abs.abs(1)", 0, std::nullopt},
      {"\xc3\xa1"
       "abs(1)",
       2, rows[1]},
      {"x-abs(1)", 2, std::nullopt},
      {"_abs(1)", 1, std::nullopt},
      {"1abs(1)", 1, std::nullopt},
      {"abs (1)", 0, std::nullopt},
      {"abs", 0, std::nullopt},
      {"a(1)", 0, rows[3]},
      {"abs(1)", 6, std::nullopt},
      {"abs(1)", 7, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(static_css_function_at(c.value, c.position, table), c.row);
  }
}

// The skip that spares a scan the look-up at every byte passes no call and
// no quote, on every text of up to six bytes over name bytes, "%", "(",
// both quotes and a space, from every position.
TEST(NextCallStartOrQuote, PassesNoCallAndNoQuote) {
  // The names overlap on purpose: "a" ends both "b-a" and other runs of name bytes, and "%" is a
  // name of its own.
  const StaticFunctionRow rows[] = {
      {"a", decline}, {"ab", decline}, {"b-a", decline}, {"%", decline}};
  const StaticFunctionTable table(rows);
  const std::string_view alphabet = "ab-%('\" ";
  // Each round appends every alphabet byte to the texts of the round before, so length 6 alone
  // gives 8^6 = 262144 texts.
  std::vector<std::string> level = {""};
  for (int length = 1; length <= 6; ++length) {
    std::vector<std::string> next;
    for (const std::string& prefix : level) {
      for (char c : alphabet) next.push_back(prefix + c);
    }
    for (const std::string& value : next) {
      for (std::size_t from = 0; from <= value.size(); ++from) {
        const std::size_t stop = next_call_start_or_quote(value, from);
        // Both bounds are asserted before the inner loop, since it indexes the value up to the
        // stop. Stopping too early is allowed; only passing a call or a quote fails.
        ASSERT_GE(stop, from) << value;
        ASSERT_LE(stop, value.size()) << value;
        for (std::size_t at = from; at < stop; ++at) {
          ASSERT_TRUE(value[at] != '\'' && value[at] != '"') << value << " from " << from;
          ASSERT_FALSE(static_css_function_at(value, at, table)) << value << " at " << at;
        }
      }
    }
    level = std::move(next);
  }
}

TEST(StaticFunctionTable, FindsTheFirstRowOfANameWithLettersFolded) {
  // The first two names are equal once letters are folded, so every spelling of "map.get" must
  // reach the row written first.
  const StaticFunctionRow rows[] = {{"Map.Get", decline},
                                    {"map.get", fold_to_marker},
                                    {"string.to-upper-case", fold_to_marker},
                                    {"if", fold_to_marker}};
  const StaticFunctionTable table(rows);
  EXPECT_EQ(table.find("map.get"), rows[0]);
  EXPECT_EQ(table.find("MAP.GET"), rows[0]);
  EXPECT_EQ(table.find("String.To-Upper-Case"), rows[2]);
  EXPECT_EQ(table.find("IF"), rows[3]);
  EXPECT_EQ(table.find("i"), std::nullopt);
  EXPECT_EQ(table.find("iff"), std::nullopt);
  EXPECT_EQ(table.find("map.ge"), std::nullopt);
  EXPECT_EQ(table.find("string.to-upper-case-x"), std::nullopt);
  EXPECT_EQ(table.find(""), std::nullopt);
  // The shadowed duplicate is kept in the row list even though no look-up returns it.
  EXPECT_EQ(table.rows().size(), 4u);
}

struct SubstitutionCase {
  std::string_view value;
  // None means that the pass changed nothing, which differs from a result equal to the input.
  std::optional<std::string_view> one_pass;
  std::optional<std::string_view> until_stable;
};

void check_substitution(const StaticFunctionTable& table, std::span<const SubstitutionCase> cases) {
  for (const SubstitutionCase& c : cases) {
    SCOPED_TRACE(c.value);
    // Both functions start from the same original text, so the second expectation doesn't depend
    // on the first result.
    EXPECT_EQ(substitute_static_css_function_references_in_value(c.value, table), c.one_pass);
    EXPECT_EQ(substitute_static_css_function_references_in_value_until_stable(c.value, table),
              c.until_stable);
  }
}

TEST(StaticFunctionSubstitution, FoldsMathCallsInnermostFirst) {
  // One pass folds only calls that hold no nested call of the table: "max(1px, min(2px, 3px))"
  // becomes "max(1px, 2px)", and the next pass gives "2px". A string left open is copied through,
  // but if the text ends on a backslash inside it, the whole value gives none, even when an
  // earlier call could fold.
  const SubstitutionCase cases[] = {
      {"calc(1px + 2px) solid", "3px solid", "3px solid"},
      {"max(1px, min(2px, 3px))", "max(1px, 2px)", "2px"},
      {"MAX(1px, 2px)", "2px", "2px"},
      {"1px calc(2px + 3px) abs(-1em)", "1px 5px 1em", "1px 5px 1em"},
      {"var(--x, calc(1px + 2px))", "var(--x, 3px)", "var(--x, 3px)"},
      {"calc(1px)calc(2px)", "1px2px", "1px2px"},
      {"round(calc(1px * 7), 2px) min(1px)", "round(7px, 2px) 1px", "round(7px, 2px) 1px"},
      {"x-calc(1px)", std::nullopt, std::nullopt},
      {"'calc(1px)'", std::nullopt, std::nullopt},
      {"url(\"a\\\"calc(1px)\") calc(2px)", "url(\"a\\\"calc(1px)\") 2px",
       "url(\"a\\\"calc(1px)\") 2px"},
      {"calc(1px) 'open", "1px 'open", "1px 'open"},
      {"calc(1px) 'a\\", std::nullopt, std::nullopt},
      {"calc(1px", std::nullopt, std::nullopt},
      {"calc(1px + 1em)", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  check_substitution(zavel_value_lattice::number::static_math_function_table(), cases);
}

TEST(StaticFunctionSubstitution, NestingIsReadOutsideStringsAndDeclinedCallsStay) {
  // "keep" never folds, "f" folds whatever it holds, and "calc" does real arithmetic, so each
  // expected text shows which calls were tried.
  const StaticFunctionRow rows[] = {
      {"keep", decline}, {"f", fold_to_marker}, {"calc", number::parse_reducible_calc_value}};
  const StaticFunctionTable table(rows);
  // A declined call doesn't stop the scan: in "keep(a) keep(calc(1px))" the later "calc" still
  // folds. An unclosed outer call also leaves its closed inner call free to fold, as "f(f(1)"
  // shows.
  const SubstitutionCase cases[] = {
      {"keep(calc(1px + 1px), x)", "keep(2px, x)", "keep(2px, x)"},
      {"keep(a) keep(calc(1px))", "keep(a) keep(1px)", "keep(a) keep(1px)"},
      // Calls inside strings and names that only end in a row's name are not
      // nested calls, so the outer call is folded at once.
      {"f('f(x)')", "F", "F"},
      {"f(x-f(1))", "F", "F"},
      {"f(f(f(1)))", "f(f(F))", "F"},
      {"f(')' f(1))", "f(')' F)", "F"},
      {"f(1) f(2", "F f(2", "F f(2"},
      {"f(f(1)", "f(F", "f(F"},
  };
  check_substitution(table, cases);
}

// Builds `levels` nested calls of `name` around `inner`.
std::string nested_calls(std::string_view name, std::size_t levels, std::string_view inner) {
  std::string value;
  // Two levels of "calc" around "1px" give "calc(calc(1px))".
  for (std::size_t level = 0; level < levels; ++level) (value += name) += '(';
  value += inner;
  value.append(levels, ')');
  return value;
}

TEST(StaticFunctionSubstitution, FoldsAtMostOneLevelPerPassAndEightPasses) {
  const StaticFunctionTable& table = number::static_math_function_table();
  EXPECT_EQ(substitute_static_css_function_references_in_value_until_stable(
                nested_calls("calc", 8, "1px"), table),
            "1px");
  // Eight passes remove eight levels, so the ninth call is left in the result. Reaching the limit
  // returns the partly folded text, not none; with 1000 levels, 992 remain.
  EXPECT_EQ(substitute_static_css_function_references_in_value_until_stable(
                nested_calls("calc", 9, "1px"), table),
            "calc(1px)");
  // Several kilobytes of nesting, closed and unclosed: no recursion, and the
  // passes stay within quadratic time.
  EXPECT_EQ(substitute_static_css_function_references_in_value_until_stable(
                nested_calls("calc", 1000, "1px"), table),
            nested_calls("calc", 992, "1px"));
  // The cut keeps 2000 times the four bytes of "abs(" plus the three of "1px", and so drops each
  // closing parenthesis. No call is complete and nothing can fold.
  const std::string unclosed = nested_calls("abs", 2000, "1px").substr(0, 4 * 2000 + 3);
  EXPECT_EQ(substitute_static_css_function_references_in_value_until_stable(unclosed, table),
            std::nullopt);
}

}  // namespace
}  // namespace zavel_value_lattice::functions
