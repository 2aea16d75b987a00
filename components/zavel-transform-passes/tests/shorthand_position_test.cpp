/*
 * Checks that background-position-x and background-position-y merge into background-position,
 * first for single pairs in both source orders, then for a block whose pairs overlap.
 */
#include "zavel-transform-passes/src/domains/shorthand_position.hpp"

#include "zavel-transform-passes/tests/shorthand_block.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::shorthand_position {
namespace shorthand_position_test {
namespace {

TEST(ShorthandPosition, MergesTheTwoAxes) {
  struct Case {
    std::string_view x;
    std::string_view y;
    std::string expected;
  };
  // A lone value leaves the other axis centred, so "center" can drop out: "left" with "center"
  // becomes 0, and "center" with "top" becomes top. Lists, CSS-wide keywords and keywords of the
  // wrong axis are refused.
  const Case cases[] = {
      {"center", "top", "background-position: top;"},
      {"left", "center", "background-position: 0;"},
      {"right", "bottom", "background-position: 100% 100%;"},
      {"10px", "20px", "background-position: 10px 20px;"},
      {"CENTER", "50%", "background-position: 50%;"},
      {"left", "left", "none"},
      {"top", "0", "none"},
      {"0,10px", "0", "none"},
      {"inherit", "0", "none"},
      {"0", "INITIAL", "none"},
      {"0 10px", "0", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.x) + " " + std::string(c.y));
    // The x value must come first in the result whichever longhand the source declares first.
    for (const bool y_first : {false, true}) {
      const std::string x = "background-position-x:" + std::string(c.x);
      const std::string y = "background-position-y:" + std::string(c.y);
      const shorthand_block::Block block =
          shorthand_block::block_of("a{" + (y_first ? y + ";" + x : x + ";" + y) + "}");
      EXPECT_EQ(shorthand_block::text_or_none(background_position_axis_replacement_for_declarations(
                    block.tokens, block.declarations)),
                c.expected);
    }
  }
}

TEST(ShorthandPosition, ListsTheEditOfEveryPair) {
  // Neighbours 0 and 1 pair up, and so do 1 and 2, sharing the y of 1px; color:red separates the
  // last two, which are both important.
  const shorthand_block::Block block = shorthand_block::block_of(
      "a{background-position-x:0;background-position-y:1px;background-position-x:2px;"
      "color:red;background-position-y:3px!important;background-position-x:4px!important}");
  const auto edits =
      collect_background_position_axis_replacements(block.tokens, block.declarations);
  ASSERT_EQ(edits.size(), 3u);
  EXPECT_EQ(edits[0].text, "background-position: 0 1px;");
  EXPECT_EQ(edits[1].text, "background-position: 2px 1px;");
  // The two edits overlap on the shared y declaration, so a caller cannot apply both.
  EXPECT_LT(edits[1].start, edits[0].end);
  EXPECT_EQ(edits[2].text, "background-position: 4px 3px!important;");
}

}  // namespace
}  // namespace shorthand_position_test
}  // namespace zavel_transform_passes::domains::shorthand_position
