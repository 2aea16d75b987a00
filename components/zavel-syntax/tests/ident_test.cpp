#include "zavel-syntax/src/ident.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_syntax::ident {
namespace {

constexpr std::string_view REPLACEMENT = "\xEF\xBF\xBD";  // U+FFFD in UTF-8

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

TEST(Ident, EscapeSequenceEnd) {
  struct Case {
    std::string_view text;
    std::size_t at;
    std::optional<std::size_t> end;
  };
  const Case cases[] = {
      {"\\41 b", 0, 4},
      {"\\41b", 0, 4},  // b is the third hex digit
      {"\\1234567", 0, 7},
      {"\\41\r\nb", 0, 4},  // of a CRLF only the CR
      {"\\41\tb", 0, 4},
      {"\\41\xC2\xA0"
       "b",
       0, 3},  // U+00A0 is no escape whitespace
      {"\\x", 0, 2},
      {"\\\xC3\xA9x", 0, 3},  // the escaped code point is two bytes
      {"\\\xE2\x82", 0, 2},   // a truncated sequence counts as one byte
      {"a\\:b", 1, 3},
      {"\\", 0, std::nullopt},
      {"\\\n", 0, std::nullopt},
      {"\\\r", 0, std::nullopt},
      {"\\\f", 0, std::nullopt},
      {"a", 0, std::nullopt},  // no backslash
      {"\\x", 2, std::nullopt},
      {"\\x", 9, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(printable(c.text) + " at " + std::to_string(c.at));
    EXPECT_EQ(css_identifier_escape_sequence_end(c.text, c.at), c.end);
  }
}

TEST(Ident, DecodeEscapes) {
  struct Case {
    std::string_view text;
    std::optional<std::string> decoded;
  };
  const std::string fffd(REPLACEMENT);
  const Case cases[] = {
      {"abc", std::nullopt},
      {"", std::nullopt},
      {"\\0", fffd},
      {"\\D800", fffd},
      {"\\DFFF", fffd},
      {"\\E000", "\xEE\x80\x80"},
      {"\\110000", fffd},
      {"\\10FFFF", "\xF4\x8F\xBF\xBF"},
      {"\\1234567", fffd + "7"},
      {"a\\", "a" + fffd},
      {"\\41\tb", "Ab"},
      {"\\41  b", "A b"},
      {"\\41\r\nb", "A\nb"},
      {"\\41\xC2\xA0"
       "b",
       "A\xC2\xA0"
       "b"},
      {"\\000041", "A"},
      {"\\7f", "\x7F"},
      {"\\e9", "\xC3\xA9"},
      {"\\20AC", "\xE2\x82\xAC"},
      {"a\\\nb", "a\\\nb"},  // not an escape: both characters stay
      {"a\\\r\nb", "a\\\r\nb"},
      {"\\g", "g"},
      {"\\\\", "\\"},
      {"\\\xC3\xA9", "\xC3\xA9"},
      {"\\\xFF"
       "a",
       "\xFF"
       "a"},  // a stray byte is copied like any code point
      {"a\\3a b\\:c d", "a:b:c d"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(printable(c.text));
    EXPECT_EQ(decode_css_identifier_escapes(c.text), c.decoded);
  }
}

TEST(Ident, ClassNameKeys) {
  ClassNameV0 escaped = ClassNameV0::from_raw("a\\3a b");
  EXPECT_EQ(escaped, (ClassNameV0{.raw = "a\\3a b", .decoded = "a:b"}));
  EXPECT_EQ(escaped.canonical_key(), ClassNameV0::from_raw("a:b").canonical_key());
  EXPECT_EQ(escaped.into_raw(), "a\\3a b");
  EXPECT_EQ(std::move(escaped).canonical_key(), "a:b");

  // Decoding to the same text still records the decoded form.
  EXPECT_EQ(ClassNameV0::from_raw("a\\\nb").decoded, "a\\\nb");

  ClassNameV0 plain = ClassNameV0::from_raw("btn");
  EXPECT_EQ(plain.decoded, std::nullopt);
  EXPECT_EQ(plain.canonical_key(), "btn");
  EXPECT_EQ(std::move(plain).into_raw(), "btn");
}

TEST(Ident, ClassSelectorNameEnd) {
  struct Case {
    std::string_view text;
    std::size_t at;
    std::optional<std::size_t> end;
  };
  const Case cases[] = {
      {"a-b_c9 d", 0, 6},
      {"-", 0, 1},
      {"-9", 0, 2},
      {"_", 0, 1},
      {"\xC3\xA9t\xC3\xA9", 0, 5},
      {"\xFF", 0, 1},     // a stray byte counts as a code point from U+0080 up
      {"\\31 23", 0, 6},  // an escape may start a name that a digit cannot
      {"a\\:b.c", 0, 4},
      {"a\\\nb", 0, 1},  // an invalid escape ends the name before it
      {"a\\", 0, 1},
      {"ab.c", 3, 4},
      {"1a", 0, std::nullopt},
      {"\\\n", 0, std::nullopt},
      {" a", 0, std::nullopt},
      {":a", 0, std::nullopt},
      {"a", 1, std::nullopt},
      {"a", 5, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(printable(c.text) + " at " + std::to_string(c.at));
    EXPECT_EQ(class_selector_name_end(c.text, c.at), c.end);
  }
}

}  // namespace

// Found by argument-dependent lookup, so it lives beside the record.
void PrintTo(const ClassSelectorNameV0& found, std::ostream* out) {
  *out << "{raw \"" << printable(found.name.raw) << "\"";
  if (found.name.decoded) *out << " decoded \"" << printable(*found.name.decoded) << "\"";
  *out << " at " << found.start << ".." << found.end << "}";
}

namespace {

ClassSelectorNameV0 found(std::string raw, uint32_t start, uint32_t end) {
  return {.name = ClassNameV0::from_raw(std::move(raw)), .start = start, .end = end};
}

TEST(Ident, ClassSelectorNames) {
  struct Case {
    std::string_view selector;
    std::vector<ClassSelectorNameV0> names;
  };
  const Case cases[] = {
      {".a", {found("a", 1, 2)}},
      {".a.b", {found("a", 1, 2), found("b", 3, 4)}},
      {"a .b > .c", {found("b", 3, 4), found("c", 8, 9)}},
      {"div.btn-primary_2:hover", {found("btn-primary_2", 4, 17)}},
      {".a:not(.b)", {found("a", 1, 2)}},
      {".a(.b)", {found("a", 1, 2)}},
      {":is(.a, (.b)) .c", {found("c", 15, 16)}},
      {"[class='.x'] .y", {found("y", 14, 15)}},
      {"[a=\".x\"] .y", {found("y", 10, 11)}},
      {"'it\\'s .x' .y", {found("y", 12, 13)}},  // an escaped quote does not close
      {"'.a", {}},                               // an unclosed quote runs to the end
      {"'.a\" .b' .c", {found("c", 10, 11)}},    // only the same quote closes
      {"].a", {found("a", 2, 3)}},               // depths never go below 0
      {").a", {found("a", 2, 3)}},
      {"\\.a", {}},  // an escaped "." starts no class
      {".1x", {}},
      {". a", {}},
      {".", {}},
      {".a.", {found("a", 1, 2)}},
      {".-x", {found("-x", 1, 3)}},
      {".-", {found("-", 1, 2)}},
      {".a\\:b", {found("a\\:b", 1, 5)}},
      {".\\31 23", {found("\\31 23", 1, 7)}},
      {".\\.x", {found("\\.x", 1, 4)}},
      {".a\\\n.b", {found("a", 1, 2), found("b", 5, 6)}},
      {".\xC3\xA9t\xC3\xA9", {found("\xC3\xA9t\xC3\xA9", 1, 6)}},
      {".a\xFF", {found("a\xFF", 1, 3)}},
      // Text before the first non-ASCII byte or backslash is found once only.
      {"a.b \xC3\xA9.c", {found("b", 2, 3), found("c", 7, 8)}},
      {".a .b\\:c", {found("a", 1, 2), found("b\\:c", 4, 8)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(printable(c.selector));
    EXPECT_EQ(class_selector_names(c.selector), c.names);
  }
}

TEST(Ident, ClassSelectorNamesDecodeEscapes) {
  const std::vector<ClassSelectorNameV0> names = class_selector_names(".a\\:b");
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(names[0].name.raw, "a\\:b");
  EXPECT_EQ(names[0].name.decoded, "a:b");

  EXPECT_EQ(class_selector_names(".\\31 23")[0].name.decoded, "123");
  EXPECT_EQ(class_selector_names(".\xC3\xA9t\xC3\xA9")[0].name.decoded, std::nullopt);
}

TEST(Ident, SafeIdentifier) {
  struct Case {
    std::string_view text;
    bool safe;
  };
  const Case cases[] = {
      {"a", true},    {"-a", true},   {"--a", true},      {"--", true},        {"--1", true},
      {"_a", true},   {"_", true},    {"\xC3\xA9", true}, {"-\xC3\xA9", true}, {"A_Z-09", true},
      {"a-", true},   {"", false},    {"-", false},       {"-1", false},       {"1a", false},
      {"a b", false}, {"a:b", false}, {"a\\:b", false},   {"\\61", false},     {"a.b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(printable(c.text));
    EXPECT_EQ(is_safe_css_identifier(c.text), c.safe);
  }
}

}  // namespace
}  // namespace zavel_syntax::ident
