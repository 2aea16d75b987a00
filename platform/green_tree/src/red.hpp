// Red trees: the navigable layer over a green tree. Red nodes add what green
// nodes leave out: the parent and the absolute offset in the source.
//
// Invariant: a red tree is built once, in one pass over its green tree, and
// never changes; it may be read from any thread. Node and token handles are
// small values that borrow the tree: they stay valid while a
// `std::shared_ptr<const SyntaxTree>` to their tree is held.
#pragma once

#include "green_tree/src/green.hpp"
#include "green_tree/src/interner.hpp"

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

/// A token of a red tree. Borrows its tree.
class SyntaxToken {
public:
  RawKind kind() const;
  /// The token's text, owned by the tree's resolver or static; empty when
  /// neither knows it.
  std::string_view text() const;
  TextRange text_range() const;
  SyntaxNode parent() const;
  /// Position among the parent's children.
  uint32_t index() const { return child_index_; }

  bool operator==(const SyntaxToken&) const = default;

private:
  friend class SyntaxNode;
  friend class SyntaxElement;
  SyntaxToken(const SyntaxTree* tree, uint32_t parent, uint32_t child_index, uint32_t start)
      : tree_(tree), parent_(parent), child_index_(child_index), start_(start) {}
  const GreenChild& green() const;

  const SyntaxTree* tree_;
  uint32_t parent_;  // red index of the parent node
  uint32_t child_index_;
  uint32_t start_;  // absolute offset of the token's text
};

/// A node of a red tree. Borrows its tree.
class SyntaxNode {
public:
  RawKind kind() const;
  TextRange text_range() const;
  const GreenNode& green() const;
  /// None for the root.
  std::optional<SyntaxNode> parent() const;
  /// Position among the parent's children; 0 for the root.
  uint32_t index() const;

  std::size_t child_count() const { return green().children().size(); }
  /// Every child, nodes and tokens, in order.
  std::vector<SyntaxElement> children_with_tokens() const;
  /// The child nodes in order.
  std::vector<SyntaxNode> children() const;
  std::optional<SyntaxElement> next_sibling_or_token() const;

  /// The concatenated texts of every token below.
  std::string text() const;

  bool operator==(const SyntaxNode&) const = default;

private:
  friend class SyntaxTree;
  friend class SyntaxToken;
  friend class SyntaxElement;
  SyntaxNode(const SyntaxTree* tree, uint32_t index) : tree_(tree), index_(index) {}
  // The element at `child_index` of this node, its text starting at `start`.
  SyntaxElement child_at(uint32_t child_index, uint32_t start) const;

  const SyntaxTree* tree_;
  uint32_t index_;  // into the tree's node table
};

/// A node or a token.
class SyntaxElement {
public:
  SyntaxElement(SyntaxNode node) : node_or_parent_(node), child_index_(NODE), token_start_(0) {}
  SyntaxElement(SyntaxToken token);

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

/// The red tree over one green root. Build it with `new_root` or
/// `new_root_with_resolver`; read it from any thread.
class SyntaxTree {
public:
  /// A tree whose token texts come only from the kinds' fixed texts: tokens
  /// with their own text read as empty, and ranges count only fixed texts.
  /// The root's text starts at `root_offset`, so that ranges are offsets into
  /// a source that begins with text the tree does not hold.
  static std::shared_ptr<const SyntaxTree> new_root(std::shared_ptr<const GreenNode> green,
                                                    StaticTextFn static_text,
                                                    uint32_t root_offset = 0);
  /// A tree whose token texts come from `resolver`, or from the kinds' fixed
  /// texts for tokens without a key.
  static std::shared_ptr<const SyntaxTree>
  new_root_with_resolver(std::shared_ptr<const GreenNode> green,
                         std::shared_ptr<const TokenResolver> resolver, StaticTextFn static_text,
                         uint32_t root_offset = 0);

  SyntaxNode root() const { return SyntaxNode(this, 0); }
  std::size_t node_count() const { return nodes_.size(); }
  /// The texts of the tree's tokens; borrows the tree.
  const TokenTexts& token_texts() const& { return texts_; }
  const TokenTexts& token_texts() const&& = delete;

private:
  friend class SyntaxNode;
  friend class SyntaxToken;

  // Nodes are numbered breadth-first, so the child nodes of one node have
  // consecutive numbers starting at `first_child`.
  struct NodeData {
    const GreenNode* green;
    uint32_t offset;
    uint32_t parent;  // the root is its own parent
    uint32_t index_in_parent;
    uint32_t first_child;
  };

  SyntaxTree(std::shared_ptr<const GreenNode> green, std::shared_ptr<const TokenResolver> resolver,
             StaticTextFn static_text, uint32_t root_offset);

  // The red index of the child node at `child_index` of node `index`.
  uint32_t child_node_index(uint32_t index, uint32_t child_index) const;

  std::shared_ptr<const GreenNode> green_;
  std::shared_ptr<const TokenResolver> resolver_;
  TokenTexts texts_;
  std::vector<NodeData> nodes_;
};

}  // namespace green_tree
