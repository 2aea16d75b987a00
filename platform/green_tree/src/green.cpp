#include "green_tree/src/green.hpp"

#include <algorithm>
#include <cstring>

namespace green_tree {
namespace {

uint64_t hash_node(RawKind kind, std::span<const GreenChild> children) {
  // Independent multiplications, so that they overlap rather than chain.
  uint64_t hash = (static_cast<uint64_t>(kind) << 32) ^ children.size();
  for (const GreenChild& child : children) {
    hash = ((hash << 7) | (hash >> 57)) ^ (child.word() * 0x9E3779B97F4A7C15u);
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
    : arena_(std::make_shared<Arena>()), interner_(std::make_shared<Interner>()),
      slots_(std::size_t{1} << SMALL_NODE_SLOT_BITS),
      single_child_slots_(std::size_t{1} << SINGLE_CHILD_SLOT_BITS) {}
NodeCache::NodeCache(NodeCache&&) noexcept = default;
NodeCache& NodeCache::operator=(NodeCache&&) noexcept = default;
NodeCache::~NodeCache() = default;

const GreenNode* NodeCache::small_node(RawKind kind, std::span<const GreenChild> children,
                                       uint32_t text_len) {
  const uint64_t hash = hash_node(kind, children);
  Slot& slot = slots_[hash & ((std::size_t{1} << SMALL_NODE_SLOT_BITS) - 1)];
  if (slot.node != nullptr && slot.hash == hash && slot.node->kind() == kind &&
      std::ranges::equal(slot.node->children(), children)) {
    return slot.node;
  }
  // A miss takes the slot over: the table remembers the nodes seen last, which
  // are the ones that repeat nearby.
  slot = {allocate(kind, children, text_len), hash};
  return slot.node;
}

const GreenNode* NodeCache::make_single_child_node(SingleChildSlot& slot, RawKind kind,
                                                   GreenChild child, uint32_t text_len) {
  // A miss takes the slot over, as in `node`.
  slot = {child, kind, allocate(kind, {&child, 1}, text_len)};
  return slot.node;
}

const GreenNode* NodeCache::allocate(RawKind kind, std::span<const GreenChild> children,
                                     uint32_t text_len) {
  void* memory = arena_->allocate(sizeof(GreenNode) + children.size_bytes(), alignof(GreenNode));
  auto* node = new (memory) GreenNode(kind, text_len, static_cast<uint32_t>(children.size()));
  auto* copy = reinterpret_cast<GreenChild*>(node + 1);
  if (children.size() <= MAX_SHARED_CHILDREN) {
    // Most nodes have a child or two: a loop beats the call of `memcpy`.
    for (std::size_t i = 0; i < children.size(); ++i) new (copy + i) GreenChild(children[i]);
  } else {
    std::memcpy(static_cast<void*>(copy), children.data(), children.size_bytes());
  }
  return node;
}

NodeCache::Parts NodeCache::release() && {
  slots_ = {};
  single_child_slots_ = {};
  interner_->release_lookup_tables();
  return Parts{.arena = std::move(arena_), .interner = std::move(interner_)};
}

std::size_t NodeCache::bytes_reserved() const {
  return arena_->bytes_reserved() + interner_->bytes_reserved() + slots_.capacity() * sizeof(Slot) +
         single_child_slots_.capacity() * sizeof(SingleChildSlot);
}

}  // namespace green_tree
