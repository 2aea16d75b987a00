#include "zavel-transform-passes/src/runtime/pass_collectors.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zavel_transform_passes::runtime::pass_collectors {
namespace pass_collectors_test {
namespace {

TEST(PassCollectors, TheDefaultExpandsEveryInnerBranchAgainstEveryOuterOne) {
  const struct {
    std::string_view outer;
    std::string_view inner;
    std::optional<std::string> expanded;
  } cases[] = {
      {".a", ".b", ".a .b"},
      {".a", "&:hover", ".a:hover"},
      {".a", "> .b", ".a > .b"},
      {".a, .b", ".c, &.d", ".a .c, .a.d, .b .c, .b.d"},
      {".a", "[data-x=\"&\"] &", "[data-x=\"&\"] .a"},
      {".a", "", std::nullopt},
      {".a", ".b)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.outer) + " / " + std::string(c.inner));
    EXPECT_EQ(default_transform_pass_collectors().expand_nested_selector(c.outer, c.inner),
              c.expanded);
  }
}

}  // namespace
}  // namespace pass_collectors_test
}  // namespace zavel_transform_passes::runtime::pass_collectors
