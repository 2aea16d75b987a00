// The one way a green tree is walked: a preorder cursor that enters and
// leaves nodes, passes tokens, may leave subtrees out, and knows where each
// stands in the source.
//
// Invariant: a step allocates nothing. The cursor keeps its stack between
// walks, so it grows only past the deepest subtree seen so far; a subtree
// left out costs one step, since a node's own length gives where its next
// sibling starts. The cursor never changes the tree, and any nesting depth
// is fine.
#pragma once

#include "green_tree/src/green.hpp"
#include "green_tree/src/texts.hpp"
#include "green_tree/src/value_stack.hpp"

#include <cstddef>
#include <cstdint>

namespace green_tree {

/// A node met by a walk and where its text stands in the source.
struct CursorNode {
  const GreenNode* green = nullptr;
  uint32_t start = 0;
  uint32_t end = 0;    // exclusive
  uint32_t index = 0;  // among the children of its parent, tokens counted; 0 for the root
};

/// A token met by a walk, the node it is a child of, and where its text
/// stands in the source.
struct CursorToken {
  GreenChild green;
  const GreenNode* parent = nullptr;
  uint32_t start = 0;
  uint32_t end = 0;  // exclusive
};

/// Walks subtrees in preorder, calling a visitor:
/// - `bool enter(const CursorNode&)` for each node, the walk's root first;
///   only when it returns true are the node's children walked and
///   `void leave(const CursorNode&)` called after them;
/// - `bool token(const CursorToken&)` for each token of an entered node; the
///   walk ends as soon as it returns false.
/// While a call runs, `parent()` and `depth()` tell where it stands. Offsets
/// add up the lengths of the children of entered nodes, each measured in
/// constant time. Move-only; one thread and one walk at a time, so a visitor
/// that needs a walk of its own uses a cursor of its own. The cursor borrows
/// the tree and the texts it measures with; both must outlive the walk.
class TreeCursor {
public:
  explicit TreeCursor(TokenTexts texts) : texts_(texts) {}
  TreeCursor(TreeCursor&&) noexcept = default;
  TreeCursor& operator=(TreeCursor&&) noexcept = default;

  /// Walks `root`, whose text starts at `offset`, with `visitor`.
  template <class Visitor> void walk(const GreenNode& root, uint32_t offset, Visitor&& visitor) {
    frames_.truncate(0);
    const CursorNode root_node{&root, offset, offset + root.text_len(), 0};
    if (!visitor.enter(root_node)) return;
    // The walk over the children of the innermost open node lives in
    // locals, so that what the visitor stores cannot force it back to
    // memory on every step; its frame takes it when a child is entered.
    const TokenTexts texts = texts_;
    frames_.push_unset().node = root_node;
    const GreenNode* parent = &root;
    const GreenChild* first = root.children().data();
    const GreenChild* next = first;
    const GreenChild* end = first + root.children().size();
    uint32_t at = offset;
    for (;;) {
      if (next == end) {
        const Frame* top = &frames_.back();
        const CursorNode left = top->node;
        frames_.pop();
        if (!frames_.empty()) {
          --top;
          parent = top->node.green;
          first = parent->children().data();
          next = top->next;
          end = top->end;
          at = top->offset;
        }
        visitor.leave(left);
        if (frames_.empty()) return;
        continue;
      }
      const GreenChild child = *next++;
      const uint32_t start = at;
      if (const GreenNode* node = child.as_node()) {
        at += node->text_len();
        const CursorNode entered{node, start, at, static_cast<uint32_t>(next - first - 1)};
        if (!visitor.enter(entered)) continue;
        Frame& frame = frames_.back();
        frame.next = next;
        frame.end = end;
        frame.offset = at;
        // Where the walk stands below the new frame is set when the walk
        // goes below it in turn.
        frames_.push_unset().node = entered;
        parent = node;
        first = node->children().data();
        next = first;
        end = first + node->children().size();
        at = start;
        continue;
      }
      at += texts.token_length(child);
      if (!visitor.token(CursorToken{child, parent, start, at})) return;
    }
  }

  /// Within a walk: the node whose children the walk is among, the parent of
  /// the node entered or left, or of the token passed; null for the root.
  const CursorNode* parent() const { return frames_.empty() ? nullptr : &frames_.back().node; }
  /// Within a walk: how many nodes enclose the node entered or left, or the
  /// token passed; 0 for the root.
  std::size_t depth() const { return frames_.size(); }

  /// The texts the walks measure tokens with.
  const TokenTexts& texts() const { return texts_; }

private:
  // An open node, and where the walk over its children stands while the
  // walk is below it.
  struct Frame {
    CursorNode node;
    const GreenChild* next;  // the next child of `node` to walk
    const GreenChild* end;
    uint32_t offset;  // where `next` starts
  };

  TokenTexts texts_;
  // The open nodes, innermost last. Frames of earlier walks are overwritten
  // rather than freed and made again.
  detail::ValueStack<Frame> frames_{16};
};

/// Calls `on_child(child, start, end) -> bool` for the children of `node`,
/// nodes and tokens, in order, until it returns false; `start` is where the
/// text of `node` starts, and each child is measured with `texts`. Needs no
/// stack, so it may run in the middle of a walk.
template <class OnChild>
void for_each_child(const GreenNode& node, uint32_t start, const TokenTexts& texts,
                    OnChild&& on_child) {
  uint32_t offset = start;
  for (const GreenChild& child : node.children()) {
    const uint32_t child_start = offset;
    offset += texts.length(child);
    if (!on_child(child, child_start, offset)) return;
  }
}

}  // namespace green_tree
