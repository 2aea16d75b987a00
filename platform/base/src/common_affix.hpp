// The bytes two texts share at their start and at their end, which every
// text diff of the engine trims first. Whole sheets are compared a block at
// a time by memcmp, far faster than a loop over bytes; what is left, and the
// short texts of single rules, a word at a time, with no call.
#pragma once

#include <algorithm>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace base {

namespace common_affix_detail {

static_assert(std::endian::native == std::endian::little, "words read with their first byte low");

inline constexpr std::size_t BLOCK = 64;

inline uint64_t word_at(std::string_view text, std::size_t at) {
  uint64_t word = 0;
  std::memcpy(&word, text.data() + at, sizeof word);
  return word;
}

}  // namespace common_affix_detail

/// How many leading bytes `a` and `b` share.
inline std::size_t common_prefix_length(std::string_view a, std::string_view b) {
  using namespace common_affix_detail;
  const std::size_t limit = std::min(a.size(), b.size());
  std::size_t length = 0;
  while (length + BLOCK <= limit && std::memcmp(a.data() + length, b.data() + length, BLOCK) == 0) {
    length += BLOCK;
  }
  for (; length + 8 <= limit; length += 8) {
    const uint64_t differing = word_at(a, length) ^ word_at(b, length);
    if (differing != 0) return length + static_cast<std::size_t>(std::countr_zero(differing)) / 8;
  }
  while (length < limit && a[length] == b[length]) ++length;
  return length;
}

/// How many trailing bytes `a` and `b` share, at most `limit`, which is at
/// most the size of either.
inline std::size_t common_suffix_length(std::string_view a, std::string_view b,
                                        std::size_t limit) {
  using namespace common_affix_detail;
  std::size_t length = 0;
  while (length + BLOCK <= limit && std::memcmp(a.data() + a.size() - length - BLOCK,
                                                b.data() + b.size() - length - BLOCK, BLOCK) == 0) {
    length += BLOCK;
  }
  for (; length + 8 <= limit; length += 8) {
    const uint64_t differing =
        word_at(a, a.size() - length - 8) ^ word_at(b, b.size() - length - 8);
    if (differing != 0) return length + static_cast<std::size_t>(std::countl_zero(differing)) / 8;
  }
  while (length < limit && a[a.size() - 1 - length] == b[b.size() - 1 - length]) ++length;
  return length;
}

}  // namespace base
