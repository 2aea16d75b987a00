// Builds a green tree bottom-up from a stream of start-node, token and
// finish-node events, the way a recursive-descent parser meets them.
#pragma once

#include "green_tree/src/green.hpp"

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

namespace green_tree {

/// A position among the children of the open node, taken before the parser
/// knows what node the next children belong to.
struct Checkpoint {
  std::size_t child_index = 0;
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
    children_.push_back(GreenChild::token(kind, key));
    starts_.push_back(text_offset_);
    text_offset_ += text_len;
  }

  /// Appends a node of `node_kind` holding just one token, as `start_node`,
  /// `token` and `finish_node` would, without opening the node.
  void token_node(RawKind node_kind, RawKind token_kind, TextKey key, uint32_t text_len) {
    const GreenChild token = GreenChild::token(token_kind, key);
    children_.push_back(GreenChild::node(cache_.node(node_kind, {&token, 1}, text_len)));
    starts_.push_back(text_offset_);
    text_offset_ += text_len;
  }

  void start_node(RawKind kind) { parents_.push_back({kind, children_.size()}); }

  /// Closes the innermost open node over the children added since it started.
  void finish_node();

  Checkpoint checkpoint() const { return {children_.size()}; }

  /// Opens a node whose first child is the child at `checkpoint`, so that the
  /// children added since become its children.
  void start_node_at(Checkpoint checkpoint, RawKind kind);

  /// Number of nodes open.
  std::size_t depth() const { return parents_.size(); }

  struct Finished {
    const GreenNode* root = nullptr;
    NodeCache cache;
  };
  /// Ends building: exactly one child, a node, must remain; it is the root.
  Finished finish() &&;

private:
  struct Parent {
    RawKind kind;
    std::size_t first_child;
  };

  NodeCache cache_;
  std::vector<Parent> parents_;
  // The children of every open node, innermost last, and where the text of
  // each starts, so that finishing a node needs no pass over their lengths.
  std::vector<GreenChild> children_;
  std::vector<uint32_t> starts_;
  uint32_t text_offset_ = 0;  // the length of all text added so far
};

}  // namespace green_tree
