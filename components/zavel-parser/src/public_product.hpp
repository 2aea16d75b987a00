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

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zavel_parser::public_product {

/// Where the lines of one source start, and checkpoints that find any
/// position in logarithmic time however long its line is: minified style
/// sheets are one line. A table of the line at every `LINE_BUCKET_BYTES`
/// bytes narrows the search for a line to the few that start near the
/// offset. Immutable after construction; thread-safe.
class SourceLineIndex {
public:
  /// Scans `source` once. The index keeps offsets and counts only, not the
  /// text; it recognises the text again by its address and size, so the
  /// bytes there must not change while the index is in use.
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
  /// line start instead. On the indexed text this costs a binary search over
  /// the line starts within `LINE_BUCKET_BYTES` of the offset and a scan of at
  /// most about `CHECKPOINT_SPACING` bytes; another text is scanned from its
  /// line start.
  spans::ParserPositionV0 position_for_byte_offset(std::string_view source, uint64_t offset) const;

  /// The positions of `start` and `end`, as `position_for_byte_offset` gives
  /// them; an end on the start's line costs no second search for its line.
  spans::ParserRangeV0 range_for_span(std::string_view source, uint64_t start, uint64_t end) const;

  /// The most bytes a position is counted across, but for the few bytes of a
  /// code point. A line has a checkpoint at its first non-ASCII byte and then
  /// one every this many bytes, each at the first code point boundary at or
  /// after its mark. About the length of a pretty-printed line, so that a
  /// minified sheet costs no more than its pretty-printed twin.
  static constexpr std::size_t CHECKPOINT_SPACING = 64;

  /// The bytes that one entry of the line table covers: a sixteenth of the
  /// line starts' size on a pretty-printed sheet, which has a line about
  /// every 30 bytes.
  static constexpr unsigned LINE_BUCKET_SHIFT = 8;
  static constexpr std::size_t LINE_BUCKET_BYTES = std::size_t{1} << LINE_BUCKET_SHIFT;

private:
  /// A code point boundary on a line that is not all ASCII, with the UTF-16
  /// units before it on its line.
  struct Checkpoint {
    uint64_t offset = 0;
    uint64_t utf16_units = 0;
  };

  /// The line that holds `offset`, which may lie past the indexed text.
  std::size_t line_of(std::size_t offset) const;

  /// The position of `clamped` (at most `source.size()`) on `line`, the line
  /// that holds it.
  spans::ParserPositionV0 position_on_line(std::string_view source, std::size_t clamped,
                                           uint64_t line) const;

  bool is_indexed_text(std::string_view source) const {
    return source.data() == indexed_data_ && source.size() == indexed_size_;
  }

  std::vector<uint64_t> line_starts_;
  // Entry `b` is the line holding offset `b * LINE_BUCKET_BYTES` of the
  // indexed text, and one entry more covers its end: the line of an offset in
  // bucket `b` is one from entry `b` up to entry `b + 1`.
  std::vector<uint64_t> bucket_lines_;
  // Increasing offsets; empty for an all-ASCII text.
  std::vector<Checkpoint> checkpoints_;
  // The checkpoints of line `i` are those from `first_checkpoints_[i]` up to
  // `first_checkpoints_[i + 1]`; one entry per line and one more, or none
  // when there are no checkpoints.
  std::vector<std::size_t> first_checkpoints_;
  // Identify the indexed text, the one whose counts the checkpoints hold;
  // never read through.
  const char* indexed_data_ = nullptr;
  std::size_t indexed_size_ = 0;
};

}  // namespace zavel_parser::public_product
