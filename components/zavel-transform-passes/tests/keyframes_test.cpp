#include "zavel-transform-passes/src/domains/keyframes.hpp"

#include <gtest/gtest.h>

#include <string_view>

namespace zavel_transform_passes::domains::keyframes {
namespace keyframes_test {
namespace {

TEST(Keyframes, KnowsTheTwoAtKeywordsThatOpenKeyframes) {
  struct Case {
    std::string_view at_keyword;
    bool expected;
  };
  const Case cases[] = {
      {"@keyframes", true},         {"@KEYFRAMES", true},       {"@-webkit-keyframes", true},
      {"@-WebKit-Keyframes", true}, {"@-moz-keyframes", false}, {"keyframes", false},
      {"@keyframe", false},         {"@keyframes-x", false},    {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at_keyword);
    EXPECT_EQ(is_keyframes_at_keyword(c.at_keyword), c.expected);
  }
}

}  // namespace
}  // namespace keyframes_test
}  // namespace zavel_transform_passes::domains::keyframes
