/*
 * Sets up the node cache, fills its table of single-child nodes and hands over its storage. The
 * arena and interner are held by shared pointers, while the table only helps lookup and can be
 * dropped.
 */
#include "green_tree/src/green.hpp"

namespace green_tree {

NodeCache::NodeCache()
    : arena_(std::make_shared<Arena>()), interner_(std::make_shared<Interner>()),
      single_child_slots_(std::size_t{1} << single_child_slot_bits_) {}
// The table's size is read from single_child_slot_bits_, so that member must be declared before
// the table.
NodeCache::NodeCache(std::size_t text_length)
    : arena_(std::make_shared<Arena>()), interner_(std::make_shared<Interner>()),
      single_child_slot_bits_(detail::slot_bits_for(text_length, MAX_SINGLE_CHILD_SLOT_BITS)),
      single_child_slots_(std::size_t{1} << single_child_slot_bits_) {
  interner_->expect_text_length(text_length);
}
NodeCache::NodeCache(NodeCache&&) noexcept = default;
NodeCache& NodeCache::operator=(NodeCache&&) noexcept = default;
NodeCache::~NodeCache() = default;

const GreenNode* NodeCache::make_single_child_node(SingleChildSlot& slot, RawKind kind,
                                                   GreenChild child, uint32_t text_len) {
  // A miss takes the slot over: the table remembers the nodes seen last, which
  // are the ones that repeat nearby.
  slot = {child, kind, allocate(kind, {&child, 1}, text_len)};
  return slot.node;
}

// Leaves both pointers null, so the cache must not be asked for nodes or sizes afterwards.
NodeCache::Parts NodeCache::release() && {
  single_child_slots_ = {};
  interner_->release_lookup_tables();
  return Parts{.arena = std::move(arena_), .interner = std::move(interner_)};
}

std::size_t NodeCache::bytes_reserved() const {
  return arena_->bytes_reserved() + interner_->bytes_reserved() +
         single_child_slots_.capacity() * sizeof(SingleChildSlot);
}

}  // namespace green_tree
