#include "zavel-transform-egraph/src/occurrences.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_egraph::occurrences {
namespace {

// The answer one substring search per needle gives.
std::vector<bool> searched_one_by_one(std::string_view haystack,
                                      const std::vector<std::string_view>& needles) {
  std::vector<bool> found;
  for (std::string_view needle : needles) {
    found.push_back(haystack.find(needle) != std::string_view::npos);
  }
  return found;
}

TEST(Occurrences, FindsEveryNeedleInOnePass) {
  struct Case {
    std::string_view haystack;
    std::vector<std::string_view> needles;
  };
  const Case cases[] = {
      {"a { width: 3px }", {"3px", "calc(1px + 2px)", "width", "3px"}},
      // Needles that end inside others, found only through failure links.
      {"xabcx", {"abcd", "bc", "c", "abc", "x", "cx"}},
      {"aaaaab", {"aab", "aaab", "ab", "b", "ba", "aaaaaab"}},
      {"", {"", "a"}},
      {"abc", {}},
      {"he said ushers", {"he", "she", "his", "hers", "ushers", "shy"}},
      {".a:where(.a) .foo-bar", {":where(.a)", ":where(.a, .a)", ".foo-bar", ":is(.foo-bar)"}},
      {"\xC3\x84\xFF\x00z", {"\xFF", std::string_view("\x00z", 2), "\x84\xFF", "\xC3\xC3"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.haystack);
    EXPECT_EQ(find_occurrences(c.haystack, c.needles), searched_one_by_one(c.haystack, c.needles));
  }
}

TEST(Occurrences, AgreesWithSubstringSearchOnGeneratedTexts) {
  // Small alphabets make overlapping needles and long failure chains common.
  uint32_t seed = 12345;
  const auto next = [&seed] {
    seed = seed * 1103515245 + 12345;
    return (seed >> 16) & 0x7fff;
  };
  for (int round = 0; round < 200; ++round) {
    std::string haystack;
    for (uint32_t i = next() % 40; i > 0; --i) haystack.push_back("ab("[next() % 3]);
    std::vector<std::string> owned;
    for (uint32_t n = next() % 8; n > 0; --n) {
      std::string needle;
      for (uint32_t i = next() % 5; i > 0; --i) needle.push_back("ab("[next() % 3]);
      owned.push_back(needle);
    }
    const std::vector<std::string_view> needles(owned.begin(), owned.end());
    SCOPED_TRACE(haystack);
    EXPECT_EQ(find_occurrences(haystack, needles), searched_one_by_one(haystack, needles));
  }
}

}  // namespace
}  // namespace zavel_transform_egraph::occurrences
