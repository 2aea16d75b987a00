#include "zavel-parser/src/public_product.hpp"

#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>

namespace zavel_parser::public_product {
namespace {

struct CodePointExtent {
  uint8_t bytes = 1;
  uint8_t utf16_units = 1;
};

// The code point that starts at `at` (< text.size()), as `utf8` decodes it.
CodePointExtent code_point_at(std::string_view text, std::size_t at) {
  const auto bytes = static_cast<uint8_t>(zavel_syntax::utf8::decode(text, at).length);
  return {.bytes = bytes, .utf16_units = bytes == 4 ? uint8_t{2} : uint8_t{1}};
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
  using zavel_syntax::utf8::is_boundary;
  if (!is_boundary(source, line_start) || !is_boundary(source, clamped)) {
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
