#include "zavel-parser/src/public_product.hpp"

#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>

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

// The first byte at or after `from` whose high bit is set, or the end of
// `text`. Long ASCII stretches go four words at a time.
std::size_t find_non_ascii(std::string_view text, std::size_t from) {
  constexpr uint64_t HIGH_BITS = 0x8080808080808080;
  constexpr std::size_t WORD = sizeof(uint64_t);
  const auto word_at = [text](std::size_t at) {
    uint64_t word = 0;
    std::memcpy(&word, text.data() + at, WORD);
    return word;
  };
  std::size_t at = from;
  while (at + 4 * WORD <= text.size() &&
         ((word_at(at) | word_at(at + WORD) | word_at(at + 2 * WORD) | word_at(at + 3 * WORD)) &
          HIGH_BITS) == 0) {
    at += 4 * WORD;
  }
  while (at + WORD <= text.size() && (word_at(at) & HIGH_BITS) == 0) at += WORD;
  while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0x80) == 0) ++at;
  return at;
}

struct UnitCount {
  std::size_t end = 0;
  uint64_t utf16_units = 0;
};

// The UTF-16 units from the code point boundary `from` to the first boundary
// at or after `to` (<= text.size()), which is `to` itself when `to` is one.
UnitCount count_utf16_units(std::string_view text, std::size_t from, std::size_t to) {
  UnitCount count{.end = from};
  while (count.end < to) {
    // A run of ASCII counts a unit a byte and ends on a boundary.
    const std::size_t run_end = find_non_ascii(text.substr(0, to), count.end);
    count.utf16_units += run_end - count.end;
    count.end = run_end;
    if (count.end == to) break;
    const CodePointExtent code_point = code_point_at(text, count.end);
    count.end += code_point.bytes;
    count.utf16_units += code_point.utf16_units;
  }
  return count;
}

}  // namespace

SourceLineIndex::SourceLineIndex(std::string_view source)
    : indexed_data_(source.data()), indexed_size_(source.size()) {
  // Counted first: grown by doubling, the table of a large source would
  // briefly take half as much again at the peak of the run that made it.
  // Both walks go from line feed to line feed by the library's search, which
  // skips the bytes between far faster than a test of each would.
  const auto for_each_line_feed = [source](auto visit) {
    for (std::size_t newline = source.find('\n'); newline != std::string_view::npos;
         newline = source.find('\n', newline + 1)) {
      visit(newline);
    }
  };
  std::size_t line_feeds = 0;
  for_each_line_feed([&](std::size_t) { ++line_feeds; });
  line_starts_.reserve(line_feeds + 1);
  line_starts_.push_back(0);
  for_each_line_feed([&](std::size_t newline) { line_starts_.push_back(newline + 1); });
  const std::size_t buckets = (source.size() >> LINE_BUCKET_SHIFT) + 2;
  bucket_lines_.reserve(buckets);
  std::size_t bucket_line = 0;
  for (std::size_t bucket = 0; bucket < buckets; ++bucket) {
    const uint64_t first_byte = uint64_t{bucket} << LINE_BUCKET_SHIFT;
    while (bucket_line + 1 < line_starts_.size() && line_starts_[bucket_line + 1] <= first_byte) {
      ++bucket_line;
    }
    bucket_lines_.push_back(bucket_line);
  }
  // Up to its first non-ASCII byte a line counts one unit a byte, so only
  // the rest of such a line needs checkpoints. A line feed is a code point of
  // its own: decoding from a boundary inside a line meets the line's end.
  std::size_t at = find_non_ascii(source, 0);
  if (at == source.size()) return;
  first_checkpoints_.reserve(line_starts_.size() + 1);
  for (; at < source.size(); at = find_non_ascii(source, at)) {
    const auto next_line = std::upper_bound(line_starts_.begin(), line_starts_.end(), at);
    const auto line = static_cast<std::size_t>(next_line - line_starts_.begin() - 1);
    const std::size_t line_end =
        next_line == line_starts_.end() ? source.size() : static_cast<std::size_t>(*next_line - 1);
    // The lines since the last one with checkpoints have none.
    first_checkpoints_.resize(line + 1, checkpoints_.size());
    // Each mark is placed from the grid, not from the mark before it, so
    // that a query finds its checkpoint by division. A mark moves at most
    // three bytes past its grid point, never up to the next one.
    static_assert(CHECKPOINT_SPACING > 3);
    UnitCount mark{.end = at, .utf16_units = at - line_starts_[line]};
    checkpoints_.push_back({.offset = mark.end, .utf16_units = mark.utf16_units});
    for (std::size_t grid = at + CHECKPOINT_SPACING; grid < line_end; grid += CHECKPOINT_SPACING) {
      const UnitCount step = count_utf16_units(source, mark.end, grid);
      mark = {.end = step.end, .utf16_units = mark.utf16_units + step.utf16_units};
      checkpoints_.push_back({.offset = mark.end, .utf16_units = mark.utf16_units});
    }
    at = line_end;
  }
  first_checkpoints_.resize(line_starts_.size() + 1, checkpoints_.size());
}

std::size_t SourceLineIndex::line_of(std::size_t offset) const {
  assert(bucket_lines_.size() >= 2 && "the table covers the start and the end");
  // An offset past the indexed text lies in its last bucket or after it.
  const std::size_t bucket = std::min(offset >> LINE_BUCKET_SHIFT, bucket_lines_.size() - 2);
  const bool is_past_table = (offset >> LINE_BUCKET_SHIFT) + 1 >= bucket_lines_.size();
  const auto first = line_starts_.begin() + static_cast<std::ptrdiff_t>(bucket_lines_[bucket]);
  const auto last = is_past_table ? line_starts_.end()
                                  : line_starts_.begin() +
                                        static_cast<std::ptrdiff_t>(bucket_lines_[bucket + 1]) + 1;
  // The bucket's first line starts at or before `offset`, so the search
  // starts after it and never comes back empty-handed.
  return static_cast<std::size_t>(std::upper_bound(first + 1, last, offset) - line_starts_.begin() -
                                  1);
}

spans::ParserPositionV0 SourceLineIndex::position_for_byte_offset(std::string_view source,
                                                                  uint64_t offset) const {
  const std::size_t clamped = static_cast<std::size_t>(std::min<uint64_t>(offset, source.size()));
  return position_on_line(source, clamped, line_of(clamped));
}

spans::ParserRangeV0 SourceLineIndex::range_for_span(std::string_view source, uint64_t start,
                                                     uint64_t end) const {
  const std::size_t clamped_start =
      static_cast<std::size_t>(std::min<uint64_t>(start, source.size()));
  const std::size_t clamped_end = static_cast<std::size_t>(std::min<uint64_t>(end, source.size()));
  const std::size_t start_line = line_of(clamped_start);
  // Most spans lie on one line, whose end is known once its start is.
  const bool is_on_start_line =
      clamped_start <= clamped_end &&
      (start_line + 1 == line_starts_.size() || clamped_end < line_starts_[start_line + 1]);
  return {.start = position_on_line(source, clamped_start, start_line),
          .end = position_on_line(source, clamped_end,
                                  is_on_start_line ? start_line : line_of(clamped_end))};
}

spans::ParserPositionV0 SourceLineIndex::position_on_line(std::string_view source,
                                                          std::size_t clamped,
                                                          uint64_t line) const {
  assert(!line_starts_.empty() && line_starts_.front() == 0 && "the first line starts at 0");
  const auto line_start = static_cast<std::size_t>(line_starts_[line]);
  const spans::ParserPositionV0 byte_distance{.line = line, .character = clamped - line_start};
  Checkpoint from{.offset = line_start};
  if (is_indexed_text(source)) {
    if (checkpoints_.empty()) return byte_distance;
    const std::size_t first = first_checkpoints_[line];
    const std::size_t count = first_checkpoints_[line + 1] - first;
    // A line is ASCII up to its first checkpoint.
    if (count == 0 || clamped < checkpoints_[first].offset) return byte_distance;
    // Checkpoint `k` of a line is the first boundary at or after `k` spacings
    // past the line's first checkpoint. It lies after `clamped` only when
    // `clamped` falls inside the code point that straddles that grid point,
    // which the boundary test below answers with the byte distance.
    from =
        checkpoints_[first + std::min((clamped - checkpoints_[first].offset) / CHECKPOINT_SPACING,
                                      count - 1)];
  } else if (!zavel_syntax::utf8::is_boundary(source, line_start)) {
    return byte_distance;
  }
  if (!zavel_syntax::utf8::is_boundary(source, clamped)) return byte_distance;
  const UnitCount rest = count_utf16_units(source, static_cast<std::size_t>(from.offset), clamped);
  assert(rest.end == clamped && "decoding from one boundary meets every later boundary");
  return {.line = line, .character = from.utf16_units + rest.utf16_units};
}

}  // namespace zavel_parser::public_product
