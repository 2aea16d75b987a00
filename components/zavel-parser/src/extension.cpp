/*
 * Maps variable tokens and at-keywords to syntax kinds and, for at-rules, to the form of their
 * body. The functions keep no state and read constant tables. CSS names are compared without
 * regard to letter case, SCSS names exactly. `@if`, `@else` and `@function` stand in both tables
 * with different kinds, so the result depends on which lookup the caller asks. `at_rule_spec`
 * gives none for a name it lacks, whereas `legacy_at_rule_body_form` gives a form for any text.
 */
#include "zavel-parser/src/extension.hpp"

#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>
#include <cstddef>

namespace zavel_parser::extension {

using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;

// The first character alone decides, together with the dialect: `$x` is a variable in SCSS and
// none in CSS. In Less even `@media` gives `LessVariable`, so a caller has to tell at-rules from
// variables by other means.
std::optional<SyntaxKind> DialectExtension::classify_variable_token(StyleDialect dialect,
                                                                    std::string_view text) {
  // `front` on an empty view is undefined, so this test must come first.
  if (text.empty()) return std::nullopt;
  switch (dialect) {
  case StyleDialect::Scss:
  case StyleDialect::Sass:
    if (text.front() == '$') return SyntaxKind::ScssVariable;
    return std::nullopt;
  case StyleDialect::Less:
    if (text.front() == '@') return SyntaxKind::LessVariable;
    return std::nullopt;
  case StyleDialect::Css:
    return std::nullopt;
  }
  // Reached for a dialect value that no case names, so that the function returns on every path.
  return std::nullopt;
}

namespace {

using Form = AtRuleBodyForm;

// A row of the lookup tables. The name includes the `@` and is spelled in lower case, as the
// lookups compare it with the whole at-keyword.
struct NamedAtRule {
  std::string_view name;
  AtRuleSpec spec;
};

// Searched from the top, and since the names are distinct their order does not affect the result.
// Vendor forms of `@keyframes` have no row; `is_vendor_keyframes` recognises them. The page margin
// names share one kind, so the node kind alone does not tell which margin it is.
constexpr NamedAtRule CSS_AT_RULES[] = {
    {"@if", {SyntaxKind::IfRule, Form::NestedRules}},
    {"@when", {SyntaxKind::WhenRule, Form::NestedRules}},
    {"@else", {SyntaxKind::ElseRule, Form::NestedRules}},
    {"@nest", {SyntaxKind::NestRule, Form::DeclarationBlock}},
    {"@page", {SyntaxKind::PageRule, Form::DeclarationBlock}},
    {"@media", {SyntaxKind::MediaRule, Form::NestedRules}},
    {"@layer", {SyntaxKind::LayerRule, Form::NestedRules}},
    {"@scope", {SyntaxKind::ScopeRule, Form::NestedRules}},
    {"@swash", {SyntaxKind::FontFeatureValuesSwashRule, Form::DeclarationBlock}},
    {"@import", {SyntaxKind::ImportRule, Form::Statement}},
    {"@charset", {SyntaxKind::CharsetRule, Form::Statement}},
    {"@supports", {SyntaxKind::SupportsRule, Form::NestedRules}},
    {"@property", {SyntaxKind::PropertyRule, Form::DeclarationBlock}},
    {"@function", {SyntaxKind::FunctionRule, Form::DeclarationBlock}},
    {"@styleset", {SyntaxKind::FontFeatureValuesStylesetRule, Form::DeclarationBlock}},
    {"@container", {SyntaxKind::ContainerRule, Form::NestedRules}},
    {"@keyframes", {SyntaxKind::KeyframesRule, Form::KeyframeBlocks}},
    {"@font-face", {SyntaxKind::FontFaceRule, Form::DeclarationBlock}},
    {"@stylistic", {SyntaxKind::FontFeatureValuesStylisticRule, Form::DeclarationBlock}},
    {"@ornaments", {SyntaxKind::FontFeatureValuesOrnamentsRule, Form::DeclarationBlock}},
    {"@namespace", {SyntaxKind::NamespaceRule, Form::Statement}},
    {"@annotation", {SyntaxKind::FontFeatureValuesAnnotationRule, Form::DeclarationBlock}},
    {"@position-try", {SyntaxKind::PositionTryRule, Form::DeclarationBlock}},
    {"@custom-media", {SyntaxKind::CustomMediaRule, Form::Statement}},
    {"@counter-style", {SyntaxKind::CounterStyleRule, Form::DeclarationBlock}},
    {"@color-profile", {SyntaxKind::ColorProfileRule, Form::DeclarationBlock}},
    {"@starting-style", {SyntaxKind::StartingStyleRule, Form::NestedRules}},
    {"@view-transition", {SyntaxKind::ViewTransitionRule, Form::DeclarationBlock}},
    {"@historical-forms",
     {SyntaxKind::FontFeatureValuesHistoricalFormsRule, Form::DeclarationBlock}},
    {"@character-variant",
     {SyntaxKind::FontFeatureValuesCharacterVariantRule, Form::DeclarationBlock}},
    {"@font-palette-values", {SyntaxKind::FontPaletteValuesRule, Form::DeclarationBlock}},
    {"@font-feature-values", {SyntaxKind::FontFeatureValuesRule, Form::NestedRules}},
    {"@top-left-corner", {SyntaxKind::PageMarginRule, Form::DeclarationBlock}},
    {"@top-left", {SyntaxKind::PageMarginRule, Form::DeclarationBlock}},
    {"@top-center", {SyntaxKind::PageMarginRule, Form::DeclarationBlock}},
    {"@top-right", {SyntaxKind::PageMarginRule, Form::DeclarationBlock}},
    {"@top-right-corner", {SyntaxKind::PageMarginRule, Form::DeclarationBlock}},
    {"@bottom-left-corner", {SyntaxKind::PageMarginRule, Form::DeclarationBlock}},
    {"@bottom-left", {SyntaxKind::PageMarginRule, Form::DeclarationBlock}},
    {"@bottom-center", {SyntaxKind::PageMarginRule, Form::DeclarationBlock}},
    {"@bottom-right", {SyntaxKind::PageMarginRule, Form::DeclarationBlock}},
    {"@bottom-right-corner", {SyntaxKind::PageMarginRule, Form::DeclarationBlock}},
    {"@left-top", {SyntaxKind::PageMarginRule, Form::DeclarationBlock}},
    {"@left-middle", {SyntaxKind::PageMarginRule, Form::DeclarationBlock}},
    {"@left-bottom", {SyntaxKind::PageMarginRule, Form::DeclarationBlock}},
    {"@right-top", {SyntaxKind::PageMarginRule, Form::DeclarationBlock}},
    {"@right-middle", {SyntaxKind::PageMarginRule, Form::DeclarationBlock}},
    {"@right-bottom", {SyntaxKind::PageMarginRule, Form::DeclarationBlock}},
};
// Checks the total of 48 and not the two groups or duplicates: a repeated name would compile, and
// its second row would never be reached.
static_assert(std::size(CSS_AT_RULES) == 32 + 16, "32 named at-rules and 16 page margins");

// Here `@if` has a declaration block and the kind `ScssControlIf`, while the CSS table gives it
// nested rules and `IfRule`. Names are matched exactly, so a row must be spelled as the source
// spells it.
constexpr NamedAtRule SCSS_AT_RULES[] = {
    {"@if", {SyntaxKind::ScssControlIf, Form::DeclarationBlock}},
    {"@else", {SyntaxKind::ScssControlElse, Form::DeclarationBlock}},
    {"@each", {SyntaxKind::ScssControlEach, Form::DeclarationBlock}},
    {"@for", {SyntaxKind::ScssControlFor, Form::DeclarationBlock}},
    {"@while", {SyntaxKind::ScssControlWhile, Form::DeclarationBlock}},
    {"@mixin", {SyntaxKind::ScssMixinDeclaration, Form::DeclarationBlock}},
    {"@include", {SyntaxKind::ScssIncludeRule, Form::DeclarationBlock}},
    {"@function", {SyntaxKind::ScssFunctionDeclaration, Form::DeclarationBlock}},
    {"@at-root", {SyntaxKind::ScssAtRootRule, Form::DeclarationBlock}},
    {"@use", {SyntaxKind::ScssUseRule, Form::Statement}},
    {"@forward", {SyntaxKind::ScssForwardRule, Form::Statement}},
    {"@return", {SyntaxKind::ScssReturnRule, Form::Statement}},
    {"@extend", {SyntaxKind::ScssExtendRule, Form::Statement}},
    {"@content", {SyntaxKind::ScssContentRule, Form::Statement}},
    {"@error", {SyntaxKind::ScssErrorRule, Form::Statement}},
    {"@warn", {SyntaxKind::ScssWarnRule, Form::Statement}},
    {"@debug", {SyntaxKind::ScssDebugRule, Form::Statement}},
};

// "@-", a vendor word without "-", then "-keyframes", letters in any case.
bool is_vendor_keyframes(std::string_view name) {
  // Also guarantees two characters, which keeps `substr(2)` in range; for `@-` alone the rest is
  // empty and no dash is found.
  if (!name.starts_with("@-")) return false;
  const std::string_view rest = name.substr(2);
  const std::size_t dash = rest.find('-');
  // For `@-webkit-keyframes` the rest is `webkit-keyframes`, the dash is at 6 and `keyframes`
  // remains. `@--keyframes` has its dash at 0 and fails. `@-keyframes` has no dash; without the
  // `npos` test, `dash + 1` would wrap to 0 and the whole rest would match. The first dash counts,
  // so `@-a-b-keyframes` leaves `b-keyframes` and fails.
  return dash != std::string_view::npos && dash != 0 &&
         zavel_syntax::keyword::CssKeywordText(rest.substr(dash + 1)).equals("keyframes");
}

}  // namespace

std::optional<AtRuleSpec> at_rule_spec(std::string_view at_keyword) {
  // Anything shorter than an `@` and one more character cannot be a name in the table.
  if (at_keyword.size() < 2) return std::nullopt;
  // A vendor form gets the same kind and body form as plain `@keyframes`; the prefix survives only
  // in the token's text.
  if (is_vendor_keyframes(at_keyword)) {
    return AtRuleSpec{SyntaxKind::KeyframesRule, Form::KeyframeBlocks};
  }
  const zavel_syntax::keyword::CssKeywordText name(at_keyword);
  for (const NamedAtRule& rule : CSS_AT_RULES) {
    if (name.equals(rule.name)) return rule.spec;
  }
  // None tells the caller that the name is unknown here, which differs from a known rule whose
  // form is `Statement`.
  return std::nullopt;
}

// Drops the first character without checking that it is `@`, then an optional vendor prefix, and
// compares what is left with two names. `@-moz-document` becomes `-moz-document`, the second dash
// is at 4, and `document` gives `NestedRules`; plain `@document` gives the same.
AtRuleBodyForm legacy_at_rule_body_form(std::string_view at_keyword) {
  // `substr(1)` on an empty view would throw `std::out_of_range`; the minimum turns the start into
  // 0 there.
  std::string_view name = at_keyword.substr(std::min<std::size_t>(1, at_keyword.size()));
  if (name.starts_with('-')) {
    // A vendor prefix: "-", a vendor word, "-".
    const std::size_t dash = name.find('-', 1);
    // No second dash, as in `@-document`, or an empty vendor word, as in `@--document`, is no
    // vendor prefix, so the name is not looked at further.
    if (dash == std::string_view::npos || dash == 1) return AtRuleBodyForm::Statement;
    name = name.substr(dash + 1);
  }
  const zavel_syntax::keyword::CssKeywordText word(name);
  if (word.equals("document")) return AtRuleBodyForm::NestedRules;
  if (word.equals("viewport")) return AtRuleBodyForm::DeclarationBlock;
  // The answer for every other name. `@media` ends here too, because `CSS_AT_RULES` is not
  // consulted; the result is of use for names that `at_rule_spec` does not know.
  return AtRuleBodyForm::Statement;
}

std::optional<AtRuleSpec> scss_at_rule_spec(std::string_view at_keyword) {
  for (const NamedAtRule& rule : SCSS_AT_RULES) {
    // A plain comparison, unlike the CSS lookup: `@mixin` is found and `@Mixin` is not. An empty
    // text equals no row and gives none, so no length test is needed.
    if (rule.name == at_keyword) return rule.spec;
  }
  return std::nullopt;
}

}  // namespace zavel_parser::extension
