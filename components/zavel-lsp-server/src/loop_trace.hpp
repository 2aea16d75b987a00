// The loop trace: one line on standard error per event of the server's
// threads, for following the main loop and its workers from outside. It is on
// when the environment holds "ZAVEL_LOOP_TRACE", whatever its value.
//
// Invariant: the switch is read once per process; a line is written with one
// call, so lines of different threads never interleave.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace zavel_lsp_server::loop_trace {

/// Whether "ZAVEL_LOOP_TRACE" is set (an empty value counts). Read from the
/// environment on the first call, then remembered. Thread-safe.
bool loop_trace_enabled();

/// The line for `event` at wall-clock time `now`: "[LOOPTRACE ", the seconds
/// since 1970-01-01 modulo 100000 with three decimals, right-aligned in ten
/// characters (0.000 before 1970), "] ", `event` and a line feed.
std::string loop_trace_line(std::chrono::system_clock::time_point now, std::string_view event);

/// The whole milliseconds since `start`, as the trace reports durations.
uint64_t elapsed_ms(std::chrono::steady_clock::time_point start);

/// Writes the line of `event` to standard error when the trace is on;
/// nothing otherwise. Thread-safe.
void write_loop_trace(std::string_view event);

}  // namespace zavel_lsp_server::loop_trace
