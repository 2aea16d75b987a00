/*
 * Runs guard texts through the evaluator in-process and compares each outcome with a three-valued
 * expectation: True, False or Undecided. The table tests hand their rows to check(), which loads
 * one module text and evaluates every row against it, so rows differ only in guard, bindings and
 * default state. The last test calls the smaller guard helpers directly, without a module.
 */
#include "zavel-scss-eval/src/less/less_guard.hpp"

#include "zavel-scss-eval/tests/less_module.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::less_guard {
namespace {

using less_mixin_values::StaticLessBindings;
using O = StaticLessGuardOutcome;

struct Case {
  std::string_view guard;
  StaticLessBindings bindings;
  O expected;
  // The answer the guard gets for default(). Left at Undecided, "when (default())" is Undecided
  // too; set to False, "when not (default())" comes out True.
  O default_state = O::Undecided;
};

void check(std::string_view module_source, std::span<const Case> cases) {
  const testing::LessModule module{std::string(module_source)};
  ASSERT_TRUE(module.ok);
  // Outer bindings stay empty, so a name absent from a row's own bindings can only come from the
  // module text.
  const StaticLessBindings none;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.guard);
    const StaticLessGuardContext context{.bindings = c.bindings,
                                         .outer_bindings = none,
                                         .module = module.context(),
                                         .scope = 0,
                                         .default_state = c.default_state};
    // The casts make a mismatch print as plain integers.
    EXPECT_EQ(static_cast<int>(static_less_mixin_guard_matches(c.guard, context)),
              static_cast<int>(c.expected));
  }
}

TEST(LessGuards, DecidesConditionsInThreeValues) {
  // One False settles "and" and one True settles a comma list, even with @b unbound: @a = -1 makes
  // "(@a > 0) and (@b > 0)" False, while @a = 1 leaves it Undecided. Malformed text is Undecided
  // even when its readable part holds, as in "(@a > 0)," with @a = 1.
  const Case cases[] = {
      {"when (iscolor(@c))", {{"@c", {"#fff"}}}, O::True},
      {"when (iscolor(@c))", {{"@c", {"10px"}}}, O::False},
      {"when (iscolor(@c))", {}, O::Undecided},
      {"when (@a > 0) and (@b > 0)", {{"@a", {"-1"}}}, O::False},
      {"when (@a > 0) and (@b > 0)", {{"@a", {"1"}}}, O::Undecided},
      {"when (@a > 0), (@b > 0)", {{"@a", {"1"}}}, O::True},
      {"when (@a > 0), (@b > 0)", {{"@a", {"-1"}}}, O::Undecided},
      {"when not (@a = 1)", {{"@a", {"1"}}}, O::False},
      {"when not (@a = 1)", {{"@a", {"2"}}}, O::True},
      {"when not (@a = 1)", {}, O::Undecided},
      {"when (@mode = dark)", {{"@mode", {"dark"}}}, O::True},
      {"when (@a =< 2) and (@a >= 2)", {{"@a", {"2"}}}, O::True},
      {"when (@flag)", {{"@flag", {"true"}}}, O::Undecided},
      {"when (true)", {}, O::True},
      {"WHEN(false)", {}, O::False},
      {"when (@w = @module)", {{"@w", {"3px"}}}, O::True},
      {"when (default())", {}, O::True, O::True},
      {"when (default())", {}, O::Undecided},
      {"when not (default())", {}, O::True, O::False},
      {"when (@a > 0) (", {{"@a", {"1"}}}, O::Undecided},
      {"when (@a > 0))", {{"@a", {"1"}}}, O::Undecided},
      {"when (@a > 0 > 1)", {{"@a", {"1"}}}, O::Undecided},
      {"when (@a ! 1)", {{"@a", {"1"}}}, O::Undecided},
      {"when (@a > 0),", {{"@a", {"1"}}}, O::Undecided},
      {"when ('a, b' = 'a, b')", {}, O::True},
      {"when (isunit(10px, 'px')) and (isunit(10px, px))", {}, O::True},
      {"when (isunit(10, %))", {}, O::False},
      {"when (isdefined(@module)) and (isdefined($width)) and (isdefined(@a))",
       {{"@a", {"1"}}},
       O::True},
      {"when (isdefined(@nope))", {}, O::False},
      {"when (isstring('a')) and (isurl(url(x.png))) and (isnumber(1e3))", {}, O::True},
      {"when (iskeyword(red)), (iskeyword(10px)), (iskeyword(true))", {}, O::False},
      {"when (iskeyword(solid))", {}, O::True},
      {"(true)", {}, O::Undecided},
  };
  // The module gives @module its 3px, which a bound @w of 3px equals, and the width property that
  // isdefined($width) finds.
  check("@module: 3px; width: 1px;", cases);
}

TEST(LessGuards, RulesetTestsReadTheModulesRulesets) {
  // A binding that holds a variable's name is followed: @r is bound to the text "@rules", and
  // isruleset(@r) is True because @rules is a ruleset in the module.
  const Case cases[] = {
      {"when (isruleset(@rules))", {}, O::True},
      {"when (isruleset(@r))", {{"@r", {"@rules"}}}, O::True},
      {"when (isruleset(@module))", {}, O::False},
      {"when (isdefined(@rules))", {}, O::True},
  };
  check("@module: 3px; @rules: { a: 1; };", cases);
}

TEST(LessGuards, DeepNestingIsUndecidedNotAStackOverflow) {
  // The parentheses balance around a plain true, so the depth alone makes the outcome Undecided.
  const std::string deep = "when " + std::string(100000, '(') + "true" + std::string(100000, ')');
  // substr(5) drops "when ", since this entry point takes the bare condition; check() then sends
  // the full guard through the other one.
  EXPECT_EQ(static_less_value_condition_matches(deep.substr(5)), O::Undecided);
  const Case cases[] = {{deep, {}, O::Undecided}};
  check("", cases);
}

TEST(LessGuards, DefaultDependenceAndValueTests) {
  EXPECT_TRUE(static_less_mixin_guard_depends_on_default("when (default())"));
  EXPECT_TRUE(static_less_mixin_guard_depends_on_default("when not (DEFAULT())"));
  EXPECT_FALSE(static_less_mixin_guard_depends_on_default("when (@a > 0)"));
  // Without the leading "when" the text is no guard, so its default() does not count.
  EXPECT_FALSE(static_less_mixin_guard_depends_on_default("(default())"));
  for (const std::string_view value : {"red", "10px", "true", "#fff", ""}) {
    EXPECT_FALSE(static_less_guard_value_is_keyword(value)) << value;
  }
  EXPECT_EQ(static_less_guard_unit_text(" '%' "), "%");
  EXPECT_EQ(static_less_guard_unit_text("px"), "px");
  EXPECT_EQ(static_less_guard_unit_text("1 px"), std::nullopt);
  // The result is the index just past the closing quote. The escaped quote at index 3 does not end
  // the string; the one at 5 does, giving 6.
  EXPECT_EQ(static_less_guard_quoted_string_end("'a\\'b' c"), 6u);
  EXPECT_EQ(static_less_guard_quoted_string_end("'open"), std::nullopt);
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::less_guard
