// A bump allocator for the immutable nodes of one tree: allocation is a
// pointer bump, nothing is freed one by one, everything goes with the arena.
#pragma once

#include <cstddef>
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
  void* allocate(std::size_t size, std::size_t alignment);

  /// Bytes of all blocks taken from the system so far.
  std::size_t bytes_reserved() const { return bytes_reserved_; }

private:
  void* allocate_in_new_block(std::size_t size);

  std::vector<std::unique_ptr<std::byte[]>> blocks_;
  std::byte* cursor_ = nullptr;
  std::byte* end_ = nullptr;
  std::size_t next_block_size_ = 16 * 1024;
  std::size_t bytes_reserved_ = 0;
};

}  // namespace green_tree
