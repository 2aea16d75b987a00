// Typed views over a parsed style sheet: the nodes of one family
// (declarations, rules, values, selectors, url values, at-rules) in document
// order, each as a typed handle to its red node.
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

/// A red node of a kind that `ACCEPTS` says yes to. A small value (a handle
/// to the red node) that borrows the red tree: it may be read while a
/// `std::shared_ptr<const green_tree::SyntaxTree>` to that tree is held,
/// for instance by the `ParsedCst` or the `ParseResult` it came from.
/// Immutable; may be read from any thread.
template <bool (*ACCEPTS)(zavel_syntax::SyntaxKind)> class KindFamilyNode {
public:
  static bool accepts(zavel_syntax::SyntaxKind kind) { return ACCEPTS(kind); }

  /// None when the kind of `node` (read as `zavel_syntax::from_raw` reads it,
  /// so a raw number that is no kind reads as `Unknown`) is not in the
  /// family.
  static std::optional<KindFamilyNode> cast(green_tree::SyntaxNode node) {
    if (!ACCEPTS(tree_kinds::kind_of(node.kind()))) return std::nullopt;
    return KindFamilyNode(std::move(node));
  }

  /// The red node; borrows the tree like this handle does.
  green_tree::SyntaxNode syntax() const { return node_; }

  bool operator==(const KindFamilyNode&) const = default;

private:
  explicit KindFamilyNode(green_tree::SyntaxNode node) : node_(std::move(node)) {}

  green_tree::SyntaxNode node_;
};

/// The membership tests of the families. Total over every kind.
bool is_declaration_kind(zavel_syntax::SyntaxKind kind);
bool is_rule_kind(zavel_syntax::SyntaxKind kind);
bool is_value_kind(zavel_syntax::SyntaxKind kind);
bool is_selector_kind(zavel_syntax::SyntaxKind kind);
bool is_url_value_kind(zavel_syntax::SyntaxKind kind);
/// The generic `AtRule` and the 44 kinds of named CSS and SCSS at-rules.
/// Keyframe blocks, SCSS control flow, `@extend`, variable declarations, Less
/// kinds and recovery kinds are not at-rules here.
bool is_at_rule_kind(zavel_syntax::SyntaxKind kind);

/// `Declaration` nodes.
using DeclarationCstNode = KindFamilyNode<&is_declaration_kind>;
/// `Rule` nodes.
using RuleCstNode = KindFamilyNode<&is_rule_kind>;
/// `Value` nodes.
using ValueCstNode = KindFamilyNode<&is_value_kind>;
/// `Selector` nodes.
using SelectorCstNode = KindFamilyNode<&is_selector_kind>;
/// `UrlValue` nodes.
using UrlValueCstNode = KindFamilyNode<&is_url_value_kind>;
/// Nodes of the 45 at-rule kinds of `is_at_rule_kind`.
using AtRuleCstNode = KindFamilyNode<&is_at_rule_kind>;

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

private:
  std::shared_ptr<const green_tree::SyntaxTree> tree_;
};

}  // namespace zavel_parser::cst
