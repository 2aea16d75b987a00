/*
 * Checks how the parser treats the part of an at-rule between its keyword and its block or
 * semicolon, in CSS, SCSS, Sass and Less. Table rows pair a source with the text of the at-rule's
 * node and the diagnostics, and a shared helper parses the source and compares only that node, so
 * the surrounding tree can change freely. The rows also fix how bad input is kept: its tokens stay
 * in the tree, often under a Bogus node, and a diagnostic gives the message with a start and end
 * offset. Two tests leave the table: one searches the whole tree text for pieces of it, the other
 * calls the parser's lookahead functions on tokens built by hand.
 */
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/parse/parser.hpp"
#include "zavel-parser/tests/tree_dump.hpp"

#include <gtest/gtest.h>

#include <initializer_list>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace preludes_test {
namespace {

using zavel_parser::testing::diagnostics_text;

using zavel_parser::lex::SyntaxDiagnostic;
using zavel_parser::lex::Token;
using zavel_parser::parse::Parser;
using zavel_parser::parse::ParseResult;
using zavel_syntax::StyleDialect;
using K = zavel_syntax::SyntaxKind;
using D = StyleDialect;

// The node of the first known at-rule: the table kind's node inside AtRule,
// so that the cases do not depend on the trees around it.
std::optional<green_tree::SyntaxNode> first_at_rule_node(const green_tree::SyntaxNode& node) {
  // The search is depth first and tests a node before its descendants, so an outer at-rule wins
  // over one nested in its block. For `@media` holding an indented `@layer a`, the result is the
  // MediaRule, whose text then contains the LayerRule.
  if (zavel_syntax::from_raw(node.kind()) == K::AtRule) {
    const std::vector<green_tree::SyntaxNode> children = node.children();
    // An AtRule without child nodes gives no result here. Control then falls to the loop below,
    // which has nothing to visit, and the caller goes on with the next sibling.
    if (!children.empty()) return children.front();
  }
  for (const green_tree::SyntaxNode& child : node.children()) {
    // The first hit ends the search at every level of the recursion, so later at-rules in the
    // source are not looked at.
    if (auto found = first_at_rule_node(child)) return found;
  }
  return std::nullopt;
}

// One row of a test table. The fields are filled by position, so a row that sets the dialect must
// also write the diagnostics, as an empty string when it expects none. The views point at string
// literals, which live for the whole program; a view of a temporary string would dangle.
struct Case {
  std::string_view source;
  std::string_view rule;  // the at-rule's node as written by tree_text
  // Each entry reads message, `@`, start, `..`, end, `#`, number and a closing semicolon, in the
  // order reported. Offsets count from the start of the source and the end is exclusive: in
  // `@layer a..b;` the range 7..8 is the `a`. An empty range such as 6..6 marks the end of the
  // source.
  std::string_view diagnostics = "";
  D dialect = D::Css;
};

// The first known at-rule's node as written by tree_text; empty when there is none.
std::string first_at_rule_text(const ParseResult& result) {
  std::string text;
  // The result must carry a syntax tree, as it is dereferenced here without a test. A source
  // without a known at-rule leaves the text empty, which fails to match a row's expected node
  // instead of stopping the test run.
  if (const auto rule = first_at_rule_node(result.syntax()->root())) {
    zavel_parser::testing::write_node(*rule, text);
  }
  return text;
}

// Hands first_at_rule_text to the shared checker as the function that turns a parse result into
// text, which is why a row's rule field holds one node and not a whole stylesheet. Every row is
// parsed as a stylesheet, so an at-rule inside a block needs a source that opens that block, such
// as `.x { ... }`.
void check(const Case& c) {
  zavel_parser::testing::check_parse(c.source, c.dialect,
                                     zavel_parser::parse::ParseEntryPoint::Stylesheet, c.rule,
                                     c.diagnostics, first_at_rule_text);
}

// A query owns the white space before it, so the space after `@media` lies inside the first
// MediaQuery and a diagnostic for that query starts at the space. For `@media 1px, print {}` this
// gives 6..7, not the position of `1px`. One bad query does not spoil the list: `print` still
// becomes a normal MediaQuery.
TEST(AtRulePreludes, MediaQueryLists) {
  // The raw strings need the `t` delimiter because the expected trees contain a parenthesis
  // followed by a quote, as in `")"`, which would end a plain raw string. The line break and two
  // spaces in the Sass row are the text of a white space token, so reindenting that literal
  // changes what is expected. In `@media a,,b {}` the first comma separates, while the second, at
  // 9..10, becomes the content of the bogus query, and `b` follows it with no separator between
  // them.
  const Case cases[] = {
      {"@media screen and (min-width: 1px), print {}",
       R"t(MediaRule("@media" MediaQueryList(MediaQuery(" " "screen" " " "and" " " MediaFeature("(" "min-width" ":" " " "1px" ")")) "," MediaQuery(" " "print" " ")) "{" RuleList() "}"))t"},
      {"@media{}", R"t(MediaRule("@media" MediaQueryList(BogusMediaQuery()) "{" RuleList() "}"))t",
       "invalid @media prelude@6..7#5;"},
      // Trivia begin a query, so the query is there but empty.
      {"@media {}",
       R"t(MediaRule("@media" MediaQueryList(BogusMediaQuery(" ")) "{" RuleList() "}"))t",
       "invalid @media prelude@6..7#5;"},
      {"@media", R"t(MediaRule("@media" MediaQueryList(BogusMediaQuery())))t",
       "invalid @media prelude@6..6#5;"},
      {"@media a,,b {}",
       R"t(MediaRule("@media" MediaQueryList(MediaQuery(" " "a") "," BogusMediaQuery(",") MediaQuery("b" " ")) "{" RuleList() "}"))t",
       "invalid @media prelude@9..10#5;"},
      {"@media a,",
       R"t(MediaRule("@media" MediaQueryList(MediaQuery(" " "a") "," BogusMediaQuery())))t",
       "invalid @media prelude@9..9#5;"},
      {"@media a, {}",
       R"t(MediaRule("@media" MediaQueryList(MediaQuery(" " "a") "," BogusMediaQuery(" ")) "{" RuleList() "}"))t",
       "invalid @media prelude@9..10#5;"},
      {"@media 1px, print {}",
       R"t(MediaRule("@media" MediaQueryList(BogusMediaQuery(" " "1px") "," MediaQuery(" " "print" " ")) "{" RuleList() "}"))t",
       "invalid @media prelude@6..7#5;"},
      {"@media a) {}",
       R"t(MediaRule("@media" MediaQueryList(BogusMediaQuery(" " "a" ")" " ")) "{" RuleList() "}"))t",
       "invalid @media prelude@6..7#5;"},
      // Inside a feature, semicolons and commas belong to the feature.
      {"@media (a) and (b;c, d) {}",
       R"t(MediaRule("@media" MediaQueryList(MediaQuery(" " MediaFeature("(" "a" ")") " " "and" " " MediaFeature("(" "b" ";" "c" "," " " "d" ")") " ")) "{" RuleList() "}"))t"},
      // An unclosed feature takes in the rest of the source.
      {"@media (a {}",
       R"t(MediaRule("@media" MediaQueryList(BogusMediaQuery(" " MediaFeature("(" "a" " " "{" "}")))))t",
       "invalid @media prelude@6..7#5;unterminated parenthesized prelude@12..12#2;"},
      {"@media #{$q} and (x: 1) {}",
       R"t(MediaRule("@media" MediaQueryList(MediaQuery(" " Interpolation("#{" "$q" "}") " " "and" " " MediaFeature("(" "x" ":" " " "1" ")") " ")) "{" RuleList() "}"))t",
       "", D::Scss},
      // A Less variable stands for a query or its start.
      {"@media @phone and (x: 1), print {}",
       R"t(MediaRule("@media" MediaQueryList(MediaQuery(" " "@phone" " " "and" " " MediaFeature("(" "x" ":" " " "1" ")")) "," MediaQuery(" " "print" " ")) "{" RuleList() "}"))t",
       "", D::Less},
      {"@media screen\n  @layer a",
       R"t(MediaRule("@media" MediaQueryList(MediaQuery(" " "screen" "
  ")) SassIndentedBlock("" RuleList(AtRule(LayerRule("@layer" " " LayerName("a")))) "")))t",
       "", D::Sass},
  };
  for (const Case& c : cases) check(c);
}

// These rules keep the white space after the keyword beside the condition node, unlike `@media`,
// so a diagnostic starts at the first token after it. When a condition is bad, the whole of it
// becomes one Bogus node and the range covers its first token, not the one at fault: `@container
// (a) or (b) c) {}` reports 11..12, the opening parenthesis.
TEST(AtRulePreludes, ConditionPreludes) {
  // A condition needs a group or a function form: `display: grid` without parentheses is rejected,
  // and so is a container name alone, though `sidebar (min-width: 400px)` passes. For `@scope` the
  // start is required and the end is optional, but a `to` must be followed by an end. `TO` matches
  // as well, so the word is compared without regard to case, and an interpolation can take the
  // place of a group. In `@supports (a {` the open group swallows the brace, so there is no block
  // and a second diagnostic stands at the end of the source, 14..14.
  const Case cases[] = {
      {"@supports not (display: grid) {}",
       R"t(SupportsRule("@supports" " " SupportsCondition("not" " " "(" "display" ":" " " "grid" ")" " ") "{" RuleList() "}"))t"},
      {"@supports selector(.a) {}",
       R"t(SupportsRule("@supports" " " SupportsCondition("selector" "(" "." "a" ")" " ") "{" RuleList() "}"))t"},
      {"@supports not not selector(a) {}",
       R"t(SupportsRule("@supports" " " SupportsCondition("not" " " "not" " " "selector" "(" "a" ")" " ") "{" RuleList() "}"))t"},
      {"@supports display: grid {}",
       R"t(SupportsRule("@supports" " " BogusSupportsCondition("display" ":" " " "grid" " ") "{" RuleList() "}"))t",
       "invalid @supports prelude@10..17#5;"},
      {"@supports not a {}",
       R"t(SupportsRule("@supports" " " BogusSupportsCondition("not" " " "a" " ") "{" RuleList() "}"))t",
       "invalid @supports prelude@10..13#5;"},
      {"@supports (a {",
       R"t(SupportsRule("@supports" " " BogusSupportsCondition("(" "a" " " "{")))t",
       "invalid @supports prelude@10..11#5;unterminated parenthesized prelude@14..14#2;"},
      {"@supports {}",
       R"t(SupportsRule("@supports" " " BogusSupportsCondition() "{" RuleList() "}"))t",
       "invalid @supports prelude@10..11#5;"},
      {"@supports", R"t(SupportsRule("@supports" BogusSupportsCondition()))t",
       "invalid @supports prelude@9..9#5;"},
      {"@container sidebar (min-width: 400px) {}",
       R"t(ContainerRule("@container" " " ContainerCondition("sidebar" " " "(" "min-width" ":" " " "400px" ")" " ") "{" RuleList() "}"))t"},
      {"@container style(--x: 1) {}",
       R"t(ContainerRule("@container" " " ContainerCondition("style" "(" "--x" ":" " " "1" ")" " ") "{" RuleList() "}"))t"},
      {"@container a style(b) {}",
       R"t(ContainerRule("@container" " " ContainerCondition("a" " " "style" "(" "b" ")" " ") "{" RuleList() "}"))t"},
      {"@container sidebar {}",
       R"t(ContainerRule("@container" " " BogusContainerCondition("sidebar" " ") "{" RuleList() "}"))t",
       "invalid @container prelude@11..18#5;"},
      {"@container (a) or (b) c) {}",
       R"t(ContainerRule("@container" " " BogusContainerCondition("(" "a" ")" " " "or" " " "(" "b" ")" " " "c" ")" " ") "{" RuleList() "}"))t",
       "invalid @container prelude@11..12#5;"},
      {"@scope (.a) to (.b) {}",
       R"t(ScopeRule("@scope" " " ScopeRange("(" "." "a" ")" " " "to" " " "(" "." "b" ")" " ") "{" RuleList() "}"))t"},
      {"@scope (.a) {}",
       R"t(ScopeRule("@scope" " " ScopeRange("(" "." "a" ")" " ") "{" RuleList() "}"))t"},
      {"@scope (.a) TO #{$b} {}",
       R"t(ScopeRule("@scope" " " ScopeRange("(" "." "a" ")" " " "TO" " " Interpolation("#{" "$b" "}") " ") "{" RuleList() "}"))t",
       "", D::Scss},
      {"@scope to (.b) {}",
       R"t(ScopeRule("@scope" " " BogusScopeRange("to" " " "(" "." "b" ")" " ") "{" RuleList() "}"))t",
       "invalid @scope prelude@7..9#5;"},
      {"@scope {}", R"t(ScopeRule("@scope" " " BogusScopeRange() "{" RuleList() "}"))t",
       "invalid @scope prelude@7..8#5;"},
      {"@scope (.a) to {}",
       R"t(ScopeRule("@scope" " " BogusScopeRange("(" "." "a" ")" " " "to" " ") "{" RuleList() "}"))t",
       "invalid @scope prelude@7..8#5;"},
      {"@scope (.a) b {}",
       R"t(ScopeRule("@scope" " " BogusScopeRange("(" "." "a" ")" " " "b" " ") "{" RuleList() "}"))t",
       "invalid @scope prelude@7..8#5;"},
      {"@scope (.a) to (.b) c {}",
       R"t(ScopeRule("@scope" " " BogusScopeRange("(" "." "a" ")" " " "to" " " "(" "." "b" ")" " " "c" " ") "{" RuleList() "}"))t",
       "invalid @scope prelude@7..8#5;"},
  };
  for (const Case& c : cases) check(c);
}

// The whole comma-separated list is one LayerName node and is judged as a whole, so one bad name
// makes all of it a BogusLayerName. The range still covers the first token: `@layer a, b c;`
// reports 7..8, the `a`, although the extra `c` is what breaks the list.
TEST(AtRulePreludes, LayerPreludes) {
  // An empty prelude is accepted only in front of a block. With a semicolon or the end of the
  // source next, an empty BogusLayerName is made, reported on the semicolon at 6..7 or as the
  // empty range 6..6. With an interpolation in the prelude, the SCSS row accepts `#{$a}.b c`,
  // although plain names separated by a space are rejected.
  const Case cases[] = {
      {"@layer a.b, c;", R"t(LayerRule("@layer" " " LayerName("a" "." "b" "," " " "c") ";"))t"},
      {"@layer a {}", R"t(LayerRule("@layer" " " LayerName("a" " ") "{" RuleList() "}"))t"},
      {"@layer #{$a}.b c;",
       R"t(LayerRule("@layer" " " LayerName(Interpolation("#{" "$a" "}") "." "b" " " "c") ";"))t",
       "", D::Scss},
      {"@layer a..b;", R"t(LayerRule("@layer" " " BogusLayerName("a" "." "." "b") ";"))t",
       "invalid @layer prelude@7..8#5;"},
      {"@layer a,;", R"t(LayerRule("@layer" " " BogusLayerName("a" ",") ";"))t",
       "invalid @layer prelude@7..8#5;"},
      {"@layer .a;", R"t(LayerRule("@layer" " " BogusLayerName("." "a") ";"))t",
       "invalid @layer prelude@7..8#5;"},
      {"@layer a, b c;", R"t(LayerRule("@layer" " " BogusLayerName("a" "," " " "b" " " "c") ";"))t",
       "invalid @layer prelude@7..8#5;"},
      {"@layer;", R"t(LayerRule("@layer" BogusLayerName() ";"))t",
       "invalid @layer prelude@6..7#5;"},
      {"@layer", R"t(LayerRule("@layer" BogusLayerName()))t", "invalid @layer prelude@6..6#5;"},
      // An anonymous layer block.
      {"@layer {}", R"t(LayerRule("@layer" " " "{" RuleList() "}"))t"},
  };
  for (const Case& c : cases) check(c);
}

// Two ways of keeping a bad prelude meet here. `@page` turns it into a BogusAtRulePrelude, while
// `@keyframes`, `@property`, `@charset` and `@namespace` keep an ordinary AtRulePrelude, so for
// these the diagnostic is the only sign of the error. The leading space differs too: it lies
// inside the prelude node for the second group but beside it for `@page` and `@font-face`.
TEST(AtRulePreludes, NamePreludes) {
  // Name rules pull in opposite directions: `@property` wants a name that starts with two dashes
  // and rejects `x`, while `@counter-style` accepts `x` and rejects `--x`. White space alone
  // counts as a prelude, so `@property {}` has a node holding one space and a diagnostic at 9..10,
  // while `@property{}` has neither. The kind of block depends on the rule: some hold a
  // DeclarationList, `@font-feature-values` and `@starting-style` a RuleList, and an empty
  // `@keyframes` block just its braces.
  const Case cases[] = {
      {"@keyframes 'a b' {}",
       R"t(KeyframesRule("@keyframes" AtRulePrelude(" " "'a b'" " ") "{" "}"))t"},
      {"@keyframes a;", R"t(KeyframesRule("@keyframes" AtRulePrelude(" " "a") ";"))t"},
      // Recorded at the white space after the at-keyword.
      {"@keyframes a b {}",
       R"t(KeyframesRule("@keyframes" AtRulePrelude(" " "a" " " "b" " ") "{" "}"))t",
       "invalid @keyframes name@10..11#5;"},
      {"@keyframes{}", R"t(KeyframesRule("@keyframes" "{" "}"))t",
       "invalid @keyframes name@10..11#5;"},
      {"@page :first {}",
       R"t(PageRule("@page" " " AtRulePrelude(":" "first" " ") "{" DeclarationList() "}"))t"},
      {"@page a:left, b {}",
       R"t(PageRule("@page" " " AtRulePrelude("a" ":" "left" "," " " "b" " ") "{" DeclarationList() "}"))t"},
      {"@page a, :left:first {}",
       R"t(PageRule("@page" " " AtRulePrelude("a" "," " " ":" "left" ":" "first" " ") "{" DeclarationList() "}"))t"},
      {"@page {}", R"t(PageRule("@page" " " "{" DeclarationList() "}"))t"},
      {"@page a b {}",
       R"t(PageRule("@page" " " BogusAtRulePrelude("a" " " "b" " ") "{" DeclarationList() "}"))t",
       "invalid @page prelude@6..7#5;"},
      {"@page a, {}",
       R"t(PageRule("@page" " " BogusAtRulePrelude("a" "," " ") "{" DeclarationList() "}"))t",
       "invalid @page prelude@6..7#5;"},
      {"@page a:;", R"t(PageRule("@page" " " BogusAtRulePrelude("a" ":") ";"))t",
       "invalid @page prelude@6..7#5;"},
      {"@page a:left b {}",
       R"t(PageRule("@page" " " BogusAtRulePrelude("a" ":" "left" " " "b" " ") "{" DeclarationList() "}"))t",
       "invalid @page prelude@6..7#5;"},
      {"@property{}", R"t(PropertyRule("@property" "{" DeclarationList() "}"))t"},
      {"@property --x {}",
       R"t(PropertyRule("@property" AtRulePrelude(" " "--x" " ") "{" DeclarationList() "}"))t"},
      {"@property {}",
       R"t(PropertyRule("@property" AtRulePrelude(" ") "{" DeclarationList() "}"))t",
       "invalid @property name@9..10#5;"},
      {"@property x {}",
       R"t(PropertyRule("@property" AtRulePrelude(" " "x" " ") "{" DeclarationList() "}"))t",
       "invalid @property name@9..10#5;"},
      {"@counter-style x {}",
       R"t(CounterStyleRule("@counter-style" AtRulePrelude(" " "x" " ") "{" DeclarationList() "}"))t"},
      {"@counter-style --x {}",
       R"t(CounterStyleRule("@counter-style" AtRulePrelude(" " "--x" " ") "{" DeclarationList() "}"))t",
       "invalid @counter-style name@14..15#5;"},
      {"@font-palette-values --x {}",
       R"t(FontPaletteValuesRule("@font-palette-values" AtRulePrelude(" " "--x" " ") "{" DeclarationList() "}"))t"},
      {"@position-try x {}",
       R"t(PositionTryRule("@position-try" AtRulePrelude(" " "x" " ") "{" DeclarationList() "}"))t",
       "invalid at-rule custom property name@13..14#5;"},
      {"@color-profile #{$x} {}",
       R"t(ColorProfileRule("@color-profile" AtRulePrelude(" " Interpolation("#{" "$x" "}") " ") "{" DeclarationList() "}"))t",
       "", D::Scss},
      {"@font-feature-values Font One {}",
       R"t(FontFeatureValuesRule("@font-feature-values" AtRulePrelude(" " "Font" " " "One" " ") "{" RuleList() "}"))t"},
      {"@font-feature-values 1 {}",
       R"t(FontFeatureValuesRule("@font-feature-values" AtRulePrelude(" " "1" " ") "{" RuleList() "}"))t",
       "invalid @font-feature-values family name@20..21#5;"},
      {"@font-feature-values{}",
       R"t(FontFeatureValuesRule("@font-feature-values" "{" RuleList() "}"))t",
       "invalid @font-feature-values family name@20..21#5;"},
      {"@charset \"utf-8\";", R"t(CharsetRule("@charset" AtRulePrelude(" " ""utf-8"") ";"))t"},
      {"@charset utf-8;", R"t(CharsetRule("@charset" AtRulePrelude(" " "utf-8") ";"))t",
       "invalid @charset prelude@8..9#5;"},
      {"@charset 'a' b;", R"t(CharsetRule("@charset" AtRulePrelude(" " "'a'" " " "b") ";"))t",
       "invalid @charset prelude@8..9#5;"},
      {"@charset", R"t(CharsetRule("@charset"))t", "invalid @charset prelude@8..8#5;"},
      {"@namespace svg url(http://x);",
       R"t(NamespaceRule("@namespace" AtRulePrelude(" " "svg" " " "url(http://x)") ";"))t"},
      {"@namespace --p 'x';",
       R"t(NamespaceRule("@namespace" AtRulePrelude(" " "--p" " " "'x'") ";"))t"},
      {"@namespace url ('x');",
       R"t(NamespaceRule("@namespace" AtRulePrelude(" " "url" " " "(" "'x'" ")") ";"))t"},
      {"@namespace svg;", R"t(NamespaceRule("@namespace" AtRulePrelude(" " "svg") ";"))t",
       "invalid @namespace prelude@10..11#5;"},
      {"@namespace 1;", R"t(NamespaceRule("@namespace" AtRulePrelude(" " "1") ";"))t",
       "invalid @namespace prelude@10..11#5;"},
      {"@font-face {}", R"t(FontFaceRule("@font-face" " " "{" DeclarationList() "}"))t"},
      {"@font-face x {}",
       R"t(FontFaceRule("@font-face" " " AtRulePrelude("x" " ") "{" DeclarationList() "}"))t",
       "unexpected at-rule prelude@11..12#5;"},
      {"@starting-style {}", R"t(StartingStyleRule("@starting-style" " " "{" RuleList() "}"))t"},
      // No prelude grammar of its own: the generic prelude, unchecked.
      {"@function --f(x) {}",
       R"t(FunctionRule("@function" AtRulePrelude(" " "--f" "(" "x" ")" " ") "{" DeclarationList() "}"))t"},
  };
  for (const Case& c : cases) check(c);
}

// An import is a source, then optional layer and supports parts in either order, then media
// queries. Each part gets its own node and its own diagnostic, so a bad layer part leaves the
// source before it and the queries after it intact. The range of a bad part covers its keyword
// alone: 12..17 is `layer` and 12..20 is `supports`, whatever went wrong inside the parentheses.
TEST(AtRulePreludes, ImportPreludes) {
  // The same text can parse differently by dialect. In SCSS the comma in `'a', url(b.css)`
  // separates two sources. In CSS, `'a', 'b'` has one source and the rest is read as media: the
  // comma at 11..12 forms one bogus query and the space with `'b'` another, hence two diagnostics,
  // the second starting at the space, 12..13. A bare `layer` is complete by itself, but a bare
  // `supports` is not.
  const Case cases[] = {
      {"@import url(a.css) layer(base.x) supports(display: grid) screen;",
       R"t(ImportRule("@import" " " UrlValue("url(a.css)") " " LayerName("layer" "(" "base" "." "x" ")") " " SupportsCondition("supports" "(" "display" ":" " " "grid" ")") " " MediaQueryList(MediaQuery("screen")) ";"))t"},
      {"@import 'a' supports(a) layer;",
       R"t(ImportRule("@import" " " "'a'" " " SupportsCondition("supports" "(" "a" ")") " " LayerName("layer") ";"))t"},
      // Sass imports several sources in one rule; CSS reads the rest as media.
      {"@import 'a', url(b.css) screen;",
       R"t(ImportRule("@import" " " "'a'" "," " " UrlValue("url(b.css)") " " MediaQueryList(MediaQuery("screen")) ";"))t",
       "", D::Scss},
      {"@import 'a', 'b';",
       R"t(ImportRule("@import" " " "'a'" MediaQueryList(BogusMediaQuery(",") BogusMediaQuery(" " "'b'")) ";"))t",
       "invalid @media prelude@11..12#5;invalid @media prelude@12..13#5;"},
      {"@import 'a' screen, print;",
       R"t(ImportRule("@import" " " "'a'" " " MediaQueryList(MediaQuery("screen") "," MediaQuery(" " "print")) ";"))t"},
      {"@import #{$a} screen;",
       R"t(ImportRule("@import" " " Interpolation("#{" "$a" "}") " " MediaQueryList(MediaQuery("screen")) ";"))t",
       "", D::Scss},
      {"@import 'a' layer();",
       R"t(ImportRule("@import" " " "'a'" " " BogusLayerName("layer" "(" ")") ";"))t",
       "invalid @import layer tail@12..17#5;"},
      {"@import 'a' layer(a b);",
       R"t(ImportRule("@import" " " "'a'" " " BogusLayerName("layer" "(" "a" " " "b" ")") ";"))t",
       "invalid @import layer tail@12..17#5;"},
      {"@import 'a' layer(a.);",
       R"t(ImportRule("@import" " " "'a'" " " BogusLayerName("layer" "(" "a" "." ")") ";"))t",
       "invalid @import layer tail@12..17#5;"},
      // A semicolon inside the group makes the part invalid, and the group
      // takes it in.
      {"@import 'a' layer(a;",
       R"t(ImportRule("@import" " " "'a'" " " BogusLayerName("layer" "(" "a" ";")))t",
       "invalid @import layer tail@12..17#5;unterminated parenthesized prelude@20..20#2;"},
      // After white space the group is checked but read as a media query.
      {"@import 'a' layer (a) screen;",
       R"t(ImportRule("@import" " " "'a'" " " LayerName("layer") " " MediaQueryList(MediaQuery(MediaFeature("(" "a" ")") " " "screen")) ";"))t"},
      {"@import 'a' layer (a b);",
       R"t(ImportRule("@import" " " "'a'" " " BogusLayerName("layer") " " MediaQueryList(MediaQuery(MediaFeature("(" "a" " " "b" ")"))) ";"))t",
       "invalid @import layer tail@12..17#5;"},
      {"@import 'a' supports();",
       R"t(ImportRule("@import" " " "'a'" " " BogusSupportsCondition("supports" "(" ")") ";"))t",
       "invalid @import supports tail@12..20#5;"},
      {"@import 'a' supports;",
       R"t(ImportRule("@import" " " "'a'" " " BogusSupportsCondition("supports") ";"))t",
       "invalid @import supports tail@12..20#5;"},
      {"@import foo;", R"t(ImportRule("@import" " " BogusAtRulePrelude("foo") ";"))t",
       "invalid @import source@8..11#5;"},
      {"@import;", R"t(ImportRule("@import" BogusAtRulePrelude() ";"))t",
       "invalid @import source@7..8#5;"},
      {"@import 'a' 1px;",
       R"t(ImportRule("@import" " " "'a'" " " MediaQueryList(BogusMediaQuery("1px")) ";"))t",
       "invalid @media prelude@12..15#5;"},
      {"@import (reference) 'a.less';",
       R"t(ImportRule("@import" " " AtRulePrelude("(" "reference" ")") " " "'a.less'" ";"))t", "",
       D::Less},
      // Import options are Less only.
      {"@import (reference) 'a.css';",
       R"t(ImportRule("@import" " " BogusAtRulePrelude("(" "reference" ")" " " "'a.css'") ";"))t",
       "invalid @import source@8..9#5;"},
  };
  for (const Case& c : cases) check(c);
}

// The source as a call of `url`, whose tree belongs to the function grammar.
TEST(AtRulePreludes, ImportSourceAsUrlCall) {
  // The quoted address makes the tokenizer yield a function call; the unquoted `url(a.css)` in the
  // table above is a single token directly inside UrlValue.
  const ParseResult result = zavel_parser::parse::parse("@import url('a.css') print;", D::Css);
  const std::string tree = zavel_parser::testing::tree_text(result);
  // Only the text up to the opening parenthesis is compared. How the argument is nested belongs to
  // the function grammar, so a change there does not break this test.
  EXPECT_NE(tree.find(R"t(ImportRule("@import" " " UrlValue(FunctionCall("url" "(")t"),
            std::string::npos)
      << tree;
  // The piece starts at the closing parenthesis of the call, then closes FunctionCall and
  // UrlValue. It shows that the media query comes after the source and is not drawn into its
  // arguments.
  EXPECT_NE(tree.find(R"t(")")) " " MediaQueryList(MediaQuery("print")) ";"))t"), std::string::npos)
      << tree;
  EXPECT_EQ(diagnostics_text(result), "");
}

// A valid prelude is a name starting with two dashes, or an interpolation, followed by something
// that can begin a media query. The queries stay plain tokens in one AtRulePrelude: `--a screen,
// print` yields no MediaQueryList, unlike `@media`.
TEST(AtRulePreludes, CustomMediaPreludes) {
  // The name alone is not enough, and neither is a name followed by `1`. Both report 14..17, the
  // `--a`, as the range covers the first prelude token even when the fault lies after it. With no
  // prelude at all the range falls on the semicolon, 13..14.
  const Case cases[] = {
      {"@custom-media --narrow (max-width: 30em);",
       R"t(CustomMediaRule("@custom-media" " " AtRulePrelude("--narrow" " " "(" "max-width" ":" " " "30em" ")") ";"))t"},
      {"@custom-media --a screen, print;",
       R"t(CustomMediaRule("@custom-media" " " AtRulePrelude("--a" " " "screen" "," " " "print") ";"))t"},
      {"@custom-media #{$a} (x);",
       R"t(CustomMediaRule("@custom-media" " " AtRulePrelude(Interpolation("#{" "$a" "}") " " "(" "x" ")") ";"))t",
       "", D::Scss},
      {"@custom-media narrow (max-width: 30em);",
       R"t(CustomMediaRule("@custom-media" " " BogusAtRulePrelude("narrow" " " "(" "max-width" ":" " " "30em" ")") ";"))t",
       "invalid @custom-media prelude@14..20#5;"},
      {"@custom-media --a;",
       R"t(CustomMediaRule("@custom-media" " " BogusAtRulePrelude("--a") ";"))t",
       "invalid @custom-media prelude@14..17#5;"},
      {"@custom-media --a 1;",
       R"t(CustomMediaRule("@custom-media" " " BogusAtRulePrelude("--a" " " "1") ";"))t",
       "invalid @custom-media prelude@14..17#5;"},
      {"@custom-media;", R"t(CustomMediaRule("@custom-media" BogusAtRulePrelude() ";"))t",
       "invalid @custom-media prelude@13..14#5;"},
      // Only a semicolon ends the balance test: the stray parenthesis after
      // the brace counts.
      {"@custom-media --a (x) { ) };",
       R"t(CustomMediaRule("@custom-media" " " BogusAtRulePrelude("--a" " " "(" "x" ")" " ") "{" " " ")" " " "}"))t",
       "invalid @custom-media prelude@14..17#5;"},
  };
  for (const Case& c : cases) check(c);
}

// A statement without its semicolon ends before the brace that closes the
// enclosing block, which the block then takes.
TEST(AtRulePreludes, PreludeStopsBeforeTheEnclosingBlockCloser) {
  // The brace of `.x` must be missing from each expected node, or the outer block would lose its
  // closer. White space before that brace still goes to the at-rule. `@layer }` is an error where
  // `@layer {}` is not, because no block follows, and the range 12..13 is the outer brace itself.
  // The last row shows that a closing brace stops the prelude even with no block open.
  const Case cases[] = {
      {".x { @media screen }",
       R"t(MediaRule("@media" MediaQueryList(MediaQuery(" " "screen" " "))))t"},
      {".x { @media }", R"t(MediaRule("@media" MediaQueryList(BogusMediaQuery(" "))))t",
       "invalid @media prelude@11..12#5;"},
      {".x { @supports (a) }",
       R"t(SupportsRule("@supports" " " SupportsCondition("(" "a" ")" " ")))t"},
      {".x { @layer }", R"t(LayerRule("@layer" " " BogusLayerName()))t",
       "invalid @layer prelude@12..13#5;"},
      {".x { @import 'a' }", R"t(ImportRule("@import" " " "'a'" " "))t"},
      {".x { @page a }", R"t(PageRule("@page" " " AtRulePrelude("a" " ")))t"},
      {".x { @custom-media --a (x) }",
       R"t(CustomMediaRule("@custom-media" " " AtRulePrelude("--a" " " "(" "x" ")" " ")))t"},
      // Inside a group the brace is part of the group.
      {".x { @supports (a }) }",
       R"t(SupportsRule("@supports" " " SupportsCondition("(" "a" " " "}" ")" " ")))t"},
      {"@font-face x}", R"t(FontFaceRule("@font-face" " " AtRulePrelude("x")))t",
       "unexpected at-rule prelude@11..12#5;"},
  };
  for (const Case& c : cases) check(c);
}

// Tokens for the lookahead tests; the tokenizer never produces the keyword
// kinds, which the lookaheads still accept.
std::vector<Token> tokens_of(std::initializer_list<std::pair<std::string_view, K>> items) {
  // Lays the texts end to end as if they were one source: `not`, a space and `(` get the ranges
  // 0..3, 3..4 and 4..5. No end token is appended, so a lookahead can run past the last element.
  std::vector<Token> tokens;
  uint32_t offset = 0;
  for (const auto& [text, kind] : items) {
    const uint32_t end = offset + static_cast<uint32_t>(text.size());
    // The token keeps a bare pointer to the text and takes its length from the range. The items
    // must therefore be string literals or other text that outlives the tokens. The pointers do
    // not lead into one shared buffer, although the offsets read as if they did.
    tokens.push_back(Token{text.data(), {offset, end}, kind});
    offset = end;
  }
  return tokens;
}

// A lookahead gets an index and the kind of the token there, and answers whether a prelude part
// can begin at that place. The media and container versions are called with the token list, while
// the supports version reads the tokens of a Parser object, so that one has to be built first.
TEST(AtRulePreludes, ConditionStartLookaheads) {
  const std::vector<Token> not_group =
      tokens_of({{"not", K::KeywordNot}, {" ", K::Whitespace}, {"(", K::LeftParen}});
  const std::vector<Token> only_number =
      tokens_of({{"only", K::KeywordOnly}, {" ", K::Whitespace}, {"1", K::Number}});
  const std::vector<Token> ident_group =
      tokens_of({{"a", K::Ident}, {" ", K::Whitespace}, {"(", K::LeftParen}});
  const std::vector<Token> ident_ident = tokens_of({{"a", K::Ident}, {"b", K::Ident}});

  EXPECT_TRUE(Parser::media_query_starts_at(not_group, 0, K::KeywordNot));
  EXPECT_FALSE(Parser::media_query_starts_at(only_number, 0, K::KeywordOnly));
  // Index 3 equals the size of the list, so there is no token to read and the Eof kind passed in
  // stands for the end.
  EXPECT_FALSE(Parser::media_query_starts_at(not_group, 3, K::Eof));

  EXPECT_TRUE(Parser::container_condition_starts_at(not_group, 0, K::KeywordNot));
  // A name counts as a start only when a group follows it. Here `a`, a space and `(` pass, while
  // in the next check `a` followed by `b` does not.
  EXPECT_TRUE(Parser::container_condition_starts_at(ident_group, 0, K::Ident));
  EXPECT_FALSE(Parser::container_condition_starts_at(ident_ident, 0, K::Ident));
  EXPECT_FALSE(Parser::container_condition_starts_at(only_number, 2, K::Number));

  // Covers several steps in one list: a `not` given as a keyword kind, a second one given as an
  // identifier in capitals, then `selector` directly before its parenthesis. The answer is true
  // only if repeated `not` words are skipped and compared without regard to case.
  const Parser supports(tokens_of({{"not", K::KeywordNot},
                                   {" ", K::Whitespace},
                                   {"NOT", K::Ident},
                                   {" ", K::Whitespace},
                                   {"selector", K::Ident},
                                   {"(", K::LeftParen}}),
                        {}, {}, D::Css, green_tree::NodeCache());
  EXPECT_TRUE(supports.supports_condition_starts_at(0, K::KeywordNot));
  // The word after `not` is a plain name with no parenthesis, so no condition starts here. This is
  // the lookahead side of the `@supports not a {}` row.
  const Parser not_word(tokens_of({{"not", K::Ident}, {" ", K::Whitespace}, {"a", K::Ident}}), {},
                        {}, D::Css, green_tree::NodeCache());
  EXPECT_FALSE(not_word.supports_condition_starts_at(0, K::Ident));
  // The list ends after the white space, so skipping `not` leads to the end of the tokens, and the
  // lookahead has to answer false there.
  const Parser lone_not(tokens_of({{"not", K::Ident}, {" ", K::Whitespace}}), {}, {}, D::Css,
                        green_tree::NodeCache());
  EXPECT_FALSE(lone_not.supports_condition_starts_at(0, K::Ident));
}

}  // namespace
}  // namespace preludes_test
