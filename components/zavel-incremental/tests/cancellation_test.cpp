/*
 * Checks the registry of cancelled keys from both ends: recording with `cancel`, taking with
 * `take_cancelled_result`, and the wholesale emptying that bounds its size. Each test case builds
 * a registry of its own, so no key carries over.
 */
#include "zavel-incremental/src/cancellation.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zavel_incremental {
namespace cancellation_test {
namespace {

TEST(IncrementalCancellationRegistry, TakesARecordedKeyOnlyOnce) {
  IncrementalCancellationRegistryV0 registry;
  registry.cancel("n:7");
  registry.cancel("n:7");
  EXPECT_EQ(registry.cancelled.size(), 1u);
  // The whole key is compared, prefix included, so a 7 recorded under "n:" is not found under
  // "s:".
  EXPECT_FALSE(registry.take_cancelled_result("s:7"));
  EXPECT_TRUE(registry.take_cancelled_result("n:7"));
  EXPECT_FALSE(registry.take_cancelled_result("n:7"));
  EXPECT_TRUE(registry.cancelled.empty());
}

TEST(IncrementalCancellationRegistry, EmptiesWholeWhenFull) {
  struct Case {
    const char* name;
    std::size_t max_entries;
    std::vector<std::string> keys;
    std::set<std::string, std::less<>> left;
  };
  std::vector<std::string> full_then_one;
  // The ids run from 1000 to 1127, so the 129th key, "n:7", is new to the set.
  for (int i = 0; i < 128; ++i) full_then_one.push_back("n:" + std::to_string(1000 + i));
  std::vector<std::string> just_full = full_then_one;
  full_then_one.push_back("n:7");
  std::set<std::string, std::less<>> all_of_just_full(just_full.begin(), just_full.end());
  // With room for 2, the third `cancel` finds two keys, drops both and then records its own.
  const Case cases[] = {
      {"128 fit by default", 128, just_full, all_of_just_full},
      {"the 129th is left alone", 128, full_then_one, {"n:7"}},
      // A key already recorded still counts as one more when the set is full.
      {"a repeat into a full set", 2, {"n:1", "n:2", "n:2"}, {"n:2"}},
      {"no room keeps the latest", 0, {"n:1", "n:2"}, {"n:2"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    IncrementalCancellationRegistryV0 registry{.max_entries = c.max_entries};
    for (const std::string& key : c.keys) registry.cancel(key);
    EXPECT_EQ(registry.cancelled, c.left);
  }
}

}  // namespace
}  // namespace cancellation_test
}  // namespace zavel_incremental
