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
#endif

namespace base {

/// Serves allocations from the heap rather than from mappings of their own
/// (only a block too large for a thread's arena still gets one) and keeps
/// up to 64 MiB of freed memory at the top of each arena instead of
/// returning it. Call once, first thing in `main`; a no-op where the C
/// library has no such setting.
inline void keep_freed_heap_for_reuse() {
#if defined(__GLIBC__)
  mallopt(M_MMAP_MAX, 0);
  mallopt(M_TRIM_THRESHOLD, 64 << 20);
#endif
}

}  // namespace base
