#include "zavel-parser/src/public_product.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <limits>
#include <random>
#include <string>
#include <vector>

namespace public_product_test {
namespace {

using zavel_parser::public_product::SourceLineIndex;
using zavel_parser::spans::ParserPositionV0;
using zavel_parser::spans::ParserRangeV0;

struct Case {
  std::string_view source;
  uint64_t offset = 0;
  uint64_t line = 0;
  uint64_t character = 0;
};

void check(const Case& c) {
  SCOPED_TRACE(testing::Message() << testing::PrintToString(std::string(c.source)) << " at "
                                  << c.offset);
  const SourceLineIndex index(c.source);
  const ParserPositionV0 position = index.position_for_byte_offset(c.source, c.offset);
  EXPECT_EQ(position.line, c.line);
  EXPECT_EQ(position.character, c.character);
}

TEST(SourceLineIndex, LinesStartAfterLineFeedsOnly) {
  struct LineCase {
    std::string_view source;
    std::vector<uint64_t> starts;
  };
  const LineCase cases[] = {
      {"", {0}},          {"ab\ncd", {0, 3}}, {"\n\n", {0, 1, 2}},
      {"a\r\nb", {0, 3}}, {"a\rb\r", {0}},    {"a\n", {0, 2}},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(std::string(c.source)));
    const SourceLineIndex index(c.source);
    EXPECT_EQ(std::vector<uint64_t>(index.line_starts().begin(), index.line_starts().end()),
              c.starts);
  }
}

TEST(SourceLineIndex, PositionsCountLinesAndUtf16Units) {
  constexpr uint64_t FAR = std::numeric_limits<uint64_t>::max();
  // U+1F600, four bytes and two UTF-16 units.
  constexpr std::string_view EMOJI_THEN_A = "\xF0\x9F\x98\x80"
                                            "a";
  const Case cases[] = {
      {"ab\ncd", 0, 0, 0},
      {"ab\ncd", 2, 0, 2},
      {"ab\ncd", 3, 1, 0},
      {"ab\ncd", 5, 1, 2},
      // Past the end reads as the end.
      {"ab\ncd", 10, 1, 2},
      {"ab\ncd", FAR, 1, 2},
      // Two bytes, one unit; inside the code point, the byte distance.
      {"\xC3\xA9\nx", 2, 0, 1},
      {"\xC3\xA9\nx", 1, 0, 1},
      {"\xC3\xA9\nx", 4, 1, 1},
      // Three bytes, one unit.
      {"\xE2\x82\xAC|", 3, 0, 1},
      {"\xE2\x82\xAC|", 2, 0, 2},
      // Four bytes, a surrogate pair of two units.
      {EMOJI_THEN_A, 4, 0, 2},
      {EMOJI_THEN_A, 5, 0, 3},
      {EMOJI_THEN_A, 2, 0, 2},
      {EMOJI_THEN_A, 3, 0, 3},
      {"x\n\xF0\x9F\x98\x80\xC3\xA9", 8, 1, 3},
      // A carriage return belongs to the line it ends.
      {"a\r\nb", 2, 0, 2},
      {"a\r\nb", 3, 1, 0},
      {"a\r\nb", 1, 0, 1},
      {"\n\n", 1, 1, 0},
      {"\n\n", 2, 2, 0},
      {"", 0, 0, 0},
      {"", 7, 0, 0},
  };
  for (const Case& c : cases) check(c);
}

TEST(SourceLineIndex, InvalidUtf8CountsOneUnitPerBadByte) {
  const Case cases[] = {
      // A lone continuation byte.
      {"\x80z", 1, 0, 1},
      {"\x80\x80z", 2, 0, 2},
      // A lead byte without its continuation, at the end and before ASCII.
      {"\xC3", 1, 0, 1},
      {"\xC3(", 2, 0, 2},
      // A truncated three-byte sequence: two code points of one byte each.
      {"\xE2\x82", 1, 0, 1},
      {"\xE2\x82", 2, 0, 2},
      // Overlong forms, an encoded surrogate and a value past U+10FFFF are
      // ill-formed, so every byte stands alone.
      {"\xC0\x80", 2, 0, 2},
      {"\xE0\x80\x80", 3, 0, 3},
      {"\xF0\x80\x80\x80", 4, 0, 4},
      {"\xED\xA0\x80", 3, 0, 3},
      {"\xF4\x90\x80\x80", 4, 0, 4},
      // Their neighbours just inside the limits are well-formed.
      {"\xE0\xA0\x80", 3, 0, 1},
      {"\xED\x9F\xBF", 3, 0, 1},
      {"\xF4\x8F\xBF\xBF", 4, 0, 2},
      {"\xFF\xFE", 2, 0, 2},
      // A bad byte does not hide a well-formed code point after it.
      {"\x80\xE2\x82\xAC", 4, 0, 2},
      {"\x80\xE2\x82\xAC", 3, 0, 3},
      {"\xFF\nb", 3, 1, 1},
  };
  for (const Case& c : cases) check(c);
}

TEST(SourceLineIndex, PositionOfOffsetIntoAnotherTextStaysInside) {
  // An index used with a text it was not built from: the line start may then
  // fall inside a code point, and the character is the byte distance.
  const SourceLineIndex index("abc\nd");
  EXPECT_EQ(index.position_for_byte_offset("a\xF0\x9F\x98\x80\xF0\x9F\x98\x80", 9),
            (ParserPositionV0{.line = 1, .character = 5}));
  EXPECT_EQ(index.position_for_byte_offset("ab", 9), (ParserPositionV0{.line = 0, .character = 2}));
  // Offsets beyond the indexed text's line table still find its last line.
  const std::string long_text(3 * SourceLineIndex::LINE_BUCKET_BYTES, 'a');
  EXPECT_EQ(index.position_for_byte_offset(long_text, long_text.size()),
            (ParserPositionV0{.line = 1, .character = long_text.size() - 4}));
  // The checkpoints count the indexed text's code points, not another's of
  // the same size: a long line of two-byte code points against one of ASCII.
  std::string two_byte_line;
  for (int i = 0; i < 100; ++i) two_byte_line += "\xC3\xA9";
  const SourceLineIndex two_byte_index(two_byte_line);
  const std::string ascii_line(two_byte_line.size(), 'a');
  EXPECT_EQ(two_byte_index.position_for_byte_offset(ascii_line, 200),
            (ParserPositionV0{.line = 0, .character = 200}));
  EXPECT_EQ(two_byte_index.position_for_byte_offset(two_byte_line, 200),
            (ParserPositionV0{.line = 0, .character = 100}));
}

// The length of the well-formed UTF-8 sequence at `at`, or 1 when the bytes
// there form none: the table of well-formed byte sequences, written out
// independently of the index's decoder.
std::size_t reference_sequence_length(std::string_view text, std::size_t at) {
  struct Form {
    unsigned char lead_low, lead_high;
    unsigned char second_low, second_high;
    std::size_t length;
  };
  constexpr Form FORMS[] = {
      {0xC2, 0xDF, 0x80, 0xBF, 2}, {0xE0, 0xE0, 0xA0, 0xBF, 3}, {0xE1, 0xEC, 0x80, 0xBF, 3},
      {0xED, 0xED, 0x80, 0x9F, 3}, {0xEE, 0xEF, 0x80, 0xBF, 3}, {0xF0, 0xF0, 0x90, 0xBF, 4},
      {0xF1, 0xF3, 0x80, 0xBF, 4}, {0xF4, 0xF4, 0x80, 0x8F, 4},
  };
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  for (const Form& form : FORMS) {
    if (byte(at) < form.lead_low || byte(at) > form.lead_high) continue;
    if (at + form.length > text.size()) return 1;
    if (byte(at + 1) < form.second_low || byte(at + 1) > form.second_high) return 1;
    for (std::size_t i = 2; i < form.length; ++i) {
      if (byte(at + i) < 0x80 || byte(at + i) > 0xBF) return 1;
    }
    return form.length;
  }
  return 1;
}

// The position of every offset of `text` and of its end, decoding once from
// the start.
std::vector<ParserPositionV0> reference_positions(std::string_view text) {
  std::vector<ParserPositionV0> positions(text.size() + 1);
  uint64_t line = 0;
  std::size_t line_start = 0;
  uint64_t units = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t length = reference_sequence_length(text, at);
    positions[at] = {.line = line, .character = units};
    for (std::size_t inside = at + 1; inside < at + length; ++inside) {
      positions[inside] = {.line = line, .character = inside - line_start};
    }
    units += length == 4 ? 2 : 1;
    if (text[at] == '\n') {
      ++line;
      line_start = at + 1;
      units = 0;
    }
    at += length;
  }
  positions[text.size()] = {.line = line, .character = units};
  return positions;
}

// Random texts of pieces: ASCII, line breaks of every kind, code points of one
// to four bytes, and bytes that are no well-formed UTF-8. Each text draws its
// own mix, so some are one long line and some are dense with non-ASCII.
std::string random_text(std::mt19937& random) {
  static constexpr std::string_view PIECES[] = {
      "a", ".b{c:d}", " ", "\n", "\r\n", "\r",
      // U+00E9, U+20AC and U+1F600: one, one and two units.
      "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80",
      // A lone continuation byte, bytes no sequence starts with, truncated
      // sequences, overlong forms, an encoded surrogate, past U+10FFFF.
      "\x80", "\xBF", "\xC0", "\xF5", "\xFF", "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xE0\x80\x80",
      "\xED\xA0\x80", "\xF4\x90\x80\x80"};
  constexpr std::size_t ASCII_PIECES = 3;
  constexpr std::size_t LINE_BREAKS = 3;
  std::uniform_int_distribution<std::size_t> length(0, 40 * SourceLineIndex::CHECKPOINT_SPACING);
  std::uniform_int_distribution<int> percent(0, 99);
  std::uniform_int_distribution<std::size_t> ascii(0, ASCII_PIECES - 1);
  std::uniform_int_distribution<std::size_t> line_break(ASCII_PIECES,
                                                        ASCII_PIECES + LINE_BREAKS - 1);
  std::uniform_int_distribution<std::size_t> other(ASCII_PIECES + LINE_BREAKS,
                                                   std::size(PIECES) - 1);
  std::uniform_int_distribution<int> any_byte(0, 255);
  const int line_breaks = std::array{0, 1, 5}[random() % 3];
  const int non_ascii = std::array{0, 1, 10, 60}[random() % 4];
  const bool raw_bytes = random() % 8 == 0;
  const std::size_t size = length(random);
  std::string text;
  while (text.size() < size) {
    if (raw_bytes) {
      text += static_cast<char>(any_byte(random));
      continue;
    }
    const int roll = percent(random);
    text += roll < line_breaks               ? PIECES[line_break(random)]
            : roll < line_breaks + non_ascii ? PIECES[other(random)]
                                             : PIECES[ascii(random)];
  }
  return text;
}

TEST(SourceLineIndex, EveryOffsetMatchesADecodingFromTheStart) {
  std::mt19937 random(7);
  for (int round = 0; round < 300; ++round) {
    const std::string source = random_text(random);
    const std::vector<ParserPositionV0> expected = reference_positions(source);
    const SourceLineIndex index(source);
    // An equal text elsewhere in memory is not the indexed one: it is counted
    // from its line starts, and must come out the same.
    const std::string copy = source;
    for (uint64_t offset = 0; offset <= source.size() + 2; ++offset) {
      const ParserPositionV0& want = expected[std::min<uint64_t>(offset, source.size())];
      const ParserPositionV0 got = index.position_for_byte_offset(source, offset);
      const ParserPositionV0 got_in_copy = index.position_for_byte_offset(copy, offset);
      // A span ending here, from a start on this line or an earlier one (or
      // after it, reversed), gets the positions of its two ends.
      const uint64_t span_start =
          offset % 3 == 0 ? offset + 5 : offset - std::min<uint64_t>(offset, offset % 97);
      const ParserRangeV0 range = index.range_for_span(source, span_start, offset);
      const bool is_range_right =
          range.start == expected[std::min<uint64_t>(span_start, source.size())] &&
          range.end == want;
      if (got == want && got_in_copy == want && is_range_right) continue;
      ADD_FAILURE() << testing::PrintToString(source) << " at " << offset << ": expected "
                    << want.line << ":" << want.character << ", got " << got.line << ":"
                    << got.character << " and " << got_in_copy.line << ":" << got_in_copy.character
                    << " in a copy; the span from " << span_start << " got "
                    << (is_range_right ? "its" : "other") << " positions";
      return;
    }
  }
}

}  // namespace
}  // namespace public_product_test
