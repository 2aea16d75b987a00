// Green nodes: the immutable, position-free layer of a lossless syntax tree.
// A green node knows its kind, the length of its text and its children; it
// knows neither its parent nor where it stands in the source, so equal
// subtrees can be one node.
//
// Invariant: knows nothing of any language. Kinds are raw 32-bit numbers
// below 2^31; token texts, and so their lengths, come from an interner or,
// for kinds with a fixed text, from the caller's kind table.
// Invariant: green nodes never change after they are made and may be read
// from any thread; they live in the arena of the node cache that made them.
#pragma once

#include "green_tree/src/arena.hpp"
#include "green_tree/src/interner.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <vector>

namespace green_tree {

/// A kind as the tree stores it.
using RawKind = uint32_t;

class GreenNode;

/// One child of a green node, in one word: a pointer to a node, or a token
/// stored inline as its kind and its text key (0 when its kind's fixed text
/// is its text). A token keeps no length: its text, from the interner or the
/// kind, gives it (`TokenTexts` in `texts.hpp`). Nodes are 8-byte aligned,
/// so the lowest bit tells the two apart.
class GreenChild {
public:
  /// A null node; only a placeholder for storage that is filled afterwards.
  constexpr GreenChild() = default;

  static GreenChild token(RawKind kind, TextKey key) {
    assert(kind < (uint32_t{1} << 31) && "raw kinds must stay below 2^31");
    return GreenChild((static_cast<uint64_t>(key) << 32) | (static_cast<uint64_t>(kind) << 1) |
                      TOKEN_BIT);
  }
  static GreenChild node(const GreenNode* node) {
    const auto address = reinterpret_cast<uintptr_t>(node);
    assert((address & TOKEN_BIT) == 0 && "green nodes are aligned");
    return GreenChild(static_cast<uint64_t>(address));
  }

  bool is_node() const { return (word_ & TOKEN_BIT) == 0; }
  RawKind kind() const;
  /// The node, or null for a token.
  const GreenNode* as_node() const {
    return is_node() ? reinterpret_cast<const GreenNode*>(static_cast<uintptr_t>(word_)) : nullptr;
  }
  /// The token's text key; 0 for a node and for a token of fixed text.
  TextKey token_key() const { return is_node() ? 0 : static_cast<TextKey>(word_ >> 32); }

  /// The whole child as one word, for hashing.
  uint64_t word() const { return word_; }

  bool operator==(const GreenChild&) const = default;

private:
  static constexpr uint64_t TOKEN_BIT = 1;
  explicit GreenChild(uint64_t word) : word_(word) {}

  uint64_t word_ = 0;
};
static_assert(sizeof(GreenChild) == 8, "a child is one word");

/// An interior node: kind, text length and children, the children stored
/// right after this header in the same allocation.
class alignas(8) GreenNode {
public:
  GreenNode(const GreenNode&) = delete;
  GreenNode& operator=(const GreenNode&) = delete;

  RawKind kind() const { return kind_; }
  uint32_t text_len() const { return text_len_; }
  std::span<const GreenChild> children() const {
    return {reinterpret_cast<const GreenChild*>(this + 1), child_count_};
  }

private:
  friend class NodeCache;
  GreenNode(RawKind kind, uint32_t text_len, uint32_t child_count)
      : kind_(kind), text_len_(text_len), child_count_(child_count) {}

  RawKind kind_;
  uint32_t text_len_;
  uint32_t child_count_;  // the header pads to 16 bytes, keeping the children aligned
};
static_assert(sizeof(GreenNode) == 16 && alignof(GreenNode) % alignof(GreenChild) == 0,
              "the children follow the header without padding");

inline RawKind GreenChild::kind() const {
  if (const GreenNode* node = as_node()) return node->kind();
  return static_cast<RawKind>((word_ & 0xFFFF'FFFFu) >> 1);
}

/// Makes green nodes, sharing equal nodes of one child met recently, and owns
/// the arena they live in and the interner of the token texts. One cache
/// serves one tree. Move-only; single-threaded while nodes are made.
class NodeCache {
public:
  /// A cache sized for a long text.
  NodeCache();
  /// A cache, and an interner, sized for a tree over `text_length` bytes of
  /// text: a short text gets small tables, so that its parse does not clear
  /// tables it cannot fill, which for a parse of a few bytes costs more than
  /// the parse itself.
  explicit NodeCache(std::size_t text_length);
  NodeCache(NodeCache&&) noexcept;
  NodeCache& operator=(NodeCache&&) noexcept;
  ~NodeCache();

  Interner& interner() { return *interner_; }

  /// A node of `kind` over `children`, whose texts add up to `text_len`; for
  /// one token child, an equal node made shortly before is returned instead
  /// of a new one. Only those are shared: a node wrapping a token (a
  /// property name, a keyword value) repeats most of the time, and its key
  /// is one word. A node wrapping a node wraps a new node nearly always, and
  /// nodes of more children repeat far less often: hashing and comparing
  /// them cost more time than the memory they would save.
  const GreenNode* node(RawKind kind, std::span<const GreenChild> children, uint32_t text_len) {
    // Inline, so that the builder's `finish_node` makes a node without a call.
    if (children.size() == 1) return single_child_node(kind, children[0], text_len);
    return allocate(kind, children, text_len);
  }

  /// The same as `node` over the one child `child`. Inline: most nodes of a
  /// tree wrap one child, a token above all (a value, a name), and most of
  /// those repeat, so the common case is a hash, one slot load and a compare
  /// that reads no node.
  const GreenNode* single_child_node(RawKind kind, GreenChild child, uint32_t text_len) {
    // Looking a node child up would miss and evict an entry that repeats.
    if (child.is_node()) return allocate(kind, {&child, 1}, text_len);
    SingleChildSlot& slot = single_child_slots_[single_child_slot_index(kind, child)];
    // An empty slot holds a null child, which no child equals.
    if (slot.child == child && slot.kind == kind) return slot.node;
    return make_single_child_node(slot, kind, child, text_len);
  }

  /// Gives up the sharing table and hands out what the finished tree needs:
  /// the arena its nodes live in and the interner of its token texts.
  struct Parts {
    std::shared_ptr<Arena> arena;
    std::shared_ptr<Interner> interner;
  };
  Parts release() &&;

  /// Bytes taken from the system for nodes and texts so far.
  std::size_t bytes_reserved() const;

private:
  // The sharing table is direct-mapped and small enough to stay in a fast
  // cache level: a table that grew with the tree would cost a cache miss per
  // node.
  static constexpr unsigned MAX_SINGLE_CHILD_SLOT_BITS = 12;

  // Recently made nodes of one child. The slot holds the whole key, so a hit
  // reads no node.
  struct SingleChildSlot {
    GreenChild child;
    RawKind kind = 0;
    const GreenNode* node = nullptr;
  };
  std::size_t single_child_slot_index(RawKind kind, GreenChild child) const {
    const uint64_t key = child.word() ^ (static_cast<uint64_t>(kind) * 0x9E3779B97F4A7C15u);
    return static_cast<std::size_t>((key * 0xD6E8FEB86659FD93u) >> (64 - single_child_slot_bits_));
  }
  const GreenNode* make_single_child_node(SingleChildSlot& slot, RawKind kind, GreenChild child,
                                          uint32_t text_len);

  // Inline: every node of more than one child comes through here from the
  // builder, and the bump and the copy are a few instructions beside a call.
  const GreenNode* allocate(RawKind kind, std::span<const GreenChild> children, uint32_t text_len) {
    void* memory = arena_->allocate(sizeof(GreenNode) + children.size_bytes(), alignof(GreenNode));
    auto* node = new (memory) GreenNode(kind, text_len, static_cast<uint32_t>(children.size()));
    // Copied two children at a time rather than by `std::copy`, which calls
    // `memmove`: most nodes have a handful of children, and the call with
    // its size dispatch costs more than copying them.
    auto* out = reinterpret_cast<GreenChild*>(node + 1);
    const std::size_t count = children.size();
    std::size_t index = 0;
    for (; index + 2 <= count; index += 2) {
      out[index] = children[index];
      out[index + 1] = children[index + 1];
    }
    if (index < count) out[index] = children[index];
    return node;
  }

  std::shared_ptr<Arena> arena_;
  std::shared_ptr<Interner> interner_;
  // A text has no more nodes of one token child than tokens, nor tokens
  // than bytes, so a short one needs few slots.
  unsigned single_child_slot_bits_ = MAX_SINGLE_CHILD_SLOT_BITS;
  std::vector<SingleChildSlot> single_child_slots_;  // 2^single_child_slot_bits_ slots
};

}  // namespace green_tree
