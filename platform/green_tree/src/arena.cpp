#include "green_tree/src/arena.hpp"

#include <algorithm>

namespace green_tree {
namespace {

// Blocks grow geometrically up to this size, so that a small tree takes
// little memory and a large one few blocks, and the unused end of the last
// block, which a finished tree keeps, stays small beside the tree.
constexpr std::size_t MAX_BLOCK_SIZE = 256 * 1024;

}  // namespace

void* Arena::allocate_in_new_block(std::size_t size) {
  // A request larger than a quarter block gets a block of its own, so that
  // the rest of the current block is not wasted.
  if (size > next_block_size_ / 4) {
    blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(size));
    bytes_reserved_ += size;
    return blocks_.back().get();
  }
  blocks_.push_back(std::make_unique_for_overwrite<std::byte[]>(next_block_size_));
  bytes_reserved_ += next_block_size_;
  cursor_ = blocks_.back().get();
  end_ = cursor_ + next_block_size_;
  next_block_size_ = std::min(next_block_size_ * 2, MAX_BLOCK_SIZE);
  std::byte* start = cursor_;
  cursor_ += size;
  return start;
}

}  // namespace green_tree
