#include "zavel-parser/src/public_product.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace zavel_parser::public_product {
namespace {

struct CodePointExtent {
  uint8_t bytes = 1;
  uint8_t utf16_units = 1;
};

bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// The code point that starts at `at` (< text.size()). Only well-formed
// sequences count as more than one byte: no overlong forms, no surrogates,
// nothing past U+10FFFF. Any other byte is a code point of its own, which
// keeps decoding total and self-synchronising: every byte that is not a
// continuation byte starts a code point.
CodePointExtent code_point_at(std::string_view text, std::size_t at) {
  constexpr CodePointExtent SINGLE_BYTE{};
  const auto lead = static_cast<unsigned char>(text[at]);
  if (lead < 0x80) return SINGLE_BYTE;
  std::size_t length = 0;
  // The range the second byte must lie in; the lead byte narrows it where
  // the plain continuation range would admit an ill-formed sequence.
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;   // overlong
    if (lead == 0xED) high = 0x9F;  // surrogates
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;   // overlong
    if (lead == 0xF4) high = 0x8F;  // past U+10FFFF
  } else {
    return SINGLE_BYTE;
  }
  if (text.size() - at < length) return SINGLE_BYTE;
  const auto second = static_cast<unsigned char>(text[at + 1]);
  if (second < low || second > high) return SINGLE_BYTE;
  for (std::size_t i = 2; i < length; ++i) {
    if (!is_continuation_byte(text[at + i])) return SINGLE_BYTE;
  }
  return {.bytes = static_cast<uint8_t>(length),
          .utf16_units = length == 4 ? uint8_t{2} : uint8_t{1}};
}

// Whether a code point of the decoding above starts at `at`. Decided from at
// most three bytes back: a continuation byte lies inside a code point only
// when the nearest earlier byte that is no continuation byte starts a
// well-formed sequence long enough to reach it.
bool is_code_point_boundary(std::string_view text, std::size_t at) {
  if (at == 0 || at >= text.size() || !is_continuation_byte(text[at])) return true;
  for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
    if (!is_continuation_byte(text[at - back])) return code_point_at(text, at - back).bytes <= back;
  }
  return true;
}

}  // namespace

SourceLineIndex::SourceLineIndex(std::string_view source) {
  line_starts_.push_back(0);
  for (std::size_t newline = source.find('\n'); newline != std::string_view::npos;
       newline = source.find('\n', newline + 1)) {
    line_starts_.push_back(newline + 1);
  }
}

spans::ParserPositionV0 SourceLineIndex::position_for_byte_offset(std::string_view source,
                                                                  uint64_t offset) const {
  assert(!line_starts_.empty() && line_starts_.front() == 0 && "the first line starts at 0");
  const std::size_t clamped = static_cast<std::size_t>(std::min<uint64_t>(offset, source.size()));
  // The first start is 0, so at least one start is not after `clamped`.
  const auto after = std::upper_bound(line_starts_.begin(), line_starts_.end(), clamped);
  const auto line = static_cast<uint64_t>(after - line_starts_.begin() - 1);
  const auto line_start = static_cast<std::size_t>(*(after - 1));
  // Most lines are ASCII: every byte is then a code point of one unit and
  // both ends are boundaries, which spares the decoding below.
  const std::string_view before = source.substr(line_start, clamped - line_start);
  if (std::ranges::none_of(before, [](char byte) { return (byte & 0x80) != 0; })) {
    return {.line = line, .character = before.size()};
  }
  if (!is_code_point_boundary(source, line_start) || !is_code_point_boundary(source, clamped)) {
    return {.line = line, .character = clamped - line_start};
  }
  uint64_t units = 0;
  std::size_t at = line_start;
  while (at < clamped) {
    const CodePointExtent code_point = code_point_at(source, at);
    at += code_point.bytes;
    units += code_point.utf16_units;
  }
  assert(at == clamped && "decoding from one boundary meets every later boundary");
  return {.line = line, .character = units};
}

}  // namespace zavel_parser::public_product
