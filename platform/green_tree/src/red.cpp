#include "green_tree/src/red.hpp"

#include <cassert>

namespace green_tree {

// ---------------------------------------------------------------------------
// SyntaxTree

SyntaxTree::SyntaxTree(std::shared_ptr<const GreenNode> green,
                       std::shared_ptr<const TokenResolver> resolver, StaticTextFn static_text,
                       uint32_t root_offset)
    : green_(std::move(green)), resolver_(std::move(resolver)),
      texts_(resolver_.get(), static_text) {
  assert(green_ && "a red tree needs a green root");
  nodes_.push_back(NodeData{green_.get(), root_offset, 0, 0, 0});
  // Breadth-first: the child nodes of node i are appended together, right
  // after those of node i - 1.
  for (std::size_t i = 0; i < nodes_.size(); ++i) {
    const NodeData parent = nodes_[i];
    nodes_[i].first_child = static_cast<uint32_t>(nodes_.size());
    const auto children = parent.green->children();
    uint32_t offset = parent.offset;
    for (uint32_t c = 0; c < children.size(); ++c) {
      if (const GreenNode* child = children[c].as_node()) {
        nodes_.push_back(NodeData{child, offset, static_cast<uint32_t>(i), c, 0});
      }
      offset += texts_.length(children[c]);
    }
  }
}

std::shared_ptr<const SyntaxTree> SyntaxTree::new_root(std::shared_ptr<const GreenNode> green,
                                                       StaticTextFn static_text,
                                                       uint32_t root_offset) {
  return std::shared_ptr<const SyntaxTree>(
      new SyntaxTree(std::move(green), nullptr, static_text, root_offset));
}

std::shared_ptr<const SyntaxTree>
SyntaxTree::new_root_with_resolver(std::shared_ptr<const GreenNode> green,
                                   std::shared_ptr<const TokenResolver> resolver,
                                   StaticTextFn static_text, uint32_t root_offset) {
  return std::shared_ptr<const SyntaxTree>(
      new SyntaxTree(std::move(green), std::move(resolver), static_text, root_offset));
}

uint32_t SyntaxTree::child_node_index(uint32_t index, uint32_t child_index) const {
  const auto children = nodes_[index].green->children();
  uint32_t red = nodes_[index].first_child;
  for (uint32_t c = 0; c < child_index; ++c) red += children[c].is_node() ? 1 : 0;
  return red;
}

// ---------------------------------------------------------------------------
// SyntaxNode

RawKind SyntaxNode::kind() const { return green().kind(); }

const GreenNode& SyntaxNode::green() const { return *tree_->nodes_[index_].green; }

TextRange SyntaxNode::text_range() const {
  const uint32_t start = tree_->nodes_[index_].offset;
  return {start, start + green().text_len()};
}

std::optional<SyntaxNode> SyntaxNode::parent() const {
  if (index_ == 0) return std::nullopt;
  return SyntaxNode(tree_, tree_->nodes_[index_].parent);
}

uint32_t SyntaxNode::index() const { return tree_->nodes_[index_].index_in_parent; }

SyntaxElement SyntaxNode::child_at(uint32_t child_index, uint32_t start) const {
  if (green().children()[child_index].is_node()) {
    return SyntaxElement(SyntaxNode(tree_, tree_->child_node_index(index_, child_index)));
  }
  return SyntaxElement(SyntaxToken(tree_, index_, child_index, start));
}

std::vector<SyntaxElement> SyntaxNode::children_with_tokens() const {
  const auto children = green().children();
  std::vector<SyntaxElement> out;
  out.reserve(children.size());
  uint32_t red = tree_->nodes_[index_].first_child;
  uint32_t start = tree_->nodes_[index_].offset;
  for (uint32_t c = 0; c < children.size(); ++c) {
    if (children[c].is_node()) {
      out.emplace_back(SyntaxNode(tree_, red++));
    } else {
      out.emplace_back(SyntaxToken(tree_, index_, c, start));
    }
    start += tree_->texts_.length(children[c]);
  }
  return out;
}

std::vector<SyntaxNode> SyntaxNode::children() const {
  const auto children = green().children();
  std::vector<SyntaxNode> out;
  uint32_t red = tree_->nodes_[index_].first_child;
  for (const GreenChild& child : children) {
    if (child.is_node()) out.push_back(SyntaxNode(tree_, red++));
  }
  return out;
}

std::optional<SyntaxElement> SyntaxNode::next_sibling_or_token() const {
  const std::optional<SyntaxNode> up = parent();
  if (!up) return std::nullopt;
  const uint32_t next = index() + 1;
  if (next >= up->child_count()) return std::nullopt;
  return up->child_at(next, text_range().end);
}

std::string SyntaxNode::text() const {
  std::string out;
  out.reserve(green().text_len());
  // An explicit stack: trees may be deeper than the call stack allows.
  struct Frame {
    const GreenNode* node;
    std::size_t next_child;
  };
  std::vector<Frame> stack{{&green(), 0}};
  while (!stack.empty()) {
    Frame& frame = stack.back();
    const auto children = frame.node->children();
    if (frame.next_child == children.size()) {
      stack.pop_back();
      continue;
    }
    const GreenChild& child = children[frame.next_child++];
    if (const GreenNode* inner = child.as_node()) {
      stack.push_back({inner, 0});
    } else {
      out.append(tree_->texts_.text(child));
    }
  }
  return out;
}

// ---------------------------------------------------------------------------
// SyntaxToken

const GreenChild& SyntaxToken::green() const {
  return tree_->nodes_[parent_].green->children()[child_index_];
}

RawKind SyntaxToken::kind() const { return green().kind(); }

std::string_view SyntaxToken::text() const { return tree_->texts_.text(green()); }

TextRange SyntaxToken::text_range() const {
  return {start_, start_ + static_cast<uint32_t>(text().size())};
}

SyntaxNode SyntaxToken::parent() const { return SyntaxNode(tree_, parent_); }

// ---------------------------------------------------------------------------
// SyntaxElement

SyntaxElement::SyntaxElement(SyntaxToken token)
    : node_or_parent_(token.parent()), child_index_(token.child_index_),
      token_start_(token.start_) {}

std::optional<SyntaxNode> SyntaxElement::as_node() const {
  if (!is_node()) return std::nullopt;
  return node_or_parent_;
}

std::optional<SyntaxToken> SyntaxElement::as_token() const {
  if (is_node()) return std::nullopt;
  return SyntaxToken(node_or_parent_.tree_, node_or_parent_.index_, child_index_, token_start_);
}

RawKind SyntaxElement::kind() const {
  if (is_node()) return node_or_parent_.kind();
  return as_token()->kind();
}

TextRange SyntaxElement::text_range() const {
  if (is_node()) return node_or_parent_.text_range();
  return as_token()->text_range();
}

}  // namespace green_tree
