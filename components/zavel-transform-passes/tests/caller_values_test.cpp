/*
 * Tests a byte-level check of values that callers pass in, which answers without lexing, against
 * two lexer-based checks and the parser. The generated test proves one direction: what the byte
 * check takes, the slower checks and a parse must take too, in the four dialects listed. A table
 * then pins which values the byte check takes and which it leaves to the others. The last test
 * needs a verdict equal to the parser's, so a wrong yes and a wrong no both fail there.
 */
#include "zavel-transform-passes/src/helpers/caller_values.hpp"

#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <string_view>

namespace zavel_transform_passes::helpers::caller_values {
namespace caller_values_test {
namespace {

using zavel_syntax::StyleDialect;

// The byte check gets no dialect, so a yes from it has to hold in each of these.
constexpr std::array<StyleDialect, 4> DIALECTS = {StyleDialect::Css, StyleDialect::Scss,
                                                  StyleDialect::Sass, StyleDialect::Less};

// Whether `value` parses without a diagnostic as a declaration's value: what
// the checks above stand in for.
bool parses_as_declaration_value(std::string_view value, StyleDialect dialect) {
  // The indented syntax has no braces, so the value needs its own line under the selector. For
  // "50%" the rule is "a\n  b: 50%\n" in Sass and "a{b:50%}" in the other three.
  const bool indented = dialect == StyleDialect::Sass;
  std::string rule = indented ? "a\n  b: " : "a{b:";
  rule.append(value).append(indented ? "\n" : "}");
  // The verdict rests on diagnostics alone. The parsed tree is not looked at, so a value read as
  // something unexpected but without a complaint still counts as accepted.
  return zavel_parser::parse::parse_only(rule, dialect).diagnostics.empty();
}

// The byte test stands in for the lexer-based checks, so whatever it takes
// must pass them, and the parse, in every dialect.
void expect_plain_values_pass_the_lexer_checks(std::string_view value) {
  // A refusal is always allowed here, since it just sends the value to the slower checks. A byte
  // check that refused everything would therefore pass this helper; the table in the next test is
  // what rules that out.
  if (!value_is_plain_words(value)) return;
  for (const StyleDialect dialect : DIALECTS) {
    EXPECT_TRUE(caller_value_is_spliceable(value, dialect))
        << "'" << value << "' dialect " << static_cast<int>(dialect);
    EXPECT_TRUE(value_reads_as_declaration_value(value, dialect))
        << "'" << value << "' dialect " << static_cast<int>(dialect);
    EXPECT_TRUE(parses_as_declaration_value(value, dialect))
        << "'" << value << "' dialect " << static_cast<int>(dialect);
  }
}

TEST(CallerValues, PlainWordsPassTheLexerChecks) {
  // Every text of up to four bytes from the bytes the test reads specially,
  // and longer values as callers write them.
  constexpr std::string_view BYTES = " ,()#-.%a1efilru";
  // One buffer serves the whole recursion. With 16 bytes to choose from, the lengths 0 to 4 give 1
  // + 16 + 256 + 4096 + 65536 = 69905 values, among them "url(" and "if()", whose names the byte
  // check refuses.
  std::string value;
  // The lambda takes itself as a parameter because its own name cannot be used inside its
  // initializer while the type is still being deduced.
  const auto extend = [&](auto& self, std::size_t length) -> void {
    // Checking before the length test covers the empty value and every shorter prefix, not just
    // the four-byte ones.
    expect_plain_values_pass_the_lexer_checks(value);
    if (length == 4) return;
    for (const char byte : BYTES) {
      value.push_back(byte);
      self(self, length + 1);
      // Restores the buffer, so that the next byte replaces this one instead of following it.
      value.pop_back();
    }
  };
  extend(extend, 0);
  // Some of these, such as "1e3" and "var(x)", are refused by the byte check and return early.
  // They begin to count as soon as the check is widened to take them.
  for (const std::string_view longer : {"#0055ff",
                                        "1px solid red",
                                        "var(--ds-primary)",
                                        "rgb(0, 0, 0)",
                                        "0.5em",
                                        "50%",
                                        "calc(100% , 2px)",
                                        "url-prefix(a)",
                                        "not(a) and b",
                                        "--a --b",
                                        "f(g(h(1px)))",
                                        "1e3",
                                        "1.5.5",
                                        "1.",
                                        "#-",
                                        "a_b-c",
                                        "e(x)",
                                        "to from through",
                                        "only global",
                                        "var(--)",
                                        "var(x)",
                                        "var()",
                                        "a var(--a) b",
                                        "VAR(--a, 1px)",
                                        "calc(1px, 2px)",
                                        "clamp(1px)",
                                        "min(1px)",
                                        "attr(1)",
                                        "env(1)",
                                        "color-mix(a, b, c)"}) {
    expect_plain_values_pass_the_lexer_checks(longer);
  }
}

// A false means "not decided here", not "invalid": "'a'" and "min(1px, 2px)" are ordinary CSS
// values and are still refused. Near pairs show where the line runs: "40em" is taken but "1e3" is
// not, and "var(--a, 1px)" is taken but "var( --a)" is not.
TEST(CallerValues, PlainWordsLeaveTheRestToTheLexer) {
  const std::pair<std::string_view, bool> cases[] = {
      {"#0055ff", true},
      {"1px solid red", true},
      {"var(--ds-primary)", true},
      {"rgb(0, 0, 0)", true},
      {"40em", true},
      {"50%", true},
      {"url(a)", false},
      {"URL(a b)", false},
      {"if(a)", false},
      {"iF(a)", false},
      {"1px/2", false},
      {"-x", false},
      {"a(b", false},
      {"a)", false},
      {"", false},
      {" ", false},
      {"é", false},
      {"1e3", false},
      {"#", false},
      {"--", false},
      {"--x(a)", false},
      {"a\nb", false},
      {"'a'", false},
      {"a.b", false},
      {"var(--a, 1px)", true},
      {"var(--)", false},
      {"var(x)", false},
      {"var( --a)", false},
      {"min(1px, 2px)", false},
      {"a, b", true},
      {"f(a, g(b)), c", true},
      {"a,", false},
      {", a", false},
      {"a, , b", false},
      {"f(a,)", false},
      {"f(, a)", false},
  };
  // Compares in both directions, so taking more values than before fails this table just as taking
  // fewer does.
  for (const auto& [value, plain] : cases) EXPECT_EQ(value_is_plain_words(value), plain) << value;
}

// Calls of functions whose arguments the parser checks are taken without a
// parse only with the head those arguments must start with, and comma lists
// only without an empty item; whichever way, the answer is the parser's.
TEST(CallerValues, CheckedCallsReadAsTheParserReadsThem) {
  // Pairs of good and bad arguments for the same function, and commas in front, at the end and
  // doubled, both at the top level and inside a call.
  for (const std::string_view value : {"var(--a)",
                                       "var( --a , red)",
                                       "var(--)",
                                       "var(x)",
                                       "var()",
                                       "1px var(--a) var(b)",
                                       "env(safe-area-inset-top)",
                                       "env(--x)",
                                       "env(1px)",
                                       "attr(data-x)",
                                       "attr(1)",
                                       "calc(1px)",
                                       "calc(1px, 2px)",
                                       "clamp(1px, 2px, 3px)",
                                       "clamp(1px)",
                                       "rgb(1, 2, 3)",
                                       "color-mix(in srgb, red, blue)",
                                       "color-mix(red, blue, 1%)",
                                       "f(var(x))",
                                       "var (--a)",
                                       "a, b",
                                       "a,",
                                       ",a",
                                       "a,,b",
                                       "f(a,)",
                                       "f(,a)",
                                       "var(--a,)",
                                       "f(a, g(b)), c"}) {
    for (const StyleDialect dialect : DIALECTS) {
      // No expected verdict is written down because the parser supplies it. When the parser starts
      // or stops complaining about one of these values, the check has to change with it.
      EXPECT_EQ(value_reads_as_declaration_value(value, dialect),
                parses_as_declaration_value(value, dialect))
          << "'" << value << "' dialect " << static_cast<int>(dialect);
    }
  }
}

}  // namespace
}  // namespace caller_values_test
}  // namespace zavel_transform_passes::helpers::caller_values
