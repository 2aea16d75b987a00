#include "zavel-parser/src/cst.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <utility>

namespace zavel_parser::cst {
namespace {

using zavel_syntax::SyntaxKind;

// Sorted by raw number, so that membership is a binary search.
constexpr std::array AT_RULE_KINDS{
    SyntaxKind::AtRule,
    SyntaxKind::MediaRule,
    SyntaxKind::SupportsRule,
    SyntaxKind::ContainerRule,
    SyntaxKind::LayerRule,
    SyntaxKind::ScopeRule,
    SyntaxKind::KeyframesRule,
    SyntaxKind::FontFaceRule,
    SyntaxKind::PageRule,
    SyntaxKind::NamespaceRule,
    SyntaxKind::ImportRule,
    SyntaxKind::CharsetRule,
    SyntaxKind::PropertyRule,
    SyntaxKind::StartingStyleRule,
    SyntaxKind::PageMarginRule,
    SyntaxKind::WhenRule,
    SyntaxKind::ElseRule,
    SyntaxKind::CounterStyleRule,
    SyntaxKind::FontPaletteValuesRule,
    SyntaxKind::ColorProfileRule,
    SyntaxKind::PositionTryRule,
    SyntaxKind::FontFeatureValuesRule,
    SyntaxKind::FontFeatureValuesStylisticRule,
    SyntaxKind::FontFeatureValuesStylesetRule,
    SyntaxKind::FontFeatureValuesCharacterVariantRule,
    SyntaxKind::FontFeatureValuesSwashRule,
    SyntaxKind::FontFeatureValuesOrnamentsRule,
    SyntaxKind::FontFeatureValuesAnnotationRule,
    SyntaxKind::FontFeatureValuesHistoricalFormsRule,
    SyntaxKind::ViewTransitionRule,
    SyntaxKind::NestRule,
    SyntaxKind::CustomMediaRule,
    SyntaxKind::FunctionRule,
    SyntaxKind::IfRule,
    SyntaxKind::ScssUseRule,
    SyntaxKind::ScssForwardRule,
    SyntaxKind::ScssMixinDeclaration,
    SyntaxKind::ScssIncludeRule,
    SyntaxKind::ScssFunctionDeclaration,
    SyntaxKind::ScssReturnRule,
    SyntaxKind::ScssAtRootRule,
    SyntaxKind::ScssErrorRule,
    SyntaxKind::ScssWarnRule,
    SyntaxKind::ScssDebugRule,
    SyntaxKind::ScssContentRule,
};
static_assert(AT_RULE_KINDS.size() == 45, "the at-rule family has exactly 45 kinds");
static_assert(std::ranges::adjacent_find(AT_RULE_KINDS, std::greater_equal<>()) ==
                  AT_RULE_KINDS.end(),
              "at-rule kinds must be strictly increasing for the binary search");

static_assert(TypedCstNode<DeclarationCstNode> && TypedCstNode<RuleCstNode> &&
                  TypedCstNode<ValueCstNode> && TypedCstNode<SelectorCstNode> &&
                  TypedCstNode<UrlValueCstNode> && TypedCstNode<AtRuleCstNode>,
              "every typed node of the views offers accepts, cast and syntax");

}  // namespace

bool is_declaration_kind(SyntaxKind kind) { return kind == SyntaxKind::Declaration; }
bool is_rule_kind(SyntaxKind kind) { return kind == SyntaxKind::Rule; }
bool is_value_kind(SyntaxKind kind) { return kind == SyntaxKind::Value; }
bool is_selector_kind(SyntaxKind kind) { return kind == SyntaxKind::Selector; }
bool is_url_value_kind(SyntaxKind kind) { return kind == SyntaxKind::UrlValue; }
bool is_at_rule_kind(SyntaxKind kind) { return std::ranges::binary_search(AT_RULE_KINDS, kind); }

ParsedCst::ParsedCst(std::shared_ptr<const green_tree::SyntaxTree> tree) : tree_(std::move(tree)) {
  assert(tree_ && "a typed view needs a tree");
}

std::vector<DeclarationCstNode> ParsedCst::declarations() const& {
  return collect_typed_nodes<DeclarationCstNode>(tree_->root());
}

std::vector<RuleCstNode> ParsedCst::rules() const& {
  return collect_typed_nodes<RuleCstNode>(tree_->root());
}

std::vector<ValueCstNode> ParsedCst::values() const& {
  return collect_typed_nodes<ValueCstNode>(tree_->root());
}

std::vector<SelectorCstNode> ParsedCst::selectors() const& {
  return collect_typed_nodes<SelectorCstNode>(tree_->root());
}

std::vector<UrlValueCstNode> ParsedCst::url_values() const& {
  return collect_typed_nodes<UrlValueCstNode>(tree_->root());
}

std::vector<AtRuleCstNode> ParsedCst::at_rules() const& {
  return collect_typed_nodes<AtRuleCstNode>(tree_->root());
}

}  // namespace zavel_parser::cst
