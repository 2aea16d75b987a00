// The native CSS static edit plan of a text with n "@function" declarations
// and 10n rules, each calling one of them and holding one if(): goal for
// n = 1,000 (10,000 calls and 10,000 if()s) the whole plan under 100 ms on
// one core, growing no faster than n log n. Beside the time it reports the
// most heap a plan holds at once and the blocks it allocates (counted as
// heap_window.hpp says), and the page faults and kernel time of a run: past
// n = 1,000 a plan's excess time is memory the kernel hands out afresh on
// every run, and these counts show a cut more steadily than the time does
// on a shared machine.
#include "heap_window.hpp"
#include "zavel-scss-eval/src/native_css/edit_plan.hpp"

#include <benchmark/benchmark.h>
#include <sys/resource.h>

#include <algorithm>
#include <cstdint>
#include <string>

namespace {

using zavel_scss_eval::native_css::edit_plan::summarize_native_css_static_edit_plan;

// The page faults and the kernel time in milliseconds of this process so far.
struct KernelCounts {
  double faults = 0;
  double system_ms = 0;
};

KernelCounts kernel_counts() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return {.faults = static_cast<double>(usage.ru_minflt),
          .system_ms = static_cast<double>(usage.ru_stime.tv_sec) * 1e3 +
                       static_cast<double>(usage.ru_stime.tv_usec) / 1e3};
}

std::string functions_and_calls(int64_t count) {
  std::string source;
  for (int64_t function = 0; function < count; ++function) {
    source += "@function --f" + std::to_string(function) +
              "(--x <length>: 1px) returns <length> { result: var(--x); }\n";
  }
  for (int64_t rule = 0; rule < 10 * count; ++rule) {
    source += ".r" + std::to_string(rule) + " { width: --f" + std::to_string(rule % count) +
              "(2px); height: if(supports(display: grid): 1px; else: 2px); }\n";
  }
  return source;
}

void BM_NativeCssStaticEditPlan(benchmark::State& state) {
  const std::string source = functions_and_calls(state.range(0));
  const auto plan = summarize_native_css_static_edit_plan(source, zavel_syntax::StyleDialect::Css);
  if (!plan || plan->edits.size() != static_cast<std::size_t>(20 * state.range(0))) {
    state.SkipWithError("the text does not fold every call and if()");
    return;
  }
  std::size_t peak_heap_bytes = 0;
  std::size_t allocations = 0;
  const KernelCounts before = kernel_counts();
  for (auto _ : state) {
    const zavel_bench::HeapWindow heap;
    auto made = summarize_native_css_static_edit_plan(source, zavel_syntax::StyleDialect::Css);
    benchmark::DoNotOptimize(made);
    peak_heap_bytes = std::max(peak_heap_bytes, heap.peak());
    allocations = heap.allocations();
  }
  const KernelCounts after = kernel_counts();
  const auto iterations = static_cast<double>(state.iterations());
  state.counters["faults/run"] = (after.faults - before.faults) / iterations;
  state.counters["sys_ms/run"] = (after.system_ms - before.system_ms) / iterations;
  state.SetComplexityN(state.range(0));
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(source.size()));
  const auto per_source_byte = [&](std::size_t count) {
    return static_cast<double>(count) / static_cast<double>(source.size());
  };
  state.counters["peak_B/src_B"] = per_source_byte(peak_heap_bytes);
  state.counters["allocs/src_B"] = per_source_byte(allocations);
}
BENCHMARK(BM_NativeCssStaticEditPlan)
    ->Arg(250)
    ->Arg(1000)
    ->Arg(4000)
    ->Unit(benchmark::kMillisecond)
    ->Complexity(benchmark::oNLogN);

}  // namespace
