// The runner end to end on the real-world style sheet, once per parser mode:
// the input record read from a stream, the run, and the pretty report written
// to a stream. The goals to watch: each mode at least as fast as the reference
// minifier on the same sheet, which scripts/yardstick-parser-modes times
// beside ours as whole processes, and a run's peak heap (peak_B/src_B, counted
// as heap_window.hpp says) at most 20 bytes per byte of the sheet.
//
// The record is built once, outside the timed loop, and the report goes to a
// stream that counts its bytes and drops them, so the figures are the
// runner's own work and not the cost of a pipe or a file. Growth with the
// input is judged by the yardstick too, not from the 1, 4 and 16 copies
// here: repeated runs on one copy reuse a warm heap whose blocks malloc keeps,
// while sixteen copies need blocks that malloc maps afresh for every run, so
// the ratio between them here overstates a process's growth.
//
// Beside it, one rule with a long selector list, whose report is quadratic in
// the sheet (every definition fact repeats the whole list): there the heap
// per byte of the sheet and the time per byte of the report must stay put as
// the list grows.
#include "heap_window.hpp"
#include "json_writer/src/json_writer.hpp"
#include "real_world_css.hpp"
#include "veridrive/src/main.hpp"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <ostream>
#include <span>
#include <sstream>
#include <streambuf>
#include <string>
#include <string_view>

namespace {

// An output buffer that counts what is written and keeps none of it. Single
// characters land in a small put area that is counted and reused when full;
// longer writes are counted without a copy.
class DiscardingBuffer final : public std::streambuf {
public:
  DiscardingBuffer() { setp(area_, area_ + sizeof area_); }

  /// Bytes written so far.
  std::size_t written() const { return discarded_ + static_cast<std::size_t>(pptr() - pbase()); }

protected:
  int_type overflow(int_type ch) override {
    discarded_ += static_cast<std::size_t>(pptr() - pbase());
    setp(area_, area_ + sizeof area_);
    if (!traits_type::eq_int_type(ch, traits_type::eof())) ++discarded_;
    return traits_type::not_eof(ch);
  }

  std::streamsize xsputn(const char*, std::streamsize count) override {
    discarded_ += static_cast<std::size_t>(count);
    return count;
  }

private:
  std::size_t discarded_ = 0;
  char area_[1 << 12];
};

// The runner's input record for a CSS sheet.
std::string css_input_record(std::string_view sheet) {
  json_writer::TextWriter record(json_writer::Layout::Compact);
  record.begin_object();
  record.key("styleSource");
  record.string(sheet);
  record.key("dialect");
  record.string("css");
  record.end_object();
  return record.take_text();
}

// What one run of the runner gave: the report's size and the most heap held
// at once, its own copy of the record included.
struct RunFigures {
  std::size_t report_bytes = 0;
  std::size_t peak_heap_bytes = 0;
};

// Runs the runner in `mode` on `sheet` once per iteration, the report counted
// and dropped; none (and the benchmark skipped) when the run fails.
std::optional<RunFigures> run_runner(benchmark::State& state, std::string_view mode,
                                     std::string_view sheet) {
  const std::string args[] = {std::string(mode)};
  std::istringstream in(css_input_record(sheet));
  RunFigures figures;
  for (auto _ : state) {
    // A window per run costs two atomic operations: the heap is counted
    // whether or not a window is open.
    const zavel_bench::HeapWindow heap;
    in.clear();
    in.seekg(0);
    DiscardingBuffer report;
    std::ostream out(&report);
    std::ostringstream err;
    if (veridrive::main::run(args, in, out, err) != 0) {
      state.SkipWithError(err.str().c_str());
      return std::nullopt;
    }
    figures.report_bytes = report.written();
    figures.peak_heap_bytes = std::max(figures.peak_heap_bytes, heap.peak());
  }
  state.counters["report_B"] = static_cast<double>(figures.report_bytes);
  state.counters["peak_B/src_B"] =
      static_cast<double>(figures.peak_heap_bytes) / static_cast<double>(sheet.size());
  return figures;
}

// `state.range(0)` copies of the real-world sheet through the runner in
// `mode`. Bytes per second count the style sheet, not the record around it.
void BM_RunnerParserMode(benchmark::State& state, std::string_view mode) {
  const auto copies = static_cast<std::size_t>(state.range(0));
  const std::optional<std::string> sheet = zavel_bench::read_real_world_css(copies);
  if (!sheet) {
    state.SkipWithError("real-world sheet missing under node_modules/ (scripts/setup installs it)");
    return;
  }
  if (!run_runner(state, mode, *sheet)) return;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(sheet->size()));
}

// One rule whose selector list holds `state.range(0)` classes, through the
// intermediate index mode. Every definition fact repeats the whole list as
// its "fullSelector", so the report grows with the square of the sheet; the
// heap must not (peak_B/src_B stays put as the list grows), and nothing but
// writing the report may grow faster than the sheet: bytes per second count
// the report, and stay put too.
void BM_RunnerManySelectorRule(benchmark::State& state) {
  const auto count = static_cast<std::size_t>(state.range(0));
  std::string sheet;
  for (std::size_t at = 0; at < count; ++at) {
    if (at != 0) sheet += ',';
    sheet += ".s" + std::to_string(at);
  }
  sheet += "{color:red}";
  const std::optional<RunFigures> figures =
      run_runner(state, "zavel-parser-css-modules-intermediate", sheet);
  if (!figures) return;
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) *
                          static_cast<int64_t>(figures->report_bytes));
}

void over_copies(benchmark::internal::Benchmark* family) {
  family->Arg(1)->Arg(4)->Arg(16)->Unit(benchmark::kMillisecond);
}

BENCHMARK_CAPTURE(BM_RunnerParserMode, lex, "zavel-parser-lex")->Apply(over_copies);
BENCHMARK_CAPTURE(BM_RunnerParserMode, style_facts, "zavel-parser-style-facts")->Apply(over_copies);
BENCHMARK_CAPTURE(BM_RunnerParserMode, css_modules_intermediate,
                  "zavel-parser-css-modules-intermediate")
    ->Apply(over_copies);
BENCHMARK(BM_RunnerManySelectorRule)
    ->Arg(2'500)
    ->Arg(5'000)
    ->Arg(10'000)
    ->Arg(20'000)
    ->Unit(benchmark::kMillisecond);

}  // namespace
