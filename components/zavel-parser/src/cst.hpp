// Typed views over a parsed style sheet: the nodes of one family
// (declarations, rules, values, selectors, url values, at-rules, function
// calls, variable declarations) in document order, each as a typed handle to
// its red node whose accessors give its parts.
//
// Invariant: a typed node is a red node whose kind its family accepts; a
// typed node is never made any other way than by its `cast`.
// Invariant: nothing here copies or owns tree data. Typed nodes are handles
// that borrow the red tree, exactly as `green_tree::SyntaxNode` does.
#pragma once

#include "green_tree/src/cursor.hpp"
#include "green_tree/src/red.hpp"
#include "zavel-parser/src/tree_kinds.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <concepts>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

namespace zavel_parser::cst {

/// What every typed node offers: `accepts` tells the kinds of its family;
/// `cast` gives the typed node when the red node's kind belongs to the family
/// and none otherwise; `syntax` gives the red node back.
template <class Node>
concept TypedCstNode = requires(zavel_syntax::SyntaxKind kind, green_tree::SyntaxNode node,
                                const Node& typed) {
  { Node::accepts(kind) } -> std::same_as<bool>;
  { Node::cast(node) } -> std::same_as<std::optional<Node>>;
  { typed.syntax() } -> std::same_as<green_tree::SyntaxNode>;
};

/// A red node of a kind that `ACCEPTS` says yes to; `Self`, the family's
/// class, adds the accessors of its parts. A small value (a handle to the red
/// node) that borrows the red tree: it may be read while a
/// `std::shared_ptr<const green_tree::SyntaxTree>` to that tree is held,
/// for instance by the `ParsedCst` or the `ParseResult` it came from.
/// Immutable; may be read from any thread.
template <class Self, bool (*ACCEPTS)(zavel_syntax::SyntaxKind)> class KindFamilyNode {
public:
  static bool accepts(zavel_syntax::SyntaxKind kind) { return ACCEPTS(kind); }

  /// None when the kind of `node` (read as `zavel_syntax::from_raw` reads it,
  /// so a raw number that is no kind reads as `Unknown`) is not in the
  /// family.
  static std::optional<Self> cast(green_tree::SyntaxNode node) {
    if (!ACCEPTS(tree_kinds::kind_of(node.kind()))) return std::nullopt;
    return Self(std::move(node));
  }

  /// The red node; borrows the tree like this handle does.
  green_tree::SyntaxNode syntax() const { return node_; }

  bool operator==(const KindFamilyNode&) const = default;

protected:
  explicit KindFamilyNode(green_tree::SyntaxNode node) : node_(std::move(node)) {}

private:
  green_tree::SyntaxNode node_;
};

/// The membership tests of the families. Total over every kind.
bool is_declaration_kind(zavel_syntax::SyntaxKind kind);
bool is_rule_kind(zavel_syntax::SyntaxKind kind);
bool is_value_kind(zavel_syntax::SyntaxKind kind);
bool is_selector_kind(zavel_syntax::SyntaxKind kind);
bool is_url_value_kind(zavel_syntax::SyntaxKind kind);
/// The generic `AtRule` and the 44 kinds of named CSS and SCSS at-rules
/// (`zavel_syntax::AT_RULE_KINDS`). Keyframe blocks, SCSS control flow,
/// `@extend`, variable declarations, Less kinds and recovery kinds are not
/// at-rules here.
bool is_at_rule_kind(zavel_syntax::SyntaxKind kind);
bool is_function_call_kind(zavel_syntax::SyntaxKind kind);
/// `ScssVariableDeclaration` and `LessVariableDeclaration`.
bool is_variable_declaration_kind(zavel_syntax::SyntaxKind kind);

// The accessors below find a part among the children of their node, by the
// part's kinds, through a table of the grammar's shapes. Each gives none
// when the node lacks the part, as a node damaged by a syntax error may.

/// `Value` nodes.
class ValueCstNode : public KindFamilyNode<ValueCstNode, &is_value_kind> {
public:
  /// The `!important` annotation at the value's end.
  std::optional<green_tree::SyntaxNode> important() const;

private:
  friend KindFamilyNode;
  using KindFamilyNode::KindFamilyNode;
};

/// `Declaration` nodes: a property, a colon and a value.
class DeclarationCstNode : public KindFamilyNode<DeclarationCstNode, &is_declaration_kind> {
public:
  /// The `PropertyName` node: `color` in `color: red`.
  std::optional<green_tree::SyntaxNode> name() const;
  /// The value after the colon.
  std::optional<ValueCstNode> value() const;
  /// The `!important` annotation of the value.
  std::optional<green_tree::SyntaxNode> important() const;

private:
  friend KindFamilyNode;
  using KindFamilyNode::KindFamilyNode;
};

/// `Rule` nodes: style rules.
class RuleCstNode : public KindFamilyNode<RuleCstNode, &is_rule_kind> {
public:
  /// The `SelectorList` node of the rule's header.
  std::optional<green_tree::SyntaxNode> selector_list() const;
  /// The `DeclarationList` node of the rule's body, between braces or in an
  /// indented Sass block.
  std::optional<green_tree::SyntaxNode> block() const;

private:
  friend KindFamilyNode;
  using KindFamilyNode::KindFamilyNode;
};

/// `Selector` nodes.
class SelectorCstNode : public KindFamilyNode<SelectorCstNode, &is_selector_kind> {
  friend KindFamilyNode;
  using KindFamilyNode::KindFamilyNode;
};

/// `UrlValue` nodes.
class UrlValueCstNode : public KindFamilyNode<UrlValueCstNode, &is_url_value_kind> {
  friend KindFamilyNode;
  using KindFamilyNode::KindFamilyNode;
};

/// Nodes of the 45 at-rule kinds of `is_at_rule_kind`. The parts of a named
/// at-rule that the grammar wraps in a generic `AtRule` are found through
/// the wrapper too.
class AtRuleCstNode : public KindFamilyNode<AtRuleCstNode, &is_at_rule_kind> {
public:
  /// The at-keyword: `@media`. None for the indented Sass shorthands of
  /// `@mixin` and `@include`, `=` and `+`.
  std::optional<green_tree::SyntaxToken> name() const;
  /// The prelude, where the grammar reads it into one node (a media query
  /// list, a supports condition, a layer name, a generic `AtRulePrelude`);
  /// none where it is plain tokens, as the name of `@keyframes` is.
  std::optional<green_tree::SyntaxNode> prelude() const;
  /// The `RuleList` or `DeclarationList` node of the body, between braces or
  /// in an indented Sass block; none for a statement at-rule and for bodies
  /// the grammar keeps flat (keyframe blocks, unknown at-rules).
  std::optional<green_tree::SyntaxNode> block() const;

private:
  friend KindFamilyNode;
  using KindFamilyNode::KindFamilyNode;
};

/// `FunctionCall` nodes: calls that close. The parts of a call the grammar
/// knows by name (`calc()`, `var()`, `rgb()`, …) are found through the node
/// of its kind.
class FunctionCallCstNode : public KindFamilyNode<FunctionCallCstNode, &is_function_call_kind> {
public:
  /// The name token right before the `(`: `calc`, or `div` in `math.div(…)`.
  std::optional<green_tree::SyntaxToken> name() const;
  /// The `FunctionArguments` node between the parentheses.
  std::optional<green_tree::SyntaxNode> arguments() const;

private:
  friend KindFamilyNode;
  using KindFamilyNode::KindFamilyNode;
};

/// SCSS and Less variable declarations: `$x: 1px`, `@x: 1px`.
class VariableDeclarationCstNode
    : public KindFamilyNode<VariableDeclarationCstNode, &is_variable_declaration_kind> {
public:
  /// The variable token: `$x`, `@x`.
  std::optional<green_tree::SyntaxToken> name() const;
  /// The value after the colon; none for a Less detached ruleset
  /// (`@r: { … }`), which is no value.
  std::optional<ValueCstNode> value() const;

private:
  friend KindFamilyNode;
  using KindFamilyNode::KindFamilyNode;
};

/// Every node below and including `root` that `Node::cast` accepts, in
/// document order of node starts; a match nested in another match comes
/// after it. Tokens are not visited, and red nodes are made only for the
/// matches and their ancestors. The walk keeps its own stack, so any depth
/// is fine. The nodes borrow the tree of `root`; the caller keeps it alive.
template <TypedCstNode Node>
std::vector<Node> collect_typed_nodes(const green_tree::SyntaxNode& root) {
  struct Visitor {
    const green_tree::TreeCursor& cursor;
    green_tree::RedPath path;
    std::vector<Node> found;

    bool enter(const green_tree::CursorNode& node) {
      path.enter(cursor.depth(), node);
      if (Node::accepts(tree_kinds::kind_of(node.green->kind()))) {
        found.push_back(*Node::cast(path.red_node()));
      }
      return true;
    }
    void leave(const green_tree::CursorNode&) {}
    bool token(const green_tree::CursorToken&) { return true; }
  };
  green_tree::TreeCursor cursor(root.tree().token_texts());
  Visitor visitor{cursor, {}, {}};
  visitor.path.start(root);
  cursor.walk(root.green(), root.text_range().start, visitor);
  return std::move(visitor.found);
}

/// The typed views over one red tree. Holding a `ParsedCst` (or a copy)
/// keeps the tree alive.
///
/// IMPORTANT: the typed nodes a view returns borrow the tree. They are valid
/// while this `ParsedCst`, a copy of it, or any other holder of the same tree
/// (such as the `ParseResult` it came from) lives. Views of a temporary
/// `ParsedCst` are deleted for that reason: keep the `ParsedCst` in a
/// variable first.
///
/// Immutable after construction; thread-safe. Each view walks the whole tree
/// once per call and returns a new list.
class ParsedCst {
public:
  /// `tree` must not be null.
  explicit ParsedCst(std::shared_ptr<const green_tree::SyntaxTree> tree);

  /// The tree the views walk; another handle that keeps it alive.
  std::shared_ptr<const green_tree::SyntaxTree> tree() const { return tree_; }

  std::vector<DeclarationCstNode> declarations() const&;
  std::vector<DeclarationCstNode> declarations() const&& = delete;
  std::vector<RuleCstNode> rules() const&;
  std::vector<RuleCstNode> rules() const&& = delete;
  std::vector<ValueCstNode> values() const&;
  std::vector<ValueCstNode> values() const&& = delete;
  std::vector<SelectorCstNode> selectors() const&;
  std::vector<SelectorCstNode> selectors() const&& = delete;
  std::vector<UrlValueCstNode> url_values() const&;
  std::vector<UrlValueCstNode> url_values() const&& = delete;
  std::vector<AtRuleCstNode> at_rules() const&;
  std::vector<AtRuleCstNode> at_rules() const&& = delete;
  std::vector<FunctionCallCstNode> function_calls() const&;
  std::vector<FunctionCallCstNode> function_calls() const&& = delete;
  std::vector<VariableDeclarationCstNode> variable_declarations() const&;
  std::vector<VariableDeclarationCstNode> variable_declarations() const&& = delete;

private:
  std::shared_ptr<const green_tree::SyntaxTree> tree_;
};

}  // namespace zavel_parser::cst
