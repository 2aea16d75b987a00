/*
 * Checks how the header of an SCSS control-flow rule is reduced to an abstract value, first from
 * its text alone and in the end at a given offset in a source. The early tests use no bindings,
 * the middle ones pass hand-built maps from variable name to value, and the last two collect
 * bindings from a source and take those visible where the header stands. Cases sit in tables, and
 * a failing row prints its header. The final test compares the decided headers with the branch
 * that sass takes.
 */
#include "zavel-scss-eval/src/control_flow/header_values.hpp"

#include "base/tests/node_script.hpp"
#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/tests/marked_source.hpp"
#include "zavel-scss-eval/src/control_flow/lexical.hpp"
#include "zavel-scss-eval/tests/abstract_value_printer.hpp"
#include "zavel-scss-eval/tests/sass_oracle.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::control_flow::header_values {
namespace control_flow_header_values_test {

using static_stylesheet::variables::ScssVariableBindings;
using zavel_abstract_value::AbstractCssValueV0;
using zavel_abstract_value::property_value::abstract_css_value_from_text;
using zavel_abstract_value::property_value::join_abstract_css_values;

// TOP is the answer for a header that cannot be decided. BOTTOM stands for no value at all, which
// makes it the start of a join.
const AbstractCssValueV0 TOP{AbstractCssValueV0::Top{}};
const AbstractCssValueV0 BOTTOM{AbstractCssValueV0::Bottom{}};

// Builds the set directly, without parsing or joining, so a test can pass a set of one member as
// well as larger ones.
AbstractCssValueV0 set_of(std::vector<std::string> values) {
  return AbstractCssValueV0{AbstractCssValueV0::FiniteSet{.values = std::move(values)}};
}

// The join of the values of `texts`, as enumeration builds it.
AbstractCssValueV0 joined(const std::vector<std::string>& texts) {
  // Starting from BOTTOM means that an empty list yields BOTTOM and that the first text adds
  // nothing but itself.
  AbstractCssValueV0 value = BOTTOM;
  for (const std::string& text : texts) {
    value = join_abstract_css_values(value, abstract_css_value_from_text(text));
  }
  return value;
}

// "<prefix>1" to "<prefix><count>".
std::vector<std::string> numbered(std::string_view prefix, int count) {
  // An empty prefix gives plain numbers, "1", "2" and so on, which a header can compare; a prefix
  // such as "a" gives words.
  std::vector<std::string> texts;
  for (int number = 1; number <= count; ++number) {
    texts.push_back(std::string(prefix) + std::to_string(number));
  }
  return texts;
}

// No bindings are involved here. A condition that can be worked out becomes "true" or "false": in
// " not (1 == 1) " the comparison holds and the negation turns it to "false", with the outer
// spaces ignored. A lone "null" counts as "false", and "TRUE" is accepted in capitals.
TEST(ControlFlowHeaderValues, StaticValuesFoldConditionsAndLiterals) {
  struct Case {
    std::string_view text;
    AbstractCssValueV0 value;
  };
  for (const Case& c : std::vector<Case>{
           {"1 < 2", abstract_css_value_from_text("true")},
           {" not (1 == 1) ", abstract_css_value_from_text("false")},
           {"null", abstract_css_value_from_text("false")},
           {"TRUE", abstract_css_value_from_text("true")},
           {"10px", abstract_css_value_from_text("10px")},
           // Units are never converted, and `&&` is a condition the
           // truthiness does not evaluate: both keep their text.
           {"1px < 2em", abstract_css_value_from_text("1px < 2em")},
           {"a && b", abstract_css_value_from_text("a && b")},
           // A single "=" is no operator.
           {"1 = 2", abstract_css_value_from_text("1 = 2")},
       }) {
    // The expected side comes from the same text conversion, so "true" here is the value that the
    // text "true" has and no separate boolean kind.
    EXPECT_EQ(static_scss_header_abstract_value(c.text), c.value) << c.text;
  }
}

// Asks about the form of an expression, not its outcome: "1 >= 2" is a condition although it is
// false, and "1 + 2" is none although it can be computed. "nots a" guards against taking a word
// that merely begins with "not" for the operator.
TEST(ControlFlowHeaderValues, BooleanShapeByNodeKind) {
  struct Case {
    std::string_view text;
    bool is_condition;
  };
  for (const Case& c : std::vector<Case>{
           {"1 < 2", true},
           {"1 >= 2", true},
           {"a != b", true},
           {"not a", true},
           {"(1 == 2)", true},
           {"a and b", true},
           // Operator words are lower case; «a AND b» is a list.
           {"a AND b", false},
           {"a || b", true},
           {"1 + 2", false},
           {"a b", false},
           // Variable references are no operands.
           {"$a == $b", false},
           {"nots a", false},
       }) {
    // The texts are bare values, so they are parsed from the value entry point and not as a
    // stylesheet.
    const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse_entry_point(
        c.text, zavel_syntax::StyleDialect::Scss, zavel_parser::parse::ParseEntryPoint::Value);
    // Without this check a broken parse could yield false and pass for one of the rows that expect
    // false.
    ASSERT_TRUE(parse.diagnostics.empty()) << c.text;
    EXPECT_EQ(static_scss_header_boolean_expression_node(parse.syntax()->root()), c.is_condition)
        << c.text;
  }
}

// The first token is the one after leading spaces and comments. It counts as the operator only if
// its whole text is "not" in lower case, so "(not a)" starts with a parenthesis and gives false. A
// quoted string is a single token, quotes included.
TEST(ControlFlowHeaderValues, FirstNonTriviaTokenAndNotOperator) {
  struct Case {
    std::string_view text;
    std::optional<std::string> first;
    bool is_not;
  };
  for (const Case& c : std::vector<Case>{
           {"/* c */ not a", "not", true},
           {"NOT a", "NOT", false},
           {"  (not a)", "(", false},
           {"nots a", "nots", false},
           {"'x' == 1", "'x'", false},
       }) {
    const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse_entry_point(
        c.text, zavel_syntax::StyleDialect::Scss, zavel_parser::parse::ParseEntryPoint::Value);
    const std::optional<green_tree::SyntaxToken> first =
        static_scss_header_first_non_trivia_token(parse.syntax()->root());
    // Has to come before the dereferences below, which need a token to be there.
    ASSERT_TRUE(first) << c.text;
    EXPECT_EQ(static_scss_header_token_text(*first), c.first) << c.text;
    EXPECT_EQ(static_scss_header_token_is_not_operator(*first), c.is_not) << c.text;
  }
}

// Each reference is replaced by the text of its value, with no brackets added: "$exact + $raw"
// becomes "1px + a b". References inside an interpolation in a string are replaced too. One
// reference without a single value, or a "$" with no name, makes the whole result empty; a partly
// replaced header is not returned.
TEST(ControlFlowHeaderValues, SubstitutionTakesOnlySingleValues) {
  const ScssVariableBindings bindings{
      {"$exact", abstract_css_value_from_text("1px")},
      {"$raw", AbstractCssValueV0{AbstractCssValueV0::Raw{.value = "a b"}}},
      {"$one", set_of({"x"})},
      {"$two", set_of({"x", "y"})},
      {"$top", TOP},
      {"$bottom", BOTTOM},
  };
  struct Case {
    std::string_view text;
    // Empty means that substitution failed. A header without variables is a success and comes back
    // unchanged.
    std::optional<std::string> substituted;
  };
  for (const Case& c : std::vector<Case>{
           {"$exact + $raw", "1px + a b"},
           {"'#{$one}' == $one", "'#{x}' == x"},
           {"no variables", "no variables"},
           {"$two", std::nullopt},
           {"$top", std::nullopt},
           {"$bottom", std::nullopt},
           {"$exact + $unbound", std::nullopt},
           {"$exact $", std::nullopt},
       }) {
    EXPECT_EQ(substitute_static_scss_header_variables(c.text, bindings), c.substituted) << c.text;
  }
}

// A combination gives each name one text. The lookup treats "_" and "-" alike, so "$a_b" finds
// "$a-b" and "$a_b < $c" turns into "1 < 2". A reference that the combination lacks yields
// nullopt, while a header with no reference needs no entry.
TEST(ControlFlowHeaderValues, CombinationSubstitutionNeedsEveryReference) {
  const ScssBindingCombination combination{{"$a-b", "1"}, {"$c", "2"}};
  EXPECT_EQ(substitute_static_scss_header_variable_combination("$a_b < $c", combination), "1 < 2");
  EXPECT_EQ(substitute_static_scss_header_variable_combination("plain", combination), "plain");
  EXPECT_EQ(substitute_static_scss_header_variable_combination("$d", combination), std::nullopt);
  EXPECT_EQ(substitute_static_scss_header_variable_combination("$a-b", {}), std::nullopt);
}

// A variable with several candidates is tried with each of them and the results are joined. For
// $small, which is 1 or 2, "$small < 3" is true both times and stays "true", whereas "$small == 1"
// is true once and false once and so becomes the join of both.
TEST(ControlFlowHeaderValues, ValuesFromBindings) {
  const ScssVariableBindings bindings{
      {"$my-var", abstract_css_value_from_text("1")},
      {"$one", set_of({"3"})},
      {"$small", set_of({"1", "2"})},
      {"$word", joined({"a", "b"})},
      {"$top", TOP},
  };
  struct Case {
    std::string_view header;
    AbstractCssValueV0 value;
  };
  for (const Case& c : std::vector<Case>{
           {"1 < 2", abstract_css_value_from_text("true")},
           // "_" and "-" name one variable.
           {"$my_var < 2", abstract_css_value_from_text("true")},
           {"$one > 2", abstract_css_value_from_text("true")},
           {"$small < 3", abstract_css_value_from_text("true")},
           {"$small == 1", joined({"false", "true"})},
           {"$word", joined({"a", "b"})},
           // No candidates and no single value: a condition is top, any
           // other header the join of its variables, top for one unbound.
           {"$top == 1", TOP},
           {"$my-var $top", TOP},
           {"$my-var $unbound", TOP},
       }) {
    EXPECT_EQ(scss_header_value_from_bindings(c.header, bindings), c.value) << c.header;
  }
}

// The limit counts the product of the set sizes, not the number of variables. Two sets of 8 give
// 64 combinations, just within it; sets of 9 and 8 give 72 and are over. $n and $m hold plain
// numbers so that they fit into comparisons.
TEST(ControlFlowHeaderValues, AtMostSixtyFourCombinationsAreEnumerated) {
  const ScssVariableBindings bindings{
      {"$a", set_of(numbered("a", 8))}, {"$b", set_of(numbered("b", 8))},
      {"$c", set_of(numbered("c", 9))}, {"$n", set_of(numbered("", 9))},
      {"$m", set_of(numbered("", 8))},
  };
  // The 64 texts that the header "$a $b" can become, from "a1 b1" to "a8 b8".
  std::vector<std::string> pairs;
  for (const std::string& a : numbered("a", 8)) {
    for (const std::string& b : numbered("b", 8)) pairs.push_back(a + " " + b);
  }
  const AbstractCssValueV0 all_pairs = joined(pairs);
  const std::vector<std::string> pair_names{"$a", "$b"};
  // The enumerating function is called directly as well, which shows that the equal answer of the
  // general function below can come from enumeration and not from its fallback.
  EXPECT_EQ(scss_header_value_from_binding_combinations("$a $b", pair_names, bindings), all_pairs);
  EXPECT_EQ(scss_header_value_from_bindings("$a $b", bindings), all_pairs);

  // 9 × 8: not enumerated. A list falls back to the join of its variables;
  // a comparison, which could only be true or false, to top.
  const std::vector<std::string> too_many{"$b", "$c"};
  // nullopt says that nothing was enumerated, which is different from a value that is top.
  EXPECT_EQ(scss_header_value_from_binding_combinations("$b $c", too_many, bindings), std::nullopt);
  EXPECT_EQ(scss_header_value_from_bindings("$b $c", bindings),
            join_abstract_css_values(bindings.at("$b"), bindings.at("$c")));
  // Joining the variables would give a set of numbers, which is no possible outcome of a
  // condition. The three headers cover a comparison, a negation and an "and", each with 9 × 8
  // combinations.
  EXPECT_EQ(scss_header_value_from_bindings("$n == $m", bindings), TOP);
  EXPECT_EQ(scss_header_value_from_bindings("not ($n < $m)", bindings), TOP);
  EXPECT_EQ(scss_header_value_from_bindings("$n < 5 and $m < 5", bindings), TOP);
}

// The same call can have different answers at different places: variable-exists(in) is true inside
// .x, where $in is declared, and false after that block has closed.
TEST(ControlFlowHeaderValues, ExistenceCallsAreAnsweredWhereTheHeaderStands) {
  // Mark 0 lies inside .x after $in, and mark 1 lies between the two blocks.
  const zavel_parser::testing::Marked marked =
      zavel_parser::testing::marked("$a: 1; @mixin foo_bar { } .x { $in: 2; ^ } ^.y { }");
  const std::string& source = marked.text;
  const lexical::LexicalScssBindings lexical =
      lexical::collect_lexical_scss_bindings(source, zavel_syntax::StyleDialect::Scss);
  struct Case {
    std::string_view header;
    std::size_t mark;
    AbstractCssValueV0 value;
  };
  for (const Case& c : std::vector<Case>{
           {"mixin-exists(foo-bar)", 0, abstract_css_value_from_text("true")},
           {"variable-exists(in) and $a == 1", 0, abstract_css_value_from_text("true")},
           {"variable-exists(in)", 1, abstract_css_value_from_text("false")},
           {"global-variable-exists(in)", 0, abstract_css_value_from_text("false")},
           // Undecided calls make the header top: a "$" in the name argument,
           // and a mixin declared nowhere in the source, since a module the
           // source loads may declare it.
           {"variable-exists($a)", 0, TOP},
           {"mixin-exists(foo)", 0, TOP},
       }) {
    // One offset serves both the existence calls and the choice of visible bindings. With two
    // different offsets, a header could see variables from one place and answer calls for another.
    const auto offset = static_cast<uint32_t>(marked.marks.at(c.mark));
    EXPECT_EQ(
        scss_header_value_with_bindings(c.header, lexical, offset, lexical.visible_at(offset)),
        c.value)
        << c.header << " at mark " << c.mark;
  }
}

// Sources with declarations, a mixin and a function, each followed by an
// @if whose header is one of `HEADERS`, at the root or in a block: where the
// header's value is "true" or "false", sass takes the same branch.
TEST(ControlFlowHeaderValues, DecidedHeadersAgreeWithSass) {
  // The skip also leaves the test, so nothing below runs without node.
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on the path";
  // The spellings of $b-c and the order of the declarations vary. In the second prelude $b-c
  // exists only in a block that has closed before the header, and only there are a mixin and a
  // function declared.
  const std::vector<std::string_view> preludes{
      "$a: 1; $b_c: 2;",
      "$a: 3; .x { $b-c: 1; } @mixin m_x { } @function f-y() { @return 1; }",
      "$b_c: 5px; $a: 2;",
  };
  // The name "in" is declared by the block wrapper below and by no prelude, so its existence
  // depends on whether the header stands in the block.
  const std::vector<std::string_view> headers{
      "$a == 1",
      "$a < $b-c",
      "$a >= 2 and $b_c != 1",
      "not ($a == $b_c)",
      "$a == 1 or $b-c == 2",
      "variable-exists(b_c)",
      "variable-exists(in)",
      "global-variable-exists(b-c)",
      "global-variable-exists(in)",
      "mixin-exists(m-x)",
      "function-exists(f_y)",
      "not mixin-exists(zz)",
      "function-exists(darken) and $a > 0",
      "variable-exists(a) == true",
      "$b-c",
      "1 < 2 and $a != 0",
  };
  // Keeps the expected branch beside its source, so that all sources can be sent to sass together
  // and compared afterwards.
  struct Asked {
    std::string source;
    bool truthy;
  };
  std::vector<Asked> asked;
  // Counts decided and undecided headers alike: 3 preludes, 16 headers and 2 placements make 96.
  std::size_t headers_seen = 0;
  for (const std::string_view prelude : preludes) {
    for (const std::string_view header : headers) {
      for (const bool in_block : {false, true}) {
        ++headers_seen;
        std::string source = std::string(prelude) + (in_block ? " .q { $in: 1; " : " ");
        // Must be taken before the rule is appended: the length so far is the position of the "@"
        // of @if, after all declarations that come before the header.
        const auto offset = static_cast<uint32_t>(source.size());
        source += "@if " + std::string(header) + " { r { b: t; } } @else { r { b: f; } }";
        // The block has to be closed before the bindings are collected, because unbalanced braces
        // collect nothing.
        source += in_block ? " }" : "";
        const lexical::LexicalScssBindings lexical =
            lexical::collect_lexical_scss_bindings(source, zavel_syntax::StyleDialect::Scss);
        const AbstractCssValueV0 value =
            scss_header_value_with_bindings(header, lexical, offset, lexical.visible_at(offset));
        // Only the two truth values are compared. A header such as "$b-c" with the value 2 is left
        // out, although sass would take its first branch.
        if (value == abstract_css_value_from_text("true") ||
            value == abstract_css_value_from_text("false")) {
          asked.push_back({source, value == abstract_css_value_from_text("true")});
        }
      }
    }
  }
  // Keeps the test from passing with hardly any comparison: of 96 headers at least 48 must be
  // decided. Doubling the left side avoids a rounded half.
  ASSERT_GE(asked.size() * 2, headers_seen) << "too few headers decided to compare";
  // The cases are built in the order of `asked`, since the answers are matched to them by index.
  std::vector<testing::SassCase> cases;
  for (const Asked& one : asked) cases.push_back({"source", one.source});
  const auto answers = testing::ask_sass(cases);
  ASSERT_TRUE(answers) << answers.error();
  for (std::size_t index = 0; index < asked.size(); ++index) {
    const nlohmann::json& answer = (*answers)[index];
    // A source that sass rejects has no CSS to look at, so it ends the test with the source and
    // the answer printed.
    ASSERT_TRUE(answer.contains("css")) << asked[index].source << ": " << answer.dump();
    // The first branch writes "b: t" and the other "b: f", so this text is in the CSS just when
    // the header was truthy.
    const bool sass_truthy = answer["css"].get<std::string>().find("b: t") != std::string::npos;
    EXPECT_EQ(asked[index].truthy, sass_truthy) << asked[index].source;
  }
}

}  // namespace control_flow_header_values_test
}  // namespace zavel_scss_eval::control_flow::header_values
