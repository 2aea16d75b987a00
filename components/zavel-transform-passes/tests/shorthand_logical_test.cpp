#include "zavel-transform-passes/src/domains/shorthand_logical.hpp"

#include "zavel-transform-passes/tests/shorthand_block.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::shorthand_logical {
namespace shorthand_logical_test {
namespace {

using shorthand_block::block_of;
using shorthand_block::text_or_none;

// The texts of the axis merges of the first block of `source`, each checked
// to cover whole declarations of the source.
std::vector<std::string> logical_merges(std::string_view source) {
  const shorthand_block::Block block = block_of(source);
  std::vector<std::string> texts;
  for (const SourceReplacement& r :
       collect_logical_two_axis_replacements(block.tokens, block.declarations)) {
    const bool starts_a_declaration =
        std::any_of(block.declarations.begin(), block.declarations.end(),
                    [&](const SimpleDeclarationSlice& d) { return d.start == r.start; });
    const bool ends_a_declaration =
        std::any_of(block.declarations.begin(), block.declarations.end(),
                    [&](const SimpleDeclarationSlice& d) { return d.end == r.end; });
    EXPECT_TRUE(starts_a_declaration && ends_a_declaration) << r.text;
    texts.push_back(r.text);
  }
  return texts;
}

TEST(ShorthandLogical, MergesFourLonghandsAndAxisPairs) {
  struct Case {
    std::string_view source;
    std::vector<std::string> merges;
  };
  const Case cases[] = {
      {"a{margin-block-start:1px;margin-block-end:1px;margin-inline-start:2px;"
       "margin-inline-end:3px}",
       {"margin-block: 1px; margin-inline: 2px 3px;"}},
      // Any order of the four; the start value always comes first.
      {"a{margin-inline-end:3px; margin-block-start:1px; margin-inline-start:2px; "
       "margin-block-end:4px}",
       {"margin-block: 1px 4px; margin-inline: 2px 3px;"}},
      {"a{border-block-start-color:red;border-block-end-color:red;"
       "border-inline-start-color:red;border-inline-end-color:red}",
       {"border-color: red;"}},
      {"a{margin-block-start:0;margin-block-end:0;margin-inline-start:0;margin-inline-end:0}",
       {"margin-block: 0; margin-inline: 0;"}},
      {"a{border-block-start-width:1px!important;border-block-end-width:1px !important;"
       "border-inline-start-width:1px!important;border-inline-end-width:1px!important}",
       {"border-width: 1px!important;"}},
      {"a{inset-block-end:2px;inset-block-start:1px}", {"inset-block: 1px 2px;"}},
      // a side of two components blocks the four-longhand merge, not the
      // other axis
      {"a{margin-block-start:1px 2px;margin-block-end:1px;margin-inline-start:2px;"
       "margin-inline-end:3px}",
       {"margin-inline: 2px 3px;"}},
      {"a{padding-inline-start:1px;padding-inline-end:1px}", {"padding-inline: 1px;"}},
      // Two overlapping four-longhand windows are both offered; the pair
      // windows inside them are dropped.
      {"a{margin-block-start:1px;margin-block-end:2px;margin-inline-start:3px;"
       "margin-inline-end:4px;margin-block-start:5px}",
       {"margin-block: 1px 2px; margin-inline: 3px 4px;",
        "margin-block: 5px 2px; margin-inline: 3px 4px;"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(logical_merges(c.source), c.merges);
  }
}

TEST(ShorthandLogical, LeavesUnreadableWindowsAlone) {
  const std::string_view sources[] = {
      // one value of two components
      "a{margin-block-start:1px 2px;margin-block-end:1px}",
      // a comment between two sides blocks both the four and the pair merge
      "a{margin-block-start:1px;/*x*/margin-block-end:1px}",
      // a CSS-wide keyword beside other values
      "a{inset-block-start:revert-layer;inset-block-end:2px}",
      // mixed importance
      "a{inset-block-start:1px!important;inset-block-end:2px}",
      // start and end of different axes
      "a{margin-block-start:1px;margin-inline-end:2px}",
      // a longhand twice
      "a{margin-block-start:1px;margin-block-start:2px}",
  };
  for (std::string_view source : sources) {
    SCOPED_TRACE(source);
    EXPECT_EQ(logical_merges(source), std::vector<std::string>{});
  }
}

TEST(ShorthandLogical, ReadsOneComponentWithoutItsMarker) {
  struct Case {
    std::string_view value;
    bool important;
    std::string expected;
  };
  const Case cases[] = {
      {"1px", false, "1px"},
      {"1px !important", true, "1px"},
      {"1px!IMPORTANT", true, "1px"},
      {"1px important", true, "1px"},
      {"1px !important", false, "none"},  // the marker only goes when the flag is set
      {"1px 2px", false, "none"},
      {"calc(1px + 2px)", false, "calc(1px + 2px)"},
      {"(1px", false, "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(text_or_none(single_component_value_without_important(c.value, c.important)),
              c.expected);
  }
}

}  // namespace
}  // namespace shorthand_logical_test
}  // namespace zavel_transform_passes::domains::shorthand_logical
