/*
 * Table-driven checks that run CSS text through the logical-to-physical lowering pass and compare
 * what comes out. Each row holds an input, the expected text and the expected number of lowered
 * declarations, and goes through a shared runner to the common pass checker. The rows pin down
 * when a block qualifies, which physical side each logical name takes, and how a two-side
 * shorthand is split. A final test calls the border name helper directly, without the pass.
 */
#include "zavel-transform-passes/src/domains/logical.hpp"

#include "zavel-transform-passes/tests/pass_case.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <utility>

namespace zavel_transform_passes::domains::logical {
namespace logical_test {
namespace {

using testing::PassCase;
using zavel_syntax::StyleDialect;

// Takes a span, so the rows stay in the calling test's local array and only need to live until
// this call returns.
void check_all(std::span<const PassCase> cases) {
  for (const PassCase& c : cases) {
    testing::check_pass_case(lower_css_logical_to_physical_with_lexer, c);
  }
}

// A block is lowered only when it states a direction in lowercase and without !important; with no
// writing-mode, the horizontal mapping applies. When a property is repeated, the last value
// decides: ltr followed by rtl sends inset-inline-end to left.
TEST(LogicalToPhysical, LowersOnlyBlocksThatStateTheirDirection) {
  // A count of 0 goes with output identical to the input, down to a missing final semicolon, while
  // a lowered block gains one after its last declaration. The row with an unclosed outer brace
  // still lowers the inner rule, unlike the closed @media block. Declarations outside any block
  // stay as they are.
  const PassCase cases[] = {
      {"a{direction: rtl; margin-inline-start: 4px}", "a{direction: rtl; margin-right: 4px;}", 1},
      {"a{direction: ltr; margin-inline-start: 4px;}", "a{direction: ltr; margin-left: 4px;}", 1},
      {"a{margin-inline-start: 4px}", "a{margin-inline-start: 4px}", 0},
      {"a{direction: RTL; margin-inline-start: 4px}", "a{direction: RTL; margin-inline-start: 4px}",
       0},
      {"a{direction: rtl !important; margin-inline-start: 4px}",
       "a{direction: rtl !important; margin-inline-start: 4px}", 0},
      {"a{writing-mode: Vertical-RL; direction: ltr; block-size: 1px}",
       "a{writing-mode: Vertical-RL; direction: ltr; block-size: 1px}", 0},
      {"a{writing-mode: sideways-rl; direction: ltr; block-size: 1px}",
       "a{writing-mode: sideways-rl; direction: ltr; block-size: 1px}", 0},
      {"a{direction: ltr; direction: rtl; inset-inline-end: 0}",
       "a{direction: ltr; direction: rtl; left: 0;}", 1},
      {"a{writing-mode: vertical-lr; writing-mode: horizontal-tb; direction: ltr; inline-size: "
       "1px}",
       "a{writing-mode: vertical-lr; writing-mode: horizontal-tb; direction: ltr; width: 1px;}", 1},
      // A rule inside a block the walk takes whole is not lowered on its own.
      {"@media x{a{direction: ltr; margin-inline-start: 4px}}",
       "@media x{a{direction: ltr; margin-inline-start: 4px}}", 0},
      {"{ a{direction: ltr; margin-inline-start: 4px}", "{ a{direction: ltr; margin-left: 4px;}",
       1},
      {"direction: ltr; margin-inline-start: 4px", "direction: ltr; margin-inline-start: 4px", 0},
  };
  check_all(cases);
}

TEST(LogicalToPhysical, MapsSidesAxesAndCornersByWritingMode) {
  // Corner names give the block edge first, then the inline edge. Under vertical-rl with ltr,
  // block start is right and inline end is bottom, so border-start-end-radius becomes
  // border-bottom-right-radius. The block axis is then horizontal, which turns block-size into
  // width. Under vertical-lr with rtl, inline start is bottom. The count is per declaration, and a
  // one-to-one rename keeps the value's own spacing before !important.
  const PassCase cases[] = {
      {"a{writing-mode: vertical-rl; direction: ltr; block-size: 10px; "
       "border-start-end-radius: 2px}",
       "a{writing-mode: vertical-rl; direction: ltr; width: 10px; "
       "border-bottom-right-radius: 2px;}",
       2},
      {"a{writing-mode: vertical-lr; direction: rtl; max-inline-size: 100% !important; "
       "padding-block-start: 1px; border-inline-start-color: red}",
       "a{writing-mode: vertical-lr; direction: rtl; max-height: 100% !important; "
       "padding-left: 1px; border-bottom-color: red;}",
       3},
      {"a{direction: rtl; border-start-start-radius: 1px; border-end-start-radius: 2px; "
       "min-block-size: 3px; inset-block-end: 4px; border-block-end: none}",
       "a{direction: rtl; border-top-right-radius: 1px; border-bottom-right-radius: 2px; "
       "min-height: 3px; bottom: 4px; border-bottom: none;}",
       5},
  };
  check_all(cases);
}

TEST(LogicalToPhysical, SplitsTwoSideShorthands) {
  // The first value goes to the start side and is written first, so under rtl padding-inline: 1px
  // 2px gives right 1px, then left 2px. A single value serves both sides, and three values leave
  // the declaration alone. Spaces inside calc() do not separate values. A split counts as 1
  // although it writes two longhands. The reference check ignores case, as Env( shows, and also
  // finds attr() nested in calc().
  const PassCase cases[] = {
      {"a{direction: ltr; margin-block: 1px}",
       "a{direction: ltr; margin-top: 1px; margin-bottom: 1px;}", 1},
      {"a{direction: rtl; padding-inline: 1px 2px}",
       "a{direction: rtl; padding-right: 1px; padding-left: 2px;}", 1},
      {"a{direction: ltr; margin-block: 1px 2px 3px}",
       "a{direction: ltr; margin-block: 1px 2px 3px}", 0},
      {"a{direction: ltr; inset-inline: calc(1px + 2px) 0}",
       "a{direction: ltr; left: calc(1px + 2px); right: 0;}", 1},
      {"a{direction: ltr; border-inline: 1px solid red}",
       "a{direction: ltr; border-left: 1px solid red; border-right: 1px solid red;}", 1},
      {"a{direction: ltr; border-block-width: thin thick}",
       "a{direction: ltr; border-top-width: thin; border-bottom-width: thick;}", 1},
      {"a{direction: ltr; scroll-padding-inline: 1px}",
       "a{direction: ltr; scroll-padding-left: 1px; scroll-padding-right: 1px;}", 1},
      // An important shorthand writes both longhands important, never a
      // longhand whose value is the marker.
      {"a{direction: ltr; margin-block: 1px !important}",
       "a{direction: ltr; margin-top: 1px!important; margin-bottom: 1px!important;}", 1},
      {"a{direction: ltr; margin-block: 1px 2px!important}",
       "a{direction: ltr; margin-top: 1px!important; margin-bottom: 2px!important;}", 1},
      {"a{direction: ltr; margin-block: 1px 2px 3px !important}",
       "a{direction: ltr; margin-block: 1px 2px 3px !important}", 0},
      {"a{direction: ltr; margin-block: 1px !ie}", "a{direction: ltr; margin-block: 1px !ie}", 0},
      // A reference may hold both sides, or void the shorthand when it fails:
      // no side can take its own share of it.
      {"a{direction: ltr; margin-inline: var(--a)}", "a{direction: ltr; margin-inline: var(--a)}",
       0},
      {"a{direction: ltr; padding-block: 1px Env(--b)}",
       "a{direction: ltr; padding-block: 1px Env(--b)}", 0},
      {"a{direction: ltr; inset-inline: calc(attr(x px) + 1px) 0}",
       "a{direction: ltr; inset-inline: calc(attr(x px) + 1px) 0}", 0},
      // One border stands for both sides, so each side takes the reference whole.
      {"a{direction: ltr; border-inline: var(--line)}",
       "a{direction: ltr; border-left: var(--line); border-right: var(--line);}", 1},
  };
  check_all(cases);
}

// The names come back in argument order, so Right before Left puts border-right first, as an rtl
// inline pair needs. An absent suffix yields the bare side shorthand with no trailing hyphen.
TEST(LogicalToPhysical, NamesBorderSidePairs) {
  using Pair = std::pair<std::string, std::string>;
  EXPECT_EQ(border_side_property_pair(PhysicalSide::Top, PhysicalSide::Bottom, "width"),
            Pair("border-top-width", "border-bottom-width"));
  EXPECT_EQ(border_side_property_pair(PhysicalSide::Right, PhysicalSide::Left, std::nullopt),
            Pair("border-right", "border-left"));
}

}  // namespace
}  // namespace logical_test
}  // namespace zavel_transform_passes::domains::logical
