/*
 * Checks the string built-ins by evaluating the text of a call and comparing the text that comes
 * back, under both the global names and those of the "string" module. An empty optional means that
 * the call is not folded, which is expected wherever the result could be read back as something
 * other than a string. The last test goes one level down, to the parser that turns an argument
 * into its decoded text and a quoted flag.
 */
#include "zavel-scss-eval/src/value_eval/string.hpp"

#include "zavel-scss-eval/tests/builtin_call.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::value_eval::string_test {
namespace {

using Case = testing::BuiltinCallCase;

// Results are written in double quotes whatever the input used, so 'a"b' gains a backslash and
// 'a\'b' loses one. In "\41 b" the escape is the hexadecimal code of "A" and the space after it
// only ends the escape, which leaves "Ab".
TEST(StringBuiltins, QuoteAndUnquoteDecodeEscapesAsSassDoes) {
  const Case cases[] = {
      {R"(quote('a\'b'))", R"("a'b")"},
      {R"(quote('a"b'))", R"("a\"b")"},
      {R"(quote("\41 b"))", R"("Ab")"},
      {R"(quote('a\\b'))", R"("a\\b")"},
      {"quote(abc)", R"("abc")"},
      {"string.quote('abc')", R"("abc")"},
      {"quote('')", R"("")"},
      {R"(quote('a\9 b'))", std::nullopt},  // a tab, which sass writes as an escape
      {"quote('#{a}')", std::nullopt},
      {"quote(a, b)", std::nullopt},
      {"quote()", std::nullopt},
      {"quote($x)", std::nullopt},
      {"quote('$x')", std::nullopt},
      {"quote(a b)", std::nullopt},  // a list, not a string
      {"quote(red)", std::nullopt},  // a colour
      {"quote(null)", std::nullopt},
      {"quote(1px)", std::nullopt},
      {"unquote('a b')", "a b"},
      {"unquote(a)", "a"},
      {"string.unquote(\"abc\")", "abc"},
      {"unquote('')", ""},
      {"unquote(f(x))", std::nullopt},
      {"unquote('1 + 2')", std::nullopt},  // would fold again as a number
      {"unquote('null')", std::nullopt},   // would read back as null
      {"unquote('a(b)')", std::nullopt},
  };
  testing::expect_builtin_call_results(cases);
}

// Lengths count characters after decoding: 'héllo' is 5 although its UTF-8 form has 6 bytes, and
// 'a\'b' is 3. Case mapping leaves "Ä" and "ä" as they are.
TEST(StringBuiltins, LengthAndCaseCountCharactersAndMapAsciiLetters) {
  const Case cases[] = {
      {"str-length('héllo')", "5"},          {R"(str-length('a\'b'))", "3"},
      {"string.length(abc)", "3"},           {"str-length('')", "0"},
      {"to-upper-case('abc')", R"("ABC")"},  {"to-upper-case(abc)", "ABC"},
      {"to-lower-case('ÄB')", R"("Äb")"},    {"string.to-upper-case('äb')", R"("äB")"},
      {"to-lower-case(NULL)", std::nullopt},  // "null" would read back as null
  };
  testing::expect_builtin_call_results(cases);
}

// Position 1 is before the first character and -1 is after the last, so inserting at -1 appends.
// Insert positions beyond either end are clamped: 99 appends and -99 prepends. Zero and fractions
// are not folded. A slice whose end is before its start is empty, written as two quotes or as no
// text at all, depending on whether the input was quoted. Inserting "(" into a plain identifier is
// refused because the result would no longer read as one.
TEST(StringBuiltins, IndexInsertAndSliceCountFromOneAndFromTheEnd) {
  const Case cases[] = {
      {"str-index('abcabc', 'c')", "3"},
      {"str-index('abc', 'z')", "null"},
      {"str-index('abc', '')", std::nullopt},
      {"string.index('héllo', 'l')", "3"},
      {"str-insert('abcd', 'X', 1)", R"("Xabcd")"},
      {"str-insert('abcd', 'X', -1)", R"("abcdX")"},
      {"str-insert('abcd', 'X', 99)", R"("abcdX")"},
      {"str-insert('abcd', 'X', 5)", R"("abcdX")"},
      {"str-insert('abcd', 'X', -99)", R"("Xabcd")"},
      {"str-insert('abcd', 'X', 0)", std::nullopt},
      {"str-insert('abcd', 'X', 1.5)", std::nullopt},
      {"str-insert('abcd', 'X', 1 + 1)", R"("aXbcd")"},
      {"str-insert(abc, 'X Y', 2)", "aX Ybc"},
      {"str-insert(abc, '(', 2)", std::nullopt},
      {"str-slice('abcd', 2)", R"("bcd")"},
      {"str-slice('abcd', 2, 3)", R"("bc")"},
      {"str-slice('abcd', -2)", R"("cd")"},
      {"str-slice('abcd', 3, 2)", R"("")"},
      {"str-slice(abcd, 1, 2)", "ab"},
      {"str-slice(abc, 2, 1)", ""},
      {"str-slice('héllo', 2, 2)", R"("é")"},
      {"str-slice('abcd', 0)", std::nullopt},
      {"str-slice('abcd', 1, 0)", std::nullopt},
  };
  testing::expect_builtin_call_results(cases);
}

TEST(StringBuiltins, StringArgumentTellsQuotedFromPlainIdentifier) {
  using string::StaticScssString;
  using Argument = std::optional<StaticScssString>;
  // An empty `expected` means the text is not a single static string.
  struct ArgumentCase {
    std::string_view text;
    Argument expected;
  };
  // Spaces around the argument are dropped, those inside the quotes are kept. Unquoted colour
  // names are refused in either letter case, since they are colours and not strings, and so is an
  // identifier with an escape.
  const ArgumentCase cases[] = {
      {" 'a b' ", StaticScssString{.text = "a b", .quoted = true}},
      {R"("a\"b")", StaticScssString{.text = R"(a"b)", .quoted = true}},
      {"'a\\\nb'", StaticScssString{.text = "ab", .quoted = true}},  // an escaped line break
      {"'a\nb'", std::nullopt},
      {"'ab", std::nullopt},
      {"'a'b'", std::nullopt},
      {"-foo_1", StaticScssString{.text = "-foo_1", .quoted = false}},
      {"héllo", StaticScssString{.text = "héllo", .quoted = false}},
      {"1a", std::nullopt},
      {"a,b", std::nullopt},
      {"RED", std::nullopt},
      {"transparent", std::nullopt},
      {"a\\62 c", std::nullopt},
  };
  for (const ArgumentCase& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(string::parse_static_scss_string_argument(c.text), c.expected);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::value_eval::string_test
