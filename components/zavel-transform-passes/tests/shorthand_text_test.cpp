/*
 * Table-driven checks of two ways to shorten text properties: one rewrites a single shorthand
 * value, the other folds a run of longhand declarations into one shorthand. Each row carries a
 * function pointer, an input and the expected text, so one loop serves both the decoration and the
 * emphasis functions. The functions return an optional, and text_or_none turns it into a string,
 * with "none" as the expected text where no rewrite is offered.
 */
#include "zavel-transform-passes/src/domains/shorthand_text.hpp"

#include "zavel-transform-passes/tests/shorthand_block.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::shorthand_text {
namespace shorthand_text_test {
namespace {

using shorthand_block::block_of;
using shorthand_block::text_or_none;

TEST(ShorthandText, ShortensSingleValues) {
  struct Case {
    // The bool tells the function whether the value ends in an important marker.
    std::optional<std::string> (*shorten)(std::string_view, bool);
    std::string_view value;
    std::string expected;
  };
  // A value already in its shortest form gives "none", just as an invalid one does: "under left"
  // stays as it is, while "left under" is reordered although that saves no bytes.
  const Case cases[] = {
      {compress_text_decoration_value, "underline solid currentcolor", "underline"},
      {compress_text_decoration_value, "overline underline", "underline overline"},
      {compress_text_decoration_value, "Underline  Red", "underline red"},
      {compress_text_decoration_value, "underline", "none"},
      {compress_text_decoration_value, "red", "none"},
      {compress_text_decoration_value, "underline red 2px", "underline 2px red"},
      // "2px" is read as the colour, and "red" is then no thickness
      {compress_text_decoration_value, "2px underline red", "none"},
      {compress_text_decoration_value, "underline wavy red !important", "underline wavy red"},
      // invalid values stay invalid instead of starting to apply
      {compress_text_decoration_value, "none underline", "none"},
      {compress_text_decoration_value, "underline underline", "none"},
      {compress_text_decoration_value, "underline solid wavy", "none"},
      {compress_text_emphasis_position_value, "over right", "over"},
      {compress_text_emphasis_position_value, "left under", "under left"},
      {compress_text_emphasis_position_value, "under left", "none"},
      {compress_text_emphasis_position_value, "over", "none"},
      {compress_text_emphasis_position_value, "over under", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    // The flag is derived from the text itself, so "underline wavy red !important" passes true,
    // and the expected result leaves the marker out.
    EXPECT_EQ(text_or_none(c.shorten(c.value, c.value.ends_with("!important"))), c.expected);
  }
}

TEST(ShorthandText, MergesDecorationAndEmphasisLonghands) {
  using Family = std::optional<SourceReplacement> (*)(const LexTokenList&,
                                                      std::span<const SimpleDeclarationSlice>);
  struct Case {
    Family family;
    std::string_view source;
    // Holds the whole declaration with property name and semicolon, unlike the bare values of the
    // test above.
    std::string expected;
  };
  constexpr Family DECORATION = text_decoration_shorthand_replacement_for_declarations;
  constexpr Family EMPHASIS = text_emphasis_shorthand_replacement_for_declarations;
  // Longhands merge only in the order line, style, color, thickness, or style, color for emphasis.
  // Initial values drop out: "overline underline", solid, Red and 2PX become "underline overline
  // 2px red". Importance on just one longhand blocks the merge.
  const Case cases[] = {
      {DECORATION,
       "a{text-decoration-line:underline;text-decoration-style:wavy;"
       "text-decoration-color:currentcolor;text-decoration-thickness:auto}",
       "text-decoration: underline wavy;"},
      {DECORATION,
       "a{text-decoration-line:UNDERLINE;text-decoration-style:wavy;"
       "text-decoration-color:currentcolor;text-decoration-thickness:auto}",
       "none"},
      {DECORATION,
       "a{text-decoration-line:overline underline;text-decoration-style:solid;"
       "text-decoration-color:Red;text-decoration-thickness:2PX}",
       "text-decoration: underline overline 2px red;"},
      // a length would become the thickness in the shorthand
      {DECORATION,
       "a{text-decoration-line:underline;text-decoration-style:solid;"
       "text-decoration-color:2px;text-decoration-thickness:auto}",
       "none"},
      {DECORATION,
       "a{text-decoration-style:solid;text-decoration-line:underline;"
       "text-decoration-color:red;text-decoration-thickness:auto}",
       "none"},
      {EMPHASIS, "a{text-emphasis-style:filled sesame;text-emphasis-color:currentcolor}",
       "text-emphasis: sesame;"},
      {EMPHASIS, "a{text-emphasis-style:open dot;text-emphasis-color:RED}",
       "text-emphasis: open dot red;"},
      {EMPHASIS, "a{text-emphasis-style:dot open;text-emphasis-color:red}", "none"},
      {EMPHASIS, "a{text-emphasis-color:red;text-emphasis-style:dot}", "none"},
      {EMPHASIS, "a{text-emphasis-style:dot!important;text-emphasis-color:red}", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // Kept in a named local because the call borrows from it: tokens go by reference and
    // declarations as a span.
    const shorthand_block::Block block = block_of(c.source);
    EXPECT_EQ(text_or_none(c.family(block.tokens, block.declarations)), c.expected);
  }
}

}  // namespace
}  // namespace shorthand_text_test
}  // namespace zavel_transform_passes::domains::shorthand_text
