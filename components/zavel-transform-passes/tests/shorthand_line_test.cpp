/*
 * Checks how border, outline and logical border longhands are merged into one shorthand. Each
 * source is one block whose first declarations form the window, and the table entry selects which
 * merge is tried on it. The merges that can produce "border" also get an index of the whole block,
 * because that shorthand resets "border-image" too. A second test exercises the helpers that split
 * a property name into shorthand and slot, and that build the value.
 */
#include "zavel-transform-passes/src/domains/shorthand_line.hpp"

#include "zavel-transform-passes/tests/shorthand_block.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::shorthand_line {
namespace shorthand_line_test {
namespace {

using shorthand_block::block_of;
using shorthand_block::text_or_none;
using shorthand_resets::ShorthandBlock;

// Selects the merge under test and with it the window size: three longhands, four sides, two axis
// sides or six axis longhands.
enum class Family : uint8_t { Line, BorderSides, AxisSides, AxisLonghands };

struct Case {
  Family family;
  std::string_view source;  // one block; the window is its first declarations
  std::string expected;     // the replacement text, or "none"
};

std::string merge(const Case& c) {
  const shorthand_block::Block block = block_of(c.source);
  // Indexes every declaration of the block and not just the window, so a "border-image:none" that
  // follows can be found.
  const ShorthandBlock indexed(block.declarations);
  // Clamps the window to the declarations there are, since asking a span for more than it holds is
  // undefined. A short block thus reaches the merge with a short window.
  const auto first = [&](std::size_t n) {
    return std::span(block.declarations).first(std::min(n, block.declarations.size()));
  };
  switch (c.family) {
  case Family::Line:
    return text_or_none(
        line_shorthand_replacement_for_declarations(block.tokens, indexed, first(3)));
  case Family::BorderSides:
    return text_or_none(
        border_side_shorthand_replacement_for_declarations(block.tokens, indexed, first(4)));
  // The two axis merges take no block index; they decide from the tokens and the window alone.
  case Family::AxisSides:
    return text_or_none(
        logical_line_axis_shorthand_replacement_for_declarations(block.tokens, first(2)));
  case Family::AxisLonghands:
    return text_or_none(
        logical_line_axis_shorthand_replacement_for_longhand_declarations(block.tokens, first(6)));
  }
  // Every enumerator returns above. This text matches no expectation, so a value without a case
  // would fail its row.
  return "unreachable";
}

TEST(ShorthandLine, MergesLineLonghandsAndSides) {
  using enum Family;
  // In the first row all parts are initial, so the value "none" is written to keep the declaration
  // from being empty; a bare "none" in this column means no replacement. Line longhands may come
  // in any order, and importance has to be the same on all three. A repeated slot, a different
  // side or a comment inside the window prevents the merge. The four physical sides must stand in
  // the order top, right, bottom, left, whereas the two axis sides may be swapped. Sides are
  // compared after their spacing is collapsed.
  const Case cases[] = {
      {Line, "a{border-top-width:medium;border-top-style:none;border-top-color:currentcolor}",
       "border-top: none;"},
      {Line, "a{outline-color:RED;outline-width:2PX;outline-style:Solid}",
       "outline: 2px solid red;"},
      // a longhand that calls var() stays apart: where the substitution
      // fails, only that longhand falls back
      {Line, "a{outline-width:1px;outline-style:solid;outline-color:var(--Brand)}", "none"},
      {Line, "a{outline-width:1px;outline-style:auto;outline-color:red}", "none"},
      {Line,
       "a{border-left-width:1px!important;border-left-style:solid !important;"
       "border-left-color:red!important}",
       "border-left: 1px solid red!important;"},
      {Line,
       "a{border-left-width:1px!important;border-left-style:solid!important;"
       "border-left-color:red}",
       "none"},
      {Line, "a{border-top-width:1px;border-top-style:solid;border-top-width:2px}", "none"},
      {Line, "a{border-top-width:1px;border-top-style:solid;border-bottom-color:red}", "none"},
      {Line, "a{border-top-width:1px;border-top-style:solid;/**/border-top-color:red}", "none"},
      // `border` also resets border-image
      {Line, "a{border-style:dashed;border-width:1px 1px;border-color:red red red red}", "none"},
      {Line,
       "a{border-style:dashed;border-width:1px 1px;border-color:red red red red;"
       "border-image:none}",
       "border: 1px dashed red;"},
      {Line, "a{border-style:dashed;border-width:1px 2px;border-color:red;border-image:none}",
       "none"},
      {Line,
       "a{border-block-start-width:thin;border-block-start-style:double;"
       "border-block-start-color:#ABC}",
       "border-block-start: thin double #abc;"},
      {BorderSides,
       "a{border-top:1px  solid   red;border-right:1px solid red;border-bottom:1px solid red;"
       "border-left:1px solid red;border-image:none}",
       "border: 1px solid red;"},
      {BorderSides,
       "a{border-top:1px solid red;border-right:1px solid red;border-bottom:1px solid red;"
       "border-left:1px solid red}",
       "none"},
      {BorderSides,
       "a{border-right:1px solid red;border-top:1px solid red;border-bottom:1px solid red;"
       "border-left:1px solid red;border-image:none}",
       "none"},
      // the sides are not built, only joined
      {BorderSides,
       "a{border-top:medium none currentcolor;border-right:medium none currentcolor;"
       "border-bottom:medium none currentcolor;border-left:medium none currentcolor;"
       "border-image:none}",
       "border: medium none currentcolor;"},
      {AxisSides, "a{border-inline-end: 2px dotted; border-inline-start: 2px  dotted}",
       "border-inline: 2px dotted;"},
      {AxisSides, "a{border-inline-end:2px dotted;border-block-start:2px dotted}", "none"},
      {AxisSides, "a{border-block-start:1px solid;border-block-end:2px solid}", "none"},
      {AxisLonghands,
       "a{border-block-start-width:1px;border-block-start-style:solid;"
       "border-block-start-color:red;border-block-end-color:red;border-block-end-width:1px;"
       "border-block-end-style:solid}",
       "border-block: 1px solid red;"},
      {AxisLonghands,
       "a{border-block-start-width:1px;border-block-start-style:solid;"
       "border-block-start-color:red;/**/border-block-end-color:red;border-block-end-width:1px;"
       "border-block-end-style:solid}",
       "none"},
      {AxisLonghands,
       "a{border-block-start-width:1px;border-block-start-style:solid;"
       "border-block-start-color:red;border-block-end-color:blue;border-block-end-width:1px;"
       "border-block-end-style:solid}",
       "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    // The whole replacement is compared, including the property name and the final semicolon.
    EXPECT_EQ(merge(c), c.expected);
  }
}

// Calls the helpers directly, without a block around them.
TEST(ShorthandLine, BuildsLineValues) {
  struct ValueCase {
    std::string_view width, style, colour;
    std::string expected;
  };
  // Initial parts are left out, so "thin none red" becomes "thin red", which still means style
  // none. In the first row "none" is the value itself, because something has to be written. The
  // spaces and the slash inside rgb() belong to one colour, but two styles in one slot are
  // refused.
  const ValueCase cases[] = {
      {"medium", "none", "currentcolor", "none"},
      {"MEDIUM", "Solid", "CurrentColor", "solid"},
      {"thin", "none", "red", "thin red"},
      {"1px", "hidden", "rgb(0 0 0 / 50%)", "1px hidden rgb(0 0 0 / 50%)"},
      {"1px", "auto", "red", "none"},
      {"1px", "solid solid", "red", "none"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(text_or_none(compressed_line_shorthand_value(c.width, c.style, c.colour)),
              c.expected);
  }
  // The name is split at its last part, so the logical side stays with the shorthand name.
  EXPECT_EQ(line_shorthand_component_for_property("border-inline-end-color"),
            (LineShorthandComponent{"border-inline-end", LineComponentSlot::Color}));
  // A name that ends in "-color" is not enough, and neither is one that starts with "border": the
  // shorthand and the slot both have to be known.
  EXPECT_EQ(line_shorthand_component_for_property("column-rule-color"), std::nullopt);
  EXPECT_EQ(line_shorthand_component_for_property("border-radius"), std::nullopt);
  // "border-width" takes one to four values, so equal ones collapse into a single width.
  EXPECT_EQ(text_or_none(line_component_value_without_important("border-width", "1px 1px", false)),
            "1px");
  // One side takes a single width, so the same text is no valid value here.
  EXPECT_EQ(
      text_or_none(line_component_value_without_important("border-top-width", "1px 1px", false)),
      "none");
  // Differing sides cannot be expressed by "border", which has room for one width only.
  EXPECT_EQ(text_or_none(line_component_value_without_important("border-width", "1px 2px", false)),
            "none");
}

}  // namespace
}  // namespace shorthand_line_test
}  // namespace zavel_transform_passes::domains::shorthand_line
