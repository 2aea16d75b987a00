/*
 * Checks the list-style shorthand in two ways: shortening a value already written as a shorthand,
 * and merging the three longhands of a block into one.
 */
#include "zavel-transform-passes/src/domains/shorthand_list.hpp"

#include "zavel-transform-passes/tests/shorthand_block.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::shorthand_list {
namespace shorthand_list_test {
namespace {

using shorthand_block::text_or_none;

TEST(ShorthandList, ShortensAListStyleValue) {
  struct Case {
    std::string_view value;
    std::string expected;
  };
  // Parts at their initial value are dropped, and the position is written first. When all three
  // are initial, "outside" alone is kept, since "none" would also remove the marker. In "square
  // none" the second word can only mean the image, so it goes. The url keeps its case, while
  // keywords are lowercased.
  const Case cases[] = {
      {"disc outside none", "outside"},
      {"square inside", "inside square"},
      {"NONE", "none"},
      {"none", "none"},
      {"URL(a.png) circle", "circle URL(a.png)"},
      {"none square", "none"},
      {"square none", "square"},
      {"none none inside", "inside none"},
      {"url(a.png) none", "none"},
      {"inside outside", "none"},
      {"url(a.png) url(b.png)", "none"},
      {"lower-greek", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(text_or_none(compress_list_style_value(c.value)), c.expected);
  }
}

TEST(ShorthandList, MergesTheThreeLonghands) {
  struct Case {
    std::string_view source;
    std::string expected;
  };
  // Type "none" is not the initial value, so it must be written even beside an image. Unlike the
  // line shorthands, the longhands must come as type, position, image, and importance may not be
  // mixed.
  const Case cases[] = {
      {"a{list-style-type:none;list-style-position:inside;list-style-image:url(x.png)}",
       "list-style: inside url(x.png) none;"},
      {"a{list-style-type:Square;list-style-position:outside;list-style-image:none}",
       "list-style: square;"},
      {"a{list-style-type:none;list-style-position:inside;list-style-image:url(x.png)!important}",
       "none"},
      {"a{list-style-type:disc;list-style-position:inside;list-style-image:url(a) url(b)}", "none"},
      {"a{list-style-position:inside;list-style-type:disc;list-style-image:none}", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const shorthand_block::Block block = shorthand_block::block_of(c.source);
    // All declarations of the block form the window, so each source holds exactly the three
    // longhands.
    EXPECT_EQ(text_or_none(list_style_shorthand_replacement_for_declarations(block.tokens,
                                                                             block.declarations)),
              c.expected);
  }
}

}  // namespace
}  // namespace shorthand_list_test
}  // namespace zavel_transform_passes::domains::shorthand_list
