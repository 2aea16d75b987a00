// Counters that only grow (generations, epochs, ticks) stop at their largest
// value instead of wrapping to 0, where they would compare as older than
// everything before them; sums and products of counts stop there likewise.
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

/// `a` + `b`, or the largest 64-bit value when the sum would pass it.
constexpr uint64_t saturating_add(uint64_t a, uint64_t b) {
  return a > std::numeric_limits<uint64_t>::max() - b ? std::numeric_limits<uint64_t>::max()
                                                      : a + b;
}
static_assert(saturating_add(std::numeric_limits<uint64_t>::max() - 1, 2) ==
              std::numeric_limits<uint64_t>::max());

/// `a` * `b`, or the largest 64-bit value when the product would pass it.
constexpr uint64_t saturating_multiply(uint64_t a, uint64_t b) {
  return b != 0 && a > std::numeric_limits<uint64_t>::max() / b
             ? std::numeric_limits<uint64_t>::max()
             : a * b;
}
static_assert(saturating_multiply(uint64_t{1} << 32, uint64_t{1} << 32) ==
              std::numeric_limits<uint64_t>::max());
static_assert(saturating_multiply(0, std::numeric_limits<uint64_t>::max()) == 0);

}  // namespace base
