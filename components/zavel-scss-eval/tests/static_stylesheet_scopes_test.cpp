/*
 * Pins how stylesheet text is cut into nested scopes, how tokens are walked and how names are
 * normalised before comparison. The scope tests turn ranges back into source text, so a wrong
 * boundary shows as wrong text. The token tests lex a short text and pass indexes into that token
 * list. An empty optional means refused text or no answer, which differs from an empty result.
 */
#include "zavel-scss-eval/src/static_stylesheet/names.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scopes.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"

#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet {
namespace {

using scopes::StaticStylesheetScope;
using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;

// The scope list of `text` as (parent, content) pairs, the content being the
// text each scope covers; the root's parent is -1.
std::optional<std::vector<std::pair<int, std::string>>> scope_texts(std::string_view text,
                                                                    StyleDialect dialect) {
  // The name before `::` is looked up among namespaces and types only, so the local `scopes` does
  // not hide the namespace.
  const auto scopes = scopes::collect_static_stylesheet_scopes(text, dialect);
  if (!scopes) return std::nullopt;
  std::vector<std::pair<int, std::string>> texts;
  for (const StaticStylesheetScope& scope : *scopes) {
    // A parent is an index into the same list. Ranges are half-open and leave the braces out: `a {
    // b: #{c}; }` yields `c` with parent 1, the block around it.
    texts.emplace_back(scope.parent ? static_cast<int>(*scope.parent) : -1,
                       std::string(text.substr(scope.start, scope.end - scope.start)));
  }
  return texts;
}

TEST(StaticStylesheetScopes, BracePairsOutsideStringsAndComments) {
  using Texts = std::vector<std::pair<int, std::string>>;
  // Scopes come in the order they open, so a parent precedes its children: in the first row the
  // blank block inside `b` has parent 1, and `c`'s block goes back to 0. An unmatched brace, open
  // comment or open string refuses the whole text, while empty text still has its root.
  const struct {
    std::string_view text;
    std::optional<Texts> scopes;
  } cases[] = {
      {"a { b { } } c { }", Texts{{-1, "a { b { } } c { }"}, {0, " b { } "}, {1, " "}, {0, " "}}},
      {"a { content: '}'; }", Texts{{-1, "a { content: '}'; }"}, {0, " content: '}'; "}}},
      {"a { /* } */ }", Texts{{-1, "a { /* } */ }"}, {0, " /* } */ "}}},
      {"a { // }\n }", Texts{{-1, "a { // }\n }"}, {0, " // }\n "}}},
      {"a { b: #{c}; }", Texts{{-1, "a { b: #{c}; }"}, {0, " b: #{c}; "}, {1, "c"}}},
      {"", Texts{{-1, ""}}},
      {"a { /* }", std::nullopt},
      {"}", std::nullopt},
      {"a {", std::nullopt},
      {"a { '\\", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(scope_texts(c.text, StyleDialect::Scss), c.scopes);
  }
}

TEST(StaticStylesheetScopes, IndentedBlocksAreScopes) {
  const std::string_view text = ".x\n  $a: 2\n  b: $a\n.y\n  c: #{d}\n";
  const auto scopes = scopes::collect_static_stylesheet_scopes(text, StyleDialect::Sass);
  ASSERT_TRUE(scopes.has_value());
  ASSERT_EQ(scopes->size(), 4u);
  EXPECT_EQ((*scopes)[1].parent, 0u);
  EXPECT_EQ((*scopes)[3].parent, 2u);
  // A local of .x's block lies in that block, and .y's block is another one.
  const std::size_t local = text.find("$a");
  EXPECT_EQ(scopes::static_stylesheet_innermost_scope(*scopes, local), 1u);
  EXPECT_EQ(scopes::static_stylesheet_innermost_scope(*scopes, text.find("c:")), 2u);
  EXPECT_EQ(scopes::static_stylesheet_innermost_scope(*scopes, text.find("d}")), 3u);
  // Scope ends are exclusive, so the offset just past the text lies in no scope, not even the
  // root.
  EXPECT_EQ(scopes::static_stylesheet_innermost_scope(*scopes, text.size()), std::nullopt);
}

std::vector<zavel_parser::lex::Token> lexed(std::string_view text) {
  return zavel_parser::parse::tokenize(text, StyleDialect::Scss).tokens;
}

TEST(StaticStylesheetTokens, SkipsTriviaFindsValueEndsAndPartners) {
  const auto tokens = lexed(" // c\n x");
  // The blank, the comment and the line break with its indent are three tokens, so `x` is at 3.
  // With only trivia left the result is the token count, which is not a valid index.
  EXPECT_EQ(tokens::static_stylesheet_skip_trivia_tokens(tokens, 0), 3u);
  EXPECT_EQ(tokens::static_stylesheet_skip_trivia_tokens(tokens, tokens.size()), tokens.size());
  const auto trivia = lexed("  /* */ ");
  EXPECT_EQ(tokens::static_stylesheet_skip_trivia_tokens(trivia, 0), trivia.size());

  const struct {
    std::string_view text;
    std::optional<std::string_view> end_at;  // the text from the ending token on
  } values[] = {
      {"a(b;c);d", ";d"},
      {"a)b;", std::nullopt},
      {"[x;y]}", "}"},
      {"a b", std::nullopt},
  };
  for (const auto& c : values) {
    SCOPED_TRACE(c.text);
    const auto tokens = lexed(c.text);
    // A `;` inside brackets does not end a value: `a(b;c);d` ends at the second `;`. There is no
    // end when a closer has no opener, as in `a)b;`, or when the bound comes first, as in `a b`.
    const auto end = tokens::static_stylesheet_value_end_token_until(tokens, 0, tokens.size());
    std::optional<std::string_view> end_at;
    if (end) end_at = c.text.substr(tokens[*end].range.start);
    EXPECT_EQ(end_at, c.end_at);
  }

  const auto nested = lexed("((a)b)");
  // The tokens are `(`, `(`, `a`, `)`, `b`, `)`, so the partner of 0 is 5. Index 2 below is no
  // opener, and `((a)` runs out with one level still open.
  EXPECT_EQ(tokens::static_stylesheet_matching_token_index(nested, 0, SyntaxKind::LeftParen,
                                                           SyntaxKind::RightParen),
            nested.size() - 1);
  EXPECT_EQ(tokens::static_stylesheet_matching_token_index(nested, 2, SyntaxKind::LeftParen,
                                                           SyntaxKind::RightParen),
            std::nullopt);
  EXPECT_EQ(tokens::static_stylesheet_matching_token_index(lexed("((a)"), 0, SyntaxKind::LeftParen,
                                                           SyntaxKind::RightParen),
            std::nullopt);
}

TEST(StaticStylesheetNames, CanonicalVariableAndPublicNames) {
  EXPECT_EQ(names::canonical_static_scss_variable_name("$Font_Size"), "Font-Size");
  EXPECT_EQ(names::canonical_static_scss_variable_name(" $font-size"), "font-size");
  EXPECT_EQ(names::canonical_static_scss_variable_name("font_size"), "font-size");
  // Outer blanks are trimmed before the `$` is dropped and not again afterwards, so the blank
  // behind the `$` stays.
  EXPECT_EQ(names::canonical_static_scss_variable_name("$ a"), " a");
  EXPECT_TRUE(names::static_scss_variable_names_equal("$font_size", " font-size "));
  EXPECT_FALSE(names::static_scss_variable_names_equal("$Font_Size", "$font-size"));

  const struct {
    std::string_view name;
    std::optional<std::string_view> public_name;
  } cases[] = {
      {"$_private", std::nullopt},
      {"$-private", std::nullopt},
      {"$brand_color", "brand-color"},
      {"brand", std::nullopt},
      {"$a", "a"},
      {"$", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // A public name needs the `$` and something after it, and must not start with `-` or `_`;
    // either spelling marks the variable private.
    EXPECT_EQ(names::static_scss_public_module_variable_name(c.name), c.public_name);
  }
  EXPECT_EQ(names::canonical_static_less_mixin_name("  .m() "), ".m()");
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet
