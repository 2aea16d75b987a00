// Heap use of the benchmark program, for benchmarks that report memory
// beside time.
//
// Memory comes from a counting global operator new and delete in this
// program (heap_window.cpp), so it covers every allocation, the benchmarks
// of other files included. Counting is always on because a block allocated
// while counting was off and freed while it was on would corrupt the sums;
// it costs one `malloc_usable_size` and a few atomic adds per call.
#pragma once

#include <atomic>
#include <cstddef>

namespace zavel_bench {

/// Bytes of heap blocks in use, and the most in use since a `HeapWindow`
/// last reset it. Both sides count `malloc_usable_size`, not the requested
/// size, so an unsized delete subtracts exactly what its new added, and the
/// figures include what malloc rounds up.
inline std::atomic<std::size_t> live_heap_bytes{0};
inline std::atomic<std::size_t> peak_heap_bytes{0};
/// Calls that allocated a block, ever.
inline std::atomic<std::size_t> heap_allocation_count{0};

/// What one stretch of the program did to the heap, in bytes. One window at
/// a time, on a thread that no other allocates beside: the counts are the
/// whole program's, and opening a window resets the peak for all of it.
class HeapWindow {
public:
  HeapWindow()
      : start_(live_heap_bytes.load(std::memory_order_relaxed)),
        start_allocations_(heap_allocation_count.load(std::memory_order_relaxed)) {
    peak_heap_bytes.store(start_, std::memory_order_relaxed);
  }
  /// Bytes allocated since the window opened and not yet freed.
  std::size_t retained() const { return live_heap_bytes.load(std::memory_order_relaxed) - start_; }
  /// The most bytes in use at once since the window opened, above its start.
  std::size_t peak() const { return peak_heap_bytes.load(std::memory_order_relaxed) - start_; }
  /// Blocks allocated since the window opened, freed or not.
  std::size_t allocations() const {
    return heap_allocation_count.load(std::memory_order_relaxed) - start_allocations_;
  }

private:
  std::size_t start_;
  std::size_t start_allocations_;
};

}  // namespace zavel_bench
