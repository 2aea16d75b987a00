#include "zavel-parser/src/public_product/text_search.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace text_search_test {
namespace {

using zavel_parser::public_product::first_occurrences;

constexpr std::size_t NONE = std::string_view::npos;

// What a search per pattern gives.
std::vector<std::size_t> found_one_by_one(std::string_view text,
                                          const std::vector<std::string_view>& patterns) {
  std::vector<std::size_t> starts;
  for (const std::string_view pattern : patterns) starts.push_back(text.find(pattern));
  return starts;
}

TEST(FirstOccurrences, FindsWhereEachPatternFirstStands) {
  struct Case {
    std::string_view text;
    std::vector<std::string_view> patterns;
    std::vector<std::size_t> starts;
  };
  const Case cases[] = {
      // A name inside an earlier, longer one is found there.
      {".ab, .b, .c.ab", {"ab", "b", "c", "ab"}, {1, 2, 10, 1}},
      // A pattern that is a suffix of another ends where that one does.
      {"xabcx", {"abc", "bc", "c", "x"}, {1, 2, 3, 0}},
      // Overlaps and failures that fall back through several suffixes.
      {"aaab", {"aab", "aaab", "ab", "b"}, {1, 0, 2, 3}},
      {"abcabd", {"abd", "cab", "bd"}, {3, 2, 4}},
      // Missing, empty, longer than the text, and bytes past ASCII.
      {"abc", {"abd", "", "abcd", "\xC3\xA9"}, {NONE, 0, NONE, NONE}},
      {"x\xC3\xA9y", {"\xC3\xA9", "\xA9y"}, {1, 2}},
      {"", {"a", ""}, {NONE, 0}},
      {"abc", {}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(first_occurrences(c.text, c.patterns), c.starts);
    EXPECT_EQ(found_one_by_one(c.text, c.patterns), c.starts);
    // Five times over, the list is too long to search one pattern at a time,
    // and goes through the trie.
    std::vector<std::string_view> repeated;
    std::vector<std::size_t> repeated_starts;
    for (int copy = 0; copy < 5; ++copy) {
      repeated.insert(repeated.end(), c.patterns.begin(), c.patterns.end());
      repeated_starts.insert(repeated_starts.end(), c.starts.begin(), c.starts.end());
    }
    EXPECT_EQ(first_occurrences(c.text, repeated), repeated_starts);
  }
}

// Texts over two letters, and patterns cut from them or made at random, so
// that patterns overlap, nest and repeat as often as they can.
TEST(FirstOccurrences, AgreesWithFindOnRandomTexts) {
  std::mt19937 random(20240611);
  const auto random_text = [&](std::size_t length) {
    std::string text;
    for (std::size_t at = 0; at < length; ++at) text += static_cast<char>('a' + random() % 2);
    return text;
  };
  for (int round = 0; round < 500; ++round) {
    const std::string text = random_text(random() % 40);
    std::vector<std::string> owned;
    for (std::size_t count = random() % 12; count > 0; --count) {
      if (!text.empty() && random() % 2 == 0) {
        const std::size_t start = random() % text.size();
        owned.push_back(text.substr(start, random() % 8));
      } else {
        owned.push_back(random_text(random() % 8));
      }
    }
    const std::vector<std::string_view> patterns(owned.begin(), owned.end());
    ASSERT_EQ(first_occurrences(text, patterns), found_one_by_one(text, patterns))
        << "round " << round << " text " << text;
  }
}

}  // namespace
}  // namespace text_search_test
