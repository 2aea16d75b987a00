// Builds a green tree bottom-up from a stream of start-node, token and
// finish-node events, the way a recursive-descent parser meets them.
#pragma once

#include "green_tree/src/green.hpp"
#include "green_tree/src/value_stack.hpp"

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <span>

namespace green_tree {

/// A position among the children of the open node, taken before the parser
/// knows what node the next children belong to.
struct Checkpoint {
  std::size_t child_index = 0;
  uint32_t text_offset = 0;  // where the text of the children added since starts
};

/// Move-only; used by one thread. Every start must be matched by one finish;
/// misuse (finishing with no open node, an invalid checkpoint, finishing the
/// builder with other than one node) is a program error and stops the program.
class GreenNodeBuilder {
public:
  explicit GreenNodeBuilder(NodeCache cache = NodeCache());

  /// The cache's interner, for the texts of the tokens about to be added.
  Interner& interner() { return cache_.interner(); }

  /// Appends a token to the open node: `key` names its text in the interner,
  /// or is 0 when its kind's fixed text is its text; `text_len` is the
  /// length of that text.
  void token(RawKind kind, TextKey key, uint32_t text_len) {
    token(GreenChild::token(kind, key), text_len);
  }
  /// Appends `token`, a token child made beforehand, whose text is `text_len`
  /// bytes long.
  void token(GreenChild token, uint32_t text_len) {
    assert(!token.is_node() && "a token child");
    children_.push(token);
    text_offset_ += text_len;
  }

  /// Appends a node of `node_kind` holding just the token child `token`, as
  /// `start_node`, `token` and `finish_node` would, without opening the node.
  void token_node(RawKind node_kind, GreenChild token, uint32_t text_len) {
    assert(!token.is_node() && "a token child");
    children_.push(GreenChild::node(cache_.single_child_node(node_kind, token, text_len)));
    text_offset_ += text_len;
  }

  void start_node(RawKind kind) { parents_.push({kind, text_offset_, children_.size()}); }

  /// Closes the innermost open node over the children added since it started.
  void finish_node();

  Checkpoint checkpoint() const { return {children_.size(), text_offset_}; }

  /// Opens a node whose first child is the child at `checkpoint`, so that the
  /// children added since become its children.
  void start_node_at(Checkpoint checkpoint, RawKind kind);

  /// Drops the children added since `checkpoint`, taken with the same node
  /// open, so that the parser can read that text again another way.
  void rewind_to(Checkpoint checkpoint);

  /// Number of nodes open.
  std::size_t depth() const { return parents_.size(); }
  /// The kind of the innermost open node; one must be open.
  RawKind open_kind() const { return parents_.back().kind; }
  /// Where the text of the innermost open node starts; one must be open.
  uint32_t open_text_start() const { return parents_.back().text_start; }
  /// The length of all text added so far: where the next child's text starts.
  uint32_t text_offset() const { return text_offset_; }

  struct Finished {
    const GreenNode* root = nullptr;
    NodeCache cache;
  };
  /// Ends building: exactly one child, a node, must remain; it is the root.
  Finished finish() &&;

private:
  // Stops the program unless `checkpoint` lies among the open node's children.
  void check_in_open_node(Checkpoint checkpoint) const;

  // An open node. Where its text starts is kept, so that finishing it needs
  // no pass over the lengths of its children.
  struct Parent {
    RawKind kind;
    uint32_t text_start;
    std::size_t first_child;
  };

  NodeCache cache_;
  detail::ValueStack<Parent> parents_{64};
  detail::ValueStack<GreenChild> children_{256};  // of every open node, innermost last
  uint32_t text_offset_ = 0;                      // the length of all text added so far
};

}  // namespace green_tree
