/*
 * Pins the exact text of a trace line for chosen clock times: seconds since the epoch are reduced
 * to their remainder by 100,000 and printed with three decimals, padded on the left with spaces.
 */
#include "zavel-lsp-server/src/loop_trace.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <string_view>

namespace zavel_lsp_server::loop_trace {
namespace {

TEST(LoopTraceLine, KeepsTheLastHundredThousandSecondsInATenCharacterField) {
  using std::chrono::milliseconds;
  struct Case {
    milliseconds since_epoch;
    std::string_view line;
  };
  // 1,234,567.891 seconds leaves 34567.891, and a time before the epoch prints as zero.
  const Case cases[] = {
      {milliseconds(0), "[LOOPTRACE      0.000] tick\n"},
      {milliseconds(1'234'567'891), "[LOOPTRACE  34567.891] tick\n"},
      {milliseconds(99'999'999), "[LOOPTRACE  99999.999] tick\n"},
      {milliseconds(100'000'005), "[LOOPTRACE      0.005] tick\n"},
      {milliseconds(-5'000), "[LOOPTRACE      0.000] tick\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.since_epoch.count());
    EXPECT_EQ(loop_trace_line(std::chrono::system_clock::time_point(c.since_epoch), "tick"),
              c.line);
  }
}

}  // namespace
}  // namespace zavel_lsp_server::loop_trace
