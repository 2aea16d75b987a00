#include "green_tree/src/green.hpp"

#include <algorithm>
#include <cstring>

namespace green_tree {
namespace {

// Only nodes with few children are shared. They are the ones that repeat
// (a property name, a lone keyword value, punctuation pairs) and the cheap
// ones to compare; a large node is almost never equal to another.
constexpr std::size_t MAX_SHARED_CHILDREN = 3;

uint32_t hash_node(RawKind kind, std::span<const GreenChild> children) {
  uint64_t hash = (static_cast<uint64_t>(kind) << 32) ^ children.size();
  for (const GreenChild& child : children) {
    uint64_t word;
    static_assert(sizeof(child) == 2 * sizeof word);
    std::memcpy(&word, &child, sizeof word);
    hash = (hash ^ word) * 0x9E3779B97F4A7C15u;
    std::memcpy(&word, reinterpret_cast<const char*>(&child) + sizeof word, sizeof word);
    hash = (hash ^ word) * 0xBF58476D1CE4E5B9u;
  }
  return static_cast<uint32_t>(hash ^ (hash >> 32));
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
  const uint32_t hash = hash_node(kind, children);
  if (children.size() > MAX_SHARED_CHILDREN) return allocate(kind, children, text_len, hash);
  if ((shared_count_ + 1) * 2 > slots_.size()) grow_table();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash & mask;; slot = (slot + 1) & mask) {
    const GreenNode* existing = slots_[slot];
    if (existing == nullptr) {
      const GreenNode* made = allocate(kind, children, text_len, hash);
      slots_[slot] = made;
      ++shared_count_;
      return made;
    }
    if (existing->hash_ == hash && existing->kind() == kind &&
        std::ranges::equal(existing->children(), children)) {
      return existing;
    }
  }
}

const GreenNode* NodeCache::allocate(RawKind kind, std::span<const GreenChild> children,
                                     uint32_t text_len, uint32_t hash) {
  void* memory = arena_->allocate(sizeof(GreenNode) + children.size_bytes(), alignof(GreenNode));
  auto* node = new (memory) GreenNode(kind, text_len, static_cast<uint32_t>(children.size()), hash);
  if (!children.empty())
    std::memcpy(static_cast<void*>(node + 1), children.data(), children.size_bytes());
  return node;
}

void NodeCache::grow_table() {
  const std::size_t size = slots_.empty() ? 1024 : slots_.size() * 2;
  std::vector<const GreenNode*> slots(size, nullptr);
  const std::size_t mask = size - 1;
  for (const GreenNode* node : slots_) {
    if (node == nullptr) continue;
    std::size_t slot = node->hash_ & mask;
    while (slots[slot] != nullptr) slot = (slot + 1) & mask;
    slots[slot] = node;
  }
  slots_ = std::move(slots);
}

NodeCache::Parts NodeCache::release() && {
  slots_ = {};
  return Parts{.arena = std::move(arena_), .interner = std::move(interner_)};
}

std::size_t NodeCache::bytes_reserved() const {
  return arena_->bytes_reserved() + interner_->bytes_reserved() +
         slots_.capacity() * sizeof(const GreenNode*);
}

}  // namespace green_tree
