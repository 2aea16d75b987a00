// Builds a green tree bottom-up from a stream of start-node, token and
// finish-node events, the way a recursive-descent parser meets them.
#pragma once

#include "green_tree/src/green.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <type_traits>

namespace green_tree {

namespace detail {

/// The builder's stacks, of trivially copyable values. A push is a compare,
/// a store and an increment, and growing is a call out of line: with
/// `std::vector` the code of growth inlined into every push of the parser's
/// loops, and made each of them save and restore registers.
template <class T> class ValueStack {
  static_assert(std::is_trivially_copyable_v<T>, "values are copied as bytes");

public:
  explicit ValueStack(std::size_t capacity)
      : data_(std::make_unique_for_overwrite<T[]>(capacity)), capacity_(capacity) {}

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  T* data() { return data_.get(); }
  T& operator[](std::size_t index) { return data_[index]; }
  T& back() { return data_[size_ - 1]; }
  const T& front() const { return data_[0]; }

  void push(T value) {
    if (size_ == capacity_) [[unlikely]]
      grow();
    data_[size_++] = value;
  }
  void pop() { --size_; }
  /// Drops the values from `size` on.
  void truncate(std::size_t size) { size_ = size; }

private:
  [[gnu::noinline]] void grow() {
    const std::size_t capacity = std::max<std::size_t>(capacity_ * 2, 16);
    auto data = std::make_unique_for_overwrite<T[]>(capacity);
    std::copy_n(data_.get(), size_, data.get());
    data_ = std::move(data);
    capacity_ = capacity;
  }

  std::unique_ptr<T[]> data_;
  std::size_t size_ = 0;
  std::size_t capacity_;
};

}  // namespace detail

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

  /// Number of nodes open.
  std::size_t depth() const { return parents_.size(); }

  struct Finished {
    const GreenNode* root = nullptr;
    NodeCache cache;
  };
  /// Ends building: exactly one child, a node, must remain; it is the root.
  Finished finish() &&;

private:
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
