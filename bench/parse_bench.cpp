// Parser throughput and tree memory over application-sized style sheets, from
// source text to a finished green tree. The CSS figures are the ones to watch:
// at least 100 MB/s on one core, and a finished tree under 8 bytes per source
// byte.
//
// Memory comes from a counting global operator new and delete in this
// program, so it covers every allocation, the benchmarks of other files
// included. Counting is always on because a block allocated while counting
// was off and freed while it was on would corrupt the sums; it costs one
// `malloc_usable_size` and an atomic add per call, which is noise beside a
// parse, whose arena and vectors grow geometrically.
#include "fixture.hpp"
#include "zavel-parser/src/parse.hpp"

#include <benchmark/benchmark.h>

#include <malloc.h>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <new>
#include <optional>
#include <string>
#include <string_view>

namespace {

// Bytes of heap blocks in use, and the most in use since `HeapWindow` last
// reset it. Both sides count `malloc_usable_size`, not the requested size, so
// an unsized delete subtracts exactly what its new added, and the figures
// include what malloc rounds up.
std::atomic<std::size_t> live_heap_bytes{0};
std::atomic<std::size_t> peak_heap_bytes{0};

void* count_allocation(void* block) {
  if (block == nullptr) return nullptr;
  const std::size_t size = malloc_usable_size(block);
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

/// What one stretch of the program did to the heap, in bytes.
class HeapWindow {
public:
  HeapWindow() : start_(live_heap_bytes.load(std::memory_order_relaxed)) {
    peak_heap_bytes.store(start_, std::memory_order_relaxed);
  }
  /// Bytes allocated since the window opened and not yet freed.
  std::size_t retained() const { return live_heap_bytes.load(std::memory_order_relaxed) - start_; }
  /// The most bytes in use at once since the window opened, above its start.
  std::size_t peak() const { return peak_heap_bytes.load(std::memory_order_relaxed) - start_; }

private:
  std::size_t start_;
};

using zavel_syntax::StyleDialect;

void BM_Parse(benchmark::State& state, std::string_view fixture, StyleDialect dialect) {
  const std::optional<std::string> source = zavel_bench::read_fixture(fixture);
  if (!source) {
    state.SkipWithError("fixture missing under bench/fixtures/");
    return;
  }
  const auto source_bytes = static_cast<double>(source->size());
  {
    const HeapWindow window;
    const zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(*source, dialect);
    benchmark::DoNotOptimize(result);
    // What the finished result keeps: arena, interner, diagnostics and the
    // handles' control blocks, without the red tree it builds on demand.
    state.counters["tree_B/src_B"] = static_cast<double>(window.retained()) / source_bytes;
    // The same plus the tokens, the builder's stacks and the node cache's
    // sharing table, at their largest.
    state.counters["peak_B/src_B"] = static_cast<double>(window.peak()) / source_bytes;
  }
  for (auto _ : state) {
    zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(*source, dialect);
    benchmark::DoNotOptimize(result);
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(source->size()));
}

BENCHMARK_CAPTURE(BM_Parse, css, "app.css", StyleDialect::Css);
BENCHMARK_CAPTURE(BM_Parse, scss, "app.scss", StyleDialect::Scss);
BENCHMARK_CAPTURE(BM_Parse, less, "app.less", StyleDialect::Less);

// A block of `state.range(0)` declarations without the semicolons between
// them (`a{b:c b:c …}`): invalid, but a parse of any input must stay linear.
// Every declaration but the last ends where the next one's name and colon
// start, and its lookaheads must end there too rather than at the block's
// end; the fitted complexity says whether they do.
void BM_ParseSemicolonLessBlock(benchmark::State& state, StyleDialect dialect) {
  std::string source = "a{";
  for (int64_t i = 0; i < state.range(0); ++i) source += "b:c ";
  source += '}';
  for (auto _ : state) {
    zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(source, dialect);
    benchmark::DoNotOptimize(result);
  }
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(source.size()));
}

BENCHMARK_CAPTURE(BM_ParseSemicolonLessBlock, css, StyleDialect::Css)
    ->RangeMultiplier(4)
    ->Range(1 << 8, 1 << 16)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_ParseSemicolonLessBlock, scss, StyleDialect::Scss)
    ->RangeMultiplier(4)
    ->Range(1 << 8, 1 << 16)
    ->Complexity(benchmark::oN);
BENCHMARK_CAPTURE(BM_ParseSemicolonLessBlock, less, StyleDialect::Less)
    ->RangeMultiplier(4)
    ->Range(1 << 8, 1 << 16)
    ->Complexity(benchmark::oN);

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
