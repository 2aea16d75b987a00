/*
 * Checks static evaluation of Sass maps at two levels. The first test calls the entry operations
 * directly, on parsed or hand-built entry lists, and compares whole lists, so the spelling and the
 * position of a key both count. The other two run tables of builtin call texts through
 * expect_builtin_call_results, which pairs a call with the text it should give. At both levels
 * std::nullopt means that no static answer exists, which is different from an empty or unchanged
 * map.
 */
#include "zavel-scss-eval/src/value_eval/map.hpp"

#include "zavel-scss-eval/tests/builtin_call.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::value_eval::map_test {
namespace {

using namespace map;
using testing::BuiltinCallCase;
using testing::expect_builtin_call_results;
using Entries = std::vector<StaticScssMapEntry>;

// The parse result is dereferenced unchecked, so pass only text that parses as a map. An empty
// optional here would be undefined behaviour, not a failed expectation.
Entries entries_of(std::string_view map) { return *collection::parse_static_scss_map_entries(map); }

TEST(MapEntryOperations, SetMergeAndRemoveByCanonicalKey) {
  // The quoted key finds the unquoted entry, which keeps its own spelling while its value goes
  // from 1 to 2.
  EXPECT_EQ(static_scss_set_map_entry(entries_of("(a: 1)"), "'a'", "2"), (Entries{{"a", "2"}}));
  EXPECT_EQ(static_scss_set_map_entry(entries_of("(a: 1)"), " b ", "2"),
            (Entries{{"a", "1"}, {"b", "2"}}));
  // A variable, a top-level colon or a blank as the value refuses the whole update, and so does a
  // colon in the key.
  EXPECT_EQ(static_scss_set_map_entry(entries_of("(a: 1)"), "b", "$x"), std::nullopt);
  EXPECT_EQ(static_scss_set_map_entry(entries_of("(a: 1)"), "b", "c: d"), std::nullopt);
  EXPECT_EQ(static_scss_set_map_entry(entries_of("(a: 1)"), "b", " "), std::nullopt);
  EXPECT_EQ(static_scss_set_map_entry(entries_of("(a: 1)"), "b:c", "2"), std::nullopt);

  // The quoted 'a' matches a, so 9 replaces 1 in the first slot, b stays where it was and the new
  // c goes to the end.
  const Entries other{{"'a'", "9"}, {"c", "3"}};
  EXPECT_EQ(static_scss_merge_map_entries(entries_of("(a: 1, b: 2)"), other),
            (Entries{{"a", "9"}, {"b", "2"}, {"c", "3"}}));
  EXPECT_EQ(static_scss_merge_map_entries(entries_of("(a: 1)"), Entries{{"$k", "1"}}),
            std::nullopt);

  EXPECT_EQ(static_scss_deep_merge_map_entries(entries_of("(a: (b: 1), x: 0)"),
                                               entries_of("('a': (c: (d: 2)), y: 1)")),
            (Entries{{"a", "(b: 1, c: (d: 2))"}, {"x", "0"}, {"y", "1"}}));
  // Maps are joined key by key just where both sides hold one; here the plain 1 gives way to the
  // incoming map.
  EXPECT_EQ(static_scss_deep_merge_map_entries(entries_of("(a: 1)"), entries_of("(a: (c: 2))")),
            (Entries{{"a", "(c: 2)"}}));
  EXPECT_EQ(static_scss_deep_merge_map_entries(Entries{{"(k", "1"}}, entries_of("(a: 1)")),
            std::nullopt);

  // Wraps 1 in as many maps as asked, so depth 2 gives "(a: (a: 1))". The depth must be at least
  // 1, since a bare 1 is no map for entries_of.
  const auto nested = [](std::size_t depth) {
    std::string map = "1";
    for (std::size_t level = 0; level < depth; ++level) map = "(a: " + map + ")";
    return entries_of(map);
  };
  // The two depths bracket the recursion limit: 200 levels still merge, while 300 give no answer.
  EXPECT_NE(static_scss_deep_merge_map_entries(nested(200), nested(200)), std::nullopt);
  EXPECT_EQ(static_scss_deep_merge_map_entries(nested(300), nested(300)), std::nullopt);

  const std::vector<std::string> a_b{"a", "b"};
  EXPECT_EQ(static_scss_deep_remove_map_entries(entries_of("(a: (b: 1, c: 2))"), a_b),
            (Entries{{"a", "(c: 2)"}}));
  // A path that runs into a plain value leaves the map as it is. A missing first key gives no
  // answer when more keys follow it, but counts as nothing to remove when it is the whole path.
  EXPECT_EQ(static_scss_deep_remove_map_entries(entries_of("(a: 1)"), a_b), (Entries{{"a", "1"}}));
  EXPECT_EQ(static_scss_deep_remove_map_entries(entries_of("(x: 1)"), a_b), std::nullopt);
  EXPECT_EQ(static_scss_deep_remove_map_entries(entries_of("(x: 1)"), {{"a"}}),
            (Entries{{"x", "1"}}));
  EXPECT_EQ(static_scss_deep_remove_map_entries(Entries{{"a", "(b"}}, a_b), std::nullopt);
  EXPECT_EQ(static_scss_deep_remove_map_entries(entries_of("(a: 1)"), {}), std::nullopt);
}

TEST(MapBuiltins, ReadValuesKeysAndPresence) {
  // A failed lookup gives no answer, whereas a failed presence test is a definite "false", even
  // for x, which is no map. Keys come back in their written spelling, so 'b' keeps its quotes, and
  // A does not match a.
  const BuiltinCallCase cases[] = {
      {"map-get((a: 1, b: 2), b)", "2"},
      {"map-get(('a': 1), a)", "1"},
      {"map.get((a: (b: 1)), a, b)", "1"},
      {"map-get((a: (b: 1)), a, b)", "1"},
      {"map-get((a: 1), c)", std::nullopt},
      {"map-get((a: 1), a, b)", std::nullopt},
      {"map-get((A: 1), a)", std::nullopt},
      {"map-get((a: 1))", std::nullopt},
      {"map-has-key((a: 1), c)", "false"},
      {"map-has-key(x, a)", "false"},
      {"map.has-key((a: (b: 1)), a, b)", "true"},
      {"map.has-key((a: 1), a, b)", "false"},
      {"map-has-key((a: 1), $k)", std::nullopt},
      {"map-keys((a: 1, 'b': 2))", "(a, 'b')"},
      {"map.values((a: 1, b: x y))", "(1, x y)"},
      {"map-values((a: x y))", std::nullopt},
      {"map-keys((a: 1))", "(a)"},
      {"map-values(())", "()"},
      {"map-keys(a b)", std::nullopt},
  };
  expect_builtin_call_results(cases);
}

TEST(MapBuiltins, UpdateMapsAlongKeyPaths) {
  // Setting through a path replaces a plain value on the way with a map: a, b, 2 on "(a: 1)" gives
  // "(a: (b: 2))". Removing ignores absent keys such as z, and removing the last entry leaves
  // "()".
  const BuiltinCallCase cases[] = {
      {"map-merge((a: 1, b: 2), (b: 3, c: 4))", "(a: 1, b: 3, c: 4)"},
      {"map.merge((a: (b: 1)), a, (c: 2))", "(a: (b: 1, c: 2))"},
      {"map.merge((a: 1), x y)", std::nullopt},
      {"map-remove((a: 1, b: 2), a)", "(b: 2)"},
      {"map-remove((a: 1), a)", "()"},
      {"map.remove((a: 1, b: 2, c: 3), 'c', a, z)", "(b: 2)"},
      {"map-remove((a: 1), $k)", std::nullopt},
      {"map.deep-merge((a: (b: 1)), (a: (c: 2)))", "(a: (b: 1, c: 2))"},
      {"map.deep-merge((a: 1), (a: (c: 2)))", "(a: (c: 2))"},
      {"map.deep-merge((a: 1), (b: 2), (c: 3))", std::nullopt},
      {"map.deep-remove((a: (b: 1, c: 2)), a, b)", "(a: (c: 2))"},
      {"map.deep-remove((a: 1), a, b)", "(a: 1)"},
      {"map.set((a: 1), b, 2)", "(a: 1, b: 2)"},
      {"map.set((a: 1), a, 2)", "(a: 2)"},
      {"map.set((a: 1), a, b, 2)", "(a: (b: 2))"},
      {"map.set((a: (b: 1)), a, c, 2)", "(a: (b: 1, c: 2))"},
      {"map.set((a: 1), b, $v)", std::nullopt},
      {"map.set(a, b, 2)", std::nullopt},
  };
  expect_builtin_call_results(cases);
}

}  // namespace
}  // namespace zavel_scss_eval::value_eval::map_test
