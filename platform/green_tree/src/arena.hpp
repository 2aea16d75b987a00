// A bump allocator for the immutable nodes of one tree: allocation is a
// pointer bump, nothing is freed one by one, everything goes with the arena.
#pragma once

#include <cassert>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace green_tree {

/// Owns blocks of memory handed out in pieces. Move-only. Not thread-safe
/// while allocating; memory already handed out may be read from any thread.
class Arena {
public:
  Arena() = default;
  Arena(const Arena&) = delete;
  Arena& operator=(const Arena&) = delete;
  Arena(Arena&&) noexcept = default;
  Arena& operator=(Arena&&) noexcept = default;

  /// `size` bytes aligned to `alignment` (a power of two, at most 16), valid
  /// as long as the arena lives.
  void* allocate(std::size_t size, std::size_t alignment) {
    assert(alignment != 0 && (alignment & (alignment - 1)) == 0 && alignment <= MAX_ALIGNMENT &&
           "alignment must be a power of two the blocks can serve");
    // Inline: every node of a tree comes through here, and the bump is a few
    // instructions beside the call it would otherwise take.
    const auto address = reinterpret_cast<std::uintptr_t>(cursor_);
    const std::size_t padding = (alignment - (address & (alignment - 1))) & (alignment - 1);
    if (cursor_ != nullptr && static_cast<std::size_t>(end_ - cursor_) >= size + padding) {
      std::byte* start = cursor_ + padding;
      cursor_ = start + size;
      return start;
    }
    return allocate_in_new_block(size);
  }

  /// Bytes of all blocks taken from the system so far.
  std::size_t bytes_reserved() const { return bytes_reserved_; }

private:
  // Every block starts at the alignment of `new`, which serves every request.
  static constexpr std::size_t MAX_ALIGNMENT = 16;

  void* allocate_in_new_block(std::size_t size);

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* cursor_ = nullptr;
  std::byte* end_ = nullptr;
  std::size_t next_block_size_ = 16 * 1024;
  std::size_t bytes_reserved_ = 0;
};

}  // namespace green_tree
