/*
 * Stores a term's variable-length data in two shared buffers, one for leaf text and one for child
 * indices, with each node holding an offset and a count into both. Appending is the one way nodes
 * change, so offsets already handed out stay right. A pattern wraps such a term and keeps a
 * parallel list of variable numbers; its two add methods push one entry to each, so one node index
 * serves both.
 */
#include "egraph/src/term.hpp"

#include <cassert>
#include <utility>

namespace egraph {

Term::Index Term::add(Op op, std::string_view leaf, std::span<const Index> children) {
  const auto index = static_cast<Index>(nodes_.size());
  for (const Index child : children) {
    assert(child < index && "a term's children come before it");
  }
  // The offsets are the buffer sizes before the appends below, so the node is recorded first.
  // After leaves "a" and "bc", a node over both gets leaf offset 3, first child 0 and child count
  // 2.
  nodes_.push_back(Node{.op = op,
                        .leaf_offset = static_cast<uint32_t>(leaf_texts_.size()),
                        .leaf_size = static_cast<uint32_t>(leaf.size()),
                        .first_child = static_cast<uint32_t>(child_indices_.size()),
                        .child_count = static_cast<uint32_t>(children.size())});
  leaf_texts_.append(leaf);
  child_indices_.insert(child_indices_.end(), children.begin(), children.end());
  return index;
}

Term::Index Term::root() const {
  assert(!nodes_.empty() && "an empty term has no root");
  return static_cast<Index>(nodes_.size() - 1);
}

std::string_view Term::leaf(Index node) const {
  const Node& n = nodes_[node];
  return std::string_view(leaf_texts_).substr(n.leaf_offset, n.leaf_size);
}

std::span<const Term::Index> Term::children(Index node) const {
  const Node& n = nodes_[node];
  return std::span<const Index>(child_indices_).subspan(n.first_child, n.child_count);
}

bool terms_equal(const Term& a, const Term& b) {
  assert(!a.empty() && !b.empty() && "terms_equal compares non-empty terms");
  std::vector<std::pair<Term::Index, Term::Index>> stack{{a.root(), b.root()}};
  while (!stack.empty()) {
    const auto [x, y] = stack.back();
    stack.pop_back();
    const std::span<const Term::Index> xs = a.children(x);
    const std::span<const Term::Index> ys = b.children(y);
    // Equal child counts are settled here because the loop below indexes `ys` by the size of `xs`.
    if (a.op(x) != b.op(y) || a.leaf(x) != b.leaf(y) || xs.size() != ys.size()) {
      return false;
    }
    for (std::size_t i = 0; i < xs.size(); ++i) {
      stack.emplace_back(xs[i], ys[i]);
    }
  }
  return true;
}

Pattern::Index Pattern::add_variable(std::string_view name) {
  std::optional<uint32_t> variable = variable_index(name);
  if (!variable) {
    variable = static_cast<uint32_t>(variables_.size());
    variables_.emplace_back(name);
  }
  // Adding "?x", "?y", "?x" records 0, 1, 0. Operator 0 may also belong to an ordinary node, so
  // this entry is what marks a variable.
  variable_of_node_.push_back(*variable);
  return term_.add(0, name);
}

Pattern::Index Pattern::add(Op op, std::string_view leaf, std::span<const Index> children) {
  variable_of_node_.push_back(NOT_A_VARIABLE);
  return term_.add(op, leaf, children);
}

std::optional<uint32_t> Pattern::variable_at(Index node) const {
  const uint32_t variable = variable_of_node_[node];
  if (variable == NOT_A_VARIABLE) {
    return std::nullopt;
  }
  return variable;
}

std::optional<uint32_t> Pattern::variable_index(std::string_view name) const {
  for (uint32_t i = 0; i < variables_.size(); ++i) {
    if (variables_[i] == name) {
      return i;
    }
  }
  return std::nullopt;
}

}  // namespace egraph
