// First, as in the programs that call it: the setting must hold however early
// the header is included.
#include "base/src/heap.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace heap_test {
namespace {

#if defined(__GLIBC__)
// A block far above the library's default threshold for mapping one of its
// own comes from the heap once the setting is made.
TEST(KeepFreedHeapForReuse, ServesLargeBlocksFromTheHeap) {
  base::keep_freed_heap_for_reuse();
  const std::size_t mapped_before = mallinfo2().hblks;
  constexpr std::size_t SIZE = 8 << 20;
  void* block = std::malloc(SIZE);
  ASSERT_NE(block, nullptr);
  std::memset(block, 1, SIZE);
  EXPECT_EQ(mallinfo2().hblks, mapped_before);
  std::free(block);
}
#endif

}  // namespace
}  // namespace heap_test
