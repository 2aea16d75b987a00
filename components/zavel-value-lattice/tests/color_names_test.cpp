/*
 * Checks the colour keyword table from both directions: keyword to colour, and colour to a keyword
 * that is shorter than the hex form. Hand-picked cases fix the edges, then loops over the two
 * tables check each row against the lookups, so an added or moved row is tested without a new
 * case.
 */
#include "zavel-value-lattice/src/color_names.hpp"

#include "zavel-value-lattice/src/color.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace zavel_value_lattice::color_names {
namespace {

using color::SrgbColor;

TEST(ParseBasicNamedSrgbColor, ReadsKeywordsWholeWithAsciiFolding) {
  struct Case {
    std::string_view text;
    std::optional<SrgbColor> expected;
  };
  // The lookup neither trims nor matches prefixes. The non-ASCII literal is split before its "d"
  // because a hex escape would otherwise take that letter as another digit.
  const Case cases[] = {
      {"red", SrgbColor{255, 0, 0}},
      {"RED", SrgbColor{255, 0, 0}},
      {"Red", SrgbColor{255, 0, 0}},
      {"tan", SrgbColor{210, 180, 140}},
      {"rebeccapurple", SrgbColor{102, 51, 153}},
      {"darkgrey", SrgbColor{169, 169, 169}},
      {"DarkGray", SrgbColor{169, 169, 169}},
      {"lightgoldenrodyellow", SrgbColor{250, 250, 210}},
      {"transparent", std::nullopt},
      {"currentcolor", std::nullopt},
      {" red", std::nullopt},
      {"red ", std::nullopt},
      {"", std::nullopt},
      {"re", std::nullopt},
      {"redd", std::nullopt},
      {"r\xc3\xa9"
       "d",
       std::nullopt},
      {"lightgoldenrodyellowx", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_basic_named_srgb_color(c.text), c.expected) << c.text;
  }
}

// The lookup relies on the table's order; every keyword, in any case, must
// find its own row.
TEST(NamedColors, EveryKeywordIsFoundInAnyCase) {
  EXPECT_EQ(NAMED_COLORS.size(), 148u);
  EXPECT_TRUE(std::is_sorted(
      NAMED_COLORS.begin(), NAMED_COLORS.end(), [](const NamedColor& a, const NamedColor& b) {
        // Length decides before spelling, so "tan" sorts ahead of "navy".
        return a.name.size() != b.name.size() ? a.name.size() < b.name.size() : a.name < b.name;
      }));
  for (const NamedColor& row : NAMED_COLORS) {
    std::string upper(row.name);
    // This shift is right for lower-case letters only, so a keyword must hold nothing else.
    std::transform(upper.begin(), upper.end(), upper.begin(),
                   [](char c) { return static_cast<char>(c - 'a' + 'A'); });
    EXPECT_EQ(parse_basic_named_srgb_color(row.name), row.color) << row.name;
    EXPECT_EQ(parse_basic_named_srgb_color(upper), row.color) << upper;
  }
}

TEST(ShortestNamedSrgbColor, NamesOnlyWhatBeatsEveryHexSpelling) {
  struct Case {
    SrgbColor color;
    std::optional<std::string_view> expected;
  };
  // A tie goes to hex: "cyan" is no shorter than "#0ff", nor "crimson" than "#dc143c".
  const Case cases[] = {
      {{128, 128, 128}, "gray"},       {{0, 0, 128}, "navy"},         {{255, 0, 0}, "red"},
      {{210, 180, 140}, "tan"},        {{255, 255, 240}, "ivory"},    {{0, 255, 255}, std::nullopt},
      {{255, 255, 255}, std::nullopt}, {{220, 20, 60}, std::nullopt}, {{1, 2, 3}, std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortest_named_srgb_color(c.color), c.expected) << c.expected.value_or("none");
  }
}

TEST(ShortestNamedColors, EachRowIsAKeywordShorterThanItsHexSpelling) {
  for (const NamedColor& row : SHORTEST_NAMED_COLORS) {
    SCOPED_TRACE(row.name);
    const SrgbColor c = row.color;
    // A channel divisible by 17 has two equal hex digits, as 51 is 33, so three such channels fit
    // "#rgb".
    const std::size_t hex_length = c.red % 17 == 0 && c.green % 17 == 0 && c.blue % 17 == 0 ? 4 : 7;
    EXPECT_LT(row.name.size(), hex_length);
    EXPECT_EQ(parse_basic_named_srgb_color(row.name), row.color);
    // Two rows with one colour could not both pass, since the lookup returns a single name.
    EXPECT_EQ(shortest_named_srgb_color(row.color), row.name);
  }
}

}  // namespace
}  // namespace zavel_value_lattice::color_names
