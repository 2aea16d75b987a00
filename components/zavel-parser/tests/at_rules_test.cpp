/*
 * Checks at-rules at two levels: lookups and token scans called directly, and whole parses. The
 * direct tests compare results with literal values. The parsing tests list sources in tables and
 * hand each row to one shared check, which compares the dumped tree, the diagnostics and the
 * root's text. Rows share no state, so their order is free.
 */
#include "zavel-parser/src/extension.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/parse/parser.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-parser/tests/tree_dump.hpp"

#include <gtest/gtest.h>

#include <algorithm>

namespace at_rules_test {
namespace {

using zavel_parser::testing::diagnostics_text;

using zavel_parser::extension::AtRuleBodyForm;
using zavel_parser::extension::AtRuleSpec;
using zavel_parser::parse::ParseResult;
using zavel_syntax::StyleDialect;
using K = zavel_syntax::SyntaxKind;
using D = StyleDialect;

// Exactly one non-empty vendor part may precede `keyframes`: `-webkit-` and even `-X-` match,
// while `@--keyframes` and `@-moz-foo-keyframes` give none.
TEST(AtRuleSpec, TablesFoldCaseOnlyForCss) {
  struct Case {
    std::string_view name;
    // `nullopt`, or `{}` in a row, means that the table lacks the name. A name may be in both
    // tables with different results: `@if` is an `IfRule` here but a `ScssControlIf` below.
    std::optional<AtRuleSpec> css;
    std::optional<AtRuleSpec> scss;
  };
  const Case cases[] = {
      {"@MEDIA", AtRuleSpec{K::MediaRule, AtRuleBodyForm::NestedRules}, std::nullopt},
      {"@-webkit-keyframes", AtRuleSpec{K::KeyframesRule, AtRuleBodyForm::KeyframeBlocks}, {}},
      {"@-X-KEYFRAMES", AtRuleSpec{K::KeyframesRule, AtRuleBodyForm::KeyframeBlocks}, {}},
      {"@--keyframes", std::nullopt, std::nullopt},
      {"@-moz-foo-keyframes", std::nullopt, std::nullopt},
      {"@import", AtRuleSpec{K::ImportRule, AtRuleBodyForm::Statement}, std::nullopt},
      {"@font-feature-values", AtRuleSpec{K::FontFeatureValuesRule, AtRuleBodyForm::NestedRules},
       std::nullopt},
      {"@bottom-right-corner", AtRuleSpec{K::PageMarginRule, AtRuleBodyForm::DeclarationBlock},
       std::nullopt},
      {"@if", AtRuleSpec{K::IfRule, AtRuleBodyForm::NestedRules},
       AtRuleSpec{K::ScssControlIf, AtRuleBodyForm::DeclarationBlock}},
      {"@include", std::nullopt, AtRuleSpec{K::ScssIncludeRule, AtRuleBodyForm::DeclarationBlock}},
      {"@INCLUDE", std::nullopt, std::nullopt},
      {"@use", std::nullopt, AtRuleSpec{K::ScssUseRule, AtRuleBodyForm::Statement}},
      {"@", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(zavel_parser::extension::at_rule_spec(c.name), c.css);
    EXPECT_EQ(zavel_parser::extension::scss_at_rule_spec(c.name), c.scss);
  }
}

TEST(AtRuleSpec, StyleWrappersAndKeyframeSelectors) {
  using zavel_parser::syntax_helpers::style_wrapper_at_rule;
  EXPECT_TRUE(style_wrapper_at_rule("@Media"));
  EXPECT_TRUE(style_wrapper_at_rule("@include"));
  EXPECT_FALSE(style_wrapper_at_rule("@keyframes"));
  EXPECT_FALSE(style_wrapper_at_rule("@mixin"));

  const auto tokens = zavel_parser::parse::tokenize("FROM 50% to 5 x", D::Css).tokens;
  std::vector<bool> valid;
  for (const auto& token : tokens) {
    // Dropping whitespace leaves one flag per word: `FROM`, `50%` and `to` pass, the bare number
    // `5` and the name `x` fail.
    if (token.kind != K::Whitespace) {
      valid.push_back(zavel_parser::syntax_helpers::keyframe_selector_token_is_valid(token));
    }
  }
  EXPECT_EQ(valid, (std::vector<bool>{true, true, true, false, false}));
}

// The at-rule's own node, as written by tree_text, and the diagnostics.
struct Case {
  std::string_view source;
  // Searched for as a substring, so it may stop in the middle of a node and pins only what it
  // spells out. The raw strings need the `t` delimiter because a dumped `")"` would end a plain
  // one.
  std::string_view at_rule;
  // The complete expected list, so the empty default demands a parse without diagnostics. Ranges
  // are half-open offsets into the source: in `@unknown a) b;`, `8..13` covers ` a) b` and leaves
  // out the semicolon.
  std::string_view diagnostics = "";
  D dialect = D::Css;
};

void check(const Case& c) {
  SCOPED_TRACE(c.source);
  const ParseResult result = zavel_parser::parse::parse(c.source, c.dialect);
  const std::string tree = zavel_parser::testing::tree_text(result);
  EXPECT_NE(tree.find(c.at_rule), std::string::npos) << tree;
  EXPECT_EQ(diagnostics_text(result), c.diagnostics);
  // Holds for malformed sources too: a bogus node must still keep every character, or the root's
  // text would no longer equal the input.
  EXPECT_EQ(result.syntax()->root().text(), c.source);
}

TEST(AtRule, BodiesFollowTheirForm) {
  // A semicolon inside parentheses does not end a prelude, as `(b; c)` shows, and a flat block
  // counts nested braces, so the inner `}` of the `@import` row does not close it. `@-viewport`
  // has a hyphen but no vendor name, so its block stays flat tokens.
  const Case cases[] = {
      // A rule list, a flat block after an unknown name or a statement form.
      {"@media screen {a{}}", R"t(RuleList(Rule(SelectorList)t"},
      {"@unknown a (b; c) d { x }",
       R"t(AtRule("@unknown" AtRulePrelude(" " "a" " " "(" "b" ";" " " "c" ")" " " "d" " ") "{" " " "x" " " "}"))t"},
      {"@import 'x.css' { a { b } }", R"t("{" " " "a" " " "{" " " "b" " " "}" " " "}"))))t"},
      {"@unknown a) b;", R"t(AtRule("@unknown" BogusAtRulePrelude(" " "a" ")" " " "b") ";"))t",
       "unreadable syntax@8..13#2;"},
      {"@ x;", R"t(BogusAtRule("@" AtRulePrelude(" " "x") ";"))t", "expected at-rule name@0..1#2;"},
      {"@font-face { src: x }", R"t(AtRule(FontFaceRule("@font-face" " " "{" DeclarationList()t"},
      // A missing semicolon leaves the closing brace to the enclosing rule.
      {".a { @unknown m } .b {}", R"t(AtRule("@unknown" AtRulePrelude(" " "m" " ")))t"},
      // Retired at-rules that published sheets still hold read their blocks
      // as rules or declarations, bare or vendor-prefixed, in any case.
      {"@-moz-document url-prefix() { a { b: c } }",
       R"t(AtRule("@-moz-document" AtRulePrelude(" " "url-prefix" "(" ")" " ") "{" RuleList(" " Rule()t"},
      {"@DOCUMENT x { a {} }", R"t("{" RuleList(" " Rule()t"},
      {"@-ms-viewport { width: device-width }",
       R"t(AtRule("@-ms-viewport" AtRulePrelude(" ") "{" DeclarationList(" " Declaration()t"},
      {"@viewport{zoom:1}", R"t(AtRule("@viewport" "{" DeclarationList(Declaration()t"},
      {"@-viewport{zoom:1}", R"t(AtRule("@-viewport" "{" "zoom" ":" "1" "}"))t"},
  };
  for (const Case& c : cases) check(c);
}

TEST(AtRule, GroupRulesNestedInStyleRulesHoldDeclarations) {
  // The body depends on what encloses the rule: `@media` at the top level holds a `RuleList`, but
  // inside `.a` or the Less block of `@d` a `DeclarationList`.
  const Case cases[] = {
      {".a { @media (x) { color: red; .b {} } }",
       R"t("{" DeclarationList(" " Declaration(PropertyName("color"))t"},
      {".a { @supports (x) { color: red } }", R"t("{" DeclarationList(" " Declaration()t"},
      {"@media x { .a { b: c } }", R"t("{" RuleList(" " Rule()t"},
      {".a\n  @media x\n    b: c", R"t(SassIndentedBlock("" DeclarationList(Declaration()t", "",
       D::Sass},
      {"@d: { @media (x) { b: c } };", R"t("{" DeclarationList(" " Declaration()t", "", D::Less},
  };
  for (const Case& c : cases) check(c);
}

TEST(AtRule, Keyframes) {
  // A bad selector list gets one error, placed on its first token even when that token is valid
  // itself: `from, {` reports `from` at 15..19, and `#{$x} b, c` reports the `#{` at 15..17.
  const Case cases[] = {
      {"@keyframes k { from, 50% { a: b } to {} }",
       R"t("{" " " KeyframeBlock("from" "," " " "50%" " " "{")t"},
      {"@-webkit-keyframes spin { to {} }", R"t(AtRule(KeyframesRule("@-webkit-keyframes")t"},
      {"@keyframes k { from, { } }", R"t(KeyframeBlock("from" "," " " "{")t",
       "invalid keyframe selector@15..19#5;"},
      {"@keyframes k { a b {} }", R"t(KeyframeBlock("a" " " "b" " " "{")t",
       "invalid keyframe selector@15..16#5;"},
      // Selectors stay flat tokens but for their interpolations. A selector
      // pieced together with one is only known once compiled; the others of
      // its list are still checked.
      {"@keyframes k { #{$x} {} }", R"t(KeyframeBlock(Interpolation("#{" "$x" "}") " " "{")t", "",
       D::Scss},
      {"@keyframes k { #{$x} b, c {} }", R"t(KeyframeBlock(Interpolation("#{" "$x" "}") " " "b")t",
       "invalid keyframe selector@15..17#5;", D::Scss},
      {"@keyframes k { from }", R"t(BogusKeyframeBlock("from" " ") "}")t",
       "expected keyframe declaration block@20..21#2;"},
      // An unclosed body ends quietly.
      {"@keyframes k { to {}", R"t(KeyframeBlock("to" " " "{" DeclarationList() "}"))t"},
  };
  for (const Case& c : cases) check(c);
}

TEST(AtRule, IndentedBodies) {
  // The line breaks and spaces inside the last row's raw string are part of the expected dump, so
  // reindenting those lines would break the match.
  const Case cases[] = {
      {"@media screen\n  .a\n    b: c", R"t(SassIndentedBlock("" RuleList(Rule(SelectorList()t", "",
       D::Sass},
      {"@font-face\n  src: x", R"t(SassIndentedBlock("" DeclarationList(Declaration()t", "",
       D::Sass},
      {"@import 'x'\n  y\n  z\nw", R"t(SassIndentedBlock("" "y" "" "
  " "z" "" "
" ""))t",
       "", D::Sass},
  };
  for (const Case& c : cases) check(c);
}

TEST(AtRule, ParenthesizedPreludeCloseIndex) {
  const auto tokens = zavel_parser::parse::tokenize("a (b (c) d) e; (f", D::Css).tokens;
  // Turns a source offset into a token index. The offset must be where a token starts; any other
  // gives `tokens.size()`, which is no valid token.
  const auto index_at = [&](uint32_t offset) {
    return static_cast<std::size_t>(
        std::ranges::find(tokens, offset, [](const auto& token) { return token.range.start; }) -
        tokens.begin());
  };
  using zavel_parser::parse::Parser;
  // The scan starts on the `(` at offset 2, and the pair at 5 and 7 nests inside it, so the match
  // is the `)` at 10.
  const auto close = Parser::parenthesized_prelude_close_index(tokens, index_at(2));
  // Fatal, unlike the other checks, because the next line dereferences `close`.
  ASSERT_TRUE(close);
  EXPECT_EQ(tokens[*close].range.start, 10u);
  // From a plain token the scan runs to the first closing parenthesis.
  EXPECT_EQ(Parser::parenthesized_prelude_close_index(tokens, index_at(0)), close);
  EXPECT_FALSE(Parser::parenthesized_prelude_close_index(tokens, index_at(13)));  // ";"
  EXPECT_FALSE(Parser::parenthesized_prelude_close_index(tokens, index_at(15)));  // never closed
}

}  // namespace
}  // namespace at_rules_test
