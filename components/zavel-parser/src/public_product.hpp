// The line index of a source: the one place where byte offsets become the
// line and UTF-16 character positions that products and the editor protocol
// use.
//
// Invariant: lines start at offset 0 and right after every line feed byte; a
// carriage return starts no line, so in a carriage return and line feed pair
// the carriage return ends the line before.
// Invariant: never reads outside the source and never fails, whatever the
// bytes. Invalid UTF-8 is read one byte at a time: a byte that does not begin
// a well-formed sequence, or that begins a truncated or overlong one, counts
// as one code point of one UTF-16 unit.
#pragma once

#include "zavel-parser/src/spans.hpp"

#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zavel_parser::public_product {

/// Where the lines of one source start. Immutable after construction;
/// thread-safe.
class SourceLineIndex {
public:
  /// Scans `source` once. The index keeps offsets only, not the text.
  explicit SourceLineIndex(std::string_view source);

  /// The offsets at which lines start, increasing; the first is 0, so there
  /// is always at least one. Owned by the index.
  std::span<const uint64_t> line_starts() const& { return line_starts_; }
  std::span<const uint64_t> line_starts() const&& = delete;

  /// The position of byte `offset` of `source`, the text the index was built
  /// from. An offset past the end is read as the end. The character counts
  /// UTF-16 code units from the start of the line; an offset that falls
  /// inside a multi-byte code point (or a line that does not start on one,
  /// when `source` is not the indexed text) gets the byte distance from the
  /// line start instead. Costs a binary search and a scan of one line.
  spans::ParserPositionV0 position_for_byte_offset(std::string_view source, uint64_t offset) const;

private:
  std::vector<uint64_t> line_starts_;
};

}  // namespace zavel_parser::public_product
