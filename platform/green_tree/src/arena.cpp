#include "green_tree/src/arena.hpp"

#include <algorithm>
#include <cassert>
#include <cstdint>

namespace green_tree {
namespace {

// Blocks grow geometrically up to this size, so that a small tree takes
// little memory and a large one few blocks.
constexpr std::size_t MAX_BLOCK_SIZE = 1024 * 1024;
// Every block starts at the alignment of `new`, which serves every request.
constexpr std::size_t MAX_ALIGNMENT = 16;

}  // namespace

void* Arena::allocate(std::size_t size, std::size_t alignment) {
  assert(alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment <= MAX_ALIGNMENT &&
         "alignment must be a power of two the blocks can serve");
  const auto address = reinterpret_cast<std::uintptr_t>(cursor_);
  const std::size_t padding = (alignment - (address & (alignment - 1))) & (alignment - 1);
  if (cursor_ != nullptr && static_cast<std::size_t>(end_ - cursor_) >= size + padding) {
    std::byte* start = cursor_ + padding;
    cursor_ = start + size;
    return start;
  }
  return allocate_in_new_block(size);
}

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
