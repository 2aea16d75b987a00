/*
 * Runs the tokenizer over small sources in the four dialects and compares the kinds, texts, byte
 * ranges and diagnostics it gives with tables written by hand. The helpers at the top turn results
 * into text, so a failing comparison prints token names and ranges, and the table runners put the
 * dialect and source of the current row in the failure trace. After the tables come properties
 * checked on fixed, pseudo-random and cut inputs: tokens follow one another without gaps, are
 * views of the source and carry known diagnostics. The last tests drive the tokenizer class
 * itself, once with a growing vector and once with storage that a caller owns, and then the
 * copying entry point, the variable classifier and the per-thread counters.
 */
#include "zavel-parser/src/lex.hpp"

#include "zavel-parser/src/extension.hpp"
#include "zavel-parser/src/instrumentation.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

namespace {

using zavel_parser::lex::SyntaxDiagnostic;
using zavel_parser::lex::TextRange;
using zavel_parser::lex::Token;
using zavel_syntax::StyleDialect;
using K = zavel_syntax::SyntaxKind;
using D = zavel_syntax::StyleDialect;

// Loops over this array state a property that must hold whatever the dialect. A dialect added to
// the enum is not covered by those loops until it is added here.
constexpr D ALL_DIALECTS[] = {D::Css, D::Scss, D::Sass, D::Less};

using zavel_parser::lex::SourceStart;

// The null interner leaves each token's text key at 0. The tokens view the bytes of `source`, so
// the buffer behind it must outlive the result; the callers here pass literals or strings that
// they keep alive.
zavel_parser::parse::TokenizeResult run(std::string_view source, D dialect,
                                        SourceStart start = SourceStart::Statements) {
  return zavel_parser::parse::tokenize(source, dialect, nullptr, start);
}

// The loop binds to a member of the temporary result, which keeps the whole result alive until the
// loop ends. Kinds are plain values, so the returned list depends on neither the result nor the
// source.
std::vector<K> kinds(std::string_view source, D dialect = D::Css,
                     SourceStart start = SourceStart::Statements) {
  std::vector<K> out;
  for (const Token& token : run(source, dialect, start).tokens) out.push_back(token.kind);
  return out;
}

// Kinds as their text forms, so that a failing comparison prints names.
std::vector<std::string_view> names(const std::vector<K>& list) {
  // Used on both sides of a comparison, so two lists are equal when their printed names are.
  std::vector<std::string_view> out;
  for (K kind : list) out.push_back(zavel_syntax::kind_name(kind));
  return out;
}

// A token as the tests spell it: kind, text and range.
struct Tok {
  K kind;
  std::string_view text;
  uint32_t start;
  uint32_t end;
  bool operator==(const Tok&) const = default;
};

// Writes one token per line, as in `'a' 0..1` after the kind's name, so that a failing string
// comparison can show which line differs. An empty token shows as `''` with equal ends, for
// example `4..4`.
std::string describe(const std::vector<Tok>& tokens) {
  std::string out;
  for (const Tok& t : tokens) {
    out += std::string(zavel_syntax::kind_name(t.kind)) + " '" + std::string(t.text) + "' " +
           std::to_string(t.start) + ".." + std::to_string(t.end) + "\n";
  }
  return out;
}

// Keeps the text as a view, so the result is valid as long as the bytes of `source` are, even
// though the token list it was read from is gone after the loop.
std::vector<Tok> toks(std::string_view source, D dialect) {
  std::vector<Tok> out;
  for (const Token& t : run(source, dialect).tokens) {
    out.push_back(Tok{t.kind, t.text(), t.range.start, t.range.end});
  }
  return out;
}

// Comparing the rendered lists checks kind, text, both ends of the range and the number of tokens
// in one step, and a failure prints both lists whole instead of stopping at the first wrong token.
void expect_toks(std::string_view source, D dialect, const std::vector<Tok>& expected) {
  EXPECT_EQ(describe(toks(source, dialect)), describe(expected));
}

// What a test expects of one diagnostic. The range is in bytes, end exclusive. The codes group the
// messages: 0 is the unterminated block comment, 1 the unterminated strings and escapes, 2 the
// rest, as the table in `is_known_diagnostic` pairs them.
struct Diag {
  std::string_view message;
  uint32_t start;
  uint32_t end;
  uint8_t code;
  bool operator==(const Diag&) const = default;
};

// Gives the diagnostics in the order the tokenizer reported them, and the comparisons keep that
// order, so a row with two diagnostics must list the earlier one first.
std::vector<Diag> diags(std::string_view source, D dialect = D::Css) {
  std::vector<Diag> out;
  for (const SyntaxDiagnostic& d : run(source, dialect).diagnostics) {
    out.push_back(Diag{d.message, d.range.start, d.range.end, d.code});
  }
  return out;
}

std::string describe(const std::vector<Diag>& list) {
  std::string out;
  for (const Diag& d : list) {
    out += std::string(d.message) + " " + std::to_string(d.start) + ".." + std::to_string(d.end) +
           " code " + std::to_string(d.code) + "\n";
  }
  return out;
}

// The source is a view, so a row can hold a NUL byte by giving the length itself, as the
// `url(a\0b)` row does with 8. From a plain literal the view would end at the first NUL and the
// row would test a shorter source.
struct KindsCase {
  std::string_view source;
  std::vector<K> kinds;
};

// Runs a table of cases in one dialect, each source read from `start`.
void check_kinds(D dialect, const std::vector<KindsCase>& cases,
                 SourceStart start = SourceStart::Statements) {
  for (const KindsCase& c : cases) {
    // The same table often runs in several dialects, so the trace names the dialect too; without
    // it a failure would not say in which pass the row went wrong.
    SCOPED_TRACE(testing::Message()
                 << zavel_syntax::dialect_name(dialect) << ": '" << c.source << "'");
    EXPECT_EQ(names(kinds(c.source, dialect, start)), names(c.kinds));
  }
}

// Unlike the rows for kinds, each row names its own dialect, because whether a character is an
// error depends on it: a lone `$` is an unexpected character in CSS and Less and a variable in
// SCSS.
struct DiagCase {
  std::string_view source;
  D dialect;
  std::vector<Diag> diagnostics;
};

// A row with an empty list is a check too: it fails as soon as the source gives any diagnostic,
// which pins down the inputs that must stay silent.
void check_diags(const std::vector<DiagCase>& cases) {
  for (const DiagCase& c : cases) {
    SCOPED_TRACE(testing::Message()
                 << zavel_syntax::dialect_name(c.dialect) << ": '" << c.source << "'");
    EXPECT_EQ(describe(diags(c.source, c.dialect)), describe(c.diagnostics));
  }
}

// ---------------------------------------------------------------------------

TEST(Lex, EmptySourceGivesNothing) {
  // Sass is the dialect of interest here, since it adds empty tokens of its own at line breaks and
  // at the end. With no content there is no level to close and no line to end, so it must add
  // none.
  for (D dialect : ALL_DIALECTS) {
    auto result = run("", dialect);
    EXPECT_TRUE(result.tokens.empty());
    EXPECT_TRUE(result.diagnostics.empty());
  }
}

// Given an interner, the tokenizer interns the text of every token whose kind
// has no fixed text, in every dialect and through the Sass line-break path.
TEST(Lex, TokensCarryTheKeysOfTheirTextsWhenInterned) {
  // Writing the rows as `std::pair{...}` lets deduction turn each literal into a `const char*`, so
  // literals of different lengths give one pair type, as the braced list needs.
  for (const auto& [source, dialect] :
       {std::pair{"a { b: 1px  a; }\n", D::Css}, std::pair{"a\n  b: $c  a\n", D::Sass},
        std::pair{"@x: 1; .m() { a: @x }", D::Less},
        // Line feeds and indentations, also past sixteen spaces and at the end.
        std::pair{"a {\n  b: c;\n                  d: e;\n\t}\r\n\n", D::Css}}) {
    SCOPED_TRACE(source);
    // A fresh interner for each source means that a key has to come from this very run and cannot
    // resolve through a text left by an earlier row.
    green_tree::Interner interner;
    const std::vector<Token> tokens =
        zavel_parser::parse::tokenize(source, dialect, &interner).tokens;
    // Interning may add keys but must not change how the source is split, so the run without an
    // interner has to give the same number of tokens.
    EXPECT_EQ(tokens.size(), zavel_parser::parse::tokenize(source, dialect).tokens.size());
    for (const Token& token : tokens) {
      if (zavel_syntax::has_static_text(token.kind)) {
        // The text of such a kind follows from the kind alone, so its key stays 0. The token's
        // text is printed on failure because the key says nothing by itself.
        EXPECT_EQ(token.text_key, 0u) << token.text();
      } else {
        // Both sides are optionals, so a key that resolves to nothing fails the comparison just as
        // one that resolves to the wrong text does.
        EXPECT_EQ(interner.try_resolve(token.text_key), std::optional(token.text()));
      }
    }
  }
  // Without an interner no token has a key.
  for (const Token& token : zavel_parser::parse::tokenize("a { b: c }", D::Css).tokens) {
    EXPECT_EQ(token.text_key, 0u);
  }
}

// The mark takes part in the offsets but gets no token: in the first case `a` starts at 3, not at
// 0. Code that adds up token lengths to find a position must therefore start from 3 when the
// source has a mark.
TEST(Lex, SkipsByteOrderMarkOnlyAtOffsetZero) {
  expect_toks("\xEF\xBB\xBF"
              "a{}",
              D::Css,
              {{K::Ident, "a", 3, 4}, {K::LeftBrace, "{", 4, 5}, {K::RightBrace, "}", 5, 6}});
  // A source of the mark alone gives no tokens even in Sass, so skipping the mark must not count
  // as a first line with content.
  expect_toks("\xEF\xBB\xBF", D::Sass, {});
  // Anywhere else U+FEFF is a name code point like any other non-ASCII one.
  expect_toks("a\xEF\xBB\xBF", D::Css, {{K::Ident, "a\xEF\xBB\xBF", 0, 4}});
  // One space before the mark is enough to make it a name: it no longer stands at offset 0, so its
  // three bytes become an identifier at 1..4.
  expect_toks(" \xEF\xBB\xBF", D::Css,
              {{K::Whitespace, " ", 0, 1}, {K::Ident, "\xEF\xBB\xBF", 1, 4}});
}

// An unquoted url is one token from the name through its closing parenthesis, and one with a
// quote, also after whitespace, is an ordinary name, parenthesis and string. The name has to be
// spelled with its plain letters in any case: `u\72l(` and `-url(` are read as other functions. A
// fault inside turns the whole token into a bad url, which still runs to the next unescaped `)`:
// `url(a b\))` is one token, and after `url(a b)c` the `c` is read as usual.
TEST(Lex, Urls) {
  check_kinds(
      D::Css,
      {
          {"url(foo)", {K::Url}},
          {"URL( foo )", {K::Url}},
          {"uRl(a/b.png?x=1#y)", {K::Url}},
          {"url()", {K::Url}},
          {"url(a\\)b)", {K::Url}},
          {std::string_view("url(a\0b)", 8), {K::Url}},
          {"url('x')", {K::Ident, K::LeftParen, K::String, K::RightParen}},
          {"url( \"x\" )",
           {K::Ident, K::LeftParen, K::Whitespace, K::String, K::Whitespace, K::RightParen}},
          {"url (x)", {K::Ident, K::Whitespace, K::LeftParen, K::Ident, K::RightParen}},
          {"url(a)b", {K::Url, K::Ident}},
          {"url(a b)", {K::BadUrl}},
          {"url(a b)c", {K::BadUrl, K::Ident}},
          {"url(a(b)", {K::BadUrl}},
          {"url(a\"b)c", {K::BadUrl, K::Ident}},
          {"url(a\x01)", {K::BadUrl}},
          {"url(a\x7f)", {K::BadUrl}},
          {"url(a\\\n)", {K::BadUrl}},
          {"url(a b\\))", {K::BadUrl}},
          {"url(a", {K::BadUrl}},
          {"url(", {K::BadUrl}},
          {"url( ", {K::BadUrl}},
          {"url(a ", {K::BadUrl}},
          {"u\\72l(x)", {K::Ident, K::LeftParen, K::Ident, K::RightParen}},
          {"urls(x)", {K::Ident, K::LeftParen, K::Ident, K::RightParen}},
          {"-url(x)", {K::Ident, K::LeftParen, K::Ident, K::RightParen}},
      });
  // A url may span lines, also in the indented syntax.
  check_kinds(D::Sass, {{"url(\n  a\n)", {K::Url}}});
  // Less reads whitespace inside a url too, and still no quote or "(".
  check_kinds(D::Less, {
                           {"url(data:a;base64,\n  b\n  c)", {K::Url}},
                           {"url(a b)c", {K::Url, K::Ident}},
                           {"url(a b(c)", {K::BadUrl}},
                           {"url(a b", {K::BadUrl}},
                       });
  // Which message is given depends on what was met first. In `url(a` and `url( ` the source ends
  // while the url could still go on, so it is unterminated. In `url(a ` whitespace after the
  // content has to be followed by `)`, and the missing one makes it bad, with the range 0..6. The
  // ranges take in the closing parenthesis where there is one: `url(a b)c` reports 0..8.
  check_diags({
      {"url(a b)", D::Css, {{"bad url token", 0, 8, 2}}},
      {"url(a b)c", D::Css, {{"bad url token", 0, 8, 2}}},
      {"url(a", D::Css, {{"unterminated url token", 0, 5, 2}}},
      {"url( ", D::Css, {{"unterminated url token", 0, 5, 2}}},
      {"url(a ", D::Css, {{"bad url token", 0, 6, 2}}},
      {"url(a(b", D::Css, {{"bad url token", 0, 7, 2}}},
      {"url(foo)", D::Css, {}},
  });
}

// A string that meets an unescaped line break ends there and takes the break into its own token.
// So in `'ab\nc'` the bad string is 0..4, `c` is a name, and the last quote opens a second string
// that ends at once at 5..6. One missing quote can thus give two diagnostics.
TEST(Lex, Strings) {
  expect_toks("'ab\nc'", D::Css,
              {{K::BadString, "'ab\n", 0, 4}, {K::Ident, "c", 4, 5}, {K::BadString, "'", 5, 6}});
  // The `~` of a Less escaped string belongs to the token, so the range starts at it: `~'a`
  // reports 0..3. The message then names the escaped string although the token has the same
  // bad-string kind as a plain one. A backslash as the last byte escapes nothing, and the string
  // still ends at the end of the source.
  check_diags({
      {"'ab\nc'", D::Css, {{"unterminated string", 0, 4, 1}, {"unterminated string", 5, 6, 1}}},
      {"'abc", D::Css, {{"unterminated string", 0, 4, 1}}},
      {"\"a\\", D::Css, {{"unterminated string", 0, 3, 1}}},
      {"~'a", D::Less, {{"unterminated Less escaped string", 0, 3, 1}}},
      {"~\"a\nb", D::Less, {{"unterminated Less escaped string", 0, 4, 1}}},
      {"'a'", D::Css, {}},
  });
  // A backslash before a line feed, form feed or carriage return lets the string go on over the
  // line, while the same three bytes without it end the string as a bad one. The other kind of
  // quote has no effect inside. In CSS a `~` before a string is a token of its own.
  check_kinds(D::Css, {
                          {"'a'", {K::String}},
                          {"\"a\"", {K::String}},
                          {"\"a'b\"", {K::String}},
                          {"'a\"b'", {K::String}},
                          {"\"a\\\"b\"", {K::String}},
                          {"'a\\\nb'", {K::String}},
                          {"'a\\\fb'", {K::String}},
                          {"'a\\\rb'", {K::String}},
                          {"'\xC3\xA9\\\xC3\xA9'", {K::String}},
                          {"'a\fb'", {K::BadString, K::Ident, K::BadString}},
                          {"'a\rb'", {K::BadString, K::Ident, K::BadString}},
                          {"''", {K::String}},
                          {"'", {K::BadString}},
                          {"~'a'", {K::Tilde, K::String}},
                      });
  // Of an escaped carriage return and line feed only the carriage return is
  // escaped; the line feed then ends a bad string.
  expect_toks("'a\\\r\nb'", D::Css,
              {{K::BadString, "'a\\\r\n", 0, 5}, {K::Ident, "b", 5, 6}, {K::BadString, "'", 6, 7}});
  // A line break inside a string takes no part in Sass indentation.
  expect_toks("'a\n  b'", D::Sass,
              {{K::BadString, "'a\n", 0, 3},
               {K::Whitespace, "  ", 3, 5},
               {K::Ident, "b", 5, 6},
               {K::BadString, "'", 6, 7}});
  // The `~` joins the string when the quote follows it directly: one space between them gives
  // three tokens. An unterminated escaped string falls back to the bad-string kind, so code that
  // looks for the Less kind may count on a closing quote.
  check_kinds(D::Less, {
                           {"~'a'", {K::LessEscapedString}},
                           {"~\"a\"", {K::LessEscapedString}},
                           {"~'a", {K::BadString}},
                           {"~ 'a'", {K::Tilde, K::Whitespace, K::String}},
                           {"~=", {K::IncludesMatch}},
                       });
}

// Backslashes do not protect a backquote here, unlike quotes in strings.
TEST(Lex, LessJavaScriptEscapes) {
  // One token from the backquote, or the "~" before it, through the closing
  // backquote: quotes, escapes and interpolations inside are not read.
  expect_toks("@c: ~`f('@{x}')`;", D::Less,
              {{K::LessVariable, "@c", 0, 2},
               {K::Colon, ":", 2, 3},
               {K::Whitespace, " ", 3, 4},
               {K::LessJavaScriptEscape, "~`f('@{x}')`", 4, 16},
               {K::Semicolon, ";", 16, 17}});
  // In the third row the token ends at the backquote after the backslash, then `b` is a name and
  // the last backquote opens an escape that never closes. The two rows with line breaks show that
  // the search for the closing one runs over lines, so a break inside is not an error as long as a
  // backquote follows somewhere.
  check_kinds(D::Less,
              {
                  {"`1 + 1`", {K::LessJavaScriptEscape}},
                  {"``", {K::LessJavaScriptEscape}},
                  {"`a\\`b`", {K::LessJavaScriptEscape, K::Ident, K::BadString}},
                  {"`\"`'", {K::LessJavaScriptEscape, K::BadString}},
                  {"~ `a`", {K::Tilde, K::Whitespace, K::LessJavaScriptEscape}},
                  {"`a`;`b`", {K::LessJavaScriptEscape, K::Semicolon, K::LessJavaScriptEscape}},
                  // The code runs over lines to the next backquote.
                  {"~`(function(){\n return 1; })()`;", {K::LessJavaScriptEscape, K::Semicolon}},
                  {"`a\n`\n`b`", {K::LessJavaScriptEscape, K::Whitespace, K::LessJavaScriptEscape}},
              });
  // An unterminated one, with no backquote after it, ends at its line break,
  // as a bad string does, so the next line reads as usual.
  expect_toks("a: `b\nc: d", D::Less,
              {{K::Ident, "a", 0, 1},
               {K::Colon, ":", 1, 2},
               {K::Whitespace, " ", 2, 3},
               {K::BadString, "`b\n", 3, 6},
               {K::Ident, "c", 6, 7},
               {K::Colon, ":", 7, 8},
               {K::Whitespace, " ", 8, 9},
               {K::Ident, "d", 9, 10}});
  // The range of an unterminated escape takes in its line break and a leading `~`. In the first
  // row it is 0..3: the backquote, the `b` and the line feed.
  check_diags({
      {"`b\nc", D::Less, {{"unterminated Less JavaScript escape", 0, 3, 1}}},
      {"~`b", D::Less, {{"unterminated Less JavaScript escape", 0, 3, 1}}},
      {"`", D::Less, {{"unterminated Less JavaScript escape", 0, 1, 1}}},
      {"`b`", D::Less, {}},
  });
  // The other dialects know no such escape.
  for (D dialect : {D::Css, D::Scss, D::Sass}) {
    // A backquote has no meaning here, so each one is a single delimiter and the text between them
    // is read as normal tokens.
    check_kinds(dialect, {
                             {"`a`", {K::Delim, K::Ident, K::Delim}},
                             {"~`a`", {K::Tilde, K::Delim, K::Ident, K::Delim}},
                         });
  }
}

// A number takes as much as still forms a number, then a name glued to it becomes its unit. An
// exponent needs a digit after the `e` and its sign: `1e+5` is a number, while in `1e+` the `e` is
// the unit and the `+` stands alone. A sign that starts a number belongs to it, so `1-2` is 1 and
// then -2, but `1-x` is one dimension because `-x` can start a name.
TEST(Lex, NumbersPercentagesAndDimensions) {
  // A dot needs a digit after it to belong to the number, so `1.` is a number and a dot. `10px-2`
  // stays one token because hyphens and digits go on with the unit.
  check_kinds(D::Css, {
                          {"12", {K::Number}},
                          {"+1.5", {K::Number}},
                          {"-.5e3", {K::Number}},
                          {"1E3", {K::Number}},
                          {"1e+5", {K::Number}},
                          {"1e-5", {K::Number}},
                          {"+.5", {K::Number}},
                          {".5", {K::Number}},
                          {"10px", {K::Dimension}},
                          {"1e", {K::Dimension}},
                          {"1e-x", {K::Dimension}},
                          {"-5px", {K::Dimension}},
                          {".5e2px", {K::Dimension}},
                          {"1\\41", {K::Dimension}},
                          {"1--x", {K::Dimension}},
                          {"1-x", {K::Dimension}},
                          {"10px-2", {K::Dimension}},
                          {"1\xC3\xA9", {K::Dimension}},
                          {"50%", {K::Percentage}},
                          {"-1.5%", {K::Percentage}},
                          {"1%x", {K::Percentage, K::Ident}},
                          {"1.", {K::Number, K::Dot}},
                          {"1.5.5", {K::Number, K::Number}},
                          {"1e+", {K::Dimension, K::Plus}},
                          {"1-2", {K::Number, K::Number}},
                          {"2n+1", {K::Dimension, K::Number}},
                          {"1 px", {K::Number, K::Whitespace, K::Ident}},
                          {"+", {K::Plus}},
                          {"+a", {K::Plus, K::Ident}},
                          {"+.a", {K::Plus, K::Dot, K::Ident}},
                          {"-.a", {K::Minus, K::Dot, K::Ident}},
                          {".", {K::Dot}},
                          {".a", {K::Dot, K::Ident}},
                      });
  // A number holds one decimal point; the second one starts a new number, with no space or
  // operator between the two tokens.
  expect_toks("1.5.5", D::Css, {{K::Number, "1.5", 0, 3}, {K::Number, ".5", 3, 5}});
  expect_toks("1e+", D::Css, {{K::Dimension, "1e", 0, 2}, {K::Plus, "+", 2, 3}});
}

// Two hyphens alone are a plain identifier and become a custom property name as soon as a name
// code point or an escape follows, even a digit or a third hyphen. A backslash starts an escape
// unless a line break or the end follows it, in which case it is a delimiter. An escape swallows
// one whitespace after its digits: `\41 b` is a single name, and with two spaces the second one
// separates.
TEST(Lex, IdentifiersAndCustomPropertyNames) {
  check_kinds(D::Css, {
                          {"a", {K::Ident}},
                          {"_a-b1", {K::Ident}},
                          {"-a", {K::Ident}},
                          {"-", {K::Minus}},
                          {"--", {K::Ident}},
                          {"-\\41", {K::Ident}},
                          {"\\41 b", {K::Ident}},
                          {"\\41  b", {K::Ident, K::Whitespace, K::Ident}},
                          {"a\\ b", {K::Ident}},
                          {"\\", {K::Delim}},
                          {"\\\n", {K::Delim, K::Whitespace}},
                          {"--x", {K::CustomPropertyName}},
                          {"---", {K::CustomPropertyName}},
                          {"--\\41", {K::CustomPropertyName}},
                          {"--\xC3\xA9", {K::CustomPropertyName}},
                          {"--_", {K::CustomPropertyName}},
                          {"--1", {K::CustomPropertyName}},
                          {"--00-l", {K::CustomPropertyName}},
                          {"--0\xC3\xA9", {K::CustomPropertyName}},
                          {"--1:", {K::CustomPropertyName, K::Colon}},
                          {"\xC3\xA9t\xC3\xA9", {K::Ident}},
                          {std::string_view("\0", 1), {K::Ident}},
                          {std::string_view("a\0b", 3), {K::Ident}},
                          {"a(", {K::Ident, K::LeftParen}},
                      });
  // An escape takes up to six hex digits and one whitespace code point.
  expect_toks("\\1234567", D::Css, {{K::Ident, "\\1234567", 0, 8}});
  // The one whitespace after the digits is a single code point, so of a carriage return and line
  // feed the name takes the first, ending at 5, and the line feed is left as whitespace.
  expect_toks("a\\41\r\nb", D::Css,
              {{K::Ident, "a\\41\r", 0, 5}, {K::Whitespace, "\n", 5, 6}, {K::Ident, "b", 6, 7}});
  // The no-break space counts as the whitespace that ends an escape, so its two bytes are
  // swallowed and the name goes on with `x`. Without the escape it would end the name.
  expect_toks("\\41\xC2\xA0x", D::Css, {{K::Ident, "\\41\xC2\xA0x", 0, 6}});
}

// The function looks at a text by itself, without a tokenizer, and its answers must match the
// names the tokenizer gives: `--` is refused because the tokenizer reads it as an identifier. The
// rows with a backslash at the end or before a line break are refused because no escape starts
// there. The byte FF is accepted, since bytes that are not valid UTF-8 count as name code points.
TEST(Lex, IsCustomPropertyNameText) {
  struct Case {
    std::string_view text;
    bool expected;
  };
  const Case cases[] = {
      {"--a", true},    {"---", true},   {"--\\41", true},  {"--\xC3\xA9", true},
      {"--_", true},    {"--", false},   {"--1", true},     {"-a", false},
      {"a--", false},   {"--\\", false}, {"--\\\n", false}, {"--\\\fx", false},
      {"--\xFF", true}, {"-- ", false},  {"", false},       {"--\xC2\xA0", false},
      {"--.", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(zavel_parser::lex::is_custom_property_name_text(c.text), c.expected);
  }
}

// These delimiters compete with names and operators. `-->` wins over a name starting with two
// hyphens, but in `--->` the three hyphens are taken as a name first and the `>` is left over. An
// incomplete `<!-` falls apart into its single characters.
TEST(Lex, CommentLikeDelimiters) {
  check_kinds(D::Css, {
                          {"-->", {K::Cdc}},
                          {"<!--", {K::Cdo}},
                          {"<!-", {K::LessThan, K::Delim, K::Minus}},
                          {"<!", {K::LessThan, K::Delim}},
                          {"--->", {K::CustomPropertyName, K::GreaterThan}},
                          {"<!---->", {K::Cdo, K::Cdc}},
                      });
}

// The word has to end where the name ends. Anything that would continue the name, such as a
// letter, digit, hyphen or non-ASCII letter, splits the token into a delimiter and an identifier,
// while a no-break space ends it properly. No whitespace may stand between the `!` and the word
// for the single token; `! important` gives three tokens.
TEST(Lex, Important) {
  check_kinds(D::Css, {
                          {"!important", {K::Important}},
                          {"!IMPORTANT", {K::Important}},
                          {"!ImPoRtAnT", {K::Important}},
                          {"!important;", {K::Important, K::Semicolon}},
                          {"!important)", {K::Important, K::RightParen}},
                          {"!important!", {K::Important, K::Delim}},
                          {"!importantx", {K::Delim, K::Ident}},
                          {"!important-", {K::Delim, K::Ident}},
                          {"!important1", {K::Delim, K::Ident}},
                          {"!important\xC3\xA9", {K::Delim, K::Ident}},
                          {"!important\xC2\xA0", {K::Important, K::Whitespace}},
                          {"! important", {K::Delim, K::Whitespace, K::Ident}},
                          {"!import", {K::Delim, K::Ident}},
                          {"!", {K::Delim}},
                      });
  expect_toks("a!important", D::Css, {{K::Ident, "a", 0, 1}, {K::Important, "!important", 1, 11}});
  // A `!` that starts no known word is a delimiter without a diagnostic.
  check_diags({{"!x", D::Css, {}}});
}

TEST(Lex, DollarPercentAndAtPerDialect) {
  // In CSS an `@` is an at-keyword even with no name after it. An escape does not go into that
  // name, so `@\41` gives the keyword `@` and then an identifier. The `$=` operator exists here
  // because a `$` starts no variable.
  check_kinds(D::Css, {
                          {"$", {K::Delim}},
                          {"$x", {K::Delim, K::Ident}},
                          {"$=", {K::SuffixMatch}},
                          {"%", {K::Percent}},
                          {"%ph", {K::Percent, K::Ident}},
                          {"@media", {K::AtKeyword}},
                          {"@", {K::AtKeyword}},
                          {"@1", {K::AtKeyword}},
                          {"@var", {K::AtKeyword}},
                          {"@\\41", {K::AtKeyword, K::Ident}},
                          {"@{", {K::AtKeyword, K::LeftBrace}},
                          {"@@x", {K::AtKeyword, K::AtKeyword}},
                      });
  // The two Sass syntaxes share these rules, so one table serves both. A `$` is a variable token
  // with or without a name after it, which is why `$=` is read as an empty variable and an equals
  // sign, not as the attribute operator.
  for (D scss_like : {D::Scss, D::Sass}) {
    check_kinds(scss_like, {
                               {"$", {K::ScssVariable}},
                               {"$var", {K::ScssVariable}},
                               {"$-x", {K::ScssVariable}},
                               {"$=", {K::ScssVariable, K::Equals}},
                               {"$1", {K::ScssVariable}},
                               {"%ph", {K::ScssPlaceholder}},
                               {"%-x", {K::ScssPlaceholder}},
                               {"%", {K::Percent}},
                               {"%1", {K::Percent, K::Number}},
                               // After an operand a `%` is the modulo operator
                               // whatever follows it. After what also ends a
                               // compound selector it starts a placeholder, but
                               // inside an interpolation.
                               {"$i%x", {K::ScssVariable, K::Percent, K::Ident}},
                               {"$i %-x", {K::ScssVariable, K::Whitespace, K::Percent, K::Ident}},
                               {"1px%x", {K::Dimension, K::Percent, K::Ident}},
                               {"1%%x", {K::Percentage, K::Percent, K::Ident}},
                               {"\"a\"%-1", {K::String, K::Percent, K::Number}},
                               {"a%x", {K::Ident, K::ScssPlaceholder}},
                               {")%x", {K::RightParen, K::ScssPlaceholder}},
                               {"]%x", {K::RightBracket, K::ScssPlaceholder}},
                               {"#{$a}%x",
                                {K::ScssInterpolationStart, K::ScssVariable,
                                 K::ScssInterpolationEnd, K::ScssPlaceholder}},
                               {"#{f()%x}",
                                {K::ScssInterpolationStart, K::Ident, K::LeftParen, K::RightParen,
                                 K::Percent, K::Ident, K::ScssInterpolationEnd}},
                               {"@media", {K::AtKeyword}},
                               {"@mixin", {K::AtKeyword}},
                               {"@", {K::AtKeyword}},
                               {"@{", {K::AtKeyword, K::LeftBrace}},
                           });
    // Before a function's name, called or a module's member, and before a
    // sign, which starts no name, the `%` is the operator after those too.
    check_kinds(
        scss_like,
        {
            {")%f(", {K::RightParen, K::Percent, K::Ident, K::LeftParen}},
            {"a %m.f(",
             {K::Ident, K::Whitespace, K::Percent, K::Ident, K::Dot, K::Ident, K::LeftParen}},
            {"]%m.$x", {K::RightBracket, K::Percent, K::Ident, K::Dot, K::ScssVariable}},
            {")%-2", {K::RightParen, K::Percent, K::Number}},
            {")%-$x", {K::RightParen, K::Percent, K::Minus, K::ScssVariable}},
            {")%x.y", {K::RightParen, K::ScssPlaceholder, K::Dot, K::Ident}},
            {")%-#{$a}",
             {K::RightParen, K::ScssPlaceholder, K::ScssInterpolationStart, K::ScssVariable,
              K::ScssInterpolationEnd}},
        });
  }
  // In Less a `$` needs a real name start after it: `$1` is a delimiter and a number, where SCSS
  // takes all of it as one variable.
  check_kinds(D::Less, {
                           {"$", {K::Delim}},
                           {"$prop", {K::LessPropertyVariableToken}},
                           {"$-x", {K::LessPropertyVariableToken}},
                           {"$1", {K::Delim, K::Number}},
                           {"$=", {K::SuffixMatch}},
                           {"%ph", {K::Percent, K::Ident}},
                       });
  // Where no statement begins, a Less at-name is a variable unless it names
  // an at-rule that Less knows.
  check_kinds(D::Less,
              {
                  {"@media", {K::AtKeyword}},
                  {"@MEDIA", {K::AtKeyword}},
                  {"@Layer", {K::AtKeyword}},
                  {"@FONT-PALETTE-VALUES", {K::AtKeyword}},
                  {"@font-feature-values", {K::AtKeyword}},
                  {"@historical-forms", {K::AtKeyword}},
                  {"@else", {K::AtKeyword}},
                  {"@var", {K::LessVariable}},
                  {"@plugin", {K::LessVariable}},
                  {"@mediax", {K::LessVariable}},
                  {"@medix", {K::LessVariable}},
                  {"@xedia", {K::LessVariable}},
                  {"@font-feature-valuesx", {K::LessVariable}},
                  {"@-webkit-keyframes", {K::LessVariable}},
                  {"@", {K::LessVariable}},
                  {"@@x", {K::LessVariable, K::LessVariable}},
              },
              SourceStart::Value);
  // The outer `@` is a token of its own, one byte long, and the name goes with the second: code
  // that reads a variable named by another variable has to join two adjacent tokens.
  expect_toks("@@x", D::Less, {{K::LessVariable, "@", 0, 1}, {K::LessVariable, "@x", 1, 3}});
  expect_toks("$=", D::Scss, {{K::ScssVariable, "$", 0, 1}, {K::Equals, "=", 1, 2}});
  // The diagnostic follows the token kind: a lone `$` is reported where it became a delimiter and
  // is silent where it became a variable.
  check_diags({
      {"$", D::Css, {{"unexpected character", 0, 1, 2}}},
      {"$", D::Less, {{"unexpected character", 0, 1, 2}}},
      {"$", D::Scss, {}},
  });
}

TEST(Lex, LessAtNamesBeginAtRulesWhereStatementsBegin) {
  check_kinds(
      D::Less,
      {
          // At the start of a statement, outside parentheses, with no ":" or
          // "(" after it: an at-rule.
          {"@plugin \"x\";", {K::AtKeyword, K::Whitespace, K::String, K::Semicolon}},
          {"@-ms-viewport{}", {K::AtKeyword, K::LeftBrace, K::RightBrace}},
          {"a{}@-ms-viewport{}",
           {K::Ident, K::LeftBrace, K::RightBrace, K::AtKeyword, K::LeftBrace, K::RightBrace}},
          {"a{@-x y}",
           {K::Ident, K::LeftBrace, K::AtKeyword, K::Whitespace, K::Ident, K::RightBrace}},
          {"a;\n/* c */ @-x",
           {K::Ident, K::Semicolon, K::Whitespace, K::BlockComment, K::Whitespace, K::AtKeyword}},
          {"@-x /* c", {K::AtKeyword, K::Whitespace, K::BlockComment}},
          {"@d ();", {K::AtKeyword, K::Whitespace, K::LeftParen, K::RightParen, K::Semicolon}},
          // Declared, called, or standing in a value, a prelude or
          // parentheses: a variable.
          {"@a: 1", {K::LessVariable, K::Colon, K::Whitespace, K::Number}},
          {"@a : 1", {K::LessVariable, K::Whitespace, K::Colon, K::Whitespace, K::Number}},
          {"@a /* c */ // d\n: 1",
           {K::LessVariable, K::Whitespace, K::BlockComment, K::Whitespace, K::LineComment,
            K::Whitespace, K::Colon, K::Whitespace, K::Number}},
          {"@d: {}", {K::LessVariable, K::Colon, K::Whitespace, K::LeftBrace, K::RightBrace}},
          {"@d();", {K::LessVariable, K::LeftParen, K::RightParen, K::Semicolon}},
          {"a: @b @c",
           {K::Ident, K::Colon, K::Whitespace, K::LessVariable, K::Whitespace, K::LessVariable}},
          {"@media @phone{}",
           {K::AtKeyword, K::Whitespace, K::LessVariable, K::LeftBrace, K::RightBrace}},
          {".m(@a; @b)",
           {K::Dot, K::Ident, K::LeftParen, K::LessVariable, K::Semicolon, K::Whitespace,
            K::LessVariable, K::RightParen}},
          {"(\n(\n)\n@a\n)",
           {K::LeftParen, K::Whitespace, K::LeftParen, K::Whitespace, K::RightParen, K::Whitespace,
            K::LessVariable, K::Whitespace, K::RightParen}},
          {"@@a", {K::LessVariable, K::LessVariable}},
          {"@", {K::LessVariable}},
      });
  // A stray ")" does not make the parentheses after it unbalanced.
  check_kinds(D::Less, {{");@-x", {K::RightParen, K::Semicolon, K::AtKeyword}}});
  // A source that is a value begins inside one.
  check_kinds(D::Less, {{"@a @b", {K::LessVariable, K::Whitespace, K::LessVariable}}},
              SourceStart::Value);
  // The other dialects read every at-name as an at-rule.
  check_kinds(D::Scss, {{"a: @b", {K::Ident, K::Colon, K::Whitespace, K::AtKeyword}}});
}

TEST(Lex, Interpolation) {
  // The tokenizer counts open interpolations but not the plain braces inside them. In `#{a{b}}`
  // the first `}` therefore closes the interpolation although a `{` stands nearer, and the second
  // one is a plain brace. A `}` with no interpolation open is a plain brace too, as in the first
  // row.
  check_kinds(
      D::Scss,
      {
          {"#{a}}", {K::ScssInterpolationStart, K::Ident, K::ScssInterpolationEnd, K::RightBrace}},
          {"#{#{a}}",
           {K::ScssInterpolationStart, K::ScssInterpolationStart, K::Ident, K::ScssInterpolationEnd,
            K::ScssInterpolationEnd}},
          {"#{a{b}}",
           {K::ScssInterpolationStart, K::Ident, K::LeftBrace, K::Ident, K::ScssInterpolationEnd,
            K::RightBrace}},
          {"@{a}", {K::AtKeyword, K::LeftBrace, K::Ident, K::RightBrace}},
      });
  check_kinds(D::Sass, {{"#{a}", {K::ScssInterpolationStart, K::Ident, K::ScssInterpolationEnd}}});
  // CSS knows no interpolation, so the same bytes give a delimiter and ordinary braces, which
  // count as a block.
  check_kinds(D::Css, {
                          {"#{", {K::Delim, K::LeftBrace}},
                          {"#{a}", {K::Delim, K::LeftBrace, K::Ident, K::RightBrace}},
                      });
  // Less opens its interpolation with `@{` and leaves `#{` as plain characters, the other way
  // round from SCSS. A name touching the end, as in `.@{a}-x`, stays a separate identifier token.
  check_kinds(
      D::Less,
      {
          {"@{a}", {K::LessInterpolationStart, K::Ident, K::LessInterpolationEnd}},
          {"@{a}}", {K::LessInterpolationStart, K::Ident, K::LessInterpolationEnd, K::RightBrace}},
          {"#{a}", {K::Delim, K::LeftBrace, K::Ident, K::RightBrace}},
          {".@{a}-x",
           {K::Dot, K::LessInterpolationStart, K::Ident, K::LessInterpolationEnd, K::Ident}},
      });
}

// After the `#` any name code point will do, including a digit or a lone hyphen, so `#1a` and `#-`
// are hashes although neither rest could start an identifier. In `#\` before a line break no
// escape starts, and both characters become delimiters.
TEST(Lex, Hashes) {
  check_kinds(D::Css, {
                          {"#fff", {K::Hash}},
                          {"#1a", {K::Hash}},
                          {"#-", {K::Hash}},
                          {"#\\41", {K::Hash}},
                          {"#\xC3\xA9", {K::Hash}},
                          {"#", {K::Delim}},
                          {"# a", {K::Delim, K::Whitespace, K::Ident}},
                          {"#\\\n", {K::Delim, K::Delim, K::Whitespace}},
                      });
  // The dot ends the hash name and starts a new selector part, so the hash covers 0..2 and the
  // class dot and its name follow.
  expect_toks("#a.b", D::Scss, {{K::Hash, "#a", 0, 2}, {K::Dot, ".", 2, 3}, {K::Ident, "b", 3, 4}});
}

// Each side of the hyphen takes at most six digits, and question marks count towards the six. The
// hyphen joins the range when a hex digit follows it, not a question mark: in `u+1-?` the token
// ends after the 1.
TEST(Lex, UnicodeRanges) {
  check_kinds(D::Css, {
                          {"u+0-7f", {K::UnicodeRange}},
                          {"U+a?", {K::UnicodeRange}},
                          {"u+??????", {K::UnicodeRange}},
                          {"U+0-10FFFF", {K::UnicodeRange}},
                          {"u+x", {K::Ident, K::Plus, K::Ident}},
                          {"u+", {K::Ident, K::Plus}},
                          {"u+1-", {K::UnicodeRange, K::Minus}},
                          {"u+1-?", {K::UnicodeRange, K::Minus, K::Delim}},
                          {"unicode", {K::Ident}},
                      });
  // The `u+` and six digits make eight bytes; the remaining `789` starts a number at 8 instead of
  // making the range invalid.
  expect_toks("u+123456789", D::Css,
              {{K::UnicodeRange, "u+123456", 0, 8}, {K::Number, "789", 8, 11}});
  // The limit applies to the second side by itself: `1-123456` is taken after `u+`, and the
  // seventh digit is left as a number at 10..11.
  expect_toks("u+1-1234567", D::Css,
              {{K::UnicodeRange, "u+1-123456", 0, 10}, {K::Number, "7", 10, 11}});
}

// Which code points count as whitespace depends in one case on the position: U+2028 after a name
// goes on with the name, while at the start of a token it is whitespace. The no-break space,
// U+3000, U+0085 and U+200A end a name.
TEST(Lex, UnicodeWhitespace) {
  // The literals are cut in two before the `b` because a hex escape in C++ takes every hex digit
  // that follows: written together, the last byte and the `b` would be read as one escape.
  check_kinds(D::Css, {
                          {"a\xC2\xA0"
                           "b",
                           {K::Ident, K::Whitespace, K::Ident}},
                          {"a\xE3\x80\x80"
                           "b",
                           {K::Ident, K::Whitespace, K::Ident}},
                          {"a\xC2\x85"
                           "b",
                           {K::Ident, K::Whitespace, K::Ident}},
                          {"a\xE2\x80\x8A"
                           "b",
                           {K::Ident, K::Whitespace, K::Ident}},
                          {"a\xE2\x80\xA8"
                           "b",
                           {K::Ident}},
                          {"\xE2\x80\xA8", {K::Whitespace}},
                          {" \t\n\r\f\v\xC2\xA0\xE2\x80\xA9", {K::Whitespace}},
                          {"a \t\r\n\f\v b", {K::Ident, K::Whitespace, K::Ident}},
                      });
  // Ranges count bytes, not characters, so the single no-break space takes 1..3.
  expect_toks("a\xC2\xA0"
              "b",
              D::Css,
              {{K::Ident, "a", 0, 1}, {K::Whitespace, "\xC2\xA0", 1, 3}, {K::Ident, "b", 3, 4}});
}

// Names and whitespace runs are read sixteen bytes at a time where the source
// has them and a byte at a time near its end, and a single space is told apart
// by one test of the byte after it: every way must stop at the same byte.
TEST(Lex, NameAndWhitespaceRunsStopAtTheFirstOtherCodePoint) {
  // One code point to put after a run, with what it should do there: go on with a name, go on with
  // whitespace, or, when both flags are false, end either run.
  struct Unit {
    std::string text;
    bool is_name;
    bool is_whitespace;
  };
  // One two-byte letter and one two-byte space join the ASCII bytes, so a run is also tested
  // against code points that a test of a single byte cannot settle.
  std::vector<Unit> units = {{"\xC3\xA9", true, false}, {"\xC2\xA0", false, true}};
  for (int byte = 0; byte < 0x80; ++byte) {
    if (byte == '\\') continue;  // an escape, which takes what follows
    const bool letter = (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
    const bool digit = byte >= '0' && byte <= '9';
    // The NUL byte counts as a name code point, and the whitespace bytes are the space and 0x09 to
    // 0x0D. These flags are worked out apart from the tokenizer's own tables, so an error in those
    // tables shows up here.
    units.push_back({std::string(1, static_cast<char>(byte)),
                     letter || digit || byte == '_' || byte == '-' || byte == 0,
                     byte == ' ' || (byte >= 0x09 && byte <= 0x0D)});
  }
  // Long enough that sixteen bytes can still be read past the unit. The semicolons belong to
  // neither kind of run, so they never add to the expected length.
  const std::string padding(32, ';');
  for (const Unit& unit : units) {
    // The lengths put the unit next to the edges of sixteen-byte blocks. With the leading `a`,
    // lengths 14, 15 and 31 place it at offsets 15, 16 and 32: the last byte of the first block,
    // the first of the second and the first of the third.
    for (std::size_t length : {0, 1, 14, 15, 16, 31}) {
      for (std::string_view after : {std::string_view(), std::string_view(padding)}) {
        SCOPED_TRACE(testing::Message() << "unit " << testing::PrintToString(unit.text) << " after "
                                        << length << " bytes, " << after.size() << " after it");
        const std::string name = "a" + std::string(length, 'b') + unit.text + std::string(after);
        // Using `at` makes an empty token list an exception the framework reports, not an
        // out-of-range read. With length 14 and the unit `_` the name must have 1 + 14 + 1 = 16
        // bytes; with `;` it must stop at 15.
        EXPECT_EQ(run(name, D::Css).tokens.at(0).text().size(),
                  1 + length + (unit.is_name ? unit.text.size() : 0));
        // After a name, and after the ":" and "," that read a lone space
        // after them themselves.
        for (std::string_view before : {"a", ":", ","}) {
          for (std::string_view first : {" ", "\n", "\r\n"}) {
            // With `\r\n` first, 15 spaces and a tab as the unit, the whitespace token must have 2
            // + 15 + 1 = 18 bytes. Length 0 leaves the first line break or space alone, which is
            // the case with the shortcut for a single space.
            const std::string spaces = std::string(before) + std::string(first) +
                                       std::string(length, ' ') + unit.text + std::string(after);
            // The token is copied because the result it comes from is a temporary. Its text still
            // views `spaces`, which has to be a named variable for that reason.
            const Token space = run(spaces, D::Css).tokens.at(1);
            EXPECT_EQ(space.kind, K::Whitespace) << before;
            EXPECT_EQ(space.text().size(),
                      first.size() + length + (unit.is_whitespace ? unit.text.size() : 0))
                << before;
          }
        }
      }
    }
  }
}

TEST(Lex, Comments) {
  check_kinds(D::Css, {
                          {"a//b", {K::Ident, K::Slash, K::Slash, K::Ident}},
                          {"/* a */", {K::BlockComment}},
                          {"/**/x", {K::BlockComment, K::Ident}},
                          {"/*/", {K::BlockComment}},
                          {"/* a", {K::BlockComment}},
                          {"/* * / */a", {K::BlockComment, K::Ident}},
                          {"/=", {K::SlashEquals}},
                          {"/", {K::Slash}},
                      });
  for (D dialect : {D::Scss, D::Sass, D::Less}) {
    check_kinds(dialect, {
                             {"a//b", {K::Ident, K::LineComment}},
                             {"// x /* y", {K::LineComment}},
                             {"//", {K::LineComment}},
                             {"/* a\n b */", {K::BlockComment}},
                         });
  }
  expect_toks("a//b", D::Less, {{K::Ident, "a", 0, 1}, {K::LineComment, "//b", 1, 4}});
  // The line break is not part of the comment. That matters most in Sass, where the break has to
  // remain a token of its own to carry the indentation of the next line.
  expect_toks("//a\nb", D::Scss,
              {{K::LineComment, "//a", 0, 3}, {K::Whitespace, "\n", 3, 4}, {K::Ident, "b", 4, 5}});
  expect_toks("//a\rb", D::Less,
              {{K::LineComment, "//a", 0, 3}, {K::Whitespace, "\r", 3, 4}, {K::Ident, "b", 4, 5}});
  check_diags({
      {"/*/", D::Css, {{"unterminated block comment", 0, 3, 0}}},
      {"a /* b", D::Scss, {{"unterminated block comment", 2, 6, 0}}},
      {"/**/", D::Css, {}},
  });
}

TEST(Lex, Punctuation) {
  // The longest operator is taken first and the rest is read anew: `|||` is a column combinator
  // and a pipe, `:::` a double colon and a colon. There is no token for `==`, so it gives two
  // equals signs. The rows `: ` and `, ` make sure that the space after these two stays a token,
  // although it is read together with them.
  check_kinds(D::Css, {
                          {"*=", {K::SubstringMatch}},
                          {"|=", {K::DashMatch}},
                          {"~=", {K::IncludesMatch}},
                          {"^=", {K::PrefixMatch}},
                          {"||", {K::ColumnCombinator}},
                          {"::", {K::DoubleColon}},
                          {"&&", {K::DoubleAmpersand}},
                          {"=>", {K::Arrow}},
                          {"+=", {K::PlusEquals}},
                          {"-=", {K::MinusEquals}},
                          {"==", {K::Equals, K::Equals}},
                          {":::", {K::DoubleColon, K::Colon}},
                          {": ", {K::Colon, K::Whitespace}},
                          {", ", {K::Comma, K::Whitespace}},
                          {"|||", {K::ColumnCombinator, K::Pipe}},
                          {"()[]{},;>",
                           {K::LeftParen, K::RightParen, K::LeftBracket, K::RightBracket,
                            K::LeftBrace, K::RightBrace, K::Comma, K::Semicolon, K::GreaterThan}},
                          {"*|^~&:=<",
                           {K::Star, K::Pipe, K::Caret, K::Tilde, K::Ampersand, K::Colon, K::Equals,
                            K::LessThan}},
                      });
  // Two parent references of a Less selector, not an operator.
  check_kinds(D::Less, {{"&&-a", {K::Ampersand, K::Ampersand, K::Ident}}});
}

// The name is matched in any case, has to touch the parenthesis and has to be the whole name, so
// `if (` and `gif(` start no group. Whether a group closes is known at its `)`, which means that a
// semicolon can get its final kind after later tokens were made.
TEST(Lex, SemicolonsBetweenIfBranches) {
  // Inside a closed `if(` group, at any depth, a semicolon separates the
  // branches; elsewhere, and where a brace or the end interrupts the group,
  // it stays a semicolon.
  const K L = K::LeftParen, R = K::RightParen, I = K::Ident, S = K::Semicolon;
  // A separate kind lets the parser go on with a value where it would otherwise see the end of a
  // declaration. In `IF(f(a;b);c)` both semicolons have it, as the inner call still lies inside
  // the `if(` group.
  const K B = K::IfBranchSemicolon;
  const std::vector<KindsCase> cases = {
      {"if(a;b)", {I, L, I, B, I, R}},
      {"IF(f(a;b);c)", {I, L, I, L, I, B, I, R, B, I, R}},
      {"f(a;if(b;c);d)", {I, L, I, S, I, L, I, B, I, R, S, I, R}},
      {"if (a;b)", {I, K::Whitespace, L, I, S, I, R}},
      {"gif(a;b)", {I, L, I, S, I, R}},
      {"if(a;{b)", {I, L, I, S, K::LeftBrace, I, R}},
      {"if(a;b", {I, L, I, S, I}},
  };
  check_kinds(D::Css, cases);
  check_kinds(D::Scss, cases);
  // Less has its own reading of `if(`, so there the semicolon keeps its usual kind even in a
  // closed group.
  check_kinds(D::Less, {{"if(a;b)", {I, L, I, S, I, R}}});
}

TEST(Lex, UnexpectedCharacters) {
  // Bytes with no meaning in CSS, control characters among them, still become tokens of one byte
  // each, so no part of the source is dropped and the names beside them stay intact.
  check_kinds(D::Css, {
                          {"?", {K::Delim}},
                          {"`", {K::Delim}},
                          {"\x01", {K::Delim}},
                          {"\x1f", {K::Delim}},
                          {"\x7f", {K::Delim}},
                          {"a?b", {K::Ident, K::Delim, K::Ident}},
                      });
  // Two characters that also become delimiters, `#` and `!`, are silent, so a delimiter token
  // alone does not imply a diagnostic. For a backslash before a line break the range is the
  // backslash alone.
  check_diags({
      {"?", D::Css, {{"unexpected character", 0, 1, 2}}},
      {"a`", D::Scss, {{"unexpected character", 1, 2, 2}}},
      {"\\", D::Css, {{"unexpected character", 0, 1, 2}}},
      {"\\\n", D::Css, {{"unexpected character", 0, 1, 2}}},
      {"#", D::Css, {}},
      {"!", D::Css, {}},
  });
}

// Malformed bytes raise no diagnostic and no failure; they simply join the name around them. The
// space in the fourth case shows that a lead byte does not swallow the byte after it: C2, the
// space and A0 are three tokens.
TEST(Lex, InvalidUtf8IsReadByteByByteAsNameCodePoints) {
  expect_toks("\xFF", D::Css, {{K::Ident, "\xFF", 0, 1}});
  expect_toks("a\xC3", D::Css, {{K::Ident, "a\xC3", 0, 2}});
  expect_toks("\xE2\x80", D::Css, {{K::Ident, "\xE2\x80", 0, 2}});
  expect_toks("\xC2 \xA0", D::Css,
              {{K::Ident, "\xC2", 0, 1}, {K::Whitespace, " ", 1, 2}, {K::Ident, "\xA0", 2, 3}});
  // Overlong and surrogate forms are not whitespace even when they would
  // decode to a whitespace value.
  expect_toks("\xC0\xA0", D::Css, {{K::Ident, "\xC0\xA0", 0, 2}});
  expect_toks("\xED\xA0\x80", D::Css, {{K::Ident, "\xED\xA0\x80", 0, 3}});
  // A truncated sequence before a valid space: the space is still whitespace.
  expect_toks("\xE3\xC2\xA0", D::Css,
              {{K::Ident, "\xE3", 0, 1}, {K::Whitespace, "\xC2\xA0", 1, 3}});
  // Since such bytes are name code points, they can also start the name of a variable or a
  // placeholder.
  check_kinds(D::Scss, {{"$\xFF", {K::ScssVariable}}, {"%\xFF", {K::ScssPlaceholder}}});
  check_kinds(D::Css,
              {{"'\xFF", {K::BadString}}, {"url(\xFF)", {K::Url}}, {"1\xFF", {K::Dimension}}});
}

// The added tokens are empty and their place is part of the contract. The optional semicolon
// stands before the line break that ends a statement, and the indent or dedent after it, where the
// next line's content starts. In the first source the statement ends at 8, the break with its
// spaces is 8..11, and `f` is preceded by a dedent at 16..16. No semicolon is added before a
// deeper line or after a comma, colon or operator that leaves the line open. Levels still open at
// the end of the source are closed by dedents.
TEST(Lex, SassIndentation) {
  // a / "  b: c" / "  d: e" / f
  expect_toks("a\n  b: c\n  d: e\nf", D::Sass,
              {
                  {K::Ident, "a", 0, 1},
                  {K::SassIndentedNewline, "\n  ", 1, 4},
                  {K::SassIndent, "", 4, 4},
                  {K::Ident, "b", 4, 5},
                  {K::Colon, ":", 5, 6},
                  {K::Whitespace, " ", 6, 7},
                  {K::Ident, "c", 7, 8},
                  {K::SassOptionalSemicolon, "", 8, 8},
                  {K::SassIndentedNewline, "\n  ", 8, 11},
                  {K::Ident, "d", 11, 12},
                  {K::Colon, ":", 12, 13},
                  {K::Whitespace, " ", 13, 14},
                  {K::Ident, "e", 14, 15},
                  {K::SassOptionalSemicolon, "", 15, 15},
                  {K::SassIndentedNewline, "\n", 15, 16},
                  {K::SassDedent, "", 16, 16},
                  {K::Ident, "f", 16, 17},
              });
  // The added tokens repair nothing, so well-formed indentation must give no diagnostic.
  EXPECT_TRUE(diags("a\n  b: c\n  d: e\nf", D::Sass).empty());
  // Trailing spaces are a Whitespace token before the optional semicolon.
  check_kinds(
      D::Sass,
      {
          {"a\n  b: c  \n  d: e\nf",
           {K::Ident, K::SassIndentedNewline, K::SassIndent, K::Ident, K::Colon, K::Whitespace,
            K::Ident, K::Whitespace, K::SassOptionalSemicolon, K::SassIndentedNewline, K::Ident,
            K::Colon, K::Whitespace, K::Ident, K::SassOptionalSemicolon, K::SassIndentedNewline,
            K::SassDedent, K::Ident}},
          {"a,\nb", {K::Ident, K::Comma, K::SassIndentedNewline, K::Ident}},
          {"a:\nb", {K::Ident, K::Colon, K::SassIndentedNewline, K::Ident}},
          {"a +\nb", {K::Ident, K::Whitespace, K::Plus, K::SassIndentedNewline, K::Ident}},
          // The parent selector ends a line as a value (`$root: &`).
          {"a: &\nb",
           {K::Ident, K::Colon, K::Whitespace, K::Ampersand, K::SassOptionalSemicolon,
            K::SassIndentedNewline, K::Ident}},
          {"a;\nb",
           {K::Ident, K::Semicolon, K::SassOptionalSemicolon, K::SassIndentedNewline, K::Ident}},
          {"a // x\nb",
           {K::Ident, K::Whitespace, K::LineComment, K::SassOptionalSemicolon,
            K::SassIndentedNewline, K::Ident}},
          // Blank lines, also of spaces alone, belong to the line break
          // before the next line with content.
          {"a\n\n\nb", {K::Ident, K::SassOptionalSemicolon, K::SassIndentedNewline, K::Ident}},
          {"a\n  \n\t\n  b",
           {K::Ident, K::SassIndentedNewline, K::SassIndent, K::Ident, K::SassDedent}},
          {"\nb", {K::SassIndentedNewline, K::Ident}},
          {"  a", {K::Whitespace, K::Ident}},
          {"a\n  b", {K::Ident, K::SassIndentedNewline, K::SassIndent, K::Ident, K::SassDedent}},
          {"a\n\tb", {K::Ident, K::SassIndentedNewline, K::SassIndent, K::Ident, K::SassDedent}},
          {"a \f\n", {K::Ident, K::Whitespace, K::SassOptionalSemicolon, K::SassIndentedNewline}},
          {"a\n  b\n    c\nd",
           {K::Ident, K::SassIndentedNewline, K::SassIndent, K::Ident, K::SassIndentedNewline,
            K::SassIndent, K::Ident, K::SassOptionalSemicolon, K::SassIndentedNewline,
            K::SassDedent, K::SassDedent, K::Ident}},
      });
  // Carriage return and line feed make one line break; a lone carriage return
  // is a line break too.
  expect_toks("a\r\n  b\rc", D::Sass,
              {
                  {K::Ident, "a", 0, 1},
                  {K::SassIndentedNewline, "\r\n  ", 1, 5},
                  {K::SassIndent, "", 5, 5},
                  {K::Ident, "b", 5, 6},
                  {K::SassOptionalSemicolon, "", 6, 6},
                  {K::SassIndentedNewline, "\r", 6, 7},
                  {K::SassDedent, "", 7, 7},
                  {K::Ident, "c", 7, 8},
              });
  // An empty line keeps the level: the indentation of the next line with
  // content counts, as after a line break alone.
  expect_toks("a\n  b\n\n  c\r\n\r\nd", D::Sass,
              {
                  {K::Ident, "a", 0, 1},
                  {K::SassIndentedNewline, "\n  ", 1, 4},
                  {K::SassIndent, "", 4, 4},
                  {K::Ident, "b", 4, 5},
                  {K::SassOptionalSemicolon, "", 5, 5},
                  {K::SassIndentedNewline, "\n\n  ", 5, 9},
                  {K::Ident, "c", 9, 10},
                  {K::SassOptionalSemicolon, "", 10, 10},
                  {K::SassIndentedNewline, "\r\n\r\n", 10, 14},
                  {K::SassDedent, "", 14, 14},
                  {K::Ident, "d", 14, 15},
              });
}

TEST(Lex, SassInconsistentIndentation) {
  // The levels open before the last line are 0 and 4. Column 2 closes level 4 with one dedent and
  // then matches neither, which is the error. Column 2 is not opened as a level, so no further
  // dedent follows `c` at the end.
  expect_toks("a\n    b\n  c", D::Sass,
              {
                  {K::Ident, "a", 0, 1},
                  {K::SassIndentedNewline, "\n    ", 1, 6},
                  {K::SassIndent, "", 6, 6},
                  {K::Ident, "b", 6, 7},
                  {K::SassOptionalSemicolon, "", 7, 7},
                  {K::SassIndentedNewline, "\n  ", 7, 10},
                  {K::SassDedent, "", 10, 10},
                  {K::Ident, "c", 10, 11},
              });
  // The diagnostic is an empty range at the first byte of the line's content, after its spaces. In
  // the second row the open levels are 0, 2 and 4, and `d` at column 3 falls between two of them,
  // at offset 15.
  check_diags({
      {"a\n    b\n  c", D::Sass, {{"inconsistent Sass indentation", 10, 10, 2}}},
      {"a\n  b\n    c\n   d", D::Sass, {{"inconsistent Sass indentation", 15, 15, 2}}},
      {"a\n    b\n  c", D::Scss, {}},
  });
}

// After a line that ends in ",", a selector list goes on in the next line
// whatever its indentation, which then neither opens nor closes a block;
// after a declaration, a variable or another at-rule the indentation counts.
TEST(Lex, SassSelectorListGoesOnOverLines) {
  // In the first row the four columns of `b` are not remembered as a level, so the two columns of
  // `c` open the first block. Whether a line is a selector is decided by its start: `a:b,` is one,
  // while `a: b,` and `a:1px,` are declarations, whose next line opens a level as usual.
  check_kinds(
      D::Sass,
      {
          {".a,\n    b\n  c",
           {K::Dot, K::Ident, K::Comma, K::SassIndentedNewline, K::Ident, K::SassIndentedNewline,
            K::SassIndent, K::Ident, K::SassDedent}},
          {"a\n  b,\nc\n    d",
           {K::Ident, K::SassIndentedNewline, K::SassIndent, K::Ident, K::Comma,
            K::SassIndentedNewline, K::Ident, K::SassIndentedNewline, K::SassIndent, K::Ident,
            K::SassDedent, K::SassDedent}},
          // Comment and blank lines go on with it.
          {"a, // x\n  // y\n\n    b",
           {K::Ident, K::Comma, K::Whitespace, K::LineComment, K::SassIndentedNewline,
            K::LineComment, K::SassIndentedNewline, K::Ident}},
          // A name glued to its colon and an identifier make a selector.
          {"a:b,\n  c", {K::Ident, K::Colon, K::Ident, K::Comma, K::SassIndentedNewline, K::Ident}},
          {"@at-root a,\n  b",
           {K::AtKeyword, K::Whitespace, K::Ident, K::Comma, K::SassIndentedNewline, K::Ident}},
          {"a: b,\n  c",
           {K::Ident, K::Colon, K::Whitespace, K::Ident, K::Comma, K::SassIndentedNewline,
            K::SassIndent, K::Ident, K::SassDedent}},
          {"a:1px,\n  c",
           {K::Ident, K::Colon, K::Dimension, K::Comma, K::SassIndentedNewline, K::SassIndent,
            K::Ident, K::SassDedent}},
          {"$a: b,\n  c",
           {K::ScssVariable, K::Colon, K::Whitespace, K::Ident, K::Comma, K::SassIndentedNewline,
            K::SassIndent, K::Ident, K::SassDedent}},
          {"+a(b,\n  c)",
           {K::Plus, K::Ident, K::LeftParen, K::Ident, K::Comma, K::SassIndentedNewline,
            K::SassIndent, K::Ident, K::RightParen, K::SassDedent}},
          {"@media a,\n  b",
           {K::AtKeyword, K::Whitespace, K::Ident, K::Comma, K::SassIndentedNewline, K::SassIndent,
            K::Ident, K::SassDedent}},
      });
  // A line under the rule's first line and beside it is out of step.
  check_diags({
      {"a\n    b,\n  c\n   d", D::Sass, {{"inconsistent Sass indentation", 16, 16, 2}}},
  });
}

TEST(Lex, OtherDialectsTreatLineBreaksAsWhitespace) {
  // Here a line break is ordinary whitespace: it joins the spaces after it in one token, and no
  // empty tokens appear.
  for (D dialect : {D::Css, D::Scss, D::Less}) {
    check_kinds(dialect, {{"a\n  b", {K::Ident, K::Whitespace, K::Ident}}});
  }
}

// ---------------------------------------------------------------------------
// Properties that hold for every input.

std::string pseudo_random_bytes(uint32_t seed, std::size_t size, bool css_flavoured) {
  // The engine's sequence is fixed by the C++ standard, so a seed gives the same bytes on each
  // platform and a failure can be repeated from the seed alone.
  std::mt19937 rng(seed);
  constexpr std::string_view ALPHABET =
      "abcuU+-_.#$%@!&|~^*=<>/\\()[]{},;:'\"\n\r\t \f0123456789eE?`\x01\x7f";
  std::string out;
  out.reserve(size);
  for (std::size_t i = 0; i < size; ++i) {
    const uint32_t r = rng();
    // Three bytes in four come from the alphabet, so that the input is dense in operators, quotes
    // and brackets that open real constructs; the fourth is any byte value and brings in NUL and
    // invalid UTF-8.
    if (css_flavoured && (r & 3) != 0) {
      // The index is taken from the bits above the eighth, which had no part in the test of the
      // two lowest bits, so the choice of character does not depend on that test.
      out.push_back(ALPHABET[(r >> 8) % ALPHABET.size()]);
    } else {
      out.push_back(static_cast<char>(r >> 16));
    }
  }
  return out;
}

// Kinds that exist for other users of the enum and that the tokenizer must not produce. Several
// would be second names for text that already has a kind: `*=` is read as a substring match and
// `||` as a column combinator. A kind missing from this list passes as allowed, so a new one of
// this sort has to be added by hand.
bool never_given(K kind) {
  // The range test relies on the keywords standing together in the enum. A kind placed between the
  // first and the last of them would be refused here as well.
  const uint32_t raw = zavel_syntax::into_raw(kind);
  if (raw >= zavel_syntax::into_raw(K::KeywordAnd) && raw <= zavel_syntax::into_raw(K::KeywordIn)) {
    return true;
  }
  if (raw >= 4096) return true;  // nodes and the special kinds
  switch (kind) {
  case K::StarEquals:
  case K::PipeEquals:
  case K::TildeEquals:
  case K::CaretEquals:
  case K::DollarEquals:
  case K::DoublePipe:
  case K::Dollar:
  case K::NestingSelector:
  case K::ClassName:
  case K::IdName:
  case K::ScssSilentComment:
  case K::ScssModuleNamespace:
  case K::LessDetachedRuleset:
  case K::LessMixinGuardWhen:
  case K::LessExtendKeyword:
  case K::LessNamespaceSeparator:
  case K::TemplateInterpolationStart:
  case K::TemplateInterpolationEnd:
  case K::TemplatePlaceholder:
    return true;
  default:
    return false;
  }
}

// Message and code have to match in the same row, so a known message with another code fails. A
// new diagnostic needs a row here, or the property tests fail on the first input that triggers it.
bool is_known_diagnostic(const SyntaxDiagnostic& d) {
  struct Known {
    std::string_view message;
    uint8_t code;
  };
  constexpr Known KNOWN[] = {
      {"unterminated block comment", 0},
      {"unterminated string", 1},
      {"unterminated Less escaped string", 1},
      {"unterminated Less JavaScript escape", 1},
      {"bad url token", 2},
      {"unterminated url token", 2},
      {"unexpected character", 2},
      {"inconsistent Sass indentation", 2},
  };
  for (const Known& k : KNOWN) {
    if (k.message == d.message && k.code == d.code) return true;
  }
  return false;
}

// The assertions end this function at the first broken rule, since later tokens would fail as a
// consequence. They do not end the calling test, which goes on with its next input.
void check_invariants(std::string_view source, D dialect) {
  const auto result = run(source, dialect);
  const bool bom = source.size() >= 3 && source.substr(0, 3) == "\xEF\xBB\xBF";
  // Holds where the next token must start. Starting each token exactly at the end of the one
  // before rules out gaps and overlaps alike; the byte order mark is the one stretch of source
  // that no token covers.
  uint32_t expected_start = bom ? 3 : 0;
  for (std::size_t i = 0; i < result.tokens.size(); ++i) {
    const Token& t = result.tokens[i];
    SCOPED_TRACE(testing::Message() << "token " << i << " " << zavel_syntax::kind_name(t.kind));
    ASSERT_EQ(t.range.start, expected_start);
    ASSERT_LE(t.range.start, t.range.end);
    ASSERT_LE(t.range.end, source.size());
    // Compares addresses, not characters: a text with equal content in another buffer would fail.
    // It also ties the range to the text, so each can be worked out from the other.
    ASSERT_EQ(t.text().data(), source.data() + t.range.start) << "text is not a view of the source";
    ASSERT_EQ(t.text().size(), t.range.end - t.range.start);
    // An empty token does not move the expected start. A loop over tokens therefore cannot rely on
    // each one taking up bytes, but outside Sass it can.
    if (t.range.start == t.range.end) {
      ASSERT_TRUE(t.kind == K::SassIndent || t.kind == K::SassDedent ||
                  t.kind == K::SassOptionalSemicolon)
          << "empty token";
      ASSERT_EQ(dialect, D::Sass);
    }
    // For a kind with fixed text, readers may use that text instead of the token's own, so the two
    // have to agree byte for byte.
    if (const auto fixed = zavel_syntax::static_text(t.kind)) {
      ASSERT_EQ(t.text(), *fixed);
    }
    ASSERT_FALSE(never_given(t.kind));
    expected_start = t.range.end;
  }
  // The last token has to reach the end of the source. For an empty source, or one of the mark
  // alone, the loop does not run and the start value 0 or 3 already equals the size.
  ASSERT_EQ(expected_start, std::max<std::size_t>(source.size(), bom ? 3 : 0));
  for (const SyntaxDiagnostic& d : result.diagnostics) {
    ASSERT_TRUE(is_known_diagnostic(d)) << d.message;
    ASSERT_LE(d.range.start, d.range.end);
    ASSERT_LE(d.range.end, source.size());
  }
}

TEST(Lex, TokensCoverEveryInputContiguously) {
  // Many entries stop in the middle of a construct, such as an escape, a url, an exponent or an
  // interpolation, because reading past the end is most likely there. Others mix line endings and
  // uneven indentation for Sass.
  std::vector<std::string> inputs = {
      "",
      "a { color: red !important; }",
      "\xEF\xBB\xBF@media (min-width: 1px) { .a > .b ~ .c + .d { x: url( y ) } }",
      "*= |= ~= ^= $= || :: && => += -= /= == <!-- --> ~'a' ~\"b\" @{x} #{y} $z %w",
      std::string("a\0b\0\0 url(\0) '\0' #\0 @\0 $\0 %\0", 29),
      "\xFF\xFE\xC0\x80\xED\xA0\x80\xF4\x90\x80\x80\xF0\x9F\x98\x80\xE2\x80\xA8\xC2\xA0\xC2",
      "\\",
      "\\\n",
      "#\\",
      "url(\\",
      "'\\",
      "~'\\",
      "~`",
      "`a\r\n`",
      "u+",
      "u+?",
      "1e",
      "1e+",
      "--",
      "-\\",
      "!important",
      "!importan",
      "/*",
      "/*/",
      "//",
      "a\n  b\n    c\n  d\n e\n\t\tf\r\n\rg\n",
      "a\n  b: c\n  d: e\nf",
      "a\r",
      "\n\n\n",
      " \n \n",
      "@",
      "@{",
      "#{",
      "}}}",
      "%",
      "$",
      "url(a b",
      "url(",
      "url(\xC2\xA0)",
      "'a\\\r\n'",
      "\"\n",
      "\xEF\xBB",
      "\xEF\xBB\xBF",
      "\xEF\xBB\xBF\xEF\xBB\xBF",
      "1.5.5e-3%px",
      ".-.+.5+-5--5",
  };
  // The offset of 100 keeps the seeds of the two kinds of input apart, so they do not draw the
  // same numbers.
  for (uint32_t seed = 1; seed <= 3; ++seed) {
    inputs.push_back(pseudo_random_bytes(seed, 4096, false));
    inputs.push_back(pseudo_random_bytes(seed + 100, 4096, true));
  }
  for (const std::string& input : inputs) {
    for (D dialect : ALL_DIALECTS) {
      SCOPED_TRACE(testing::Message() << zavel_syntax::dialect_name(dialect) << " input of "
                                      << input.size() << " bytes: '" << input.substr(0, 40) << "'");
      check_invariants(input, dialect);
      // Every suffix also starts a valid pass (no state leaks across the start).
      if (input.size() < 100) {
        for (std::size_t cut = 1; cut < input.size(); ++cut) {
          check_invariants(std::string_view(input).substr(cut), dialect);
          // A prefix ends the source at each point in turn, also inside a multi-byte character, an
          // escape or a pair of carriage return and line feed.
          check_invariants(std::string_view(input).substr(0, cut), dialect);
        }
      }
    }
  }
}

// The tokenizer sizes its vector from the first bytes and grows it by an
// estimate; a source whose density changes on the way must still come out
// exactly as from a vector that never grows.
TEST(Lex, TokensAreTheSameHoweverTheirVectorGrows) {
  const auto repeat = [](std::string_view text, std::size_t times) {
    std::string out;
    for (std::size_t i = 0; i < times; ++i) out += text;
    return out;
  };
  // Seven bytes that give seven tokens, the densest case: one token for each byte.
  const std::string dense = repeat(".a{b:c}", 4000);
  // The opposite extreme: 20004 bytes that are a single token. Placed first, it makes an estimate
  // from the opening bytes far too low for the dense text after it; placed in the middle, it
  // changes the density twice.
  const std::string comment = "/*" + std::string(20000, 'x') + "*/";
  std::vector<std::pair<std::string, D>> inputs = {
      {dense, D::Css},
      {comment + dense, D::Css},
      {dense + comment + dense, D::Less},
      {repeat("a { b: c d e }\n", 2000) + repeat("$x:1;", 6000), D::Scss},
      {repeat("a\n  b: c\n", 3000), D::Sass},
  };
  // Nestings of every depth up to 60 end in as many dedents, after the last
  // byte is read: somewhere among them the vector fills right there.
  for (std::size_t depth = 1; depth <= 60; ++depth) {
    // A depth of 3 gives `a` at columns 0, 1 and 2. Each depth leaves a slightly different number
    // of tokens before the closing dedents, so across the depths the growth falls on different
    // ones of them.
    std::string nested;
    for (std::size_t level = 0; level < depth; ++level) nested += std::string(level, ' ') + "a\n";
    inputs.emplace_back(std::move(nested), D::Sass);
  }
  for (const auto& [input, dialect] : inputs) {
    SCOPED_TRACE(testing::Message() << zavel_syntax::dialect_name(dialect) << " input of "
                                    << input.size() << " bytes");
    zavel_parser::lex::Tokenizer<> growing(input, dialect);
    growing.tokenize();
    std::vector<Token> roomy;
    // More room than the tokens can need, even in Sass, where empty tokens come on top of those
    // that cover bytes. The reference run thus never reaches the code that grows the vector.
    const std::size_t room = 4 * input.size() + 64;
    roomy.reserve(room);
    zavel_parser::lex::Tokenizer<> fixed(input, dialect, nullptr, SourceStart::Statements,
                                         std::move(roomy));
    fixed.tokenize();
    // Moving a vector keeps its buffer, so an unchanged capacity shows that the reference did not
    // reallocate. If it had, both runs would have used the growing code, and their agreement would
    // prove nothing.
    ASSERT_EQ(fixed.tokens().capacity(), room) << "the reference vector grew";
    EXPECT_EQ(growing.tokens(), fixed.tokens());
    EXPECT_EQ(growing.diagnostics(), fixed.diagnostics());
  }
}

// A tokenizer writing to a caller's sink must give the tokens, diagnostics
// and unmatched braces of one writing to a vector: the kinds it rewrites
// after the fact (`if(` branches), its look-backs (Less at-names, Sass
// semicolons), the empty tokens at the end and a sink that must grow past
// the first estimate included.
TEST(Lex, SinkGetsWhatTheVectorGets) {
  using zavel_parser::lex::RangeToken;
  using zavel_parser::lex::RangeTokenSink;
  struct Owner {
    // Owns the buffer the sink writes to, so this object has to outlive the tokenizer's use of it.
    // The sink holds the object as a `void*` and a plain function, which is why `grow` is static
    // and casts the pointer back.
    std::vector<RangeToken> storage;
    static RangeToken* grow(void* owner, RangeToken* tokens, std::size_t made,
                            std::size_t capacity) {
      auto& self = *static_cast<Owner*>(owner);
      // The old tokens may lie in `storage` itself, so they are copied to the new buffer before
      // the assignment below frees the old one. The first `made` entries are the ones written so
      // far; the rest up to `capacity` are blank for the sink to fill.
      std::vector<RangeToken> grown(capacity);
      std::copy(tokens, tokens + made, grown.begin());
      self.storage = std::move(grown);
      // The sink has to go on from this address, as the one it passed in is no longer valid after
      // the move.
      return self.storage.data();
    }
  };
  // The rows aim at what is hard when tokens are not in a vector: a closed and an interrupted
  // `if(` group, at-names that need the tokens before them, Sass levels still open at the end, and
  // 20000 opening braces against 5000 closing ones, which leaves 15000 unmatched and makes the
  // buffer grow.
  const std::vector<std::pair<std::string, D>> inputs = {
      {"", D::Css},
      {"\xEF\xBB\xBF", D::Css},
      {"\xEF\xBB\xBF.a{}", D::Css},
      {"a { b: if(c: 1; d: 2); e: if(f;g }; h; }", D::Css},
      {"@a: 1; @plugin \"x\"; @media (x) { @b(); } @c", D::Less},
      {"a\n  b: c\n    d: e\r\n\r\n  f\n\t\tg", D::Sass},
      {"'a\n url( b c ) url(d", D::Css},
      {"\xFF\xFE{ --\\41: \xE2\x80\xA8x } }", D::Scss},
      {"#{a}{b: #{c + \"#{d}\"}}", D::Scss},
      {std::string(20000, '{') + std::string(5000, '}'), D::Css},
  };
  for (const auto& [input, dialect] : inputs) {
    SCOPED_TRACE(testing::Message() << zavel_syntax::dialect_name(dialect) << " input of "
                                    << input.size() << " bytes");
    zavel_parser::lex::Tokenizer<> vector(input, dialect);
    vector.tokenize();
    Owner owner;
    zavel_parser::lex::Tokenizer<zavel_parser::extension::BuiltinDialectExtension, RangeTokenSink>
        sink(input, dialect, nullptr, SourceStart::Statements,
             RangeTokenSink(&owner, &Owner::grow));
    sink.tokenize();
    // Equal addresses show that the tokens were written to the caller's buffer directly, including
    // after the last growth, and were not collected elsewhere and copied.
    ASSERT_EQ(sink.tokens().data(), owner.storage.data()) << "the tokens are in the caller's";
    ASSERT_EQ(sink.tokens().size(), vector.tokens().size());
    for (std::size_t i = 0; i < vector.tokens().size(); ++i) {
      const Token& expected = vector.tokens()[i];
      // This token form is compared by range and kind, with no text or key: its text can be
      // recovered from the source by the range.
      EXPECT_EQ(sink.tokens()[i], (RangeToken{.range = expected.range, .kind = expected.kind}))
          << "token " << i;
    }
    EXPECT_EQ(sink.diagnostics(), vector.diagnostics());
    // Taken after the other comparisons, since taking hands the list over from the tokenizer.
    EXPECT_EQ(sink.take_unclosed_braces(), vector.take_unclosed_braces());
  }
}

// ---------------------------------------------------------------------------
// Entry points, the extension and instrumentation.

TEST(Lex, LexCopiesTheTokens) {
  std::string source = "a { b: 'c' }";
  // After the source is overwritten, only the kinds and ranges of these viewed tokens can serve
  // for comparison, because their texts view the changed bytes. That is why the expected texts are
  // written out below.
  const auto viewed = run(source, D::Scss);
  const zavel_parser::lex::LexResult lexed = zavel_parser::parse::lex(source, D::Scss);
  source.assign(source.size(), 'x');  // the result no longer depends on the source
  ASSERT_EQ(lexed.tokens.size(), viewed.tokens.size());
  EXPECT_EQ(lexed.dialect, D::Scss);
  const std::vector<std::string_view> texts = {"a", " ", "{", " ", "b", ":", " ", "'c'", " ", "}"};
  ASSERT_EQ(lexed.tokens.size(), texts.size());
  for (std::size_t i = 0; i < texts.size(); ++i) {
    EXPECT_EQ(lexed.tokens[i].text, texts[i]);
    EXPECT_EQ(lexed.tokens[i].range, viewed.tokens[i].range);
    EXPECT_EQ(lexed.tokens[i].kind, viewed.tokens[i].kind);
  }
  // Diagnostics come through the copying entry point as well. The assertion on the size protects
  // the two index reads after it.
  const auto bad = zavel_parser::parse::lex("'a", D::Css);
  ASSERT_EQ(bad.diagnostics.size(), 1u);
  EXPECT_EQ(bad.diagnostics[0].message, "unterminated string");
  EXPECT_EQ(bad.diagnostics[0].range, (TextRange{0, 2}));
}

TEST(Lex, TokenizerCanBeDrivenDirectly) {
  // The calls have an order: build the tokenizer, run it once, read the results, and take the
  // tokens last, since taking moves them out. The source gives a name, a space and the
  // unterminated string, hence three tokens and one diagnostic.
  zavel_parser::lex::Tokenizer<> tokenizer("a 'b", D::Css);
  tokenizer.tokenize();
  EXPECT_EQ(tokenizer.tokens().size(), 3u);
  EXPECT_EQ(tokenizer.diagnostics().size(), 1u);
  const std::vector<Token> tokens = tokenizer.take_tokens();
  EXPECT_EQ(tokens.back().kind, K::BadString);
}

TEST(Lex, ClassifyVariableToken) {
  using zavel_parser::extension::BuiltinDialectExtension;
  // The answer follows from the dialect and the first character; a name is not required, as the
  // lone `$` in Sass shows. Less answers for `@` and not for `$`, although the tokenizer has a
  // separate kind for its `$prop`. An empty text gives no kind, so a caller does not have to test
  // for it first.
  struct Case {
    D dialect;
    std::string_view text;
    std::optional<K> expected;
  };
  const Case cases[] = {
      {D::Scss, "$a", K::ScssVariable}, {D::Sass, "$", K::ScssVariable},
      {D::Scss, "@a", std::nullopt},    {D::Less, "@a", K::LessVariable},
      {D::Less, "$a", std::nullopt},    {D::Css, "$a", std::nullopt},
      {D::Css, "@a", std::nullopt},     {D::Scss, "", std::nullopt},
      {D::Less, "", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(BuiltinDialectExtension::classify_variable_token(c.dialect, c.text), c.expected);
  }
}

TEST(Lex, LexInstrumentationCountsOnlyWhenOn) {
  using zavel_parser::instrumentation::InstrumentationCounters;
  using zavel_parser::instrumentation::LEX_INSTRUMENTATION;
  // The counters outlive a single test, so the test clears them before it starts and does not
  // depend on what ran earlier on this thread.
  LEX_INSTRUMENTATION.reset();
  (void)zavel_parser::parse::lex("a b", D::Css);
  // A run with counting off must leave it off; the tokenizer adds to counters that exist and does
  // not create them.
  EXPECT_FALSE(LEX_INSTRUMENTATION.has_value());

  // Giving the optional a value is the switch that turns counting on, with both counts starting at
  // zero.
  LEX_INSTRUMENTATION.emplace();
  (void)zavel_parser::parse::lex("a b", D::Css);  // three tokens
  (void)zavel_parser::parse::lex("", D::Css);
  (void)zavel_parser::parse::lex_views("a", D::Css);   // counts as `lex` does
  (void)zavel_parser::parse::tokenize("a b", D::Css);  // only `lex` counts
  // Three calls count: 3 tokens from `a b`, none from the empty source, which is still a call, and
  // 1 from `a`, so 4 tokens in all. The `tokenize` call would have made it 4 calls and 7 tokens.
  EXPECT_EQ(*LEX_INSTRUMENTATION, (InstrumentationCounters{.calls = 3, .tokens = 4}));

  // Counting is per thread: another thread starts with it off.
  bool other_thread_counting = true;
  // Joining at once makes the write to the flag happen before it is read below. The flag starts as
  // true, so the check fails if the thread's code does not set it.
  std::thread([&] {
    (void)zavel_parser::parse::lex("x", D::Css);
    other_thread_counting = LEX_INSTRUMENTATION.has_value();
  }).join();
  EXPECT_FALSE(other_thread_counting);
  // The other thread's call left this thread's count at 3, which shows that the counters are not
  // shared in either direction.
  EXPECT_EQ(LEX_INSTRUMENTATION->calls, 3u);
  // Tokenizing has counters of its own, and turning them on must not turn on those of the parser.
  EXPECT_FALSE(zavel_parser::instrumentation::PARSE_INSTRUMENTATION.has_value());
  // Turns counting off again, so that later tests on this thread run without it.
  LEX_INSTRUMENTATION.reset();
}

}  // namespace
