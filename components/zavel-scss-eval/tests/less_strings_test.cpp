/*
 * Pins the string side of the Less built-ins: reading a quoted string, writing new text back in
 * the form of an argument, and the calls e(), escape(), %() and replace(). The call handlers share
 * one signature, text in and optional text out, so their tables run through a single loop; the
 * tests whose results are structures carry their own tables. An empty optional means that the
 * handler declines the input, which differs from answering with empty text.
 */
#include "zavel-scss-eval/src/less/less_strings.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::less_strings {
namespace {

struct Case {
  std::string_view input;
  // e('') expects an engaged empty string, while e() expects none; the optional keeps the two
  // apart.
  std::optional<std::string_view> expected;
};

// Compares engagement as well as text, so a handler that returns "" where none is expected fails.
void check(std::optional<std::string> (*handler)(std::string_view), std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(handler(c.input), c.expected);
  }
}

TEST(LessStrings, QuotedStringsResolveEscapesAndEndAtTheirQuote) {
  // White space around the literal is skipped, but other text after the closing quote is refused.
  // A line break inside is refused even behind a backslash. In 'abc\' the backslash escapes the
  // last quote, so the string never ends.
  const struct {
    std::string_view text;
    std::optional<StaticLessQuotedString> expected;
  } cases[] = {
      {"\"a\\\"b\"", StaticLessQuotedString{.quote = '"', .content = "a\"b"}},
      {" 'x y' ", StaticLessQuotedString{.quote = '\'', .content = "x y"}},
      {"''", StaticLessQuotedString{.quote = '\'', .content = ""}},
      {"\"a\nb\"", std::nullopt},
      {"'a\\\nb'", std::nullopt},
      {"'abc' x", std::nullopt},
      {"'abc", std::nullopt},
      {"'abc\\'", std::nullopt},
      {"abc", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(static_less_quoted_string(c.text), c.expected);
  }
}

TEST(LessStrings, ArgumentsRenderBackInTheirOwnForm) {
  // The new text must fit the form of the old argument: it's goes between double quotes but would
  // end a single-quoted string early. Bare and ~ forms are written without quotes, so x y is
  // refused there, as is empty text for a bare word.
  const struct {
    std::string_view argument;
    std::string_view new_text;
    std::optional<std::string_view> rendered;
  } cases[] = {
      {"'a'", "x y", "'x y'"},       {"\"a\"", "it's", "\"it's\""}, {"'a'", "it's", std::nullopt},
      {"'a'", "a\\b", std::nullopt}, {"~'a'", "x-y_1", "x-y_1"},    {"~'a'", "x y", std::nullopt},
      {"abc", "def", "def"},         {"abc", "", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.argument);
    const auto argument = static_less_string_argument(c.argument);
    ASSERT_TRUE(argument);
    EXPECT_EQ(argument->render(c.new_text), c.rendered);
  }
  // Two bare words are not one argument, and ~ must be followed by a quoted string.
  EXPECT_EQ(static_less_string_argument("a b"), std::nullopt);
  EXPECT_EQ(static_less_string_argument("~abc"), std::nullopt);
}

TEST(LessStrings, EscapeFunctions) {
  const Case e_cases[] = {
      {"e('x y')", "x y"},   {"e(foo-bar_1)", "foo-bar_1"}, {"e('')", ""},
      {"e()", std::nullopt}, {"e(x y)", std::nullopt},      {"ee('x')", std::nullopt},
  };
  check(parse_static_less_escape_value, e_cases);
  // Escaping works on UTF-8 bytes, so the two bytes C3 A9 become %C3%A9. Slash and question mark
  // stay as they are, and escape() without an argument answers empty text where e() answers none.
  const Case escape_cases[] = {
      {"escape('a b=c')", "a%20b%3Dc"},
      {"escape('a/b?c')", "a/b?c"},
      {"escape('\xC3\xA9')", "%C3%A9"},
      {"escape(a#b)", "a%23b"},
      {"escape()", ""},
      {"escape('a') b", std::nullopt},
  };
  check(parse_static_less_url_escape_value, escape_cases);
}

TEST(LessStrings, FormatFillsPlaceholders) {
  // %s drops the quotes of its argument but %d would keep them, so '%d' with 'x' is declined.
  // Capital letters percent-encode the inserted text. Placeholders beyond the arguments stay, as
  // in 'a and %s', and surplus arguments are ignored. An escaped format yields unquoted text, so
  // 10px passes and 10 px does not.
  const Case cases[] = {
      {"%('%d/%d', 1, 2)", "'1/2'"},
      {"%(~'%dpx', 10)", "10px"},
      {"%(~'%d px', 10)", std::nullopt},
      {"%('%s and %s', a)", "'a and %s'"},
      {"%('%A', ~'a b')", "'a%20b'"},
      {"%('%A', 'a b')", std::nullopt},
      {"%('%s', 'a b')", "'a b'"},
      {"%('%S', 'a(b)/c')", "'a(b)%2Fc'"},
      {"%('%d', 'x')", std::nullopt},
      {"%('%d', rgb(1, 2, 3))", std::nullopt},
      {"%('%d', 1.50px)", std::nullopt},
      {"%('%d', 1.5px)", "'1.5px'"},
      {"%('%a', ~'x')", "'x'"},
      {"%('50%%')", "'50%'"},
      {"%('50%')", "'50%'"},
      {"%('%x', 1)", std::nullopt},
      {"%('%d', 1, 2, 3)", "'1'"},
      {"%(1.5px, 2)", std::nullopt},
      {"%()", std::nullopt},
  };
  check(parse_static_less_format_value, cases);
}

TEST(LessStrings, ReplaceLiteralPatterns) {
  // Global matches do not overlap: in aaa the pattern aa takes the first two letters and the
  // search goes on behind them, giving ba. An empty pattern inserts once at the front and is
  // declined with g. A pattern of '.' and a replacement of '$1' are declined too, as both mean
  // something special to a regular expression replace.
  const Case cases[] = {
      {"replace('abc', 'b', 'x')", "'axc'"},
      {"replace('aBab', 'b', 'x', 'gi')", "'axax'"},
      {"replace('abab', 'b', 'x', 'g')", "'axax'"},
      {"replace('abab', 'b', 'x')", "'axab'"},
      {"replace('aaa', 'aa', 'b', 'g')", "'ba'"},
      {"replace(~'abc', 'b', 'x')", "axc"},
      {"replace('a.b', '.', 'x')", std::nullopt},
      {"replace('abc', 'b', '$1')", std::nullopt},
      {"replace('abc', '', 'x')", "'xabc'"},
      {"replace('abc', '', 'x', 'g')", std::nullopt},
      {"replace('abc', 'b', 'x', 'gg')", std::nullopt},
      {"replace('abc', 'b', 'x', 'y')", std::nullopt},
      {"replace('\xC3\xA9"
       "b', 'b', 'x', 'i')",
       std::nullopt},
      {"replace('abc', 'b')", std::nullopt},
  };
  check(parse_static_less_replace_value, cases);
}

TEST(LessStrings, DynamicEscapedStringsStayVerbatim) {
  // Outer spaces go, but the ~, the quotes and the interpolation stay in the text, with the
  // escaped flag set beside it.
  const auto kept = preserve_static_less_dynamic_escaped_string_value("  ~'@{name}px' ");
  ASSERT_TRUE(kept);
  EXPECT_EQ(kept->text, "~'@{name}px'");
  EXPECT_TRUE(kept->escaped);
  // Both marks are needed: an escaped string without interpolation and an interpolated one without
  // ~ are each declined.
  EXPECT_EQ(preserve_static_less_dynamic_escaped_string_value("~'plain'"), std::nullopt);
  EXPECT_EQ(preserve_static_less_dynamic_escaped_string_value("'@{name}'"), std::nullopt);
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::less_strings
