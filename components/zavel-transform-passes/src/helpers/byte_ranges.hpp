// Byte ranges of a source and an index over many of them that answers "does
// some range hold this one" and "does some range overlap this one" with one
// binary search each, however many ranges there are.
//
// Invariant: pure values; an index never changes after it is built.
#pragma once

#include <cstdint>
#include <vector>

namespace zavel_transform_passes::helpers::byte_ranges {

/// A byte range of a source, end exclusive.
struct ByteRangeV0 {
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const ByteRangeV0&) const = default;
};

/// Ranges sorted by start with the running maximum of their ends.
class ByteRangeIndex {
public:
  explicit ByteRangeIndex(std::vector<ByteRangeV0> ranges);

  /// Whether some range starts at or before `start` and ends at or after
  /// `end`.
  bool contains(uint64_t start, uint64_t end) const;

  /// Whether some range starts before `end` and ends after `start` (an
  /// empty range overlaps what holds it strictly inside).
  bool overlaps(uint64_t start, uint64_t end) const;

  bool empty() const { return ranges_.empty(); }

private:
  std::vector<ByteRangeV0> ranges_;
  std::vector<uint64_t> max_end_;
};

}  // namespace zavel_transform_passes::helpers::byte_ranges
