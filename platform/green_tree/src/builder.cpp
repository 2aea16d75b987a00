/*
 * Folds a flat stack of children into nodes as a parser closes them. All open nodes share that
 * stack, each remembering the index where its own children begin, so closing one replaces the tail
 * of the stack with a single entry. Checkpoints are positions in the same stack, and misuse aborts
 * with a message.
 */
#include "green_tree/src/builder.hpp"

#include <cstdio>
#include <cstdlib>

namespace green_tree {
namespace {

[[noreturn]] void stop(const char* why) {
  std::fprintf(stderr, "green tree builder: %s\n", why);
  std::abort();
}

}  // namespace

GreenNodeBuilder::GreenNodeBuilder(NodeCache cache) : cache_(std::move(cache)) {}

void GreenNodeBuilder::finish_node() {
  if (parents_.empty()) stop("finish_node with no open node");
  const Parent parent = parents_.back();
  parents_.pop();
  // The span points into the stack itself, so the node must be made before the stack changes.
  const std::span<const GreenChild> children(children_.data() + parent.first_child,
                                             children_.size() - parent.first_child);
  const GreenNode* node = cache_.node(parent.kind, children, text_offset_ - parent.text_start);
  // The node takes the place of its children.
  if (children.empty()) {
    // Without children there is no slot to overwrite. Otherwise, with first_child 2 and five
    // entries, slots 2 to 4 become one node in slot 2 and three entries remain.
    children_.push(GreenChild::node(node));
  } else {
    children_[parent.first_child] = GreenChild::node(node);
    children_.truncate(parent.first_child + 1);
  }
}

void GreenNodeBuilder::check_in_open_node(Checkpoint checkpoint) const {
  const std::size_t first_open_child = parents_.empty() ? 0 : parents_.back().first_child;
  // An index equal to the size is valid: nothing was added since.
  if (checkpoint.child_index < first_open_child || checkpoint.child_index > children_.size()) {
    stop("checkpoint outside the open node");
  }
}

void GreenNodeBuilder::start_node_at(Checkpoint checkpoint, RawKind kind) {
  check_in_open_node(checkpoint);
  // Takes the checkpoint's text offset, not the current one, so the node's length covers the
  // children it adopts.
  parents_.push({kind, checkpoint.text_offset, checkpoint.child_index});
}

void GreenNodeBuilder::rewind_to(Checkpoint checkpoint) {
  check_in_open_node(checkpoint);
  children_.truncate(checkpoint.child_index);
  text_offset_ = checkpoint.text_offset;
}

GreenNodeBuilder::Finished GreenNodeBuilder::finish() && {
  if (!parents_.empty()) stop("finish with open nodes");
  if (children_.size() != 1 || !children_.front().is_node()) stop("finish without one root node");
  return Finished{.root = children_.front().as_node(), .cache = std::move(cache_)};
}

}  // namespace green_tree
