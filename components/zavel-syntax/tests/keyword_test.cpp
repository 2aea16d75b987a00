#include "zavel-syntax/src/keyword.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

namespace zavel_syntax::keyword {
namespace {

TEST(CssKeywordText, Equals) {
  struct Case {
    std::string_view text;
    std::string_view other;
    bool equal;
  };
  const Case cases[] = {
      {"Media", "MEDIA", true},
      {"font-FACE", "Font-face", true},
      {"", "", true},
      {"\xC3\x89", "\xC3\xA9", false},  // É and é: only ASCII letters fold
      {"media", "medias", false},
      {"medi", "media", false},
      {"a-b", "a_b", false},
      {"@", "`", false},  // 0x40 and 0x60 differ by the case bit but are not letters
      {"[", "{", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " vs " + std::string(c.other));
    EXPECT_EQ(CssKeywordText(c.text).equals(c.other), c.equal);
  }
}

TEST(CssKeywordText, StripPrefix) {
  struct Case {
    std::string_view text;
    std::string_view prefix;
    std::optional<std::string_view> rest;
  };
  const Case cases[] = {
      {"MEDIA screen", "media", " screen"},
      {"@layers", "@layer", "s"},  // nothing after the prefix is checked
      {"media", "media", ""},
      {"x", "", "x"},
      {"", "", ""},
      {"media", "media screen", std::nullopt},
      {"medium", "media", std::nullopt},
      // A prefix ending inside a code point would split it.
      {"\xC3\xA9t\xC3\xA9", "\xC3", std::nullopt},
      {"\xC3\xA9t\xC3\xA9", "\xC3\xA9", "t\xC3\xA9"},
      // A stray continuation byte is a code point of its own.
      {"a\x80", "a", "\x80"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " by " + std::string(c.prefix));
    EXPECT_EQ(CssKeywordText(c.text).strip_prefix(c.prefix), c.rest);
  }
}

TEST(CssKeywordText, StrippedRestPointsIntoTheText) {
  const std::string_view text = "SUPPORTS(display: grid)";
  const std::optional<std::string_view> rest = CssKeywordText(text).strip_prefix("supports");
  ASSERT_TRUE(rest.has_value());
  EXPECT_EQ(rest->data(), text.data() + 8);
}

TEST(CssKeywordText, FindAndContains) {
  struct Case {
    std::string_view text;
    std::string_view needle;
    std::optional<std::size_t> at;
  };
  const Case cases[] = {
      {"foo VAR(x)", "var(", 4},
      {"abc", "", 0},
      {"", "", 0},
      {"abc", "d", std::nullopt},
      {"ab", "abc", std::nullopt},
      {"x AS y as z", " as ", 1},  // the first match wins
      {"abc", "C", 2},             // a match at the very end
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.text) + " for " + std::string(c.needle));
    EXPECT_EQ(CssKeywordText(c.text).find(c.needle), c.at);
    EXPECT_EQ(CssKeywordText(c.text).contains(c.needle), c.at.has_value());
  }
}

}  // namespace
}  // namespace zavel_syntax::keyword
