// Preorder walks over the green tree of a parse, for the products that read
// every node once: each node and token comes with its kind and its absolute
// byte range, without building the red tree.
//
// Invariant: a walk keeps its own stack, so any nesting depth is fine, and
// reuses it between walks; it never changes the tree.
#pragma once

#include "green_tree/src/green.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/spans.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <vector>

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
  return NodeVisit{&root, zavel_syntax::from_raw(root.kind()), result.source_offset,
                   result.source_offset + root.text_len()};
}

/// The token texts of `result`'s tree, which a walker needs for the lengths
/// of its tokens. Borrows the resolver of `result`.
inline green_tree::TokenTexts token_texts_of(const parse::ParseResult& result) {
  return green_tree::TokenTexts(result.token_resolver.get(), parse::static_text_of_raw_kind);
}

/// Preorder walks over a subtree of green nodes. Offsets add up the lengths
/// of the children of entered nodes only, so a subtree left out costs
/// nothing. The walker keeps its stack between walks, so a walk allocates
/// nothing once the deepest subtree has been seen. One thread at a time.
class SubtreeWalker {
public:
  explicit SubtreeWalker(const green_tree::TokenTexts& texts) : texts_(texts) {}

  /// Calls `visitor.enter(node)` for `root` and the nodes below it; only when
  /// it returns true are the node's children walked and `visitor.leave(node)`
  /// called after them. Tokens of entered nodes go to `visitor.token(token)`,
  /// and the walk ends as soon as that returns false.
  template <class Visitor> void walk(const NodeVisit& root, Visitor& visitor) {
    if (!visitor.enter(root)) return;
    stack_.clear();
    stack_.push_back({root, 0, root.start});
    while (!stack_.empty()) {
      Frame& frame = stack_.back();
      const auto children = frame.node.green->children();
      if (frame.next_child == children.size()) {
        visitor.leave(frame.node);
        stack_.pop_back();
        continue;
      }
      const green_tree::GreenChild& child = children[frame.next_child++];
      const uint32_t start = frame.offset;
      frame.offset += texts_.length(child);
      if (const green_tree::GreenNode* node = child.as_node()) {
        const NodeVisit visit{node, zavel_syntax::from_raw(node->kind()), start, frame.offset};
        if (visitor.enter(visit)) stack_.push_back({visit, 0, start});
        continue;
      }
      const TokenVisit token{zavel_syntax::from_raw(child.kind()), frame.node.kind,
                             stack_.size() == 1, start, frame.offset};
      if (!visitor.token(token)) return;
    }
  }

  /// Calls `on_token(token) -> bool` for the tokens below `root` in document
  /// order, until it returns false.
  template <class OnToken> void for_each_token(const NodeVisit& root, OnToken&& on_token) {
    struct TokensOnly {
      OnToken& on_token;
      bool enter(const NodeVisit&) { return true; }
      void leave(const NodeVisit&) {}
      bool token(const TokenVisit& token) { return on_token(token); }
    } visitor{on_token};
    walk(root, visitor);
  }

  /// Calls `on_child(child) -> bool` for the child nodes of `parent` in
  /// order, until it returns false. Leaves the stack alone, so a visitor may
  /// call it in the middle of a walk.
  template <class OnChild> void for_each_child_node(const NodeVisit& parent, OnChild&& on_child) {
    uint32_t offset = parent.start;
    for (const green_tree::GreenChild& child : parent.green->children()) {
      const uint32_t start = offset;
      offset += texts_.length(child);
      const green_tree::GreenNode* node = child.as_node();
      if (node == nullptr) continue;
      if (!on_child(NodeVisit{node, zavel_syntax::from_raw(node->kind()), start, offset})) return;
    }
  }

private:
  struct Frame {
    NodeVisit node;
    std::size_t next_child;
    uint32_t offset;  // where the next child starts
  };

  const green_tree::TokenTexts& texts_;
  std::vector<Frame> stack_;
};

}  // namespace zavel_parser::public_product
