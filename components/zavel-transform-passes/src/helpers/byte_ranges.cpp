/*
 * Sorts the ranges by start once, then answers each query from the prefix of ranges that start
 * early enough and the largest end within it.
 */
#include "zavel-transform-passes/src/helpers/byte_ranges.hpp"

#include <algorithm>
#include <utility>

namespace zavel_transform_passes::helpers::byte_ranges {

ByteRangeIndex::ByteRangeIndex(std::vector<ByteRangeV0> ranges) : ranges_(std::move(ranges)) {
  std::ranges::sort(ranges_, {}, &ByteRangeV0::start);
  max_end_.reserve(ranges_.size());
  uint64_t max_end = 0;
  for (const ByteRangeV0& range : ranges_) {
    max_end = std::max(max_end, range.end);
    max_end_.push_back(max_end);
  }
}

bool ByteRangeIndex::contains(uint64_t start, uint64_t end) const {
  // With 0-10 and 5-6, a query of 7-9 counts both; their maximum end 10 reaches 9, though the
  // nearer range stops at 6.
  const auto count =
      std::ranges::upper_bound(ranges_, start, {}, &ByteRangeV0::start) - ranges_.begin();
  return count > 0 && max_end_[count - 1] >= end;
}

bool ByteRangeIndex::overlaps(uint64_t start, uint64_t end) const {
  // Ranges starting exactly at `end` only touch the query, so `lower_bound` leaves them out.
  const auto count =
      std::ranges::lower_bound(ranges_, end, {}, &ByteRangeV0::start) - ranges_.begin();
  return count > 0 && max_end_[count - 1] > start;
}

}  // namespace zavel_transform_passes::helpers::byte_ranges
