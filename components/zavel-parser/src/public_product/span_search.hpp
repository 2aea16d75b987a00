// Lookups of the innermost span that holds an offset, over lists in document
// order.
#pragma once

#include "zavel-parser/src/spans.hpp"

#include <algorithm>
#include <cstdint>
#include <span>

namespace zavel_parser::public_product {

/// The innermost entry whose span holds `offset`: the shortest, the earliest
/// among equals; null when none holds it. The entries must start at
/// non-decreasing offsets. Walks back from the last entry that starts at or
/// before `offset` and stops as soon as no earlier entry could be shorter.
template <class Entry, class SpanOf>
const Entry* innermost_containing(std::span<const Entry> entries, uint64_t offset, SpanOf span_of) {
  auto candidate = std::ranges::upper_bound(
      entries, offset, {}, [&](const Entry& entry) { return span_of(entry).start; });
  const Entry* best = nullptr;
  uint64_t best_length = 0;
  while (candidate != entries.begin()) {
    --candidate;
    const spans::ParserByteSpanV0 span = span_of(*candidate);
    // To hold `offset`, an entry starting here must be longer than the
    // distance to it, so it could not beat `best`, nor could one before it.
    if (best != nullptr && offset - span.start >= best_length) break;
    if (offset >= span.end) continue;
    const uint64_t length = span.end - span.start;
    if (best == nullptr || length <= best_length) {
      best = &*candidate;
      best_length = length;
    }
  }
  return best;
}

}  // namespace zavel_parser::public_product
