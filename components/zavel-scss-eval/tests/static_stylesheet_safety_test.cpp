/*
 * Tables of texts with the answer expected from each predicate that decides whether a name, value,
 * declaration or mixin body may be handled statically. Predicates taking just a text run through
 * check; the Less removal predicate and the reference replacement test need more arguments and
 * loop over their own tables. The predicates look alike but treat blanks, quotes and "!"
 * differently, so a rule that holds for one must not be carried over to another. The last test
 * asks a different question: whether a value written in place of a reference still means the same.
 */
#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"

#include "zavel-scss-eval/tests/fake_less_dynamic_values.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::safety {
namespace {

struct Case {
  std::string_view text;
  bool safe;
};

// The traced text tells which row failed, since the expectation itself is the same line for them
// all.
void check(bool (*predicate)(std::string_view), std::initializer_list<Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(predicate(c.text), c.safe);
  }
}

TEST(StaticStylesheetSafety, Names) {
  // The three predicates share one table, so a change to one that departs from it fails here. The
  // last row is "é" as two UTF-8 bytes, which shows that bytes outside ASCII are refused.
  for (auto predicate : {static_scss_callable_name_is_safe, static_stylesheet_property_name_is_safe,
                         static_less_mixin_name_part_is_safe}) {
    check(predicate, {{"font-size", true},
                      {"_private_2", true},
                      {"", false},
                      {"a b", false},
                      {"a.b", false},
                      {"caf\xc3\xa9", false}});
  }
  // Takes one "@" followed by a name. A bare "@" has no name, and "@@color" is how Less looks up a
  // variable whose name is held in another.
  check(static_less_variable_name_is_safe, {{"@color", true},
                                            {"@a-1", true},
                                            {"@", false},
                                            {"@@color", false},
                                            {"color", false},
                                            {"@col.or", false}});
}

TEST(StaticStylesheetSafety, Values) {
  // Quotes give no shelter here: "@" and ";" are refused inside strings too. A "!" passes only as
  // part of "!=", so "1 != 2" is accepted while "1 !important" and a trailing "!" are not. Blank
  // text is refused.
  check(static_stylesheet_literal_value_is_safe, {{"10px", true},
                                                  {" red ", true},
                                                  {"1 != 2", true},
                                                  {"", false},
                                                  {"  ", false},
                                                  {"$x", false},
                                                  {"'a@b'", false},
                                                  {"1 !important", false},
                                                  {"a !", false},
                                                  {"a;b", false},
                                                  {"'a;b'", false}});
  // References are allowed in a composite value, unlike in a literal one, but ";", "{" and flags
  // such as "!default" are still refused.
  check(
      static_stylesheet_composite_value_is_safe,
      {{"$a + $b", true}, {"@x", true}, {"$a;", false}, {"a { b", false}, {"$a !default", false}});
  // A single space is accepted and only the empty text refused, the reverse of the literal check
  // for blanks. "@rest..." is refused although "@a" passes.
  check(static_less_mixin_argument_value_is_safe, {{"@a", true},
                                                   {"10px", true},
                                                   {" ", true},
                                                   {"@rest...", false},
                                                   {"a; b", false},
                                                   {"", false}});
}

TEST(StaticStylesheetSafety, DeclarationRemoval) {
  // A ";" inside quotes is accepted, but a "!" there is not. The last text is an open quote
  // followed by a lone backslash, so the scan must cope with an escape that has no character after
  // it.
  check(static_stylesheet_scss_declaration_value_is_removal_safe, {{"1px solid red", true},
                                                                   {"\"a;b\"", true},
                                                                   {"\"a!b\"", false},
                                                                   {"(a: 1) {b}", false},
                                                                   {"1 != 2", true},
                                                                   {"1 !important", false},
                                                                   {"'\\", true}});
  const testing::FakeLessDynamicValues less;
  // Two answers are the opposite of the SCSS ones above: "!=" is refused here, and a "!" inside
  // quotes is accepted. The braces of "@{b}" within a string do no harm.
  const Case less_cases[] = {
      {"10px", true},        {"10px !important", false}, {"\"a;b\"", true},
      {"~\"a @{b}\"", true}, {"a != b", false},          {"'!'", true},
  };
  for (const Case& c : less_cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(static_stylesheet_less_declaration_value_is_removal_safe(c.text, less), c.safe);
  }
}

TEST(StaticStylesheetSafety, MixinBodies) {
  // The case of an at-rule does not matter for the answer: "@If" is refused despite its capital.
  // Includes may stay in a static body, while control flow, "@content", "@forward" and nested
  // blocks may not.
  check(static_scss_mixin_body_is_static_declaration_subset, {{"color: red; margin: 0", true},
                                                              {"@INCLUDE x;", true},
                                                              {"@If $a", false},
                                                              {"@content;", false},
                                                              {"@forward 'a';", false},
                                                              {"a { }", false}});
  // The check leans towards refusing: "content: whenever" is a plain declaration, but its value
  // begins with the letters of the Less guard keyword "when".
  check(static_less_mixin_body_is_static_declaration_subset, {{"color: red", true},
                                                              {"&:extend(.a);", false},
                                                              {"@import 'a';", false},
                                                              {"@plugin 'p';", false},
                                                              {"content: whenever", false},
                                                              {"}", false}});
}

// Each text holds one reference, "$a", replaced by the value.
TEST(StaticStylesheetSafety, ReferenceReplacementsThatReadAsTheReference) {
  // The answer depends on what surrounds the reference as much as on the value. A space list can
  // stand as a whole value, but in "$a * 2" the operator would bind to its last item only. Commas
  // matter as bare separators, so those inside rgba() are harmless, and a slash inside quotes is
  // no division. In a custom property only "#{$a}" is evaluated, and an earlier, closed "#{1}"
  // does not help a bare "$a".
  const struct {
    std::string_view text;
    std::string_view value;
    bool keeps;
  } cases[] = {
      {"width: $a;", "2px", true},
      {"margin: -$a;", "2px", true},
      {"margin: -$a;", "-2px", false},   // "--2px"
      {"margin: 0 -$a;", "2px", false},  // sass subtracts; "0 -2px" is a list
      {"top: 1px - $a;", "-2px", true},  // "1px - -2px" still subtracts
      {"top: 1px*$a;", "-2px", false},
      {"left: $a/2;", "4px", false},  // sass divides a variable
      {"left: 8px / $a;", "4px", false},
      {"font: 12px/1.5 $a;", "serif", true},
      {"margin: $a;", "1px, 2px", true},
      {"padding: nth($a, 1);", "1px, 2px", false},  // one more argument
      {"margin: $a;", "1px 2px", true},
      {"margin: $a * 2;", "1px 2px", false},
      {"margin: $a !important;", "1px 2px", true},
      {"w: $a != 1px 2px;", "1px 2px", false},
      {"w: #{$a};", "1px 2px", true},
      {"w: $a;", "  ", false},
      {"w: fn($a);", "rgba(0, 0, 0, 0.5)", true},
      {"w: $a;", "1/3", false},           // the variable holds the quotient
      {".x { --p: $a; }", "1px", false},  // written as is
      {".x { --p: #{$a}; }", "1px", true},
      {".x { --p: #{1} $a; }", "1px", false},
      {".x { a: b; } .y { c: $a; }", "1px", true},
      {"w: $a;", "\"a/b\"", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " <- " + std::string(c.value));
    // The range covers the two bytes of "$a", so a new row must contain that exact name or find
    // returns npos.
    const std::size_t start = c.text.find("$a");
    EXPECT_EQ(
        static_scss_reference_replacement_keeps_meaning(c.text, start, start + 2, c.value, false),
        c.keeps);
  }
  // A line break ends an indented statement: the comma list is its whole value.
  EXPECT_TRUE(static_scss_reference_replacement_keeps_meaning("margin: $a\nnext: 1", 8, 10,
                                                              "1px, 2px", true));
  // The same call without indented syntax: the line break no longer ends the statement, so "next:
  // 1" belongs to the value and the comma list is only part of it.
  EXPECT_FALSE(static_scss_reference_replacement_keeps_meaning("margin: $a\nnext: 1", 8, 10,
                                                               "1px, 2px", false));
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::safety
