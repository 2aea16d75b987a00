/*
 * Checks the CSS property table through its lookup by name, and the separate lookup that expands a
 * box shorthand into four sides. Sample rows pin the metadata, while a walk over the whole table
 * checks what lookups depend on: names in strictly rising order, each found at its own row. Both
 * lookups match bytes exactly, so callers have to supply names in the table's spelling. A miss is
 * a null pointer in one and an empty optional in the other.
 */
#include "zavel-cascade/src/properties.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string_view>
#include <vector>

namespace zavel_cascade::properties {
namespace {

using Inheritance = PropertyInheritance;

TEST(CssPropertyMetadata, RowsCarryInheritanceAndInitialValues) {
  // initial_text and initial_value are separate because they can differ: display has "inline" as
  // text but "none" as value, and color has "CanvasText" against "canvastext". In the rows below,
  // {} means no value for an optional and an empty list for longhands.
  struct Case {
    std::string_view name;
    Inheritance inheritance;
    std::optional<std::string_view> initial_text;
    std::optional<std::string_view> initial_value;
    std::vector<std::string_view> longhands;
    std::optional<std::string_view> legacy_alias_of;
    std::optional<std::string_view> compatibility_note;
  };
  // A text that points at the longhands normally leaves the value empty, as for transition, but
  // border-color still has "transparent" together with a compatibility note. An alias can have
  // longhands, as grid-gap does, even though its inheritance is unknown.
  const Case cases[] = {
      // The value browsers start from, not the prose's "inline".
      {"display",
       Inheritance::NotInherited,
       "inline",
       "none",
       {},
       {},
       "legacy-runtime-compatibility"},
      {"margin",
       Inheritance::NotInherited,
       "0",
       "0",
       {"margin-top", "margin-right", "margin-bottom", "margin-left"},
       {},
       {}},
      {"font-size", Inheritance::Inherited, "medium", "medium", {}, {}, {}},
      // A shorthand whose initial entry only points at its longhands.
      {"transition",
       Inheritance::NotInherited,
       "see individual properties",
       {},
       {"transition-property", "transition-duration", "transition-timing-function",
        "transition-delay", "transition-behavior"},
       {},
       {}},
      // An alias carries no metadata of its own.
      {"grid-gap", Inheritance::Unknown, {}, {}, {"row-gap", "column-gap"}, "gap", {}},
      {"word-wrap", Inheritance::Unknown, {}, {}, {}, "overflow-wrap", {}},
      {"-webkit-align-content", Inheritance::Unknown, {}, {}, {}, "align-content", {}},
      {"border-color",
       Inheritance::NotInherited,
       "see individual properties",
       "transparent",
       {"border-top-color", "border-right-color", "border-bottom-color", "border-left-color"},
       {},
       "legacy-shorthand-resolution-compatibility"},
      {"color",
       Inheritance::Inherited,
       "CanvasText",
       "canvastext",
       {},
       {},
       "legacy-runtime-compatibility"},
      {"text-shadow",
       Inheritance::NotInherited,
       "none",
       "none",
       {},
       {},
       "legacy-runtime-compatibility"},
      {"white-space",
       Inheritance::Inherited,
       "normal",
       "normal",
       {"white-space-collapse", "text-wrap-mode"},
       {},
       "legacy-shorthand-resolution-compatibility"},
      // "n/a" names no value.
      {"glyph-orientation-vertical", Inheritance::Unknown, "n/a", {}, {}, {}, {}},
      {"all", Inheritance::Unknown, "see individual properties", {}, {}, {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CssPropertyMetadata* row = css_property_metadata_for_property(c.name);
    // Fatal on purpose, because the row is dereferenced next. It ends the whole test, so later
    // cases do not run after a missing row.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, c.name);
    EXPECT_EQ(row->inheritance, c.inheritance);
    EXPECT_EQ(row->initial_text, c.initial_text);
    EXPECT_EQ(row->initial_value, c.initial_value);
    // Copies the row's sequence into a vector because the expected list is one; order counts. The
    // parentheses matter, since braces would build a vector of two iterators.
    EXPECT_EQ(std::vector(row->longhands.begin(), row->longhands.end()), c.longhands);
    EXPECT_EQ(row->legacy_alias_of, c.legacy_alias_of);
    EXPECT_EQ(row->compatibility_note, c.compatibility_note);
  }
}

TEST(CssPropertyMetadata, BoundaryAndSourceFollowTheDefiningSpecification) {
  struct Case {
    std::string_view name;
    std::string_view boundary;
    std::string_view source;
  };
  // Five different sources share the in-boundary tier, so source cannot be derived from boundary.
  // Both forward-tier rows name the forward specification.
  const Case cases[] = {
      {"color", "in-boundary", "stable-css-snapshot"},
      {"-webkit-box-align", "in-boundary", "vendor-prefix-compatibility"},
      {"mask-image", "in-boundary", "named-fxtf-inclusion"},
      {"stop-color", "in-boundary", "named-svg-inclusion"},
      {"math-depth", "in-boundary", "named-host-language-inclusion"},
      {"row-rule", "forward-tier", "forward-specification"},
      {"all", "forward-tier", "forward-specification"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CssPropertyMetadata* row = css_property_metadata_for_property(c.name);
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->boundary, c.boundary);
    EXPECT_EQ(row->source, c.source);
  }
}

TEST(CssPropertyMetadata, LookupIsExactAndByteWise) {
  // These are near misses: other letter case, stray spaces, one letter too many, a cut-off name
  // and a custom property. In string_view order the empty name sorts before any other and "\xff"
  // after any ASCII name, so both ends of the table are probed as well.
  for (std::string_view name :
       {"Display", "DISPLAY", "", "-", "--x", "zoom ", " zoom", "zooms", "margin-", "a", "\xff"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(css_property_metadata_for_property(name), nullptr);
  }
  // The first and last rows, and a row that is a prefix of the next ones.
  for (std::string_view name : {"-webkit-align-content", "zoom", "margin", "r", "x"}) {
    SCOPED_TRACE(name);
    const CssPropertyMetadata* row = css_property_metadata_for_property(name);
    // Guards the dereference below. Comparing the name then shows that a short name such as "r"
    // finds itself and not a longer neighbour.
    ASSERT_NE(row, nullptr);
    EXPECT_EQ(row->name, name);
  }
}

TEST(CssPropertyMetadata, EveryRowIsFoundUnderItsOwnName) {
  const std::span<const CssPropertyMetadata> rows = css_property_metadata_rows();
  // Without this an empty table would pass, since the loop would have nothing to check.
  ASSERT_FALSE(rows.empty());
  for (std::size_t i = 0; i < rows.size(); ++i) {
    SCOPED_TRACE(rows[i].name);
    if (i > 0) {
      // Strictly less, not less or equal: this proves the sorting and rules out duplicate names at
      // once.
      EXPECT_LT(rows[i - 1].name, rows[i].name);
    }
    EXPECT_EQ(rows[i].canonical_name, rows[i].name);
    // Compares addresses, so the lookup must return a pointer into the same storage the span
    // shows, not an equal copy.
    EXPECT_EQ(css_property_metadata_for_property(rows[i].name), &rows[i]);
    EXPECT_FALSE(rows[i].specification_link.empty());
  }
}

// The order is a contract, not just the set of names: the merge proof tests take their expected
// margin sequence from this lookup.
TEST(BoxShorthandLonghands, FourSidesInTopRightBottomLeftOrder) {
  using Sides = std::array<std::string_view, 4>;
  struct Case {
    std::string_view property;
    std::optional<Sides> longhands;
  };
  // The refused names include border, which is no plain four-side shorthand, margin-block, which
  // covers two sides, margin-top, which is already a longhand, and other letter case.
  const Case cases[] = {
      {"margin", Sides{"margin-top", "margin-right", "margin-bottom", "margin-left"}},
      {"padding", Sides{"padding-top", "padding-right", "padding-bottom", "padding-left"}},
      {"border-color",
       Sides{"border-top-color", "border-right-color", "border-bottom-color", "border-left-color"}},
      {"border-style",
       Sides{"border-top-style", "border-right-style", "border-bottom-style", "border-left-style"}},
      {"border-width",
       Sides{"border-top-width", "border-right-width", "border-bottom-width", "border-left-width"}},
      {"scroll-margin", Sides{"scroll-margin-top", "scroll-margin-right", "scroll-margin-bottom",
                              "scroll-margin-left"}},
      {"scroll-padding", Sides{"scroll-padding-top", "scroll-padding-right",
                               "scroll-padding-bottom", "scroll-padding-left"}},
      {"Margin", std::nullopt},
      {"PADDING", std::nullopt},
      {"border", std::nullopt},
      {"margin-top", std::nullopt},
      {"margin-block", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.property);
    // Compares whole optionals, so an unknown name must give no value at all rather than four
    // empty names.
    EXPECT_EQ(box_shorthand_longhands_v0(c.property), c.longhands);
  }
}

}  // namespace
}  // namespace zavel_cascade::properties
