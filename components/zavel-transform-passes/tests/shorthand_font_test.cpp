/*
 * Checks the font shorthand from its smallest pieces up to the merge of a whole block. Family
 * names are unquoted where that keeps their meaning, sizes are recognised, the parts are joined
 * into the shortest value, and both an existing "font" value and seven separate longhands go
 * through the same kind of shortening. Wherever the result could be invalid or mean something
 * else, the expected answer is no replacement, written "none" in the tables. The merge also
 * depends on what follows the seven longhands in the block, because "font" resets more than it can
 * express.
 */
#include "zavel-transform-passes/src/domains/shorthand_font.hpp"

#include "zavel-transform-passes/tests/shorthand_block.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::shorthand_font {
namespace shorthand_font_test {
namespace {

// The input is the content between the quotes. No result means that the quotes have to stay.
TEST(FontFamilyNames, UnquoteOnlyWhatNamesTheSameFamily) {
  struct Case {
    std::string_view content;
    std::optional<std::string_view> expected;
  };
  // A name may lose its quotes when it is a run of identifiers separated by single spaces. "serif"
  // is refused in any case because without quotes it is the generic family, and "Inherit" or
  // "default" because they are reserved words. In "Font 2" the second word starts with a digit,
  // and in "My  Font" the double space would collapse to one. Escapes and bytes outside ASCII are
  // left quoted too.
  const Case cases[] = {
      {"Open Sans", "Open Sans"},
      {"Arial", "Arial"},
      {"--brand-font", "--brand-font"},
      {"-apple-system", "-apple-system"},
      {"_x1", "_x1"},
      {"serif", std::nullopt},
      {"Sans-Serif", std::nullopt},
      {"default", std::nullopt},
      {"Inherit", std::nullopt},
      {"Font 2", std::nullopt},
      {"My  Font", std::nullopt},
      {" Font", std::nullopt},
      {"My\tFont", std::nullopt},
      {"-1x", std::nullopt},
      {"--", std::nullopt},
      {"caf\xC3\xA9", std::nullopt},
      {"a\\62", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.content);
    // Naming the result keeps what it holds alive while the view onto it is compared.
    const auto got = unquote_static_font_family_name(c.content);
    EXPECT_EQ(got ? std::optional<std::string_view>(*got) : std::nullopt, c.expected);
  }
}

// Each family in the list is handled on its own and the spaces around commas go. In the first row
// "Open Sans" loses its quotes while "'serif'" keeps them.
TEST(FontFamilyNames, NormalizeAFamilyList) {
  struct Case {
    std::string_view value;
    std::string_view expected;
  };
  // An escaped quote does not end its string, so the comma after "'a\'b'" is still the separator.
  // A var() call and an unclosed string come back unchanged.
  const Case cases[] = {
      {"'Open Sans', 'serif'", "Open Sans,'serif'"},
      {"\"Helvetica Neue\", Arial, sans-serif", "Helvetica Neue,Arial,sans-serif"},
      {"'My  Font', serif", "'My  Font',serif"},
      {"'a\\'b', serif", "'a\\'b',serif"},
      {"var(--font)", "var(--font)"},
      {"'unclosed", "'unclosed"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(normalize_font_family_value(c.value), c.expected);
  }
}

// A size is one keyword, percentage, dimension or calc(). "1e1q" is the number 1e1 with the unit
// q.
TEST(FontShorthand, ReadsFontSizes) {
  for (const std::string_view size :
       {"12px", "1.5REM", "50%", "calc(1em + 2px)", "x-large", "smaller", "1e1q", " 2em "}) {
    EXPECT_TRUE(is_supported_font_size_token(size)) << size;
  }
  // Numbers without a unit are refused, even 0. So are words like "inherit", which cannot be one
  // part of a shorthand, and var(), whose content is unknown here. Outer spaces are tolerated, but
  // the space inside "12 px" is not.
  for (const std::string_view size :
       {"0", "12", "inherit", "revert-layer", "12 px", "px", "", "1.5.5px", "var(--size)"}) {
    EXPECT_FALSE(is_supported_font_size_token(size)) << size;
  }
}

// Parts left at their initial value are dropped, whether written as "normal", "400" or "100%".
// Size and family are always needed.
TEST(FontShorthand, WritesTheShortestValueOfItsParts) {
  struct Case {
    FontShorthandParts parts;
    std::string expected;
  };
  // The parts are written in a fixed order, with the line height attached to the size by a slash.
  // "bold" becomes 700, which is one character shorter, and "75%" becomes "condensed" because the
  // shorthand takes stretch keywords but no percentages; 80% has no keyword, so nothing can be
  // written. Weights end at 1000, which rules out 1001.
  const Case cases[] = {
      {{.size = "16px", .family = "Arial"}, "16px Arial"},
      {{.style = "italic",
        .variant = "small-caps",
        .weight = "bold",
        .size = "12px",
        .line_height = "1.5",
        .family = "'Open Sans', serif"},
       "italic small-caps 700 12px/1.5 Open Sans,serif"},
      {{.weight = "BOLD", .size = "1em", .family = "a"}, "700 1em a"},
      {{.weight = "400", .size = "1em", .family = "a"}, "1em a"},
      {{.weight = "lighter", .size = "1em", .family = "a"}, "lighter 1em a"},
      {{.weight = "550", .size = "1em", .family = "a"}, "550 1em a"},
      {{.stretch = "75%", .size = "1em", .family = "a"}, "condensed 1em a"},
      {{.stretch = "Expanded", .size = "1em", .family = "a"}, "expanded 1em a"},
      {{.stretch = "100%", .size = "1em", .line_height = "NORMAL", .family = "a"}, "1em a"},
      {{.size = "1em", .line_height = "120%", .family = "a"}, "1em/120% a"},
      {{.size = "1em", .line_height = "0", .family = "a"}, "1em/0 a"},
      // Each of these would make the whole shorthand invalid.
      {{.weight = "inherit", .size = "16px", .family = "Arial"}, "none"},
      {{.weight = "1001", .size = "16px", .family = "Arial"}, "none"},
      {{.size = "16px", .line_height = "inherit", .family = "Arial"}, "none"},
      {{.size = "16px", .line_height = "-1", .family = "Arial"}, "none"},
      {{.size = "16px", .line_height = "1.5 2", .family = "Arial"}, "none"},
      {{.stretch = "80%", .size = "16px", .family = "Arial"}, "none"},
      {{.style = "oblique 10deg", .size = "16px", .family = "Arial"}, "none"},
      {{.variant = "all-small-caps", .size = "16px", .family = "Arial"}, "none"},
      {{.size = "inherit", .family = "Arial"}, "none"},
      {{.size = "foo", .family = "Arial"}, "none"},
      {{.size = "16px", .family = "initial"}, "none"},
      {{.size = "16px", .family = ""}, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(shorthand_block::text_or_none(compressed_font_shorthand_value(c.parts)), c.expected);
  }
}

TEST(FontShorthand, KeepsFamilyQuotesWhereTheNameWouldChange) {
  for (const std::string_view family : {"'serif'", "'Font 2'", "'My  Font'", "'default'", "''"}) {
    // The whole value must be "1em" and the family with its quotes. An empty quoted name stays as
    // two quotes, since removing them would leave the shorthand without a family.
    const auto value = compressed_font_shorthand_value({.size = "1em", .family = family});
    EXPECT_EQ(value, "1em " + std::string(family));
  }
}

// The value is split into its parts and written again, so "bold italic" comes back as "italic
// 700".
TEST(FontShorthand, ShortensAFontValue) {
  struct Case {
    std::string_view value;
    std::string expected;
  };
  // No replacement is also the answer when nothing would change. A part given twice, a slash with
  // no line height after it and a system font keyword such as "caption" are all left as they are.
  const Case cases[] = {
      {"bold italic 12px/1.5 serif", "italic 700 12px/1.5 serif"},
      {"normal normal 400 12px Arial,  sans-serif", "12px Arial,sans-serif"},
      {"12px/normal 'Open Sans'", "12px Open Sans"},
      {"condensed 12px a", "none"},  // already shortest
      {"italic italic 12px serif", "none"},
      {"oblique 10deg 12px serif", "none"},
      // a percentage stretch is not one the shorthand takes: the value stays
      // invalid rather than start to apply
      {"75% 12px serif", "none"},
      {"bold var(--size) serif", "none"},
      {"caption", "none"},
      {"bold 12px/ serif", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(shorthand_block::text_or_none(compress_font_shorthand_value(c.value)), c.expected);
  }
}

// The longhands `font` resets besides the seven it merges: the merge needs
// each declared again after the window.
constexpr std::string_view FONT_RESETS =
    "font-variant-ligatures:normal;font-variant-alternates:normal;font-variant-numeric:normal;"
    "font-variant-east-asian:normal;font-variant-position:normal;font-variant-emoji:normal;"
    "font-feature-settings:normal;font-kerning:auto;font-language-override:normal;"
    "font-optical-sizing:auto;font-size-adjust:none;font-variation-settings:normal";

// Joins the window and what follows it into one block, so the text of the window has to end with a
// semicolon.
std::string font_merge(std::string_view longhands, std::string_view after) {
  const std::string source = "a{" + std::string(longhands) + std::string(after) + "}";
  const shorthand_block::Block block = shorthand_block::block_of(source);
  // Taking the first seven of a shorter list would be undefined behaviour, so a block that parsed
  // into fewer declarations answers "none" here.
  if (block.declarations.size() < 7) return "none";
  // The merge gets the index of the whole block but only the first seven declarations as its
  // window, which lets it look for the resets behind them.
  return shorthand_block::text_or_none(font_shorthand_replacement_for_declarations(
      block.tokens, shorthand_resets::ShorthandBlock(block.declarations),
      std::span(block.declarations).first(7)));
}

TEST(FontShorthand, MergesTheSevenLonghandsOnlyBeforeItsOtherResets) {
  constexpr std::string_view plain =
      "font-style:normal;font-variant-caps:normal;font-weight:normal;font-stretch:normal;"
      "font-size:16px;line-height:normal;font-family:Arial;";
  // The spaces after the semicolons must not stop the merge, and the parts are shortened on the
  // way: "bold" turns into 700 and the family loses its quotes.
  constexpr std::string_view full =
      "font-style:italic; font-variant-caps:small-caps; font-weight:bold; "
      "font-stretch:normal; font-size:12px; line-height:1.5; font-family:'Open Sans', serif;";
  EXPECT_EQ(font_merge(plain, FONT_RESETS), "font: 16px Arial;");
  EXPECT_EQ(font_merge(full, FONT_RESETS), "font: italic small-caps 700 12px/1.5 Open Sans,serif;");
  // With no resets afterwards, merging would set properties such as "font-kerning" that the seven
  // longhands never touched.
  EXPECT_EQ(font_merge(plain, ""), "none");
  // The spacing inside a quoted family is part of its name.
  EXPECT_EQ(font_merge("font-style:normal;font-variant-caps:normal;font-weight:normal;"
                       "font-stretch:normal;font-size:16px;line-height:normal;"
                       "font-family:'My  Font',  serif;",
                       FONT_RESETS),
            "font: 16px 'My  Font',serif;");
  // Cuts the list at its last semicolon, which drops "font-variation-settings" alone. One missing
  // reset of the twelve is enough to prevent the merge.
  EXPECT_EQ(font_merge(plain, std::string(FONT_RESETS).substr(0, FONT_RESETS.rfind(';'))), "none");
  // An important window needs its resets redeclared as important.
  constexpr std::string_view important =
      "font-style:normal!important;font-variant-caps:normal!important;"
      "font-weight:normal!important;font-stretch:normal!important;font-size:12px !important;"
      "line-height:normal!important;font-family:a!important;";
  EXPECT_EQ(font_merge(important, FONT_RESETS), "none");
  std::string important_resets(FONT_RESETS);
  // Inserting "!important" moves the semicolon 10 characters on, to at + 10. The search resumes at
  // at + 11, just behind it; starting any earlier would find the same semicolon again and never
  // finish.
  for (std::size_t at = important_resets.find(';'); at != std::string::npos;
       at = important_resets.find(';', at + 11)) {
    important_resets.insert(at, "!important");
  }
  // The last reset has no semicolon after it, so the loop did not reach it and its "!important" is
  // appended here.
  EXPECT_EQ(font_merge(important, important_resets + "!important"), "font: 12px a!important;");
  // A weight the shorthand cannot take would lose all seven declarations.
  constexpr std::string_view inherit =
      "font-style:normal;font-variant-caps:normal;font-weight:inherit;font-stretch:normal;"
      "font-size:16px;line-height:normal;font-family:Arial;";
  EXPECT_EQ(font_merge(inherit, FONT_RESETS), "none");
}

}  // namespace
}  // namespace shorthand_font_test
}  // namespace zavel_transform_passes::domains::shorthand_font
