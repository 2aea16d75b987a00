#include "zavel-value-lattice/src/lib.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace zavel_value_lattice {
namespace {

// The segment texts of a split, or none when the split is absent.
std::optional<std::vector<std::string>> texts_of(std::string_view value, SplitMode mode) {
  const auto segments = split_top_level_segments(value, 0, mode);
  if (!segments) return std::nullopt;
  std::vector<std::string> texts;
  for (const ValueSegmentV0& segment : *segments) texts.emplace_back(segment.text);
  return texts;
}

using Texts = std::optional<std::vector<std::string>>;

TEST(SplitTopLevelSegments, CutsOnlyAtDepthZeroOutsideStrings) {
  struct Case {
    std::string_view value;
    SplitMode mode;
    Texts expected;
  };
  const Case cases[] = {
      {"a, b ,c", SplitMode::Comma, Texts{{"a", "b", "c"}}},
      {"a,,b", SplitMode::Comma, std::nullopt},
      {"a,", SplitMode::Comma, std::nullopt},
      {",a", SplitMode::Comma, std::nullopt},
      {"a  b", SplitMode::WhiteSpace, Texts{{"a", "b"}}},
      {" a\u00a0b\u3000", SplitMode::WhiteSpace, Texts{{"a", "b"}}},
      {"a,b c", SplitMode::WhiteSpace, Texts{{"a,b", "c"}}},
      {"  ", SplitMode::Comma, std::nullopt},
      {"  ", SplitMode::WhiteSpace, std::nullopt},
      {"", SplitMode::Comma, std::nullopt},
      {"f(a, b), c", SplitMode::Comma, Texts{{"f(a, b)", "c"}}},
      {"[a, b]", SplitMode::Comma, Texts{{"[a, b]"}}},
      {"{a, b}", SplitMode::Comma, Texts{{"{a, b}"}}},
      {"a) , b", SplitMode::Comma, std::nullopt},
      {"(a", SplitMode::Comma, std::nullopt},
      {"(a]", SplitMode::Comma, std::nullopt},
      {"'a, b', c", SplitMode::Comma, Texts{{"'a, b'", "c"}}},
      {"'it\\'s', x", SplitMode::Comma, Texts{{"'it\\'s'", "x"}}},
      {"\"a(\" b", SplitMode::WhiteSpace, Texts{{"\"a(\"", "b"}}},
      {"'open, x", SplitMode::Comma, std::nullopt},
      {"url(a b) c", SplitMode::WhiteSpace, Texts{{"url(a b)", "c"}}},
      {"a/**/b, c", SplitMode::Comma, Texts{{"a/**/b", "c"}}},
      {"/* x, y */", SplitMode::Comma, Texts{{"/* x", "y */"}}},
      {"a\\,b", SplitMode::Comma, Texts{{"a\\", "b"}}},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(texts_of(c.value, c.mode), c.expected) << c.value;
  }
}

TEST(SplitTopLevelSegments, OffsetsAreThoseOfTheTrimmedTextsPlusTheBase) {
  const auto segments = split_top_level_value_arguments("a, b ,c", 10);
  ASSERT_TRUE(segments);
  const std::vector<ValueSegmentV0> expected = {
      {.text = "a", .start = 10, .end = 11},
      {.text = "b", .start = 13, .end = 14},
      {.text = "c", .start = 16, .end = 17},
  };
  EXPECT_EQ(*segments, expected);
  // Multi-byte white space is trimmed as whole characters.
  const auto spaced = split_top_level_segments("\u3000é\u3000x", 0, SplitMode::WhiteSpace);
  ASSERT_TRUE(spaced);
  EXPECT_EQ((*spaced)[0], (ValueSegmentV0{.text = "é", .start = 3, .end = 5}));
  EXPECT_EQ((*spaced)[1], (ValueSegmentV0{.text = "x", .start = 8, .end = 9}));
}

TEST(TrimWhiteSpace, RemovesUnicodeWhiteSpaceAndKeepsEverythingElse) {
  EXPECT_EQ(trim_white_space("\t\n\u2028 a b\u00a0\u205f"), "a b");
  EXPECT_EQ(trim_white_space("\u200b a"), "\u200b a");  // zero-width space is no white space
  EXPECT_EQ(trim_white_space("\xff "), "\xff");          // an invalid byte is kept whole
  EXPECT_EQ(trim_white_space(" \u3000 "), "");
}

TEST(NumberPredicates, ZeroAndUnitTables) {
  for (std::string_view zero : {"0", "-0", "+0.0", ".0e5", " 0 "}) {
    EXPECT_TRUE(css_number_is_zero(zero)) << zero;
  }
  for (std::string_view other : {"0px", "0%", "0 0", "1", "", "zero"}) {
    EXPECT_FALSE(css_number_is_zero(other)) << other;
  }
  EXPECT_TRUE(is_container_query_length_unit("CQMIN"));
  EXPECT_TRUE(is_container_query_length_unit("cqw"));
  EXPECT_FALSE(is_container_query_length_unit("cq"));
  EXPECT_TRUE(is_absolute_zero_collapsible_unit("q"));
  EXPECT_TRUE(is_absolute_zero_collapsible_unit("turn"));
  EXPECT_FALSE(is_absolute_zero_collapsible_unit("Q"));
  EXPECT_FALSE(is_absolute_zero_collapsible_unit("em"));
  EXPECT_FALSE(is_absolute_zero_collapsible_unit("%"));
}

}  // namespace
}  // namespace zavel_value_lattice
