/*
 * Pins down how animation and transition values are shortened and how a run of their longhands
 * becomes one shorthand. Value rows go straight to the two compress functions. Merge rows go
 * through merge_with_resets_after, which rebuilds the source with further reset longhands behind
 * the window, parses it again, and hands the merge only the leading declarations. Because the
 * resets are supplied that way, a refusal in the two tables of longhands comes from the window
 * itself, while a separate test removes resets to show that their absence alone also stops a
 * merge.
 */
#include "zavel-transform-passes/src/domains/shorthand_motion.hpp"

#include "zavel-transform-passes/tests/shorthand_block.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <span>
#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::shorthand_motion {
namespace shorthand_motion_test {
namespace {

using shorthand_block::block_of;
using shorthand_block::text_or_none;

// Both functions see each value, so a row written for one shorthand also checks that the other one
// leaves it alone.
TEST(ShorthandMotion, ShortensAnimationAndTransitionValues) {
  struct Case {
    std::string_view value;
    std::string animation;
    std::string transition;
  };
  // In "opacity 1s ease-in 0s" the trailing zero delay can go, but in "opacity 0s linear 1s" the
  // leading 0s must stay: the first time in a transition is its duration, so dropping it would
  // turn the 1s delay into a duration.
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

using Merge = std::optional<SourceReplacement> (*)(const LexTokenList&,
                                                   const shorthand_resets::ShorthandBlock&,
                                                   std::span<const SimpleDeclarationSlice>,
                                                   std::size_t);

// The merge of the whole first block of `source` as one window, with
// `resets` (the longhands the shorthand also resets) declared after it, as
// important when the window's first declaration is.
std::string merge_with_resets_after(Merge merge, std::string_view source, std::string_view resets) {
  // Counted before the resets are added, since afterwards the block also holds them: the eight
  // animation longhands give 8 here, while the rebuilt block has 11 declarations.
  const std::size_t window_length = block_of(source).declarations.size();
  // The closing brace is cut off so that the resets land inside the same block; it is put back
  // after the loop.
  std::string with_resets(source.substr(0, source.rfind('}')));
  // Looks only at the text before the first semicolon, so the marker must end that declaration in
  // exactly this spelling. In a window of mixed importance the first declaration decides for the
  // resets.
  const bool important = with_resets.substr(0, with_resets.find(';')).ends_with("!important");
  // Walks the list one semicolon at a time. The last item has no semicolon, so min() turns npos
  // into the size: for the 26 characters of "transition-behavior:normal", end is 26, start becomes
  // 27 and the loop stops. An empty list adds nothing.
  for (std::size_t start = 0; start < resets.size();) {
    const std::size_t end = std::min(resets.find(';', start), resets.size());
    // The semicolon goes in front because the sources leave their last declaration without one;
    // otherwise the first reset would run into its value.
    with_resets.append(";").append(resets.substr(start, end - start));
    if (important) with_resets += "!important";
    start = end + 1;
  }
  with_resets += '}';
  const shorthand_block::Block block = block_of(with_resets);
  // Built from all declarations, so the merge can find the resets that the window span leaves out.
  // The window starts at index 0, hence window_length is also the index of the first declaration
  // behind it.
  const shorthand_resets::ShorthandBlock resets_index(block.declarations);
  return text_or_none(merge(block.tokens, resets_index,
                            std::span(block.declarations).first(window_length), window_length));
}

// Leaving out even one of these, animation-trigger, is enough to stop the merge, as
// MergesOnlyWhenTheOtherResetsAreDeclaredLater shows.
constexpr std::string_view ANIMATION_RESETS =
    "animation-timeline:auto;animation-range:normal;animation-trigger:none";
constexpr std::string_view TRANSITION_RESETS = "transition-behavior:normal";

std::string animation_merge(std::string_view source) {
  return merge_with_resets_after(animation_shorthand_replacement_for_declarations, source,
                                 ANIMATION_RESETS);
}

std::string transition_merge(std::string_view source) {
  return merge_with_resets_after(transition_shorthand_replacement_for_declarations, source,
                                 TRANSITION_RESETS);
}

// The shorthands reset longhands no window holds: without those declared
// again after the window, a merge would reset what another rule sets.
TEST(ShorthandMotion, MergesOnlyWhenTheOtherResetsAreDeclaredLater) {
  constexpr std::string_view animation =
      "a{animation-name:spin;animation-duration:0s;animation-timing-function:ease;"
      "animation-delay:0s;animation-iteration-count:1;animation-direction:normal;"
      "animation-fill-mode:none;animation-play-state:running}";
  constexpr std::string_view transition =
      "a{transition-property:all;transition-duration:0s;transition-timing-function:ease;"
      "transition-delay:0s}";
  EXPECT_EQ(animation_merge(animation), "animation: spin;");
  // Two of the three resets are present and only animation-trigger is missing, so a partial set
  // must not count as enough.
  EXPECT_EQ(merge_with_resets_after(animation_shorthand_replacement_for_declarations, animation,
                                    "animation-timeline:auto;animation-range:normal"),
            "none");
  EXPECT_EQ(transition_merge(transition), "transition: all;");
  // With no resets the rebuilt block is just the window, and nothing follows it.
  EXPECT_EQ(
      merge_with_resets_after(transition_shorthand_replacement_for_declarations, transition, ""),
      "none");
}

TEST(ShorthandMotion, MergesTheEightAnimationLonghands) {
  struct Case {
    std::string_view source;
    std::string expected;
  };
  // With a duration of 0s the merged value shrinks to "spin", but with 2s it is written out in
  // full, just as compress_animation_value gives no shorter form for a value with a nonzero
  // duration.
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
  // The commas inside cubic-bezier() belong to one component and do not make a list, whereas "a,
  // b" does and is refused. A duration of 1 has no unit, so it is no time and blocks the merge.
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
