// Preorder walks over the green tree of a parse, for the products that read
// every node once: each node and token comes with its kind and its absolute
// byte range, without building the red tree.
//
// Invariant: a walk keeps its own stack, so any nesting depth is fine, and
// reuses it between walks; it never changes the tree.
#pragma once

#include "green_tree/src/cursor.hpp"
#include "green_tree/src/green.hpp"
#include "green_tree/src/texts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/spans.hpp"
#include "zavel-parser/src/tree_kinds.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace zavel_parser::public_product {

/// A node of the green tree with where it stands in the source.
struct NodeVisit {
  const green_tree::GreenNode* green = nullptr;
  zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::Unknown;
  uint32_t start = 0;
  uint32_t end = 0;

  spans::ParserByteSpanV0 span() const { return {.start = start, .end = end}; }
};

struct TokenVisit {
  zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::Unknown;
  zavel_syntax::SyntaxKind parent_kind = zavel_syntax::SyntaxKind::Unknown;
  bool is_root_child = false;  // a child of the node the walk started at
  uint32_t start = 0;
  uint32_t end = 0;
};

/// The root of `result`'s tree, at the offset its source starts at. Borrows
/// the tree of `result`.
inline NodeVisit root_node_visit(const parse::ParseResult& result) {
  assert(result.green && "a parse always has a tree");
  const green_tree::GreenNode& root = *result.green;
  return NodeVisit{&root, tree_kinds::kind_of(root.kind()), result.source_offset,
                   result.source_offset + root.text_len()};
}

/// Preorder walks over a subtree of green nodes, on the tree cursor: each
/// node and token comes with its kind. Offsets add up the lengths of the
/// children of entered nodes only, so a subtree left out costs nothing. The
/// walker keeps the cursor's stack between walks, so a walk allocates nothing
/// once the deepest subtree has been seen. One thread at a time.
class SubtreeWalker {
public:
  /// Walks trees whose tokens `texts` measures; borrows what `texts` does.
  explicit SubtreeWalker(green_tree::TokenTexts texts) : cursor_(texts) {}

  /// Calls `visitor.enter(node)` for `root` and the nodes below it; only when
  /// it returns true are the node's children walked and `visitor.leave(node)`
  /// called after them. Tokens of entered nodes go to `visitor.token(token)`,
  /// and the walk ends as soon as that returns false.
  template <class Visitor> void walk(const NodeVisit& root, Visitor& visitor) {
    walk_with<true>(root, visitor);
  }

  /// As `walk`, for a visitor with `enter` and `leave` only: no token is
  /// visited, and a node without child nodes is left right after it is
  /// entered, so that its tokens are not even measured.
  template <class Visitor> void walk_nodes(const NodeVisit& root, Visitor& visitor) {
    walk_with<false>(root, visitor);
  }

  /// Calls `on_token(token) -> bool` for the tokens below `root` in document
  /// order, until it returns false.
  template <class OnToken> void for_each_token(const NodeVisit& root, OnToken&& on_token) {
    // The nodes are only passed through, so their kinds are not read.
    struct TokensOnly {
      const green_tree::TreeCursor& cursor;
      OnToken& on_token;
      bool enter(const green_tree::CursorNode&) { return true; }
      void leave(const green_tree::CursorNode&) {}
      bool token(const green_tree::CursorToken& token) {
        return on_token(token_visit(cursor, token));
      }
    };
    cursor_.walk(*root.green, root.start, TokensOnly{cursor_, on_token});
  }

  /// Calls `on_child(child) -> bool` for the child nodes of `parent` in
  /// order, until it returns false. Leaves the cursor alone, so a visitor may
  /// call it in the middle of a walk.
  template <class OnChild> void for_each_child_node(const NodeVisit& parent, OnChild&& on_child) {
    green_tree::for_each_child(
        *parent.green, parent.start, cursor_.texts(),
        [&](const green_tree::GreenChild& child, uint32_t start, uint32_t end) {
          const green_tree::GreenNode* node = child.as_node();
          return node == nullptr || on_child(NodeVisit{node, kind_of(*node), start, end});
        });
  }

  /// Calls `on_token(token) -> bool` for the child tokens of `parent`, as
  /// root children, and `on_node(child) -> bool` for its child nodes, in
  /// order, until one returns false. Like `for_each_child_node`, it leaves
  /// the cursor alone.
  template <class OnToken, class OnNode>
  void for_each_child(const NodeVisit& parent, OnToken&& on_token, OnNode&& on_node) {
    green_tree::for_each_child(
        *parent.green, parent.start, cursor_.texts(),
        [&](const green_tree::GreenChild& child, uint32_t start, uint32_t end) {
          if (const green_tree::GreenNode* node = child.as_node()) {
            return on_node(NodeVisit{node, kind_of(*node), start, end});
          }
          return on_token(
              TokenVisit{tree_kinds::kind_of(child.kind()), parent.kind, true, start, end});
        });
  }

private:
  // The cursor's visitor over `visitor`: kinds added, and with
  // `VISITS_TOKENS` false, no token visited and leaves without child nodes
  // left at once.
  template <bool VISITS_TOKENS, class Visitor> struct Adaptor {
    const green_tree::TreeCursor& cursor;
    Visitor& visitor;

    bool enter(const green_tree::CursorNode& node) {
      const NodeVisit visit = node_visit(node);
      if (!visitor.enter(visit)) return false;
      if (VISITS_TOKENS || has_child_node(*node.green)) return true;
      visitor.leave(visit);
      return false;
    }
    void leave(const green_tree::CursorNode& node) { visitor.leave(node_visit(node)); }
    bool token(const green_tree::CursorToken& token) {
      if constexpr (VISITS_TOKENS) return visitor.token(token_visit(cursor, token));
      return true;
    }
  };

  template <bool VISITS_TOKENS, class Visitor>
  void walk_with(const NodeVisit& root, Visitor& visitor) {
    cursor_.walk(*root.green, root.start, Adaptor<VISITS_TOKENS, Visitor>{cursor_, visitor});
  }

  static zavel_syntax::SyntaxKind kind_of(const green_tree::GreenNode& node) {
    return tree_kinds::kind_of(node.kind());
  }
  static NodeVisit node_visit(const green_tree::CursorNode& node) {
    return NodeVisit{node.green, kind_of(*node.green), node.start, node.end};
  }
  static TokenVisit token_visit(const green_tree::TreeCursor& cursor,
                                const green_tree::CursorToken& token) {
    return TokenVisit{tree_kinds::kind_of(token.green.kind()), kind_of(*token.parent),
                      cursor.depth() == 1, token.start, token.end};
  }

  static bool has_child_node(const green_tree::GreenNode& node) {
    return std::ranges::any_of(node.children(), [](const green_tree::GreenChild& child) {
      return child.as_node() != nullptr;
    });
  }

  green_tree::TreeCursor cursor_;
};

}  // namespace zavel_parser::public_product
