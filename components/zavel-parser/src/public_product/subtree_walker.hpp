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

#include <algorithm>
#include <array>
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
/// nothing. The walker keeps its stack, and its tables of recent token
/// lengths and kinds, between walks, so a walk allocates nothing once the
/// deepest subtree has been seen. One thread at a time.
class SubtreeWalker {
public:
  explicit SubtreeWalker(const green_tree::TokenTexts& texts) : texts_(texts) {}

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
      const green_tree::GreenNode* node = child.as_node();
      if (node == nullptr) {
        offset += token_shape(child).length;
        continue;
      }
      offset += node->text_len();
      if (!on_child(NodeVisit{node, node_kind(*node), start, offset})) return;
    }
  }

private:
  template <bool VISITS_TOKENS, class Visitor>
  void walk_with(const NodeVisit& root, Visitor& visitor) {
    if (!visitor.enter(root)) return;
    std::size_t depth = 0;
    push_frame(depth) = {root, 0, root.start};
    while (depth != 0) {
      Frame& frame = stack_[depth - 1];
      const auto children = frame.node.green->children();
      if (frame.next_child == children.size()) {
        visitor.leave(frame.node);
        --depth;
        continue;
      }
      const green_tree::GreenChild& child = children[frame.next_child++];
      const uint32_t start = frame.offset;
      if (const green_tree::GreenNode* node = child.as_node()) {
        frame.offset += node->text_len();
        const NodeVisit visit{node, node_kind(*node), start, frame.offset};
        if (!visitor.enter(visit)) continue;
        if (!VISITS_TOKENS && !has_child_node(*node)) {
          visitor.leave(visit);
          continue;
        }
        push_frame(depth) = {visit, 0, start};
        continue;
      }
      const TokenShape& shape = token_shape(child);
      frame.offset += shape.length;
      if constexpr (VISITS_TOKENS) {
        const TokenVisit token{shape.kind, frame.node.kind, depth == 1, start, frame.offset};
        if (!visitor.token(token)) return;
      }
    }
  }

  static bool has_child_node(const green_tree::GreenNode& node) {
    return std::ranges::any_of(node.children(), [](const green_tree::GreenChild& child) {
      return child.as_node() != nullptr;
    });
  }

  struct TokenShape {
    uint64_t word = 0;  // the token's whole child word; 0 marks an empty slot
    uint32_t length = 0;
    zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::Unknown;
  };
  struct NodeKindSlot {
    green_tree::RawKind raw = 0;
    zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::Unknown;
    bool filled = false;
  };
  static constexpr std::size_t TOKEN_SLOT_BITS = 10;
  static constexpr std::size_t NODE_KIND_SLOTS = 256;

  // Resolving a token's text and decoding its kind are calls into other
  // modules per token; the same few tokens (punctuation, spaces, common
  // names) make up most of a tree, so a small direct-mapped table of recent
  // ones answers most of them. A token child word is never 0.
  const TokenShape& token_shape(const green_tree::GreenChild& token) {
    const uint64_t word = token.word();
    TokenShape& slot = token_shapes_[(word * 0x9E3779B97F4A7C15ull) >> (64 - TOKEN_SLOT_BITS)];
    if (slot.word != word) {
      slot = {word, static_cast<uint32_t>(texts_.text(token).size()),
              zavel_syntax::from_raw(token.kind())};
    }
    return slot;
  }

  // Decoding a raw kind is a search; a node's raw kind is almost always one
  // seen just before.
  zavel_syntax::SyntaxKind node_kind(const green_tree::GreenNode& node) {
    const green_tree::RawKind raw = node.kind();
    NodeKindSlot& slot = node_kinds_[raw % NODE_KIND_SLOTS];
    if (!slot.filled || slot.raw != raw) slot = {raw, zavel_syntax::from_raw(raw), true};
    return slot.kind;
  }

  struct Frame {
    NodeVisit node;
    std::size_t next_child;
    uint32_t offset;  // where the next child starts
  };

  // The frame at `depth`, which then counts it. Frames of earlier walks are
  // overwritten rather than popped and pushed again, so entering a node is a
  // store and the stack grows only past the deepest subtree seen so far.
  Frame& push_frame(std::size_t& depth) {
    if (depth == stack_.size()) grow_stack();
    return stack_[depth++];
  }
  // Out of line, so that the push above stays small enough to inline.
  [[gnu::noinline]] void grow_stack() {
    stack_.resize(std::max<std::size_t>(16, 2 * stack_.size()));
  }

  const green_tree::TokenTexts& texts_;
  std::vector<Frame> stack_;
  std::vector<TokenShape> token_shapes_ =
      std::vector<TokenShape>(std::size_t{1} << TOKEN_SLOT_BITS);
  std::array<NodeKindSlot, NODE_KIND_SLOTS> node_kinds_{};
};

}  // namespace zavel_parser::public_product
