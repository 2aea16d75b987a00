/*
 * Checks how the at-keywords of a parsed style sheet become facts with a name, a byte range and an
 * optional kind. A helper parses a source and converts its at-keyword tokens in order, and the
 * tests compare the result with expected values. The last test calls the conversion directly, so
 * that it can pass ranges that do not fit the text.
 */
#include "zavel-parser/src/facts/at_rules.hpp"

#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zavel_parser::facts::ParsedAtRuleFact;
using zavel_parser::facts::at_rules::at_rule_fact_from_cst_token;
using D = zavel_syntax::StyleDialect;
using K = zavel_syntax::SyntaxKind;

// The facts of every at-keyword of the parse, as the fact driver makes them.
std::vector<ParsedAtRuleFact> at_rule_facts(std::string_view source, D dialect) {
  const zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(source, dialect);
  std::vector<ParsedAtRuleFact> facts;
  for (const zavel_parser::parse::SyntaxTokenView& view : result.token_views()) {
    if (view.kind != K::AtKeyword) continue;
    facts.push_back(at_rule_fact_from_cst_token(source, view.start, view.end, dialect));
  }
  return facts;
}

// A known name comes back in lower case with its kind, while an unknown one keeps its spelling and
// has no kind.
TEST(AtRuleFacts, NamesAndKindsComeFromTheTables) {
  struct Case {
    std::string_view source;
    D dialect;
    std::string_view name;
    std::optional<K> kind;
  };
  const Case cases[] = {
      {"@Media screen {}", D::Css, "@media", K::MediaRule},
      {"@-WEBKIT-Keyframes a {}", D::Css, "@-webkit-keyframes", K::KeyframesRule},
      {"@KEYFRAMES a {}", D::Less, "@keyframes", K::KeyframesRule},
      {"@Unknown-Thing x;", D::Css, "@Unknown-Thing", std::nullopt},
      {"a { @include m; }", D::Scss, "@include", K::ScssIncludeRule},
      {"a\n  @include m\n", D::Sass, "@include", K::ScssIncludeRule},
      // The SCSS table compares exactly, and serves SCSS and Sass only.
      {"a { @Include m; }", D::Scss, "@Include", std::nullopt},
      {"a { @include m; }", D::Css, "@include", std::nullopt},
      {"@mixin m {}", D::Css, "@mixin", std::nullopt},
      // A name in both tables is a CSS at-rule.
      {"@IF $a {}", D::Scss, "@if", K::IfRule},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const std::vector<ParsedAtRuleFact> facts = at_rule_facts(c.source, c.dialect);
    // A wrong count has to end the test here, since the lines below read facts[0].
    ASSERT_EQ(facts.size(), 1u);
    EXPECT_EQ(facts[0].name, c.name);
    EXPECT_EQ(facts[0].kind, c.kind);
    // The range covers the keyword with its @. Lower-casing keeps the length, so the name's size
    // gives the end: in "a { @include m; }" the @ is at 4 and the end is 4 + 8 = 12.
    const auto start = static_cast<uint32_t>(c.source.find('@'));
    EXPECT_EQ(facts[0].start, start);
    EXPECT_EQ(facts[0].end, start + c.name.size());
  }
}

TEST(AtRuleFacts, OneFactPerAtKeywordInSourceOrder) {
  const std::vector<ParsedAtRuleFact> facts =
      at_rule_facts("@charset \"x\"; @media a { @supports (b: c) { @foo; } }", D::Css);
  std::vector<std::string> names;
  for (const ParsedAtRuleFact& fact : facts) names.push_back(fact.name);
  EXPECT_EQ(names, (std::vector<std::string>{"@charset", "@media", "@supports", "@foo"}));
}

TEST(AtRuleFacts, RangeOffCharactersGivesAnEmptyName) {
  // Four bytes: @ at 0, m at 1, é at 2 and 3. The range 0 to 3 cuts é in half and 2 to 9 runs past
  // the end; both keep their offsets but lose name and kind.
  constexpr std::string_view source = "@m\xc3\xa9";  // "@mé"
  EXPECT_EQ(at_rule_fact_from_cst_token(source, 0, 3, D::Css),
            (ParsedAtRuleFact{.name = "", .start = 0, .end = 3, .kind = std::nullopt}));
  EXPECT_EQ(at_rule_fact_from_cst_token(source, 2, 9, D::Css),
            (ParsedAtRuleFact{.name = "", .start = 2, .end = 9, .kind = std::nullopt}));
}

}  // namespace
