#include "zavel-syntax/src/utf8.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_syntax::utf8 {
namespace {

std::string printable(std::string_view text) {
  std::string out;
  for (unsigned char byte : text) {
    if (byte >= 0x20 && byte < 0x7F) {
      out += static_cast<char>(byte);
    } else {
      static constexpr char HEX[] = "0123456789ABCDEF";
      out += "\\x";
      out += HEX[byte >> 4];
      out += HEX[byte & 0xF];
    }
  }
  return out;
}

std::string encoded(uint32_t code_point) {
  std::string out;
  append(out, code_point);
  return out;
}

TEST(Utf8, DecodesWellFormedSequencesAndEveryOtherByteAlone) {
  struct Case {
    std::string_view text;
    CodePoint code_point;
  };
  const Case cases[] = {
      {"a", {'a', 1}},
      {std::string_view("\0", 1), {0, 1}},
      {"\xC3\xA9x", {0xE9, 2}},                 // é
      {"\xE2\x82\xAC", {0x20AC, 3}},            // €
      {"\xF0\x9F\x98\x80", {0x1F600, 4}},       // an emoji
      {"\xF4\x8F\xBF\xBF", {0x10FFFF, 4}},      // the last code point
      {"\x80", {INVALID_BYTE, 1}},              // stray continuation byte
      {"\xC3", {INVALID_BYTE, 1}},              // cut short by the end of the text
      {"\xE2\x82", {INVALID_BYTE, 1}},          // cut short by the end of the text
      {"\xE2x\xAC", {INVALID_BYTE, 1}},         // broken by an ASCII byte
      {"\xC0\xAF", {INVALID_BYTE, 1}},          // overlong "/"
      {"\xE0\x80\xAF", {INVALID_BYTE, 1}},      // overlong "/"
      {"\xF0\x80\x80\xAF", {INVALID_BYTE, 1}},  // overlong "/"
      {"\xED\xA0\x80", {INVALID_BYTE, 1}},      // surrogate U+D800
      {"\xF4\x90\x80\x80", {INVALID_BYTE, 1}},  // above U+10FFFF
      {"\xF5\x80\x80\x80", {INVALID_BYTE, 1}},
      {"\xFF", {INVALID_BYTE, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(printable(c.text));
    EXPECT_EQ(decode(c.text, 0), c.code_point);
  }
}

// Every scalar value survives encoding and decoding, at its shortest length.
TEST(Utf8, EncodingAndDecodingRoundTripEveryScalarValue) {
  for (uint32_t value = 0; value <= 0x10FFFF; ++value) {
    if (value >= 0xD800 && value <= 0xDFFF) continue;
    const std::string text = encoded(value);
    const uint32_t length = value < 0x80 ? 1 : value < 0x800 ? 2 : value < 0x10000 ? 3 : 4;
    ASSERT_EQ(text.size(), length) << value;
    ASSERT_EQ(decode(text, 0), (CodePoint{value, length})) << value;
  }
}

// Any sequence that decodes is the one encoding of its value: no overlong
// form, surrogate or value past U+10FFFF gets through. Checked on every lead
// byte followed by continuation bytes at the edges of their ranges.
TEST(Utf8, DecodesOnlyTheEncodingsOfScalarValues) {
  const unsigned char tails[] = {0x80, 0x8F, 0x90, 0x9F, 0xA0, 0xBF, 0xC0, 'a'};
  for (unsigned lead = 0; lead < 0x100; ++lead) {
    for (unsigned char second : tails) {
      for (unsigned char third : tails) {
        for (unsigned char fourth : tails) {
          const char bytes[] = {static_cast<char>(lead), static_cast<char>(second),
                                static_cast<char>(third), static_cast<char>(fourth)};
          const std::string_view text(bytes, sizeof bytes);
          const CodePoint code_point = decode(text, 0);
          SCOPED_TRACE(printable(text));
          if (code_point.value == INVALID_BYTE) {
            EXPECT_EQ(code_point.length, 1u);
            continue;
          }
          ASSERT_LE(code_point.value, 0x10FFFFu);
          ASSERT_FALSE(code_point.value >= 0xD800 && code_point.value <= 0xDFFF);
          EXPECT_EQ(encoded(code_point.value), text.substr(0, code_point.length));
        }
      }
    }
  }
}

// The boundaries are exactly the offsets that decoding from the start
// reaches, whatever the bytes.
TEST(Utf8, BoundariesAreWhereDecodingFromTheStartArrives) {
  const std::string_view texts[] = {
      "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80z",
      "\x80\x80\xC3\xA9\x80\xE2\x82\xF0\x9F\x98",
      "\xF0\x9F\x98\x80\x80\x80\x80\xED\xA0\x80\xC0\xAF",
      "\xE2\x82\xAC\xE2\x82\xC3",
  };
  for (const std::string_view text : texts) {
    SCOPED_TRACE(printable(text));
    std::vector<bool> reached(text.size() + 1, false);
    for (std::size_t at = 0; at < text.size(); at += decode(text, at).length) reached[at] = true;
    reached[text.size()] = true;
    for (std::size_t at = 0; at <= text.size(); ++at) {
      EXPECT_EQ(is_boundary(text, at), reached[at]) << "at " << at;
    }
  }
}

TEST(Utf8, FindsTheFirstIllFormedByte) {
  const struct {
    std::string_view text;
    std::optional<std::size_t> offset;
  } cases[] = {
      {"", std::nullopt},
      {"plain \xC3\xA9 \xF0\x9F\x98\x80", std::nullopt},
      {"ab\x80", 2},
      {"\xC3\xA9\xC3", 2},
      {"a\xE0\x80\xAF\xFF", 1},
      {"\xED\xA0\x80", 0},
      // Past whole words of ASCII, and with a sequence across a word's end.
      {"abcdefgh\x80", 8},
      {"abcdefg\xC3\xA9"
       "abcdefghijklmnop\xFF",
       25},
      {"abcdefghijklmnopq\xE2\x82", 17},
      {"abcdefghijklmno\xF0\x9F\x98\x80"
       "abcdefgh",
       std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(printable(c.text));
    EXPECT_EQ(find_ill_formed(c.text), c.offset);
  }
}

}  // namespace
}  // namespace zavel_syntax::utf8
