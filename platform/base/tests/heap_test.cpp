// First, as in the programs that call it: the setting must hold however early
// the header is included.
#include "base/src/heap.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <string>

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

// The system's own record of the mapping that holds `address`: the flags
// line of /proc/self/smaps ("VmFlags: rd wr ... hg" when marked for huge
// pages), or empty when there is no such record.
std::string flags_of_mapping_holding(const void* address) {
  std::ifstream maps("/proc/self/smaps");
  const auto at = reinterpret_cast<std::uintptr_t>(address);
  bool is_inside = false;
  for (std::string line; std::getline(maps, line);) {
    std::uintptr_t start = 0;
    std::uintptr_t end = 0;
    char dash = 0;
    std::istringstream range(line);
    if (range >> std::hex >> start >> dash >> end && dash == '-') {
      is_inside = start <= at && at < end;
    } else if (is_inside && line.starts_with("VmFlags:")) {
      return line + " ";
    }
  }
  return {};
}

// A block of the heap allocated after the advice lies in huge-page memory.
TEST(BackHeapWithHugePages, MarksTheHeapTheNextBlocksComeFrom) {
  base::keep_freed_heap_for_reuse();
  if (!base::back_heap_with_huge_pages()) GTEST_SKIP() << "no huge pages on request here";
  constexpr std::size_t SIZE = 16 << 20;
  void* block = std::malloc(SIZE);
  ASSERT_NE(block, nullptr);
  const std::string flags = flags_of_mapping_holding(static_cast<char*>(block) + SIZE / 2);
  if (flags.empty()) GTEST_SKIP() << "no /proc/self/smaps here";
  EXPECT_NE(flags.find(" hg "), std::string::npos) << flags;
  std::free(block);
}

// Past the default size the region is kept whole when freed: a block that
// reaches beyond the default still ends in marked memory.
TEST(BackHeapWithHugePages, MarksAndKeepsALargerRegionWhenAskedTo) {
  base::keep_freed_heap_for_reuse();
  constexpr std::size_t SIZE = 256 << 20;
  if (!base::back_heap_with_huge_pages(SIZE)) GTEST_SKIP() << "no huge pages on request here";
  constexpr std::size_t BLOCK = 200 << 20;
  static_assert(BLOCK > base::DEFAULT_HUGE_HEAP_BYTES);
  // Never written, so never resident.
  void* block = std::malloc(BLOCK);
  ASSERT_NE(block, nullptr);
  const std::string flags = flags_of_mapping_holding(static_cast<char*>(block) + BLOCK - 1);
  if (flags.empty()) GTEST_SKIP() << "no /proc/self/smaps here";
  EXPECT_NE(flags.find(" hg "), std::string::npos) << flags;
  std::free(block);
}
#endif

}  // namespace
}  // namespace heap_test
