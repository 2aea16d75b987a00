#include "zavel-transform-passes/src/domains/shorthand_motion.hpp"

#include "zavel-transform-passes/tests/shorthand_block.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::shorthand_motion {
namespace shorthand_motion_test {
namespace {

using shorthand_block::block_of;
using shorthand_block::text_or_none;

TEST(ShorthandMotion, ShortensAnimationAndTransitionValues) {
  struct Case {
    std::string_view value;
    std::string animation;
    std::string transition;
  };
  const Case cases[] = {
      {"spin 0s ease 0s 1 normal none running", "spin", "none"},
      {"0s ease 0s 1 normal none running spin", "spin", "none"},
      {"spin 0ms EASE -0s 1 Normal NONE running", "spin", "none"},
      {"spin 1s ease 0s 1 normal none running", "none", "none"},
      // every layer must read
      {"spin 0s ease 0s 1 normal none running, fade 1s", "none", "none"},
      {"ALL 1s ease 0s", "none", "all 1s"},
      {"opacity 0s ease 0s", "none", "opacity"},
      {"opacity 0s linear 1s", "none", "none"},  // already shortest
      {"opacity 1s ease-in 0s", "none", "opacity 1s ease-in"},
      {"opacity 1 ease 0s", "none", "none"},  // a time needs its unit
      {"a 0s ease 0s, b 1s ease 0s", "none", "a,b 1s"},
      {"a 0s ease 0s,", "none", "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(text_or_none(compress_animation_value(c.value)), c.animation);
    EXPECT_EQ(text_or_none(compress_transition_value(c.value)), c.transition);
  }
}

// The merge of the whole first block of `source` as one window.
std::string animation_merge(std::string_view source) {
  const shorthand_block::Block block = block_of(source);
  return text_or_none(animation_shorthand_replacement_for_declarations(
      block.tokens, block.declarations, block.declarations.size()));
}

std::string transition_merge(std::string_view source) {
  const shorthand_block::Block block = block_of(source);
  return text_or_none(transition_shorthand_replacement_for_declarations(
      block.tokens, block.declarations, block.declarations.size()));
}

TEST(ShorthandMotion, MergesTheEightAnimationLonghands) {
  struct Case {
    std::string_view source;
    std::string expected;
  };
  const Case cases[] = {
      {"a{animation-name:spin;animation-duration:0s;animation-timing-function:ease;"
       "animation-delay:0s;animation-iteration-count:1;animation-direction:normal;"
       "animation-fill-mode:none;animation-play-state:running}",
       "animation: spin;"},
      {"a{animation-name:spin; animation-duration:2s; animation-timing-function:ease; "
       "animation-delay:0s; animation-iteration-count:1; animation-direction:normal; "
       "animation-fill-mode:none; animation-play-state:running}",
       "animation: spin 2s ease 0s 1 normal none running;"},
      {"a{animation-name:spin!important;animation-duration:0s !important;"
       "animation-timing-function:ease!important;animation-delay:0s!important;"
       "animation-iteration-count:1!important;animation-direction:normal!important;"
       "animation-fill-mode:none!important;animation-play-state:running!important}",
       "animation: spin!important;"},
      // another order
      {"a{animation-duration:0s;animation-name:spin;animation-timing-function:ease;"
       "animation-delay:0s;animation-iteration-count:1;animation-direction:normal;"
       "animation-fill-mode:none;animation-play-state:running}",
       "none"},
      // a comment between two longhands
      {"a{animation-name:spin;/**/animation-duration:0s;animation-timing-function:ease;"
       "animation-delay:0s;animation-iteration-count:1;animation-direction:normal;"
       "animation-fill-mode:none;animation-play-state:running}",
       "none"},
      // mixed importance
      {"a{animation-name:spin!important;animation-duration:0s;animation-timing-function:ease;"
       "animation-delay:0s;animation-iteration-count:1;animation-direction:normal;"
       "animation-fill-mode:none;animation-play-state:running}",
       "none"},
      // a list of names would split the other longhands between its layers
      {"a{animation-name:a,b;animation-duration:2s;animation-timing-function:ease;"
       "animation-delay:0s;animation-iteration-count:1;animation-direction:normal;"
       "animation-fill-mode:none;animation-play-state:running}",
       "none"},
      // a name the shorthand would read as the timing function
      {"a{animation-name:ease;animation-duration:0s;animation-timing-function:ease;"
       "animation-delay:0s;animation-iteration-count:1;animation-direction:normal;"
       "animation-fill-mode:none;animation-play-state:running}",
       "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(animation_merge(c.source), c.expected);
  }
}

TEST(ShorthandMotion, MergesTheFourTransitionLonghands) {
  struct Case {
    std::string_view source;
    std::string expected;
  };
  const Case cases[] = {
      {"a{transition-property:all;transition-duration:0s;transition-timing-function:ease;"
       "transition-delay:0s}",
       "transition: all;"},
      {"a{transition-property:opacity;transition-duration:1s;"
       "transition-timing-function:cubic-bezier(0, 0, 1, 1);transition-delay:0s}",
       "transition: opacity 1s cubic-bezier(0, 0, 1, 1);"},
      {"a{transition-property:opacity!important;transition-duration:0s !important;"
       "transition-timing-function:ease!important;transition-delay:0s!important}",
       "transition: opacity!important;"},
      {"a{transition-property:opacity;transition-duration:1;transition-timing-function:ease;"
       "transition-delay:0s}",
       "none"},
      {"a{transition-property:a, b;transition-duration:1s;transition-timing-function:ease;"
       "transition-delay:0s}",
       "none"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(transition_merge(c.source), c.expected);
  }
}

}  // namespace
}  // namespace shorthand_motion_test
}  // namespace zavel_transform_passes::domains::shorthand_motion
