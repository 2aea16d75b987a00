// Green nodes: the immutable, position-free layer of a lossless syntax tree.
// A green node knows its kind, the length of its text and its children; it
// knows neither its parent nor where it stands in the source, so equal
// subtrees can be one node.
//
// Invariant: knows nothing of any language. Kinds are raw 32-bit numbers
// below 2^31 (the top bit is the library's own); token texts come from an
// interner or, for kinds with a fixed text, from the caller's kind table.
// Invariant: green nodes never change after they are made and may be read
// from any thread; they live in the arena of the node cache that made them.
#pragma once

#include "green_tree/src/arena.hpp"
#include "green_tree/src/interner.hpp"

#include <cassert>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace green_tree {

/// A kind as the tree stores it.
using RawKind = uint32_t;

class GreenNode;

/// One child of a green node: a token, stored inline, or a node. A token is
/// its kind, its text key (0 when its kind's fixed text is its text) and its
/// text length; there is no token object to allocate or share.
class GreenChild {
public:
  static GreenChild token(RawKind kind, TextKey key, uint32_t text_len) {
    assert(kind < NODE_BIT && "raw kinds must stay below 2^31");
    GreenChild child;
    child.kind_ = kind;
    child.token_ = {key, text_len};
    return child;
  }
  static GreenChild node(const GreenNode* node);

  bool is_node() const { return (kind_ & NODE_BIT) != 0; }
  RawKind kind() const { return kind_ & ~NODE_BIT; }
  /// Offset of the child's text from the start of its parent's text.
  uint32_t rel_offset() const { return rel_offset_; }
  uint32_t text_len() const;
  /// The node, or null for a token.
  const GreenNode* as_node() const { return is_node() ? node_ : nullptr; }
  /// The token's text key; 0 for a node and for a token of fixed text.
  TextKey token_key() const { return is_node() ? 0 : token_.key; }

  bool operator==(const GreenChild& other) const;

private:
  friend class GreenNodeBuilder;
  static constexpr uint32_t NODE_BIT = 0x8000'0000u;

  uint32_t rel_offset_ = 0;
  uint32_t kind_ = 0;
  union {
    const GreenNode* node_;
    struct {
      TextKey key;
      uint32_t text_len;
    } token_ = {};
  };
};
static_assert(sizeof(GreenChild) == 16, "a child is two words: offset and kind, then the payload");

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
  uint32_t child_count_;
};
static_assert(sizeof(GreenNode) == 16 && alignof(GreenNode) == alignof(GreenChild),
              "the children follow the header without padding");

inline GreenChild GreenChild::node(const GreenNode* node) {
  GreenChild child;
  child.kind_ = node->kind() | NODE_BIT;
  child.node_ = node;
  return child;
}

inline uint32_t GreenChild::text_len() const {
  return is_node() ? node_->text_len() : token_.text_len;
}

/// Makes green nodes, sharing equal small nodes met recently, and owns the arena they
/// live in and the interner of the token texts. One cache serves one tree.
/// Move-only; single-threaded while nodes are made.
class NodeCache {
public:
  NodeCache();
  NodeCache(NodeCache&&) noexcept;
  NodeCache& operator=(NodeCache&&) noexcept;
  ~NodeCache();

  Interner& interner() { return *interner_; }

  /// A node of `kind` over `children`, whose relative offsets are already
  /// set; an equal small node made shortly before is returned instead of a
  /// new one.
  const GreenNode* node(RawKind kind, std::span<const GreenChild> children, uint32_t text_len);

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
  const GreenNode* allocate(RawKind kind, std::span<const GreenChild> children, uint32_t text_len);

  std::shared_ptr<Arena> arena_;
  std::shared_ptr<Interner> interner_;
  // Recently made small nodes by hash; a null node marks an empty slot. The
  // hash beside the node rules out most mismatches without touching the node.
  struct Slot {
    const GreenNode* node = nullptr;
    uint64_t hash = 0;
  };
  std::vector<Slot> slots_;
};

}  // namespace green_tree
