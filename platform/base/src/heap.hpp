// How the programs' heap hands memory back. A transformation writes each
// pass's output text and token list into fresh buffers of a sheet's size and
// frees the last ones; with the C library's defaults those buffers are mapped
// for each allocation and returned to the system on free, or trimmed off the
// top of the heap, so every pass pays for its pages again (on a chain of
// passes over a large sheet that was a third of the time). Kept, freed
// memory is reused by the next pass. The library maps any block above
// 32 MiB however high its threshold is set, and the node tables of a sheet
// of a few megabytes are that large: those come from the heap too, or each
// pass that writes them anew pays for their pages (at those sizes, an
// eighth of unwrapping nesting and a third of lowering).
#pragma once

// The C library's own macros, __GLIBC__ among them, are defined by any of its
// headers: without one first, a program that includes this header before
// any other would test an undefined macro and leave the heap as it was.
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>

#include <cstdint>
#endif

namespace base {

/// The freed memory each arena keeps at its top.
inline constexpr std::size_t KEPT_FREE_HEAP_BYTES = std::size_t{64} << 20;

/// Serves allocations from the heap rather than from mappings of their own
/// (only a block too large for a thread's arena still gets one) and keeps
/// up to 64 MiB of freed memory at the top of each arena instead of
/// returning it. Call once, first thing in `main`; a no-op where the C
/// library has no such setting.
inline void keep_freed_heap_for_reuse() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, static_cast<int>(KEPT_FREE_HEAP_BYTES));
#endif
}

/// The heap `back_heap_with_huge_pages` marks when told no size, a little
/// below what `keep_freed_heap_for_reuse` keeps, and the most it marks: a
/// mark asks that much freed memory to be kept.
inline constexpr std::size_t DEFAULT_HUGE_HEAP_BYTES =
    KEPT_FREE_HEAP_BYTES - (std::size_t{4} << 20);
inline constexpr std::size_t MAX_HUGE_HEAP_BYTES = std::size_t{1} << 30;

/// Asks the system to back the next `bytes` of the main heap (at least the
/// default, at most the maximum) with huge pages where it hands them out on
/// request only (Linux's transparent huge pages in their "madvise" mode): a
/// one-shot program that fills tens or hundreds of megabytes then takes a
/// page fault per 2 MiB instead of one per 4 KiB, which for the runner was a
/// fifth of its time on a sheet of a megabyte or two and more on larger
/// ones. The region is allocated, marked and freed, so it costs nothing
/// until used, and stays in the heap: the heap keeps at least that much
/// freed memory from then on (`keep_freed_heap_for_reuse`, which must be
/// called first, keeps the default). A huge page once touched counts whole
/// towards the resident size. Not for long-lived processes, whose heap
/// would keep those pages. Returns whether the system took the advice.
inline bool back_heap_with_huge_pages(std::size_t bytes = DEFAULT_HUGE_HEAP_BYTES) {
#if defined(__GLIBC__) && defined(MADV_HUGEPAGE)
  constexpr std::uintptr_t HUGE_PAGE_BYTES = std::uintptr_t{2} << 20;
  const std::size_t region_bytes =
      bytes < DEFAULT_HUGE_HEAP_BYTES ? DEFAULT_HUGE_HEAP_BYTES
                                      : (bytes > MAX_HUGE_HEAP_BYTES ? MAX_HUGE_HEAP_BYTES : bytes);
  if (region_bytes > DEFAULT_HUGE_HEAP_BYTES) {
    // Freed, the region must not be trimmed off the heap's top.
    mallopt(M_TRIM_THRESHOLD, static_cast<int>(region_bytes + (std::size_t{4} << 20)));
  }
  void* region = std::malloc(region_bytes);
  if (region == nullptr) return false;
  // Only whole huge pages inside the block are marked.
  const auto first = reinterpret_cast<std::uintptr_t>(region);
  const std::uintptr_t start = (first + HUGE_PAGE_BYTES - 1) & ~(HUGE_PAGE_BYTES - 1);
  const std::uintptr_t end = (first + region_bytes) & ~(HUGE_PAGE_BYTES - 1);
  const bool is_taken = madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE) == 0;
  std::free(region);
  return is_taken;
#else
  (void)bytes;
  return false;
#endif
}

}  // namespace base
