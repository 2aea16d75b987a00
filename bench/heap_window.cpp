// The counting replacements of the global allocation functions that
// heap_window.hpp reads, over a heap set up as the programs set up theirs.
#include "heap_window.hpp"

#include "base/src/heap.hpp"

#include <malloc.h>

#include <cstdlib>
#include <new>

namespace {

// Before `main`, as the programs do first thing in theirs, so that the
// benchmarks measure the memory behaviour users get.
[[maybe_unused]] const bool HEAP_SET_UP = (base::keep_freed_heap_for_reuse(), true);

using zavel_bench::heap_allocation_count;
using zavel_bench::live_heap_bytes;
using zavel_bench::peak_heap_bytes;

void* count_allocation(void* block) {
  if (block == nullptr) return nullptr;
  const std::size_t size = malloc_usable_size(block);
  heap_allocation_count.fetch_add(1, std::memory_order_relaxed);
  const std::size_t live = live_heap_bytes.fetch_add(size, std::memory_order_relaxed) + size;
  std::size_t peak = peak_heap_bytes.load(std::memory_order_relaxed);
  while (live > peak &&
         !peak_heap_bytes.compare_exchange_weak(peak, live, std::memory_order_relaxed)) {
  }
  return block;
}

void* allocate(std::size_t size) { return count_allocation(std::malloc(size == 0 ? 1 : size)); }

void* allocate_aligned(std::size_t size, std::align_val_t alignment) {
  const auto align = static_cast<std::size_t>(alignment);
  // aligned_alloc wants a size that is a multiple of the alignment.
  const std::size_t rounded = (size + align - 1) / align * align;
  return count_allocation(std::aligned_alloc(align, rounded == 0 ? align : rounded));
}

void* allocate_or_throw(void* block) {
  if (block == nullptr) throw std::bad_alloc();
  return block;
}

void release(void* block) {
  if (block == nullptr) return;
  live_heap_bytes.fetch_sub(malloc_usable_size(block), std::memory_order_relaxed);
  std::free(block);
}

}  // namespace

// Replacements for every form of the global allocation functions: the plain,
// array, aligned and non-throwing news, and every delete, sized ones included,
// since which delete the compiler calls is not up to this program.
void* operator new(std::size_t size) { return allocate_or_throw(allocate(size)); }
void* operator new[](std::size_t size) { return allocate_or_throw(allocate(size)); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new(std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(allocate_aligned(size, alignment));
}
void* operator new[](std::size_t size, std::align_val_t alignment) {
  return allocate_or_throw(allocate_aligned(size, alignment));
}
void* operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, alignment);
}
void* operator new[](std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept {
  return allocate_aligned(size, alignment);
}

void operator delete(void* block) noexcept { release(block); }
void operator delete[](void* block) noexcept { release(block); }
void operator delete(void* block, std::size_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t) noexcept { release(block); }
void operator delete(void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete[](void* block, const std::nothrow_t&) noexcept { release(block); }
void operator delete(void* block, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete[](void* block, std::size_t, std::align_val_t) noexcept { release(block); }
void operator delete(void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release(block);
}
void operator delete[](void* block, std::align_val_t, const std::nothrow_t&) noexcept {
  release(block);
}
