/*
 * Finds the parts of typed nodes with constant search descriptions and lists the nodes of one
 * family by walking the tree. An accessor hands its red node and one `Field` to `find_part`, by
 * way of a helper that narrows the element found to a node, a token or a typed node; a part that
 * is absent or of the other shape comes out as none. The family tests near the end decide both
 * what `cast` accepts and what the walks of `ParsedCst` collect. `ParsedCst` shares ownership of
 * the tree, while the nodes it returns merely borrow it.
 */
#include "zavel-parser/src/cst.hpp"

#include "zavel-parser/src/tree_kinds.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstdint>
#include <span>
#include <utility>

namespace zavel_parser::cst {
namespace {

using zavel_syntax::SyntaxKind;

// Sorted by raw number, so that membership is a binary search.
using zavel_syntax::AT_RULE_KINDS;
static_assert(std::size(AT_RULE_KINDS) == 45, "the at-rule family has exactly 45 kinds");
// `adjacent_find` stops at the first neighbours where the left is not less than the right, so
// reaching the end proves strict order. Numbers 3, 5, 5 would fail at the pair 5, 5: duplicates
// are refused too.
static_assert(std::ranges::adjacent_find(AT_RULE_KINDS, std::greater_equal<>()) ==
                  std::end(AT_RULE_KINDS),
              "at-rule kinds must be strictly increasing for the binary search");

static_assert(TypedCstNode<DeclarationCstNode> && TypedCstNode<RuleCstNode> &&
                  TypedCstNode<ValueCstNode> && TypedCstNode<SelectorCstNode> &&
                  TypedCstNode<UrlValueCstNode> && TypedCstNode<AtRuleCstNode> &&
                  TypedCstNode<FunctionCallCstNode> && TypedCstNode<VariableDeclarationCstNode>,
              "every typed node of the views offers accepts, cast and syntax");

// -- The parts of the typed nodes ---------------------------------------------

// Where a typed node keeps one of its parts: the first of its children of
// one of `kinds`, or the child `shift` places from that one. Children of the
// `through` kinds are searched too, in order, as if their children were the
// node's: the grammar puts a named at-rule in a generic one, a body in an
// indented Sass block, a call it knows by name in a node of that kind.
struct Field {
  // Both spans view the constant arrays below, which have static storage; a `Field` over a local
  // array would dangle.
  std::span<const SyntaxKind> kinds;
  // Empty means that the direct children alone are searched.
  std::span<const SyntaxKind> through = {};
  // Counted among the children of the match's own parent, tokens included, even when the match was
  // found inside a `through` child.
  int shift = 0;
};

constexpr SyntaxKind PROPERTY_NAMES[] = {SyntaxKind::PropertyName};
constexpr SyntaxKind VALUES[] = {SyntaxKind::Value};
constexpr SyntaxKind IMPORTANT_ANNOTATIONS[] = {SyntaxKind::ImportantAnnotation};
// A custom property's value is component values, the annotation among them.
constexpr SyntaxKind COMPONENT_VALUES[] = {
    SyntaxKind::CustomPropertyValue, SyntaxKind::ComponentValueList, SyntaxKind::ComponentValue};
constexpr SyntaxKind SELECTOR_LISTS[] = {SyntaxKind::SelectorList};
constexpr SyntaxKind DECLARATION_LISTS[] = {SyntaxKind::DeclarationList};
constexpr SyntaxKind BLOCK_LISTS[] = {SyntaxKind::RuleList, SyntaxKind::DeclarationList};
constexpr SyntaxKind INDENTED_BLOCKS[] = {SyntaxKind::SassIndentedBlock};
constexpr SyntaxKind AT_KEYWORDS[] = {SyntaxKind::AtKeyword};
constexpr SyntaxKind PRELUDES[] = {
    SyntaxKind::AtRulePrelude,
    SyntaxKind::MediaQueryList,
    SyntaxKind::SupportsCondition,
    SyntaxKind::ContainerCondition,
    SyntaxKind::LayerName,
    SyntaxKind::ScopeRange,
    SyntaxKind::BogusAtRulePrelude,
    SyntaxKind::BogusMediaQuery,
    SyntaxKind::BogusSupportsCondition,
    SyntaxKind::BogusContainerCondition,
    SyntaxKind::BogusLayerName,
    SyntaxKind::BogusScopeRange,
};
// The at-rule kinds, and the indented Sass block a body may stand in.
constexpr auto AT_RULE_BODIES = [] {
  // One slot more than the family has kinds, 46 for 45: the copy fills the front and the last slot
  // takes the indented block. The result need not be sorted, since `is_one_of` scans it linearly.
  std::array<SyntaxKind, std::size(AT_RULE_KINDS) + 1> kinds{};
  std::ranges::copy(AT_RULE_KINDS, kinds.begin());
  kinds.back() = SyntaxKind::SassIndentedBlock;
  return kinds;
}();
constexpr SyntaxKind OPEN_PARENS[] = {SyntaxKind::LeftParen};
constexpr SyntaxKind FUNCTION_ARGUMENTS[] = {SyntaxKind::FunctionArguments};
// The kinds of the calls the grammar knows by name.
constexpr SyntaxKind NAMED_CALLS[] = {
    SyntaxKind::CalcFunction,      SyntaxKind::VarFunction,    SyntaxKind::EnvFunction,
    SyntaxKind::AttrFunction,      SyntaxKind::MathFunction,   SyntaxKind::GradientFunction,
    SyntaxKind::TransformFunction, SyntaxKind::FilterFunction, SyntaxKind::ImageFunction,
    SyntaxKind::ShapeFunction,     SyntaxKind::IfFunction,     SyntaxKind::ColorValue,
};
constexpr SyntaxKind VARIABLES[] = {SyntaxKind::ScssVariable, SyntaxKind::LessVariable};

// The annotation is either a direct child of the value or, in a custom property, below the
// component value wrappers; these may nest in one another, and the search follows them down.
constexpr Field VALUE_IMPORTANT{.kinds = IMPORTANT_ANNOTATIONS, .through = COMPONENT_VALUES};
constexpr Field DECLARATION_NAME{.kinds = PROPERTY_NAMES};
constexpr Field DECLARATION_VALUE{.kinds = VALUES};
constexpr Field RULE_SELECTOR_LIST{.kinds = SELECTOR_LISTS};
constexpr Field RULE_BLOCK{.kinds = DECLARATION_LISTS, .through = INDENTED_BLOCKS};
// `RuleList` and `DeclarationList` are not `through` kinds, so the keyword of an at-rule inside
// such a body list is not taken for the name of the outer one.
constexpr Field AT_RULE_NAME{.kinds = AT_KEYWORDS, .through = AT_RULE_KINDS};
constexpr Field AT_RULE_PRELUDE{.kinds = PRELUDES, .through = AT_RULE_KINDS};
constexpr Field AT_RULE_BLOCK{.kinds = BLOCK_LISTS, .through = AT_RULE_BODIES};
// The name is the token the grammar took before the `(`, whatever its kind.
constexpr Field CALL_NAME{.kinds = OPEN_PARENS, .through = NAMED_CALLS, .shift = -1};
constexpr Field CALL_ARGUMENTS{.kinds = FUNCTION_ARGUMENTS, .through = NAMED_CALLS};
constexpr Field VARIABLE_NAME{.kinds = VARIABLES};
constexpr Field VARIABLE_VALUE{.kinds = VALUES};

// A linear scan, so the kind arrays may be in any order; an empty span contains nothing.
bool is_one_of(std::span<const SyntaxKind> kinds, SyntaxKind kind) {
  return std::ranges::find(kinds, kind) != kinds.end();
}

// The part `field` of `node`. Recurs only into children of the through
// kinds, which nest a few deep in a parsed tree.
std::optional<green_tree::SyntaxElement> find_part(const green_tree::SyntaxNode& node,
                                                   const Field& field) {
  // Kinds are read from the green children, so a red element is made just for a child that is
  // returned or searched further.
  const auto children = node.green().children();
  for (uint32_t index = 0; index < children.size(); ++index) {
    const SyntaxKind kind = tree_kinds::kind_of(children[index].kind());
    // The part test comes before the `through` test, and the first matching child in document
    // order wins; the order of `field.kinds` has no say.
    if (is_one_of(field.kinds, kind)) {
      // Widened to a signed type because index 0 with shift -1 must give -1; in 32-bit unsigned
      // arithmetic it would wrap to 4294967295. For a call whose `(` is child 3, the name is child
      // 2.
      const int64_t at = int64_t{index} + field.shift;
      // Nothing stands before the match. This ends the search of this node without trying a later
      // match, though a caller one level up goes on with its next child.
      if (at < 0) return std::nullopt;
      return node.child_or_token(static_cast<uint32_t>(at));
    }
    // Tokens have no children to search. The two dereferences on the next line rely on this
    // `is_node` test and on `index` being in range. A part found inside this child beats a later
    // sibling that matches directly; if the child has none, the loop goes on.
    if (children[index].is_node() && is_one_of(field.through, kind)) {
      if (auto part = find_part(*node.child_or_token(index)->as_node(), field)) return part;
    }
  }
  return std::nullopt;
}

// The first match is final: when it is not a node, the answer is none and no later child is tried.
std::optional<green_tree::SyntaxNode> node_part(const green_tree::SyntaxNode& node,
                                                const Field& field) {
  const std::optional<green_tree::SyntaxElement> part = find_part(node, field);
  return part ? part->as_node() : std::nullopt;
}

// `cast` tests the kind again, which keeps the rule that typed nodes come from `cast` alone. Both
// fields used with it look for `Value`, which `is_value_kind` accepts.
template <class Node>
std::optional<Node> typed_part(const green_tree::SyntaxNode& node, const Field& field) {
  const std::optional<green_tree::SyntaxNode> part = node_part(node, field);
  return part ? Node::cast(*part) : std::nullopt;
}

// The shape test matters for `CALL_NAME`, whose shift may land on any kind of child: a node before
// the `(` gives none.
std::optional<green_tree::SyntaxToken> token_part(const green_tree::SyntaxNode& node,
                                                  const Field& field) {
  const std::optional<green_tree::SyntaxElement> part = find_part(node, field);
  return part ? part->as_token() : std::nullopt;
}

}  // namespace

std::optional<green_tree::SyntaxNode> ValueCstNode::important() const {
  return node_part(syntax(), VALUE_IMPORTANT);
}

std::optional<green_tree::SyntaxNode> DeclarationCstNode::name() const {
  return node_part(syntax(), DECLARATION_NAME);
}

std::optional<ValueCstNode> DeclarationCstNode::value() const {
  return typed_part<ValueCstNode>(syntax(), DECLARATION_VALUE);
}

// Goes through the value, since the annotation is a part of the `Value` node and not of the
// declaration; a declaration without a value therefore has none.
std::optional<green_tree::SyntaxNode> DeclarationCstNode::important() const {
  const std::optional<ValueCstNode> part = value();
  return part ? part->important() : std::nullopt;
}

std::optional<green_tree::SyntaxNode> RuleCstNode::selector_list() const {
  return node_part(syntax(), RULE_SELECTOR_LIST);
}

std::optional<green_tree::SyntaxNode> RuleCstNode::block() const {
  return node_part(syntax(), RULE_BLOCK);
}

std::optional<green_tree::SyntaxToken> AtRuleCstNode::name() const {
  return token_part(syntax(), AT_RULE_NAME);
}

std::optional<green_tree::SyntaxNode> AtRuleCstNode::prelude() const {
  return node_part(syntax(), AT_RULE_PRELUDE);
}

std::optional<green_tree::SyntaxNode> AtRuleCstNode::block() const {
  return node_part(syntax(), AT_RULE_BLOCK);
}

std::optional<green_tree::SyntaxToken> FunctionCallCstNode::name() const {
  return token_part(syntax(), CALL_NAME);
}

std::optional<green_tree::SyntaxNode> FunctionCallCstNode::arguments() const {
  return node_part(syntax(), CALL_ARGUMENTS);
}

std::optional<green_tree::SyntaxToken> VariableDeclarationCstNode::name() const {
  return token_part(syntax(), VARIABLE_NAME);
}

std::optional<ValueCstNode> VariableDeclarationCstNode::value() const {
  return typed_part<ValueCstNode>(syntax(), VARIABLE_VALUE);
}

// These tests are the template arguments of the typed node classes, so changing one changes
// `accepts`, `cast` and the matching view of `ParsedCst` together.
bool is_declaration_kind(SyntaxKind kind) { return kind == SyntaxKind::Declaration; }
bool is_rule_kind(SyntaxKind kind) { return kind == SyntaxKind::Rule; }
bool is_value_kind(SyntaxKind kind) { return kind == SyntaxKind::Value; }
bool is_selector_kind(SyntaxKind kind) { return kind == SyntaxKind::Selector; }
bool is_url_value_kind(SyntaxKind kind) { return kind == SyntaxKind::UrlValue; }
// Correct only while the array is strictly increasing, which the assertion at the top enforces.
bool is_at_rule_kind(SyntaxKind kind) { return std::ranges::binary_search(AT_RULE_KINDS, kind); }
// The kinds in `NAMED_CALLS` are not in this family; they serve as wrappers to search through, and
// a view does not list them as calls.
bool is_function_call_kind(SyntaxKind kind) { return kind == SyntaxKind::FunctionCall; }
bool is_variable_declaration_kind(SyntaxKind kind) {
  return kind == SyntaxKind::ScssVariableDeclaration || kind == SyntaxKind::LessVariableDeclaration;
}

// The assertion reads `tree_` because the parameter has already been moved from. It vanishes under
// `NDEBUG`, and the views dereference `tree_` untested, so the caller must keep the precondition.
ParsedCst::ParsedCst(std::shared_ptr<const green_tree::SyntaxTree> tree) : tree_(std::move(tree)) {
  assert(tree_ && "a typed view needs a tree");
}

// The root handle is a temporary that lasts for the walk; the nodes returned depend on the tree
// held by `tree_`, not on that handle.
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

// Where a named at-rule stands inside a generic `AtRule`, both nodes belong to the family and both
// are listed, the wrapper first. Code that counts at-rules must allow for this.
std::vector<AtRuleCstNode> ParsedCst::at_rules() const& {
  return collect_typed_nodes<AtRuleCstNode>(tree_->root());
}

std::vector<FunctionCallCstNode> ParsedCst::function_calls() const& {
  return collect_typed_nodes<FunctionCallCstNode>(tree_->root());
}

std::vector<VariableDeclarationCstNode> ParsedCst::variable_declarations() const& {
  return collect_typed_nodes<VariableDeclarationCstNode>(tree_->root());
}

}  // namespace zavel_parser::cst
