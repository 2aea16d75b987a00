#include "green_tree/src/green.hpp"

#include <algorithm>
#include <cstring>

namespace green_tree {
namespace {

// Only nodes with few children are shared. They are the ones that repeat
// (a property name, a lone keyword value, punctuation pairs) and the cheap
// ones to compare; a large node is almost never equal to another.
constexpr std::size_t MAX_SHARED_CHILDREN = 3;
// The sharing table is direct-mapped and small enough to stay in a fast cache
// level: a table that grew with the tree would cost a cache miss per node.
constexpr std::size_t SHARED_SLOTS = std::size_t{1} << 12;

uint64_t hash_node(RawKind kind, std::span<const GreenChild> children) {
  // Independent multiplications, so that they overlap rather than chain.
  uint64_t hash = (static_cast<uint64_t>(kind) << 32) ^ children.size();
  for (const GreenChild& child : children) {
    uint64_t words[2];
    static_assert(sizeof(child) == sizeof words);
    std::memcpy(words, &child, sizeof words);
    hash = ((hash << 7) | (hash >> 57)) ^ (words[0] * 0x9E3779B97F4A7C15u) ^
           (words[1] * 0xBF58476D1CE4E5B9u);
  }
  hash *= 0x94D049BB133111EBu;
  return hash ^ (hash >> 31);
}

}  // namespace

bool GreenChild::operator==(const GreenChild& other) const {
  if (rel_offset_ != other.rel_offset_ || kind_ != other.kind_) return false;
  if (is_node()) return node_ == other.node_;
  return token_.key == other.token_.key && token_.text_len == other.token_.text_len;
}

NodeCache::NodeCache()
    : arena_(std::make_shared<Arena>()), interner_(std::make_shared<Interner>()) {}
NodeCache::NodeCache(NodeCache&&) noexcept = default;
NodeCache& NodeCache::operator=(NodeCache&&) noexcept = default;
NodeCache::~NodeCache() = default;

const GreenNode* NodeCache::node(RawKind kind, std::span<const GreenChild> children,
                                 uint32_t text_len) {
  if (children.size() > MAX_SHARED_CHILDREN) return allocate(kind, children, text_len);
  if (slots_.empty()) slots_.resize(SHARED_SLOTS);
  const uint64_t hash = hash_node(kind, children);
  Slot& slot = slots_[hash & (SHARED_SLOTS - 1)];
  if (slot.node != nullptr && slot.hash == hash && slot.node->kind() == kind &&
      std::ranges::equal(slot.node->children(), children)) {
    return slot.node;
  }
  // A miss takes the slot over: the table remembers the nodes seen last, which
  // are the ones that repeat nearby.
  slot = {allocate(kind, children, text_len), hash};
  return slot.node;
}

const GreenNode* NodeCache::allocate(RawKind kind, std::span<const GreenChild> children,
                                     uint32_t text_len) {
  void* memory = arena_->allocate(sizeof(GreenNode) + children.size_bytes(), alignof(GreenNode));
  auto* node = new (memory) GreenNode(kind, text_len, static_cast<uint32_t>(children.size()));
  if (!children.empty()) {
    std::memcpy(static_cast<void*>(node + 1), children.data(), children.size_bytes());
  }
  return node;
}

NodeCache::Parts NodeCache::release() && {
  slots_ = {};
  interner_->release_lookup_tables();
  return Parts{.arena = std::move(arena_), .interner = std::move(interner_)};
}

std::size_t NodeCache::bytes_reserved() const {
  return arena_->bytes_reserved() + interner_->bytes_reserved() + slots_.capacity() * sizeof(Slot);
}

}  // namespace green_tree
