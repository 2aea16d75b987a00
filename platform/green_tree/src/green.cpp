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
    uint64_t word;
    static_assert(sizeof(child) == sizeof word);
    std::memcpy(&word, &child, sizeof word);
    hash = ((hash << 7) | (hash >> 57)) ^ (word * 0x9E3779B97F4A7C15u);
  }
  hash *= 0x94D049BB133111EBu;
  return hash ^ (hash >> 31);
}

}  // namespace

std::string_view TokenTexts::text(const GreenChild& token) const {
  assert(!token.is_node() && "only tokens have their own text");
  if (const TextKey key = token.token_key(); key != 0) {
    if (resolver_ == nullptr) return {};
    return resolver_->try_resolve(key).value_or(std::string_view());
  }
  return static_text_(token.kind()).value_or(std::string_view());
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
