/*
 * Formats trace lines and writes them to standard error. `write_loop_trace` asks the remembered
 * switch first, so while the trace is off it reads no clock and builds no line.
 */
#include "zavel-lsp-server/src/loop_trace.hpp"

#include <cstdio>
#include <cstdlib>

namespace zavel_lsp_server::loop_trace {

namespace {

constexpr int TIME_FIELD_WIDTH = 10;

}  // namespace

uint64_t elapsed_ms(std::chrono::steady_clock::time_point start) {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now() - start)
                                   .count());
}

bool loop_trace_enabled() {
  static const bool enabled = std::getenv("ZAVEL_LOOP_TRACE") != nullptr;
  return enabled;
}

std::string loop_trace_line(std::chrono::system_clock::time_point now, std::string_view event) {
  const auto since_epoch =
      std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count();
  const long long millis = since_epoch < 0 ? 0 : since_epoch % (100000LL * 1000);
  char time[32];
  // The seconds get a width of six because the point and three decimals fill the other four
  // places: 1234567890123 ms leaves 67890123 after the modulo, printed as " 67890.123".
  std::snprintf(time, sizeof time, "%*lld.%03lld", TIME_FIELD_WIDTH - 4, millis / 1000,
                millis % 1000);
  std::string line = "[LOOPTRACE ";
  line += time;
  line += "] ";
  line += event;
  line += '\n';
  return line;
}

void write_loop_trace(std::string_view event) {
  if (!loop_trace_enabled()) return;
  const std::string line = loop_trace_line(std::chrono::system_clock::now(), event);
  std::fwrite(line.data(), 1, line.size(), stderr);
}

}  // namespace zavel_lsp_server::loop_trace
