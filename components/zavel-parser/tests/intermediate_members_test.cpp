#include "zavel-parser/src/public_product/intermediate_members.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <numeric>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace {

using zavel_parser::public_product::stable_name_order;

// What a stable sort of the positions by name gives.
std::vector<std::size_t> sorted_one_by_one(const std::vector<std::string_view>& names) {
  std::vector<std::size_t> order(names.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::ranges::stable_sort(order, {}, [&](std::size_t at) { return names[at]; });
  return order;
}

TEST(StableNameOrder, OrdersByTheWholeNameThenByPosition) {
  const struct {
    std::vector<std::string_view> names;
    std::vector<std::size_t> order;
  } cases[] = {
      {{}, {}},
      {{"b", "a", "b", "a"}, {1, 3, 0, 2}},
      // The same first eight bytes: the rest decides, a shorter name first.
      {{"abcdefgh-z", "abcdefgh", "abcdefgh-a"}, {1, 2, 0}},
      // A zero byte sorts after the end of a name it extends.
      {{std::string_view("ab\0", 3), "ab"}, {1, 0}},
      // Bytes from 0x80 up come after ASCII.
      {{"\xC3\xA9t\xC3\xA9", "zz", "\xC3\xA9"}, {1, 2, 0}},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(stable_name_order(c.names), c.order);
    EXPECT_EQ(sorted_one_by_one(c.names), c.order);
  }
}

// Names over three letters, many of them sharing long prefixes and repeating.
TEST(StableNameOrder, AgreesWithAStableSortOnRandomNames) {
  std::mt19937 random(20241230);
  for (int round = 0; round < 200; ++round) {
    std::vector<std::string> owned;
    for (std::size_t count = random() % 40; count > 0; --count) {
      std::string name(random() % 12, 'a');
      for (char& byte : name) byte = static_cast<char>('a' + random() % 3);
      owned.push_back(std::move(name));
    }
    const std::vector<std::string_view> names(owned.begin(), owned.end());
    ASSERT_EQ(stable_name_order(names), sorted_one_by_one(names)) << "round " << round;
  }
}

}  // namespace
