// Red trees: the navigable layer over a green tree. Red nodes add what green
// nodes leave out: the parent and the absolute offset in the source.
//
// Invariant: a red node is made when it is first reached, from its parent,
// and never before: making a tree, or a node, costs nothing per node below
// it. A red node is a small value, a counted handle to its green node, its
// offset, its place in its parent and its parent; it keeps its ancestors
// alive, nothing else. Walks that read every node use the green cursor
// (`cursor.hpp`) and make red nodes only for the nodes they hand out
// (`RedPath`).
// Invariant: red nodes never change and may be read, copied and dropped
// from any thread. They borrow the tree for its green nodes and texts: they
// may be read while a `std::shared_ptr<const SyntaxTree>` to their tree is
// held, and dropped at any time.
#pragma once

#include "green_tree/src/cursor.hpp"
#include "green_tree/src/green.hpp"
#include "green_tree/src/interner.hpp"
#include "green_tree/src/texts.hpp"

#include <atomic>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace green_tree {

/// A half-open byte range of the source.
struct TextRange {
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const TextRange&) const = default;
};

class SyntaxTree;
class SyntaxNode;
class SyntaxElement;
class RedPath;

namespace detail {

/// What the handles to one red node share. The handles of its children hold
/// a reference to it, so a node lives as long as a handle to it or to a node
/// below it.
struct RedNodeData {
  mutable std::atomic<uint32_t> references{1};  // a count, not part of the value
  uint32_t index_in_parent = 0;
  uint32_t offset = 0;  // where the node's text starts
  const GreenNode* green = nullptr;
  const RedNodeData* parent = nullptr;  // holds a reference; null for the root
  const SyntaxTree* tree = nullptr;
};

}  // namespace detail

/// A node of a red tree. Copying takes a reference, so a copy costs an
/// atomic increment; moving costs nothing, and leaves a handle that may only
/// be assigned to or dropped.
class SyntaxNode {
public:
  SyntaxNode(const SyntaxNode& other) noexcept : data_(other.data_) { retain(data_); }
  SyntaxNode(SyntaxNode&& other) noexcept : data_(other.data_) { other.data_ = nullptr; }
  SyntaxNode& operator=(const SyntaxNode& other) noexcept {
    retain(other.data_);
    release(data_);
    data_ = other.data_;
    return *this;
  }
  SyntaxNode& operator=(SyntaxNode&& other) noexcept {
    if (this != &other) {
      release(data_);
      data_ = other.data_;
      other.data_ = nullptr;
    }
    return *this;
  }
  ~SyntaxNode() { release(data_); }

  RawKind kind() const { return data_->green->kind(); }
  TextRange text_range() const { return {data_->offset, data_->offset + data_->green->text_len()}; }
  const GreenNode& green() const { return *data_->green; }
  /// The tree the node belongs to.
  const SyntaxTree& tree() const { return *data_->tree; }
  /// None for the root.
  std::optional<SyntaxNode> parent() const;
  /// Position among the parent's children, tokens counted; 0 for the root.
  uint32_t index() const { return data_->index_in_parent; }

  std::size_t child_count() const { return green().children().size(); }
  /// Every child, nodes and tokens, in order.
  std::vector<SyntaxElement> children_with_tokens() const;
  /// The child nodes in order.
  std::vector<SyntaxNode> children() const;
  /// The child at `index`, node or token; none past the last. Measures the
  /// children before it.
  std::optional<SyntaxElement> child_or_token(uint32_t index) const;
  /// The first child node; none when every child is a token.
  std::optional<SyntaxNode> first_child() const;
  /// The next and the previous node among the parent's children; none at
  /// either end and for the root.
  std::optional<SyntaxNode> next_sibling() const;
  std::optional<SyntaxNode> prev_sibling() const;
  /// The next and the previous child of the parent, node or token; none at
  /// either end and for the root.
  std::optional<SyntaxElement> next_sibling_or_token() const;
  std::optional<SyntaxElement> prev_sibling_or_token() const;

  /// The concatenated texts of every token below.
  std::string text() const;

  /// The same node of the same tree, however each handle was reached.
  bool operator==(const SyntaxNode& other) const;

private:
  friend class SyntaxTree;
  friend class SyntaxToken;
  friend class SyntaxElement;
  friend class RedPath;

  // Adopts a reference to `data`.
  explicit SyntaxNode(const detail::RedNodeData* data) : data_(data) {}

  // The child node at `index` of this node, its text starting at `start`.
  SyntaxNode child_node(uint32_t index, uint32_t start) const;
  // The child at `index`, node or token, its text starting at `start`.
  SyntaxElement child_element(uint32_t index, uint32_t start) const;
  // The nearest node child from `index` on in the direction of `step` (+1 or
  // -1), `start` being where the child at `index` starts.
  std::optional<SyntaxNode> node_from(uint32_t index, uint32_t start, int step) const;

  static void retain(const detail::RedNodeData* data) {
    if (data != nullptr) data->references.fetch_add(1, std::memory_order_relaxed);
  }
  // Drops a reference, and every ancestor that it leaves unreferenced.
  static void release(const detail::RedNodeData* data);

  const detail::RedNodeData* data_;
};

/// A token of a red tree: its parent, its place there and its offset.
class SyntaxToken {
public:
  RawKind kind() const { return green().kind(); }
  /// The token's text, owned by the tree's interner or static; empty when
  /// neither knows it.
  std::string_view text() const;
  TextRange text_range() const;
  const SyntaxNode& parent() const { return parent_; }
  /// Position among the parent's children.
  uint32_t index() const { return child_index_; }

  bool operator==(const SyntaxToken&) const = default;

private:
  friend class SyntaxNode;
  friend class SyntaxElement;
  SyntaxToken(SyntaxNode parent, uint32_t child_index, uint32_t start)
      : parent_(std::move(parent)), child_index_(child_index), start_(start) {}
  GreenChild green() const { return parent_.green().children()[child_index_]; }

  SyntaxNode parent_;
  uint32_t child_index_;
  uint32_t start_;  // absolute offset of the token's text
};

/// A node or a token.
class SyntaxElement {
public:
  SyntaxElement(SyntaxNode node)
      : node_or_parent_(std::move(node)), child_index_(NODE), token_start_(0) {}
  SyntaxElement(SyntaxToken token)
      : node_or_parent_(std::move(token.parent_)), child_index_(token.child_index_),
        token_start_(token.start_) {}

  bool is_node() const { return child_index_ == NODE; }
  std::optional<SyntaxNode> as_node() const;
  std::optional<SyntaxToken> as_token() const;
  RawKind kind() const;
  TextRange text_range() const;

  bool operator==(const SyntaxElement&) const = default;

private:
  static constexpr uint32_t NODE = UINT32_MAX;
  SyntaxNode node_or_parent_;
  uint32_t child_index_;
  uint32_t token_start_;
};

/// The red tree over one green root. Build it with `new_root`; read it from
/// any thread. Making it makes the root's red node and nothing else.
class SyntaxTree {
public:
  /// A tree whose token texts come from `interner` (may be null: tokens with
  /// a key then read as empty, and ranges count only fixed texts) or, for
  /// tokens without a key, from `fixed`, which must outlive the tree. The
  /// root's text starts at `root_offset`, so that ranges are offsets into a
  /// source that begins with text the tree does not hold.
  static std::shared_ptr<const SyntaxTree> new_root(std::shared_ptr<const GreenNode> green,
                                                    std::shared_ptr<const Interner> interner,
                                                    const FixedTexts& fixed,
                                                    uint32_t root_offset = 0);

  SyntaxTree(const SyntaxTree&) = delete;
  SyntaxTree& operator=(const SyntaxTree&) = delete;
  ~SyntaxTree();

  SyntaxNode root() const {
    SyntaxNode::retain(root_);
    return SyntaxNode(root_);
  }
  /// The texts of the tree's tokens; borrows the tree.
  const TokenTexts& token_texts() const& { return texts_; }
  const TokenTexts& token_texts() const&& = delete;

private:
  SyntaxTree(std::shared_ptr<const GreenNode> green, std::shared_ptr<const Interner> interner,
             const FixedTexts& fixed, uint32_t root_offset);

  std::shared_ptr<const GreenNode> green_;
  std::shared_ptr<const Interner> interner_;
  TokenTexts texts_;
  const detail::RedNodeData* root_;  // the tree holds one reference
};

/// The red nodes on the path of a walk, from its root to the node it
/// entered last, made only when asked for: lets a walk over the green tree
/// hand out red nodes for the few nodes it looks for. One thread at a time;
/// keeps its buffer between walks.
class RedPath {
public:
  /// Starts a path at `root`, which a walk is about to enter first.
  void start(SyntaxNode root);
  /// Notes the node a walk entered, `depth` nodes below the path's root;
  /// the walk's cursor tells both.
  void enter(std::size_t depth, const CursorNode& node) {
    if (depth == 0) return;
    if (depth >= levels_.size()) grow();
    levels_[depth] = {.index = node.index, .start = node.start, .red = std::nullopt};
    depth_ = depth;
  }
  /// The red node of the node entered last, made now (with its ancestors not
  /// made yet) if it was not yet.
  SyntaxNode red_node();

private:
  // One entered node on the path: where it stands in its parent, and its
  // red node once made.
  struct Level {
    uint32_t index = 0;
    uint32_t start = 0;
    std::optional<SyntaxNode> red;
  };

  void grow();

  std::vector<Level> levels_;  // by depth; those past `depth_` are stale
  std::size_t depth_ = 0;      // of the node entered last
};

}  // namespace green_tree
