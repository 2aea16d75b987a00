#include "zavel-transform-passes/src/domains/trivia.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-transform-passes/src/runtime/provenance.hpp"

#include "zavel-transform-passes/tests/pass_case.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::trivia {
namespace trivia_test {
namespace {

using zavel_syntax::StyleDialect;

using testing::PassCase;

TEST(CommentStrip, RemovesCommentTokensOnly) {
  const PassCase cases[] = {
      {"", "", 0},
      {"a /* x */ b", "a  b", 1},
      // The tokens around must not read as others: the last comment of the
      // run between them stays, empty.
      {"a/* x */b", "a/**/b", 1},
      {"a/**/b", "a/**/b", 0},
      {"a/*x*//*y*/b", "a/**/b", 2},
      {"x{margin:1px/**/2px}", "x{margin:1px/**/2px}", 0},
      {"x{margin:-/*x*/1px}", "x{margin:-/**/1px}", 1},
      {"@media/*x*/screen{}", "@media/**/screen{}", 1},
      {".a/*x*/.b{}", ".a/**/.b{}", 1},
      {"x{a:b/*x*/;c:d}", "x{a:b;c:d}", 1},
      {"x{a:/*x*/b}", "x{a:b}", 1},
      {"x{a:f(/*x*/b)/*y*/c}", "x{a:f(b)c}", 2},
      {"a:/*x*/:b{}", "a:/**/:b{}", 1},
      {"/*! keep? */a", "a", 1},
      {"url(a/*b*/c)", "url(a/*b*/c)", 0},
      {"a{content:'/* no */'}", "a{content:'/* no */'}", 0},
      {"a // b", "a // b", 0},
      {"a // b", "a ", 1, StyleDialect::Scss},
      {"a // b", "a ", 1, StyleDialect::Less},
      {"a{b:c}/* open", "a{b:c}", 1},
      // A U+FEFF that starts a name must not come first, as a byte-order mark.
      {"/*x*/\xEF\xBB\xBF a{}", " \xEF\xBB\xBF a{}", 1},
      {"/*x*//*y*/\xEF\xBB\xBF a{}", " \xEF\xBB\xBF a{}", 2},
      {"\xEF\xBB\xBF/*x*/\xEF\xBB\xBF a{}", "\xEF\xBB\xBF\xEF\xBB\xBF a{}", 1},
      {"\xEF\xBB\xBF/*x*/a",
       "\xEF\xBB\xBF"
       "a",
       1},
  };
  for (const PassCase& c : cases) testing::check_pass_case(strip_css_comments_with_lexer, c);
}

// The comments are found where the text has "/*" or "//", which strings,
// urls, fractions and comments themselves also hold.
TEST(CommentStrip, TellsCommentsFromOtherSlashes) {
  const PassCase cases[] = {
      {"a{b:1/2/*x*/ 3}", "a{b:1/2 3}", 1},
      {"a{b:url(//x/*y*/)/*z*/}", "a{b:url(//x/*y*/)}", 1},
      {"a{b:'//'/*x*/}", "a{b:'//'}", 1},
      {"a/* b /* c */d", "a/**/d", 1},
      {"a{b:c}/", "a{b:c}/", 0},
      {"a{b:c}/*", "a{b:c}", 1},
      {"a{b:c//x\n}", "a{b:c\n}", 1, StyleDialect::Scss},
      {"a{b:\"//\"}//x", "a{b:\"//\"}", 1, StyleDialect::Less},
  };
  for (const PassCase& c : cases) testing::check_pass_case(strip_css_comments_with_lexer, c);
}

TEST(WhitespaceStrip, DropsOrShrinksRuns) {
  const PassCase cases[] = {
      {"", "", 0},
      {"a { color : red ; }", "a{color:red}", 7},
      {"  a{b:c}  ", "a{b:c}", 2},
      {"a > b{}", "a > b{}", 0},
      {"a + b{}", "a + b{}", 0},
      {"a{margin:1px  -2px}", "a{margin:1px -2px}", 1},
      {"a{b:x / y}", "a{b:x / y}", 0},
      {"@media screen and (min-width: 1px){}", "@media screen and (min-width:1px){}", 1},
      {"@media (a) and (b){}", "@media (a) and (b){}", 0},
      {"a{b:f( 1 , 2 )}", "a{b:f(1,2)}", 4},
      {"a [x]{}", "a [x]{}", 0},
      {"a{color: red ! important}", "a{color:red!important}", 3},
      {"a{color: red !IMPORTANT}", "a{color:red!IMPORTANT}", 2},
      {"a{color:red ! x}", "a{color:red ! x}", 0},
      {"a{color:red !important}", "a{color:red!important}", 1},
      {"a{color:red! important}", "a{color:red!important}", 1},
      {"a{color:red !/**/ important}", "a{color:red!/**/important}", 2},
      {"a{color:red ! important ! x}", "a{color:red!important ! x}", 2},
      {"a{b:! c}", "a{b:! c}", 0},
      {"a{b:c !}", "a{b:c !}", 0},
      {"a{b : !important}", "a{b:!important}", 2},
      {"a;/*x*/}", "a/*x*/}", 1},
      // Punctuation that would join its neighbour into another token.
      {"a{b: :c}", "a{b: :c}", 0},
      {"a{b:x # {c}}", "a{b:x # {c}}", 0, StyleDialect::Scss},
      {"a{b:c / // x\n}", "a{b:c / // x\n}", 0, StyleDialect::Scss},
      {"a;", "a;", 0},
      {"a{b:c;; ;}", "a{b:c}", 4},
      {".m{@a:b ! c;}", ".m{@a:b ! c;}", 0, StyleDialect::Less},
      {".m{b:;}", ".m{b:;}", 0, StyleDialect::Less},
      {".m{@a:b;}", ".m{@a:b}", 1, StyleDialect::Scss},
      // A block in a Less variable's value does not end the variable: its
      // ";" stays, also when the block holds declarations of its own.
      {".r { @a: 0 b { @c: 0 ; } ; }", ".r{@a:0 b{@c:0;};}", 10, StyleDialect::Less},
      {".r{@a:0 b{c:d;};}", ".r{@a:0 b{c:d};}", 1, StyleDialect::Less},
      {".m(){@a:1 p{e:f} :w b:@a important ;}", ".m(){@a:1 p{e:f}:w b:@a important;}", 2,
       StyleDialect::Less},
      {".r{a{b:c};}", ".r{a{b:c}}", 1, StyleDialect::Less},
      {"a{b:c;;d:e}", "a{b:c;;d:e}", 0},
      // Text kept between two changes, shorter than, as long as and longer
      // than the copies made in one block, also where the text ends first.
      {"a { b:1234567890123 }", "a{b:1234567890123}", 3},
      {"a { b:12345678901234 }", "a{b:12345678901234}", 3},
      {"a { b:123456789012345 }", "a{b:123456789012345}", 3},
      {"a{b:c }", "a{b:c}", 1},
      // A byte-order mark stays: it decides how the sheet is decoded, and a
      // second one, a name in the selector, must not become the mark.
      {"\xEF\xBB\xBF a",
       "\xEF\xBB\xBF"
       "a",
       1},
      // Nor may a U+FEFF that starts a name come first once the white space
      // before it goes.
      {" \xEF\xBB\xBF a{}", " \xEF\xBB\xBF a{}", 0},
      {" \xEF\xBB\xBF e", " \xEF\xBB\xBF e", 0, StyleDialect::Sass},
      {"\xEF\xBB\xBF\xEF\xBB\xBF , b{}",
       "\xEF\xBB\xBF\xEF\xBB\xBF"
       ",b{}",
       2},
  };
  for (const PassCase& c : cases) testing::check_pass_case(normalize_css_whitespace_with_lexer, c);
}

TEST(WhitespaceStrip, KeepsSpaceThatCarriesMeaning) {
  const PassCase cases[] = {
      // A descendant combinator before a pseudo-class, also nested and in an
      // argument; a declaration's colon still loses its spaces.
      {"a :hover{}", "a :hover{}"},
      {"a{b :hover{c : d}}", "a{b :hover{c:d}}", std::nullopt, StyleDialect::Scss},
      {"a:not(b :hover) , c{}", "a:not(b :hover),c{}"},
      {"@page :first{}", "@page :first{}"},
      // The line break that ends a line comment.
      {"a{b:c // x\n  d:e}", "a{b:c // x\nd:e}", std::nullopt, StyleDialect::Scss},
      {"a{b:c; // x\r\n}", "a{b:c// x\n}", std::nullopt, StyleDialect::Less},
  };
  for (const PassCase& c : cases) testing::check_pass_case(normalize_css_whitespace_with_lexer, c);
}

TEST(WhitespaceStrip, RunTwiceEqualsOnce) {
  const std::string_view sources[] = {"a  { b : c ; d:e ! important ; }", "a :hover , b{x : y}",
                                      "@media ( a : b ) { c { d : e } }"};
  for (const std::string_view source : sources) {
    SCOPED_TRACE(source);
    const RewriteResult once = normalize_css_whitespace_with_lexer(source, StyleDialect::Css);
    const RewriteResult twice = normalize_css_whitespace_with_lexer(once.text, StyleDialect::Css);
    EXPECT_EQ(twice.text, once.text);
    EXPECT_EQ(twice.count, 0u);
  }
}

// The tokens a parse keeps once trivia is set aside: the same sequence means
// the same rules and declarations.
std::string significant_token_kinds(std::string_view source, StyleDialect dialect) {
  const zavel_parser::parse::ParseResult parse = zavel_parser::parse::parse(source, dialect);
  EXPECT_TRUE(parse.diagnostics.empty()) << source;
  std::string kinds;
  for (const zavel_parser::parse::SyntaxTokenView& token : parse.token_views()) {
    if (token.kind == zavel_syntax::SyntaxKind::Whitespace) continue;
    kinds += zavel_syntax::kind_name(token.kind);
    kinds += ':';
    kinds += source.substr(token.start, token.end - token.start);
    kinds += ' ';
  }
  return kinds;
}

TEST(WhitespaceStrip, IndentedSyntaxKeepsItsStructure) {
  const std::string_view source = "a  ,  b\n  color : red  \n  &:hover\n    x :  y\n.c\n  d: e\n";
  const RewriteResult result = normalize_css_whitespace_with_lexer(source, StyleDialect::Sass);
  EXPECT_LT(result.text.size(), source.size());
  EXPECT_EQ(significant_token_kinds(result.text, StyleDialect::Sass),
            significant_token_kinds(source, StyleDialect::Sass));
}

// The tokens of `source` but its white space and semicolons, kinds and texts:
// what the white-space pass must leave as it is.
std::string kept_tokens(std::string_view source, StyleDialect dialect) {
  const runtime::lex_cache::LexTokenList tokens =
      runtime::lex_cache::materialize_lex_tokens(source, dialect);
  std::string kept;
  for (const runtime::lex_cache::LexToken& token : tokens) {
    if (token.kind == zavel_syntax::SyntaxKind::Whitespace ||
        token.kind == zavel_syntax::SyntaxKind::Semicolon) {
      continue;
    }
    kept += zavel_syntax::kind_name(token.kind);
    kept += ':';
    kept += token.text;
    kept += ' ';
  }
  return kept;
}

// Every text of up to four bytes over the bytes that the pass decides by, in
// every dialect: no two tokens run together once the white space between
// them goes, and a second run changes nothing.
TEST(WhitespaceStrip, EveryShortTextKeepsItsTokens) {
  constexpr std::string_view ALPHABET = " \n:;{}()[]!/*a1\\#@$,\"";
  constexpr std::size_t LENGTH = 4;
  const StyleDialect dialects[] = {StyleDialect::Css, StyleDialect::Scss, StyleDialect::Sass,
                                   StyleDialect::Less};
  std::string source;
  for (std::size_t length = 0; length <= LENGTH; ++length) {
    // The digits of `source` in base ALPHABET.size(), lowest first.
    std::vector<std::size_t> digits(length, 0);
    for (;;) {
      source.clear();
      for (const std::size_t digit : digits) source += ALPHABET[digit];
      for (const StyleDialect dialect : dialects) {
        const RewriteResult once = normalize_css_whitespace_with_lexer(source, dialect);
        const RewriteResult twice = normalize_css_whitespace_with_lexer(once.text, dialect);
        if (kept_tokens(once.text, dialect) == kept_tokens(source, dialect) &&
            twice.text == once.text && twice.count == 0) {
          continue;
        }
        ADD_FAILURE() << "\"" << source << "\" in " << zavel_syntax::dialect_name(dialect)
                      << " gives \"" << once.text << "\", then \"" << twice.text << "\"";
        return;
      }
      std::size_t at = 0;
      while (at < length && ++digits[at] == ALPHABET.size()) digits[at++] = 0;
      if (at == length) break;
    }
  }
}

// A list spliced from another after an edit is made of several runs, which
// the pass reads by index instead of straight from their storage: what it
// writes is what it writes over the text lexed afresh.
TEST(WhitespaceStrip, ReadsASplicedListAsALexedOne) {
  std::string sheet = "a { b : c ; }\n";
  for (int at = 0; at < 16; ++at) {
    sheet += ".c" + std::to_string(at) + " :hover , d { top : 1px ! important ; ; }\n";
  }
  std::string edited = sheet;
  edited.replace(edited.find("c ;"), 1, "red");
  for (const StyleDialect dialect : {StyleDialect::Css, StyleDialect::Scss, StyleDialect::Less}) {
    SCOPED_TRACE(zavel_syntax::dialect_name(dialect));
    const RewriteResult lexed = normalize_css_whitespace_with_lexer(edited, dialect);
    runtime::lex_cache::with_transform_lex_cache([&] {
      runtime::lex_cache::active_lex_tokens(sheet, dialect);
      ASSERT_TRUE(runtime::lex_cache::splice_active_lex_cache(
          dialect, sheet, edited,
          runtime::provenance::derive_transform_mutation_spans(sheet, edited)));
      ASSERT_FALSE(runtime::lex_cache::active_lex_tokens(edited, dialect)->stored_tokens())
          << "a list of one run";
      const RewriteResult spliced = normalize_css_whitespace_with_lexer(edited, dialect);
      EXPECT_EQ(spliced.text, lexed.text);
      EXPECT_EQ(spliced.count, lexed.count);
    });
  }
}

TEST(TriviaPasses, ReadTokensThroughTheLexCache) {
  runtime::lex_cache::with_transform_lex_cache([] {
    normalize_css_whitespace_with_lexer("a { b : c }", StyleDialect::Scss);
    EXPECT_NE(runtime::lex_cache::cached_lex_tokens("a { b : c }", StyleDialect::Scss), nullptr);
  });
}

}  // namespace
}  // namespace trivia_test
}  // namespace zavel_transform_passes::domains::trivia
