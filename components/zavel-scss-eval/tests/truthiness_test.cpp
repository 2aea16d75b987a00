/*
 * Checks the static judgement of Sass conditions, which is true, false or unknown. Tables of
 * literals, logic and comparisons run through one helper; other tests cover the nesting limit, the
 * entry point for a parsed tree and the labels. The last test generates a few thousand conditions
 * and puts the same ones to the real sass, accepting an unknown but no decided answer that
 * differs. A change may therefore make the analysis more cautious only as far as the tables and
 * the final share of decided conditions allow.
 */
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/tests/sass_oracle.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zavel_scss_eval::value_eval::truthiness {
namespace {

// A third answer beside true and false: comparing with it demands that the analysis decides
// nothing.
constexpr std::optional<bool> UNKNOWN = std::nullopt;

struct Case {
  std::string_view condition;
  std::optional<bool> truthiness;
};

// Goes on after a mismatch, and the trace names the condition that failed.
void check(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.condition);
    EXPECT_EQ(static_scss_literal_truthiness(c.condition), c.truthiness);
  }
}

// Zero and the empty string are true in Sass, unlike in many languages. An empty condition, a
// variable, an interpolation or a call is unknown; "foo(false)" shows that the argument of a call
// does not decide it.
TEST(Truthiness, OnlyNullAndFalseAreFalse) {
  const Case cases[] = {
      {"null", false},
      {"false", false},
      // Sass's keywords are case-sensitive: these are strings, and true.
      {"NULL", true},
      {"False", true},
      {"true", true},
      {"0", true},
      {"\"\"", true},
      {"''", true},
      {"none", true},
      {"#fff", true},
      {"\"false\"", true},
      {"", UNKNOWN},
      {"   ", UNKNOWN},
      {"$x", UNKNOWN},
      {"map-get($m, a)", UNKNOWN},
      {"foo(false)", UNKNOWN},
      {"#{$a}", UNKNOWN},
  };
  check(cases);
}

// "and" and "or" need both sides to be readable, so "true or $x" is unknown although its left side
// would be enough. "false and false or true" is true because "and" binds tighter: (false and
// false) or true.
TEST(Truthiness, LogicFollowsThreeValuedRules) {
  const Case cases[] = {
      {"not false", true},
      {"not null", true},
      {"not 0", false},
      // The operand of a `not` is the last child that is no `not` itself.
      {"not not false", UNKNOWN},
      {"not $x", UNKNOWN},
      {"true or false", true},
      {"false or null", false},
      {"false and true", false},
      {"true and true", true},
      {"false and false or true", true},
      {"true and not false", true},
      // A variable is no operand, so the whole operation is unknown even
      // where the other side would decide it.
      {"true or $x", UNKNOWN},
      {"false and $x", UNKNOWN},
      {"(true) and (null)", false},
      // Operators that are not read here.
      {"a = b", UNKNOWN},
      {"true || false", UNKNOWN},
      // Operator words are lower case: «true AND false» is a list of three.
      {"true AND false", UNKNOWN},
      {"NOT true", UNKNOWN},
  };
  check(cases);
}

// Compatible units are converted first: 1in is 96px and 1s is 1000ms, which is more than 999ms. A
// number without a unit can be ordered against one with a unit, so "1 < 2px" is true, yet the two
// are not equal, so "0 == 0px" is false. Strings compare by content whatever their quotes, but the
// colour red is not the string "red".
TEST(Truthiness, ComparisonsCompareAsSassDoes) {
  const Case cases[] = {
      {"1 < 2", true},
      {"10px > 5px", true},
      {"2 >= 2", true},
      {"2 <= 1", false},
      {"1in == 96px", true},
      {"1in != 96px", false},
      {"2.54cm == 1in", true},
      {"1s > 999ms", true},
      {"\"a\" == a", true},
      {"'a' == \"a\"", true},
      {"a == b", false},
      {"a == A", false},
      {"0 == 0px", false},
      {"1px == 1em", false},
      {"red == #f00", true},
      {"red == \"red\"", false},
      {"null == null", true},
      {"1 < 2px", true},
      // Sass refuses to order these; the analysis does not decide them.
      {"1px < 2em", UNKNOWN},
      {"1PX < 2px", UNKNOWN},
      {"a < b", UNKNOWN},
      // Too close for sass's tolerance to tell.
      {"1 == 1.000000000005", UNKNOWN},
      {"1 == $x", UNKNOWN},
      {"1 2 == 1 2", UNKNOWN},
      {"1 == 1 == true", UNKNOWN},
  };
  check(cases);
}

// The cap lies somewhere from 250 to 299 pairs of parentheses. Past it the answer has to be
// unknown and not a guess, and the deepest input must also come back without exhausting the stack.
TEST(Truthiness, NestingPastTheDepthCapIsUnknown) {
  const auto parenthesised = [](std::size_t depth) {
    return std::string(depth, '(') + "true" + std::string(depth, ')');
  };
  // Both parse cleanly; the second nests deeper than the analysis follows.
  EXPECT_EQ(static_scss_literal_truthiness(parenthesised(250)), true);
  EXPECT_EQ(static_scss_literal_truthiness(parenthesised(300)), UNKNOWN);
  EXPECT_EQ(static_scss_literal_truthiness(parenthesised(5000)), UNKNOWN);
}

TEST(Truthiness, JudgesANodeOfAWholeStyleSheet) {
  const zavel_parser::parse::ParseResult parsed = zavel_parser::parse::parse(
      "@if 1px < 2px and not null { a { b: c } }", zavel_syntax::StyleDialect::Scss);
  // Starts from the root of the tree, so the condition has to be found below it. Both "1px < 2px"
  // and "not null" hold, which makes the whole true.
  EXPECT_EQ(static_scss_cst_truthiness_for_node(parsed.syntax()->root()), true);
}

TEST(Truthiness, LabelsNameTheTwoKnownValues) {
  EXPECT_EQ(truthiness_label(true), "truthy");
  EXPECT_EQ(truthiness_label(false), "falsey");
  EXPECT_EQ(truthiness_label(UNKNOWN), std::nullopt);
}

// Small conditions built from tables of operands, each judged by the
// analysis and by sass: every decided truthiness must be sass's.
TEST(Truthiness, AgreesWithSassWhereItDecides) {
  // Skipping keeps the test usable on machines without Node.js; there the tables above are the
  // sole check.
  if (!base::testing::node_on_path()) GTEST_SKIP() << "the sass oracle needs Node.js";
  // The numbers pair up across units, such as 1in with 96px and 2.54cm, or 1000ms with 1s, so that
  // conversions are met as well as units that cannot be converted.
  const std::vector<std::string> numbers = {
      "0",   "-1",  ".5", "1e3",    "1000", "1px",  "0px",     "96px",  "1in",   "2.54cm", "1q",
      "1em", "1PX", "1%", "1000ms", "1s",   "1kHz", "400grad", "1turn", "96dpi", "1dppx",  "1x"};
  const std::vector<std::string> others = {
      "a",     "\"a\"", "'a'",       "A",           "\"\"",  "-a",           "red",
      "RED",   "#f00",  "#ff000080", "transparent", "#0000", "currentcolor", "true",
      "false", "null",  "\"true\"",  "a b"};
  std::vector<std::string> values = numbers;
  values.insert(values.end(), others.begin(), others.end());
  std::vector<std::string> conditions = {"not false",
                                         "not 0",
                                         "true and null",
                                         "false or a",
                                         "not (1 == 1)",
                                         "(1 < 2) and (2 < 3)",
                                         "not 1 == 2",
                                         "null or false",
                                         "1 != 1",
                                         "a != \"a\"",
                                         "1cm != 10mm",
                                         "1 + 1 == 2",
                                         "2px * 3 == 6px",
                                         "(1 + 2) * 2 > 5",
                                         "1/3 == 0.333333",
                                         "0.1 + 0.2 == 0.3",
                                         "1e-7 == 0",
                                         "1 -1 == 0",
                                         "10px/2 == 5px",
                                         "1.0000001 > 1",
                                         "NULL",
                                         "False",
                                         "TRUE",
                                         "true AND false",
                                         "NOT true",
                                         "false OR false",
                                         "Null or false"};
  // The 40 values give 1600 equality tests, and the 22 numbers give 968 order tests below. With
  // the 27 fixed conditions that makes 2595.
  for (const std::string& left : values) {
    for (const std::string& right : values) conditions.push_back(left + " == " + right);
  }
  for (const std::string& left : numbers) {
    for (const std::string& right : numbers) {
      conditions.push_back(left + " < " + right);
      conditions.push_back(left + " >= " + right);
    }
  }
  // Sent as one batch in the order of `conditions`, since the loop below pairs answers and
  // conditions by index.
  std::vector<testing::SassCase> cases;
  for (const std::string& condition : conditions) cases.push_back({"condition", condition});
  const auto answers = testing::ask_sass(cases);
  ASSERT_TRUE(answers) << answers.error();
  std::size_t decided = 0;
  for (std::size_t i = 0; i < conditions.size(); ++i) {
    const auto truthiness = static_scss_literal_truthiness(conditions[i]);
    // An unknown is no disagreement, so it is passed over and merely missing from the count.
    if (!truthiness) continue;
    ++decided;
    SCOPED_TRACE(conditions[i] + " -> sass " + (*answers)[i].dump());
    // If the analysis decides a condition for which sass reports no truthiness, that is a failure
    // too. Checking first also keeps the lookup on the next line from reading a missing key.
    ASSERT_TRUE((*answers)[i].contains("truthy"));
    EXPECT_EQ((*answers)[i]["truthy"].get<bool>(), *truthiness);
  }
  // Sass refuses to order numbers of incompatible units, and the lists are
  // left undecided; nearly everything else is decided.
  EXPECT_GT(decided, conditions.size() * 2 / 3);
}

}  // namespace
}  // namespace zavel_scss_eval::value_eval::truthiness
