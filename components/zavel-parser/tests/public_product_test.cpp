#include "zavel-parser/src/public_product.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <string>
#include <vector>

namespace {

using zavel_parser::public_product::SourceLineIndex;
using zavel_parser::spans::ParserPositionV0;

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
}

TEST(SourceLineIndex, ArbitraryBytesGiveTheRightLineAndABoundedCharacter) {
  std::mt19937 random(7);
  std::uniform_int_distribution<int> byte(0, 255);
  for (int round = 0; round < 200; ++round) {
    std::string source(random() % 40, '\0');
    for (char& c : source) c = static_cast<char>(byte(random));
    const SourceLineIndex index(source);
    uint64_t line = 0;
    uint64_t line_start = 0;
    for (uint64_t offset = 0; offset <= source.size(); ++offset) {
      SCOPED_TRACE(testing::Message() << testing::PrintToString(source) << " at " << offset);
      const ParserPositionV0 position = index.position_for_byte_offset(source, offset);
      EXPECT_EQ(position.line, line);
      EXPECT_LE(position.character, offset - line_start);
      if (offset < source.size() && source[offset] == '\n') {
        ++line;
        line_start = offset + 1;
      }
    }
  }
}

}  // namespace
