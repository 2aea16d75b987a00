/*
 * Exercises the shorthand merges at three levels. Tables of windows call one merge function each
 * through the Family pointer type, and check() compares both the text and the range of the result.
 * Further tables call the single-value helpers, where "none" stands for an empty result. The
 * ShorthandCombining tests then run the pass over complete sources, where importance, declaration
 * order, overlaps, nesting and dialect decide what is applied, and compare it with the collector
 * of proof candidates, which also reports merges that the pass does not make.
 */
#include "zavel-transform-passes/src/domains/shorthand.hpp"

#include "zavel-transform-passes/tests/pass_case.hpp"
#include "zavel-transform-passes/tests/shorthand_block.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::shorthand {
namespace shorthand_test {
namespace {

using shorthand_block::block_of;
using shorthand_block::text_or_none;

using Family = std::optional<SourceReplacement> (*)(const LexTokenList&,
                                                    std::span<const SimpleDeclarationSlice>);

// A row for check(). The source must hold just the window, because every declaration of its block
// is passed to the family; a stray declaration would become part of the window.
struct Case {
  Family family;
  std::string_view source;  // one block, all of whose declarations form the window
  std::string expected;     // the replacement text, or "none"
};

// Parses each source and calls the family on the whole block. The range is checked besides the
// text, since a correct text over too short a range would leave a longhand behind, and over too
// long a one would delete a neighbour.
void check(std::span<const Case> cases) {
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const shorthand_block::Block block = block_of(c.source);
    const std::optional<SourceReplacement> replacement = c.family(block.tokens, block.declarations);
    EXPECT_EQ(text_or_none(replacement), c.expected);
    // A refused merge has no range to compare, so the "none" rows end with the text check.
    if (replacement) {
      // The replacement covers the window exactly.
      EXPECT_EQ(replacement->start, block.declarations.front().start);
      EXPECT_EQ(replacement->end, block.declarations.back().end);
    }
  }
}

constexpr Family BOX = box_shorthand_replacement_for_declarations;
constexpr Family INSET = inset_shorthand_replacement_for_declarations;
constexpr Family GAP = gap_axis_replacement_for_declarations;
constexpr Family OVERFLOW = overflow_axis_replacement_for_declarations;
constexpr Family PLACE = place_axis_replacement_for_declarations;
constexpr Family FLEX = flex_longhand_replacement_for_declarations;
constexpr Family FLEX_FLOW = flex_flow_replacement_for_declarations;
constexpr Family RADIUS = border_radius_shorthand_replacement_for_declarations;
// The border-image merge takes a dialect as a third argument, which does not fit Family. A lambda
// without captures converts to a plain function pointer, so it can fix the dialect to Css and sit
// in the same tables; the other dialects have their own test below.
constexpr Family IMAGE = [](const LexTokenList& tokens, std::span<const SimpleDeclarationSlice> w) {
  return border_image_shorthand_replacement_for_declarations(tokens, w,
                                                             zavel_syntax::StyleDialect::Css);
};

TEST(Shorthand, MergesBoxInsetAndGapWindows) {
  // Sides are dropped from the end while they repeat their opposite: 1px 2px 3px 2px loses its
  // left side and becomes "1px 2px 3px", while 1px 2px 3px 4px keeps all four. The families differ
  // in what they accept. The box and inset rows need the order top, right, bottom, left, whereas
  // gap takes either order and writes the row value first. An important inset window is refused,
  // but an important gap pair merges and carries one marker at its end.
  const Case cases[] = {
      {BOX, "a{margin-top:0;margin-right:0;margin-bottom:0;margin-left:0}", "margin: 0;"},
      {BOX, "a{padding-top:1px; padding-right:2px; padding-bottom:1px; padding-left:2px}",
       "padding: 1px 2px;"},
      {BOX, "a{margin-top:1px;margin-right:2px;margin-bottom:3px;margin-left:2px}",
       "margin: 1px 2px 3px;"},
      {BOX, "a{margin-top:1px;margin-right:2px;margin-bottom:3px;margin-left:4px}",
       "margin: 1px 2px 3px 4px;"},
      // a side spelled differently but equal is written canonically
      {BOX,
       "a{border-top-width:0px;border-right-width:0;border-bottom-width:0;"
       "border-left-width:0}",
       "border-width: 0;"},
      {BOX,
       "a{border-top-color:red;border-right-color:#f00;border-bottom-color:red;"
       "border-left-color:red}",
       "border-color: red;"},
      // the merge proof refuses: an important side, sides out of order
      {BOX, "a{margin-top:0;margin-right:0!important;margin-bottom:0;margin-left:0}", "none"},
      {BOX, "a{padding-right:0;padding-top:0;padding-bottom:0;padding-left:0}", "none"},
      {BOX, "a{margin-top:0;margin-right:0;margin-bottom:0;margin-right:0}", "none"},
      // a comment between two sides
      {BOX, "a{margin-top:0;margin-right:0;/**/margin-bottom:0;margin-left:0}", "none"},
      // a side of two components would be read back as two sides
      {BOX,
       "a{margin-top:1px 2px;margin-right:1px 2px;margin-bottom:1px 2px;"
       "margin-left:1px 2px}",
       "none"},
      // a CSS-wide keyword is only valid alone in a shorthand
      {BOX, "a{margin-top:inherit;margin-right:0;margin-bottom:0;margin-left:0}", "none"},
      {GAP, "a{row-gap:1px;column-gap:UNSET}", "none"},
      {INSET, "a{top:0;right:0;bottom:0;left:0}", "inset: 0;"},
      {INSET, "a{top:1px;right:auto;bottom:1px;left:auto}", "inset: 1px auto;"},
      {INSET, "a{top:0!important;right:0!important;bottom:0!important;left:0!important}", "none"},
      {INSET, "a{top:0;left:0;bottom:0;right:0}", "none"},
      {GAP, "a{row-gap:1px !important;column-gap:2px !important}", "gap: 1px 2px!important;"},
      {GAP, "a{column-gap:2px;row-gap:2px}", "gap: 2px;"},
      {GAP, "a{column-gap:2px;row-gap:1px}", "gap: 1px 2px;"},
      {GAP, "a{row-gap:1px!important;column-gap:2px}", "none"},
      {GAP, "a{row-gap:1px 2px;column-gap:2px}", "none"},
  };
  check(cases);
}

TEST(Shorthand, MergesOverflowAndPlacePairs) {
  // Overflow writes x first and place writes the align value first, whatever the source order.
  // Equal halves usually collapse, as with "center", yet "stretch stretch" stays two values.
  // Overflow refuses important pairs while place merges them. "legacy left" is accepted for
  // justify-items only, and only in that word order; "first baseline" is written as the shorter
  // "baseline". The row with align-self and justify-items fails because the halves belong to
  // different shorthands.
  const Case cases[] = {
      {OVERFLOW, "a{overflow-y:SCROLL;overflow-x:hidden}", "overflow: hidden scroll;"},
      {OVERFLOW, "a{overflow-x:auto;overflow-y:auto}", "overflow: auto;"},
      {OVERFLOW, "a{overflow-x:overlay;overflow-y:auto}", "none"},
      {OVERFLOW, "a{overflow-x:auto!important;overflow-y:auto!important}", "none"},
      {PLACE, "a{align-self:stretch;justify-self:stretch}", "place-self: stretch stretch;"},
      {PLACE, "a{align-content:center;justify-content:center}", "place-content: center;"},
      {PLACE, "a{align-items:normal;justify-items:legacy left}",
       "place-items: normal legacy left;"},
      {PLACE, "a{justify-items:Center;align-items:first baseline}",
       "place-items: baseline center;"},
      {PLACE, "a{align-items:center !important;justify-items:center !important}",
       "place-items: center!important;"},
      {PLACE, "a{align-items:center!important;justify-items:center!important}",
       "place-items: center!important;"},
      {PLACE, "a{align-self:safe center;justify-self:unsafe end}",
       "place-self: safe center unsafe end;"},
      {PLACE, "a{align-items:normal;justify-items:left legacy}", "none"},
      {PLACE, "a{align-items:legacy left;justify-items:normal}", "none"},
      {PLACE, "a{align-content:safe center;justify-content:center}", "none"},
      {PLACE, "a{align-self:center;justify-items:center}", "none"},
  };
  check(cases);
}

TEST(Shorthand, MergesFlexAndFlexFlowWindows) {
  // A flex value without a shrink or basis means a shrink of 1 and a basis of zero, so grow 1,
  // shrink 1 and 0% become "1", and shrink 0 gives "1 0". A basis of 0px must be written as "1 1
  // 0": in "1 0" the zero would be read as the shrink factor. Negative factors, a basis without a
  // unit and calc() are refused, as is a window that names flex-grow twice. For flex-flow the
  // initial halves drop out, but row with nowrap still writes "row", because a value cannot be
  // empty.
  const Case cases[] = {
      {FLEX, "a{flex-grow:1;flex-shrink:1;flex-basis:auto}", "flex: auto;"},
      {FLEX, "a{flex-grow:0;flex-shrink:0;flex-basis:auto}", "flex: none;"},
      {FLEX, "a{flex-grow:0;flex-shrink:1;flex-basis:auto}", "flex: 0 auto;"},
      {FLEX, "a{flex-grow:2;flex-shrink:1;flex-basis:AUTO}", "flex: 2 auto;"},
      {FLEX, "a{flex-grow:0;flex-shrink:2;flex-basis:auto}", "none"},
      {FLEX, "a{flex-grow:1;flex-shrink:1;flex-basis:0%}", "flex: 1;"},
      {FLEX, "a{flex-grow:1;flex-shrink:0;flex-basis:0%}", "flex: 1 0;"},
      {FLEX, "a{flex-grow:1;flex-shrink:1;flex-basis:0px}", "flex: 1 1 0;"},
      {FLEX, "a{flex-grow:1.50;flex-shrink:1;flex-basis:10PX}", "flex: 1.5 10px;"},
      {FLEX, "a{flex-grow:2;flex-shrink:1;flex-basis:10px}", "flex: 2 10px;"},
      {FLEX, "a{flex-grow:1;flex-shrink:2;flex-basis:10px}", "none"},
      {FLEX, "a{flex-basis:auto;flex-shrink:1;flex-grow:1}", "flex: auto;"},
      {FLEX, "a{flex-grow:1!important;flex-shrink:1!important;flex-basis:auto!important}",
       "flex: auto!important;"},
      {FLEX, "a{flex-grow:1;flex-grow:1;flex-basis:auto}", "none"},
      {FLEX, "a{flex-grow:1!important;flex-shrink:1;flex-basis:auto}", "none"},
      {FLEX, "a{flex-grow:1;flex-shrink:1;flex-basis:content}", "none"},
      {FLEX, "a{flex-grow:1;flex-shrink:1;flex-basis:calc(10px + 1em)}", "none"},
      {FLEX, "a{flex-grow:1;flex-shrink:1;flex-basis:10}", "none"},
      {FLEX, "a{flex-grow:1;flex-shrink:1;flex-basis:-5px}", "none"},
      {FLEX, "a{flex-grow:-1;flex-shrink:1;flex-basis:auto}", "none"},
      {FLEX, "a{flex-grow:1x;flex-shrink:1;flex-basis:auto}", "none"},
      {FLEX_FLOW, "a{flex-direction:row;flex-wrap:nowrap}", "flex-flow: row;"},
      {FLEX_FLOW, "a{flex-direction:row;flex-wrap:wrap}", "flex-flow: wrap;"},
      {FLEX_FLOW, "a{flex-wrap:wrap;flex-direction:column}", "flex-flow: column wrap;"},
      {FLEX_FLOW, "a{flex-direction:Column-Reverse;flex-wrap:nowrap}",
       "flex-flow: column-reverse;"},
      {FLEX_FLOW, "a{flex-direction:row;flex-wrap:balance}", "none"},
  };
  check(cases);
}

TEST(Shorthand, MergesBorderRadiusAndBorderImageWindows) {
  // A corner radius of "4px 2px" is a horizontal and a vertical radius, which the shorthand
  // separates by a slash: "4px/2px". A slash inside the longhand itself is refused. For
  // border-image, parts at their initial value are left out: source none, slice 100%, width 1,
  // outset 0 and repeat stretch. An outset needs the place of the width before it, hence "30//1"
  // when the width is 1 and "30/2/1" when it is 2. If all five parts are initial there is nothing
  // left to write, and the merge is refused.
  const Case cases[] = {
      {RADIUS,
       "a{border-top-left-radius:4px;border-top-right-radius:4px;"
       "border-bottom-right-radius:4px;border-bottom-left-radius:4px}",
       "border-radius: 4px;"},
      {RADIUS,
       "a{border-top-left-radius:4px 2px;border-top-right-radius:4px 2px;"
       "border-bottom-right-radius:4px 2px;border-bottom-left-radius:4px 2px}",
       "border-radius: 4px/2px;"},
      {RADIUS,
       "a{border-top-left-radius:1px;border-top-right-radius:2px;"
       "border-bottom-right-radius:1px;border-bottom-left-radius:2px}",
       "border-radius: 1px 2px;"},
      {RADIUS,
       "a{border-top-left-radius:4px / 2px;border-top-right-radius:4px;"
       "border-bottom-right-radius:4px;border-bottom-left-radius:4px}",
       "none"},
      {RADIUS,
       "a{border-top-left-radius:4px!important;border-top-right-radius:4px;"
       "border-bottom-right-radius:4px;border-bottom-left-radius:4px}",
       "none"},
      {IMAGE,
       "a{border-image-source:url(a.png);border-image-slice:30;border-image-width:1;"
       "border-image-outset:0;border-image-repeat:stretch}",
       "border-image: url(a.png) 30;"},
      {IMAGE,
       "a{border-image-source:url(a.png);border-image-slice:100%;border-image-width:1;"
       "border-image-outset:0;border-image-repeat:stretch}",
       "border-image: url(a.png);"},
      {IMAGE,
       "a{border-image-source:url(a.png);border-image-slice:30;border-image-width:2;"
       "border-image-outset:1;border-image-repeat:stretch}",
       "border-image: url(a.png) 30/2/1;"},
      {IMAGE,
       "a{border-image-source:url(a.png);border-image-slice:30;border-image-width:1;"
       "border-image-outset:1;border-image-repeat:stretch}",
       "border-image: url(a.png) 30//1;"},
      {IMAGE,
       "a{border-image-source:url(a.png);border-image-slice:30 30 30 30;"
       "border-image-width:2;border-image-outset:0;border-image-repeat:Round Round}",
       "border-image: url(a.png) 30/2 round;"},
      {IMAGE,
       "a{border-image-source:none;border-image-slice:30% FILL;border-image-width:1;"
       "border-image-outset:0;border-image-repeat:round space}",
       "border-image: 30% fill round space;"},
      {IMAGE,
       "a{border-image-source:url(a.png)!important;border-image-slice:30!important;"
       "border-image-width:1 !important;border-image-outset:0!important;"
       "border-image-repeat:stretch!important}",
       "border-image: url(a.png) 30!important;"},
      {IMAGE,
       "a{border-image-source:url(a.png);border-image-slice:30;border-image-width:fill;"
       "border-image-outset:0;border-image-repeat:stretch}",
       "none"},
      // a lone slash would become a separator of the shorthand
      {IMAGE,
       "a{border-image-source:url(a.png);border-image-slice:30 / 2;border-image-width:1;"
       "border-image-outset:0;border-image-repeat:stretch}",
       "none"},
      {IMAGE,
       "a{border-image-source:none;border-image-slice:100%;border-image-width:1;"
       "border-image-outset:0;border-image-repeat:stretch}",
       "none"},
      {IMAGE,
       "a{border-image-source:none;border-image-slice:1;border-image-width:1;"
       "border-image-outset:0;border-image-repeat:stretch!important}",
       "none"},
  };
  check(cases);
}

TEST(Shorthand, WritesAnEmptyBorderImageWidthOnlyWhereDoubleSlashIsNoComment) {
  // Width 1 is initial and could be left out, but the outset of 1 is not, so the result needs two
  // slashes. This is the combination in which an omitted width makes them touch.
  const std::string_view source =
      "a{border-image-source:url(a.png);border-image-slice:30;border-image-width:1;"
      "border-image-outset:1;border-image-repeat:stretch}";
  struct DialectCase {
    zavel_syntax::StyleDialect dialect;
    std::string expected;
  };
  // In Scss and Less, "//" starts a comment that runs to the end of the line and would swallow the
  // outset, so the width is spelled out there: "30/1/1" instead of "30//1". It costs one byte and
  // keeps the meaning.
  const DialectCase cases[] = {
      {zavel_syntax::StyleDialect::Css, "border-image: url(a.png) 30//1;"},
      {zavel_syntax::StyleDialect::Scss, "border-image: url(a.png) 30/1/1;"},
      {zavel_syntax::StyleDialect::Less, "border-image: url(a.png) 30/1/1;"},
  };
  // Parsed once and shared by the rows, so the dialect argument is the only thing that differs
  // between the results.
  const shorthand_block::Block block = block_of(source);
  for (const DialectCase& c : cases) {
    // SCOPED_TRACE streams its argument, so the dialect is passed as a number.
    SCOPED_TRACE(static_cast<int>(c.dialect));
    EXPECT_EQ(text_or_none(border_image_shorthand_replacement_for_declarations(
                  block.tokens, block.declarations, c.dialect)),
              c.expected);
  }
}

TEST(Shorthand, NeverMergesBackgroundOverOtherRulesResets) {
  // The first block is nothing but the window. The second redeclares the remaining resets after
  // it. The third puts background-position in front, so its first three declarations are position,
  // image and repeat, with the colour left outside.
  const std::string_view sources[] = {
      "a{background-image:none;background-repeat:repeat no-repeat;background-color:red}",
      "a{background-image:none;background-repeat:repeat;background-color:red;"
      "background-position:0 0;background-size:auto;background-origin:padding-box;"
      "background-clip:border-box;background-attachment:scroll}",
      "a{background-position:0 0;background-image:none;background-repeat:repeat;"
      "background-color:red}",
  };
  for (std::string_view source : sources) {
    SCOPED_TRACE(source);
    const shorthand_block::Block block = block_of(source);
    // first(3) is valid only because each source declares at least three longhands; a shorter
    // source here would be undefined behaviour.
    const auto window = std::span(block.declarations).first(3);
    EXPECT_FALSE(background_component_shorthand_replacement_for_declarations(
        block.tokens, ShorthandBlock(block.declarations), window));
  }
  // The block with every reset redeclared later passes the reset rule, and
  // is refused only for holding other background declarations.
  const shorthand_block::Block redeclared = block_of(sources[1]);
  const auto window = std::span(redeclared.declarations).first(3);
  // For this block the two conditions work against each other: the later declarations that satisfy
  // the reset rule are the very ones that the next check finds as other background declarations.
  EXPECT_TRUE(shorthand_resets_are_redeclared_later("background", redeclared.declarations, window));
  EXPECT_TRUE(
      block_has_other_background_reset_sensitive_declarations(redeclared.declarations, window));
  // The opposite situation: the window is the complete block, so no other background declaration
  // stands beside it, but nothing redeclares the resets either. Here the reset rule is the one
  // that fails.
  const shorthand_block::Block alone = block_of(sources[0]);
  EXPECT_FALSE(
      shorthand_resets_are_redeclared_later("background", alone.declarations, alone.declarations));
  EXPECT_FALSE(block_has_other_background_reset_sensitive_declarations(alone.declarations,
                                                                       alone.declarations));
  // An important window needs its resets redeclared as important.
  const shorthand_block::Block important = block_of(
      "a{background-image:none!important;background-repeat:repeat!important;"
      "background-color:red!important;background-position:0 0;background-size:auto;"
      "background-origin:padding-box;background-clip:border-box;background-attachment:scroll}");
  // The five resets follow the window in the right place but carry no marker. Normal declarations
  // lose to an important shorthand, so they could not restore what it resets, and the rule must
  // answer false.
  EXPECT_FALSE(shorthand_resets_are_redeclared_later("background", important.declarations,
                                                     std::span(important.declarations).first(3)));
}

TEST(Shorthand, ShortensSingleValues) {
  // Pairs an input with the helper that reads it, so that helpers of one signature share a table.
  // Their empty result has several meanings: the input is refused, it is already as short as it
  // gets, or it lacks what the helper was to remove.
  struct ValueCase {
    std::string_view input;
    std::optional<std::string> (*shorten)(std::string_view);
    std::string expected;
  };
  // One background layer, read as a plain or as an important longhand.
  constexpr auto layer = [](std::string_view value) {
    // single_background_component_value takes a second argument, so these two lambdas bind it and
    // match the pointer type of the table. The flag must agree with the text: read as important,
    // "red" without a marker gives no result.
    return single_background_component_value(value, false);
  };
  constexpr auto important_layer = [](std::string_view value) {
    return single_background_component_value(value, true);
  };
  // "0" and "1px 2px" yield none because nothing can be dropped, while five values yield none
  // because a box has four sides. The two repeat keywords map to a single word only for certain
  // pairs: "repeat no-repeat" is repeat-x, equal words collapse, and "round space" has no short
  // form. normalize_overflow_axis_keyword lowers case but does not trim, so " Scroll " fails where
  // "Scroll" works. "+01.50" loses its sign and spare zeros to become 1.5, "-0" becomes 0, and
  // 1e400 is refused, being beyond the range of a double.
  const ValueCase cases[] = {
      {" url(a.png)   no-repeat ", layer, "url(a.png) no-repeat"},
      // The spaces inside a url() or a string are its own.
      {"url(\"a  b.png\")  top", layer, "url(\"a  b.png\") top"},
      {"'x  y'", layer, "'x  y'"},
      {"a, b", layer, "none"},
      {"red  !important", important_layer, "red"},
      {"red", important_layer, "none"},
      {"repeat no-repeat", compress_background_repeat_value, "repeat-x"},
      {"NO-REPEAT repeat", compress_background_repeat_value, "repeat-y"},
      {"space space", compress_background_repeat_value, "space"},
      {"round space", compress_background_repeat_value, "none"},
      {"repeat", compress_background_repeat_value, "none"},
      {"0 0 0 0", compress_box_shorthand_value, "0"},
      {"1px  2px 1px 2px", compress_box_shorthand_value, "1px 2px"},
      {"0", compress_box_shorthand_value, "none"},
      {"1px 2px 3px 4px 5px", compress_box_shorthand_value, "none"},
      {"1px 2px", compress_box_shorthand_value, "none"},
      {"red !IMPORTANT", declaration_value_without_important, "red"},
      {"red", declaration_value_without_important, "none"},
      {" Scroll ", normalize_overflow_axis_keyword, "none"},
      {"Scroll", normalize_overflow_axis_keyword, "scroll"},
      {"+01.50", normalize_flex_number, "1.5"},
      {"-0", normalize_flex_number, "0"},
      {"1e400", normalize_flex_number, "none"},
  };
  for (const ValueCase& c : cases) {
    SCOPED_TRACE(c.input);
    EXPECT_EQ(text_or_none(c.shorten(c.input)), c.expected);
  }
}

TEST(Shorthand, NormalisesPlaceAxisValuesPerShorthand) {
  struct PlaceCase {
    std::string_view shorthand;
    int axis;
    std::string_view value;
    std::string expected;
  };
  // The same text can be valid for one shorthand and refused for another: "last baseline" passes
  // for place-items and fails for place-content on the same axis. Accepted keywords come back in
  // lower case. A safe or unsafe prefix goes with a position such as flex-end but not with
  // stretch, and a value of three words is refused.
  const PlaceCase cases[] = {
      {"place-items", 1, "legacy LEFT", "legacy left"},
      {"place-items", 1, "legacy right", "legacy right"},
      {"place-items", 0, "last baseline", "last baseline"},
      {"place-content", 0, "last baseline", "none"},
      {"place-content", 0, "space-between", "space-between"},
      {"place-self", 0, "unsafe flex-end", "unsafe flex-end"},
      {"place-self", 0, "safe stretch", "none"},
      {"place-self", 0, "a b c", "none"},
  };
  for (const PlaceCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(text_or_none(normalize_place_axis_value(c.shorthand, c.axis, c.value, false)),
              c.expected);
  }
}

// A property's rule is found among the names of its length by their first
// and last bytes first: a name of that length and those bytes that is no
// rule's, one byte longer than the longest, or empty, has none.
TEST(Shorthand, ShortensExactlyThePropertiesWithARule) {
  struct RuleCase {
    std::string_view property;
    std::string_view value;
    std::string expected;
  };
  // The near misses are built to survive a comparison of length and outer bytes: "gop" has the
  // three letters, the g and the p of "gap", and "inlet" matches "inset" in the same way. Only
  // comparing the full name tells them apart. Their values would be shortened under the real name,
  // so a false match would show up as a result. "border-right" and "border-bottom" are real
  // properties, but this value is not shortened for them.
  const RuleCase cases[] = {
      {"gap", "1px 1px", "1px"},
      {"gop", "1px 1px", "none"},
      {"inset", "0 0 0 0", "0"},
      {"inlet", "0 0 0 0", "none"},
      {"margin-block", "1px 1px", "1px"},
      {"margin-black", "1px 1px", "none"},
      {"border-style", "solid solid solid solid", "solid"},
      {"border-right", "medium none currentcolor", "none"},
      {"border-bottom", "medium none currentcolor", "none"},
      {"border-battom", "medium none currentcolor", "none"},
      {"mask-repeat", "repeat no-repeat", "repeat-x"},
      {"-webkit-mask-repeat", "repeat no-repeat", "repeat-x"},
      {"scroll-padding-inline", "2px 2px", "2px"},
      {"scroll-padding-inlines", "2px 2px", "none"},
      {"text-emphasis-positions", "under right", "none"},
      {"", "0 0 0 0", "none"},
  };
  for (const RuleCase& c : cases) {
    SCOPED_TRACE(c.property);
    // Only the property and the value are filled in; the remaining members keep their defaults, so
    // these rows cover the choice of rule and its rewrite without any source positions.
    const SimpleDeclarationSlice declaration{.property = std::string(c.property),
                                             .value = std::string(c.value)};
    EXPECT_EQ(text_or_none(shorten_shorthand_declaration_value(declaration)), c.expected);
  }
}
// The pass over one or more blocks: the merges, the single-declaration
// rewrites and the flex removal, and how overlapping results are applied.
TEST(ShorthandCombining, RewritesEachBlock) {
  using testing::PassCase;
  // The number in a row counts applied edits: removing flex-grow:1 and writing "0 0 auto" as none
  // makes 2, and the nested block makes 3. A longhand is removed only if a later flex overrides
  // it, so an important flex-grow, or one placed after the flex, stays. The four border sides
  // merge only with border-image:none behind them, because border resets border-image as well. For
  // the same reason the block without it is left alone, double spaces included. An unclosed outer
  // block is not rewritten, but a closed block inside it is.
  const PassCase cases[] = {
      {"a{margin-top:0;margin-right:0;margin-bottom:0;margin-left:0}", "a{margin: 0;}", 1},
      {"a{flex-grow:1;flex:0 0 auto}", "a{flex:none}", 2},
      {"a{flex-grow:1!important;flex:none}", "a{flex-grow:1!important;flex:none}", 0},
      {"a{flex:none;flex-grow:1}", "a{flex:none;flex-grow:1}", 0},
      // a later flex the grammar refuses sets nothing, so the longhand stays
      {"a{flex-basis:0;flex:1 2 3 4}", "a{flex-basis:0;flex:1 2 3 4}", 0},
      {"a{margin:0 0 0 0!important}", "a{margin:0!important}", 1},
      {"a{margin:0 0 0 0! important}", "a{margin:0 0 0 0! important}", 0},
      {"a{MARGIN: 0 0 0 0}", "a{margin: 0}", 1},
      {"a{gap: 8px 8px}", "a{gap: 8px}", 1},
      {"a{row-gap:1px;column-gap:2px;row-gap:3px}", "a{gap: 1px 2px;row-gap:3px}", 1},
      {"a{background-position-x:left;background-position-y:top;background-position-x:right}",
       "a{background-position: 0 0;background-position-x:right}", 1},
      {"a{border-top:1px  solid   red;border-right:1px  solid   red;"
       "border-bottom:1px  solid   red;border-left:1px  solid   red}",
       "a{border-top:1px  solid   red;border-right:1px  solid   red;"
       "border-bottom:1px  solid   red;border-left:1px  solid   red}",
       0},
      {"a{border-top:1px  solid   red;border-right:1px  solid   red;"
       "border-bottom:1px  solid   red;border-left:1px  solid   red;border-image:none}",
       "a{border: 1px solid red;border-image:none}", 1},
      {"a{border: medium none currentcolor}", "a{border: none}", 1},
      {"a{outline: NONE currentColor Medium}", "a{outline: none}", 1},
      {"a{border: none none medium}", "a{border: none none medium}", 0},
      {"a{font: bold italic 12px/1.5 serif}", "a{font: italic 700 12px/1.5 serif}", 1},
      {"a{font: italic italic 12px serif}", "a{font: italic italic 12px serif}", 0},
      {"a{border-radius: 1px / 2px / 3px}", "a{border-radius: 1px / 2px / 3px}", 0},
      {"a{border-radius: 4px / 4px}", "a{border-radius: 4px}", 1},
      // a comment between two longhands keeps them apart
      {"a{margin-top:0;margin-right:0;/* x */margin-bottom:0;margin-left:0}",
       "a{margin-top:0;margin-right:0;/* x */margin-bottom:0;margin-left:0}", 0},
      // two overlapping four-longhand merges: the first is applied, the
      // second skipped and not counted
      {"a{margin-block-start:1px;margin-block-end:1px;margin-inline-start:2px;"
       "margin-inline-end:3px;margin-block-start:4px}",
       "a{margin-block: 1px; margin-inline: 2px 3px;margin-block-start:4px}", 1},
      // nested blocks are rewritten on their own; a declaration after a
      // nested rule is still one of the outer block's
      {"a{gap:1px 1px;b{gap:2px 2px}overflow:hidden hidden}",
       "a{gap:1px;b{gap:2px}overflow:hidden}", 3, zavel_syntax::StyleDialect::Scss},
      {"a{gap:1px 1px", "a{gap:1px 1px", 0},
      {"a{b{gap:1px 1px}", "a{b{gap:1px}", 1},
      {"a{color:red}", "a{color:red}", 0},
      // a token that ends at a line break would run on once the parts are
      // joined by spaces; so would a backslash escape the space
      {"a{gap:`x\n`x\n;}", "a{gap:`x\n`x\n;}", 0, zavel_syntax::StyleDialect::Less},
      {"a{gap:'x\n'x\n;}", "a{gap:'x\n'x\n;}", 0},
      {"a{margin:\\\n1px \\\n1px}", "a{margin:\\\n1px \\\n1px}", 0},
      // a merge the grammar refuses would lose the longhands it replaces,
      // unless the grammar refuses those too, as it does Less variables
      {"a{outline-width:1px;outline-style:solid;outline-color:-red}",
       "a{outline-width:1px;outline-style:solid;outline-color:-red}", 0},
      {"a{margin-top:@x;margin-right:@x;margin-bottom:@x;margin-left:@x}", "a{margin: @x;}", 1,
       zavel_syntax::StyleDialect::Less},
  };
  // Both tables of this kind go through the full pass, so a row can fail in any of its stages; the
  // family tables above help to tell a wrong merge from a wrong application.
  for (const PassCase& c : cases) testing::check_pass_case(combine_css_shorthands_with_lexer, c);
}

// Each family through the pass: every one is asked for the windows its
// longhands start.
TEST(ShorthandCombining, AsksEveryFamily) {
  using testing::PassCase;
  // The longhands that a window does not hold but its shorthand resets follow it and must come
  // through untouched, as in the animation, font and transition rows. Several rows list their
  // longhands out of the usual order, such as outline with its colour first or border-inline with
  // its end first, and still merge. Initial parts vanish on the way: the underline row loses
  // currentcolor and auto and keeps "underline wavy".
  const PassCase cases[] = {
      {"a{animation-name:spin;animation-duration:0s;animation-timing-function:ease;"
       "animation-delay:0s;animation-iteration-count:1;animation-direction:normal;"
       "animation-fill-mode:none;animation-play-state:running;animation-timeline:auto;"
       "animation-range:normal;animation-trigger:none}",
       "a{animation: spin;animation-timeline:auto;animation-range:normal;animation-trigger:none}"},
      {"a{font-style:normal;font-variant-caps:normal;font-weight:bold;font-stretch:normal;"
       "font-size:16px;line-height:normal;font-family:Arial;font-variant-ligatures:normal;"
       "font-variant-alternates:normal;font-variant-numeric:normal;"
       "font-variant-east-asian:normal;font-variant-position:normal;font-variant-emoji:normal;"
       "font-feature-settings:normal;font-kerning:auto;font-language-override:normal;"
       "font-optical-sizing:auto;font-size-adjust:none;font-variation-settings:normal}",
       "a{font: 700 16px Arial;font-variant-ligatures:normal;"
       "font-variant-alternates:normal;font-variant-numeric:normal;"
       "font-variant-east-asian:normal;font-variant-position:normal;font-variant-emoji:normal;"
       "font-feature-settings:normal;font-kerning:auto;font-language-override:normal;"
       "font-optical-sizing:auto;font-size-adjust:none;font-variation-settings:normal}"},
      {"a{border-block-start-width:1px;border-block-start-style:solid;"
       "border-block-start-color:red;border-block-end-width:1px;border-block-end-style:solid;"
       "border-block-end-color:red}",
       "a{border-block: 1px solid red;}"},
      {"a{border-image-source:url(a.png);border-image-slice:30;border-image-width:1;"
       "border-image-outset:0;border-image-repeat:stretch}",
       "a{border-image: url(a.png) 30;}"},
      {"a{border-top-left-radius:1px;border-top-right-radius:1px;"
       "border-bottom-right-radius:1px;border-bottom-left-radius:1px}",
       "a{border-radius: 1px;}"},
      {"a{top:0;right:0;bottom:0;left:0}", "a{inset: 0;}"},
      {"a{text-decoration-line:underline;text-decoration-style:wavy;"
       "text-decoration-color:currentcolor;text-decoration-thickness:auto}",
       "a{text-decoration: underline wavy;}"},
      {"a{transition-property:all;transition-duration:0s;transition-timing-function:ease;"
       "transition-delay:0s;transition-behavior:normal}",
       "a{transition: all;transition-behavior:normal}"},
      {"a{list-style-type:none;list-style-position:inside;list-style-image:url(x.png)}",
       "a{list-style: inside url(x.png) none;}"},
      {"a{outline-color:red;outline-width:2px;outline-style:solid}", "a{outline: 2px solid red;}"},
      {"a{overflow-x:hidden;overflow-y:hidden}", "a{overflow: hidden;}"},
      {"a{align-items:center;justify-items:center}", "a{place-items: center;}"},
      {"a{text-emphasis-style:filled sesame;text-emphasis-color:currentcolor}",
       "a{text-emphasis: sesame;}"},
      {"a{flex-direction:column;flex-wrap:wrap}", "a{flex-flow: column wrap;}"},
      {"a{flex-grow:1;flex-shrink:1;flex-basis:0%}", "a{flex: 1;}"},
      {"a{border-inline-end:2px dotted;border-inline-start:2px dotted}",
       "a{border-inline: 2px dotted;}"},
      {"a{margin-block-start:1px;margin-block-end:1px}", "a{margin-block: 1px;}"},
  };
  for (const PassCase& c : cases) testing::check_pass_case(combine_css_shorthands_with_lexer, c);
}

// A value that calls var(), env() or attr() is known only at computed-value
// time, and where its substitution fails a longhand alone falls back to its
// initial value while a shorthand falls back whole. So no family merges such
// a longhand and no single rewrite shortens such a shorthand, nor is the
// merge offered as a proof candidate. Each row changes with `plain` at every
// "$" and stays as written with `substituted` there.
TEST(ShorthandCombining, KeepsValuesThatCallVarEnvOrAttrAsWritten) {
  // A block template with two fillings. Only the text put in place of "$" differs between them, so
  // a changed outcome can be blamed on the substituted value and not on the shape of the block.
  struct Case {
    std::string_view block;
    std::string_view plain;
    std::string_view substituted;
  };
  // The calls are also spelled in upper or mixed case and nested inside calc(), so a search for a
  // lower-case name at the start of a value would not do. Where a row has several "$", each gets
  // the same text: "a{gap:$ $}" turns into "a{gap:8px 8px}", which shrinks, and into
  // "a{gap:var(--g) var(--g)}", which must not, although its halves are equal. In the row with
  // four margins the call sits on both axes, because an axis without one could still merge as a
  // pair.
  const Case cases[] = {
      // box sides: where --y is invalid, margin-left:auto must survive
      {".c{margin-top:$;margin-right:0;margin-bottom:0;margin-left:auto}", "1px", "var(--y)"},
      {"a{padding-top:1px;padding-right:$;padding-bottom:1px;padding-left:2px}", "2px",
       "calc(var(--a) + 1px)"},
      {"a{border-top-color:red;border-right-color:red;border-bottom-color:$;"
       "border-left-color:red}",
       "red", "VAR(--c)"},
      {"a{scroll-padding-top:0;scroll-padding-right:0;scroll-padding-bottom:0;"
       "scroll-padding-left:$}",
       "0", "env(safe-area-inset-left)"},
      {"a{top:0;right:0;bottom:$;left:0}", "0", "Env(safe-area-inset-bottom)"},
      {"a{border-top-left-radius:$;border-top-right-radius:4px;border-bottom-right-radius:4px;"
       "border-bottom-left-radius:4px}",
       "4px", "attr(data-r px)"},
      {"a{border-image-source:url(a.png);border-image-slice:$;border-image-width:1;"
       "border-image-outset:0;border-image-repeat:stretch}",
       "30", "var(--slice)"},
      {"a{row-gap:$;column-gap:1rem}", "1rem", "var(--gap)"},
      {"a{overflow-x:hidden;overflow-y:$}", "hidden", "var(--o)"},
      {"a{align-items:center;justify-items:$}", "center", "var(--j)"},
      {"a{flex-grow:$;flex-shrink:1;flex-basis:0%}", "1", "var(--grow)"},
      {"a{flex-direction:column;flex-wrap:$}", "wrap", "var(--wrap)"},
      {"a{background-position-x:$;background-position-y:top}", "left", "var(--x)"},
      {"a{animation-name:spin;animation-duration:$;animation-timing-function:ease;"
       "animation-delay:0s;animation-iteration-count:1;animation-direction:normal;"
       "animation-fill-mode:none;animation-play-state:running;animation-timeline:auto;"
       "animation-range:normal;animation-trigger:none}",
       "0s", "var(--d)"},
      {"a{font-style:normal;font-variant-caps:normal;font-weight:$;font-stretch:normal;"
       "font-size:16px;line-height:normal;font-family:Arial;font-variant-ligatures:normal;"
       "font-variant-alternates:normal;font-variant-numeric:normal;"
       "font-variant-east-asian:normal;font-variant-position:normal;font-variant-emoji:normal;"
       "font-feature-settings:normal;font-kerning:auto;font-language-override:normal;"
       "font-optical-sizing:auto;font-size-adjust:none;font-variation-settings:normal}",
       "bold", "var(--weight)"},
      {"a{transition-property:all;transition-duration:0s;transition-timing-function:$;"
       "transition-delay:0s;transition-behavior:normal}",
       "ease", "var(--ease)"},
      {"a{list-style-type:$;list-style-position:inside;list-style-image:url(x.png)}", "none",
       "attr(data-marker type(<custom-ident>))"},
      {"a{text-decoration-line:underline;text-decoration-style:wavy;text-decoration-color:$;"
       "text-decoration-thickness:auto}",
       "currentcolor", "var(--c)"},
      {"a{text-emphasis-style:filled sesame;text-emphasis-color:$}", "currentcolor", "var(--c)"},
      {"a{border-top:$;border-right:1px solid red;border-bottom:1px solid red;"
       "border-left:1px solid red;border-image:none}",
       "1px solid red", "1px solid var(--c)"},
      {"a{outline-color:$;outline-width:2px;outline-style:solid}", "red", "var(--c)"},
      // a "$" on each side, which would otherwise merge on its own
      {"a{border-block-start-width:1px;border-block-start-style:solid;"
       "border-block-start-color:$;border-block-end-width:1px;border-block-end-style:solid;"
       "border-block-end-color:$}",
       "red", "var(--c)"},
      {"a{border-inline-end:2px dotted;border-inline-start:$}", "2px dotted", "2px var(--s)"},
      {"a{margin-block-start:1px;margin-block-end:$;margin-inline-start:$;"
       "margin-inline-end:3px}",
       "2px", "var(--i)"},
      {"a{padding-inline-start:$;padding-inline-end:1px}", "1px", "var(--p)"},
      // single declarations written shorter
      {"a{margin:$ 0 $ 0}", "1px", "var(--a)"},
      {"a{gap:$ $}", "8px", "var(--g)"},
      {"a{margin-block:$ $}", "0", "env(titlebar-area-height)"},
      {"a{border-radius:$ / $}", "4px", "var(--r)"},
      {"a{font:bold italic 12px/1.5 $}", "serif", "var(--family)"},
      {"a{animation:$ 0s ease 0s 1 normal none running}", "spin", "var(--name)"},
      {"a{transition:$ 0s ease 0s}", "opacity", "var(--property)"},
  };
  // Puts the value at every "$" of the template. A template therefore cannot contain a "$" of its
  // own, which Css blocks have no need for.
  const auto with = [](std::string_view block, std::string_view value) {
    std::string text;
    for (const char c : block) {
      if (c == '$') {
        text.append(value);
      } else {
        text += c;
      }
    }
    return text;
  };
  constexpr zavel_syntax::StyleDialect CSS = zavel_syntax::StyleDialect::Css;
  for (const Case& c : cases) {
    const std::string plain = with(c.block, c.plain);
    const std::string substituted = with(c.block, c.substituted);
    SCOPED_TRACE(substituted);
    // Proves that the row can change at all. Without this check a template that the pass never
    // touches would satisfy the expectations below and test nothing.
    EXPECT_NE(combine_css_shorthands_with_lexer(plain, CSS).count, 0u) << plain;
    const RewriteResult kept = combine_css_shorthands_with_lexer(substituted, CSS);
    // The text is compared byte for byte and the count on its own, so neither a silent
    // reformatting nor an edit that is counted but not visible gets through.
    EXPECT_EQ(kept.text, substituted);
    EXPECT_EQ(kept.count, 0u);
    // The collector is a separate entry point with its own output, so a refusal by the pass does
    // not show that no candidate is offered for the same source.
    EXPECT_TRUE(collect_longhand_merge_proof_candidates_with_lexer(substituted, CSS).empty());
  }
}

TEST(ShorthandCombining, CollectsMergeProofCandidates) {
  // These two texts are compared in full with what the proof reports, so rewording either one in
  // the implementation means changing it here too.
  constexpr std::string_view ACCEPTED =
      "longhands are adjacent, non-important, and in canonical merge order";
  constexpr std::string_view IMPORTANT =
      "important longhands require explicit cascade equivalence proof";
  const auto candidates_of = [](std::string_view source) {
    return collect_longhand_merge_proof_candidates_with_lexer(source,
                                                              zavel_syntax::StyleDialect::Css);
  };
  // Sixty bytes with no semicolon after the last longhand; the offsets expected below depend on
  // this exact spelling.
  constexpr std::string_view margins =
      "a{margin-top:0;margin-right:0;margin-bottom:0;margin-left:0}";
  const std::vector<LonghandMergeProofCandidateV0> accepted = candidates_of(margins);
  ASSERT_EQ(accepted.size(), 1u);
  EXPECT_EQ(accepted[0].shorthand_property, "margin");
  // Offsets count from the start of the source: "a{" takes two bytes, so margin-top begins at 2.
  EXPECT_EQ(accepted[0].start, 2u);
  // The end is exclusive. It falls on the closing brace at offset 59, directly behind the last
  // value.
  EXPECT_EQ(accepted[0].end, margins.size() - 1);
  EXPECT_EQ(
      accepted[0].longhand_properties,
      (std::vector<std::string>{"margin-top", "margin-right", "margin-bottom", "margin-left"}));
  ASSERT_EQ(accepted[0].longhand_inputs.size(), 4u);
  // source_order counts from zero, so the fourth longhand has 3.
  EXPECT_EQ(accepted[0].longhand_inputs[3].source_order, 3u);
  EXPECT_TRUE(accepted[0].proof.accepted);
  EXPECT_EQ(accepted[0].proof.cascade_safe_witness, ACCEPTED);

  const std::vector<LonghandMergeProofCandidateV0> refused =
      candidates_of("a{margin-top:0;margin-right:0!important;margin-bottom:0;margin-left:0}");
  // A refused merge is still listed, with accepted set to false and a reason, so callers must read
  // the proof and not take the presence of a candidate as permission.
  ASSERT_EQ(refused.size(), 1u);
  EXPECT_EQ(refused[0].shorthand_property, "margin");
  EXPECT_FALSE(refused[0].proof.accepted);
  EXPECT_EQ(refused[0].proof.blocked_reason, IMPORTANT);
  // The input keeps the marker as part of its value, so the cause of the refusal remains visible
  // in the candidate.
  EXPECT_EQ(refused[0].longhand_inputs[1].value, "0!important");

  // One candidate per block, duplicates dropped only within a block.
  const std::string twice = std::string(margins) + std::string(margins);
  const std::vector<LonghandMergeProofCandidateV0> two = candidates_of(twice);
  ASSERT_EQ(two.size(), 2u);
  // The offset is into the whole source and not into the block: the second copy begins at 60, and
  // its first longhand two bytes later, at 62.
  EXPECT_EQ(two[1].start, margins.size() + 2);

  // Merges the pass would not make are offered too: the gap pair and the
  // gap pair after it overlap.
  const std::vector<LonghandMergeProofCandidateV0> gaps =
      candidates_of("a{row-gap:1px;column-gap:2px;row-gap:3px}");
  // The first pair is row-gap and column-gap, the second is column-gap and the later row-gap. The
  // second starts at offset 14, where column-gap begins and the first pair has not ended yet. The
  // pass applies only the first of them, as a row of RewritesEachBlock shows.
  ASSERT_EQ(gaps.size(), 2u);
  EXPECT_EQ(gaps[0].shorthand_property, "gap");
  EXPECT_LT(gaps[1].start, gaps[0].end);

  // Three sources without a candidate: a shorthand has no longhands to merge, this text-emphasis
  // pair is not offered although its shorthand is a candidate name, and braces in reverse order
  // enclose no block.
  EXPECT_TRUE(candidates_of("a{margin: 0 0}").empty());
  EXPECT_TRUE(candidates_of("a{text-emphasis-style:dot;text-emphasis-color:red}").empty());
  EXPECT_TRUE(candidates_of("}margin-top:0;margin-right:0;margin-bottom:0;margin-left:0{").empty());
}

TEST(ShorthandCombining, NamesOnlyTheCandidateShorthands) {
  // The names are matched exactly as written, so "Margin" fails in the second list while "margin"
  // passes here.
  for (const std::string_view name : {"margin", "column-rule", "text-emphasis", "flex-flow"}) {
    EXPECT_TRUE(is_longhand_merge_candidate_shorthand(name)) << name;
  }
  // margin-block is missing from the candidates even though the pass does merge its two longhands,
  // so this predicate does not tell which shorthands the pass can write.
  for (const std::string_view name : {"Margin", "margin-block", "", "font-variant"}) {
    EXPECT_FALSE(is_longhand_merge_candidate_shorthand(name)) << name;
  }
}

}  // namespace
}  // namespace shorthand_test
}  // namespace zavel_transform_passes::domains::shorthand
