// Counters that only grow (generations, epochs, ticks) stop at their largest
// value instead of wrapping to 0, where they would compare as older than
// everything before them.
#pragma once

#include <cstdint>
#include <limits>

namespace base {

/// `value` + 1, or `value` when it is the largest 64-bit value already.
constexpr uint64_t saturating_increment(uint64_t value) {
  return value == std::numeric_limits<uint64_t>::max() ? value : value + 1;
}
static_assert(saturating_increment(std::numeric_limits<uint64_t>::max()) ==
              std::numeric_limits<uint64_t>::max());
static_assert(saturating_increment(0) == 1);

}  // namespace base
