/*
 * Checks the helpers that read SCSS lists, maps and arguments as plain text, mostly through tables
 * of input and expected result. The checks go from the scanners for quotes and brackets, through
 * splitting at top level, to map entries that are parsed, looked up and updated. An empty optional
 * means the text could not be read with certainty, which differs from an empty list, map or
 * string. Tests share no state, and SCOPED_TRACE names the failing row of a table.
 */
#include "zavel-scss-eval/src/value_eval/collection.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::value_eval::collection_test {
namespace {

using namespace collection;
using Items = std::optional<std::vector<std::string>>;
using Entries = std::vector<StaticScssMapEntry>;

TEST(StaticScssCollection, ScansOverStringsAndGroups) {
  // The scanners return the index just past the closing character. Here the quote at index 3 is
  // escaped, so the string closes at index 5 and the result is 6.
  EXPECT_EQ(static_scss_quoted_value_end(R"("a\"b" c)", 0, '"'), 6u);
  EXPECT_EQ(static_scss_quoted_value_end(R"("a'b)", 0, '"'), std::nullopt);
  EXPECT_EQ(static_scss_quoted_value_end(R"("a\)", 0, '"'), std::nullopt);
  // Only the given pair of brackets is counted, so the "]" is passed over. In the next check the
  // ")" inside quotes does not count either, and the outer group closes at index 10, giving 11.
  EXPECT_EQ(static_scss_balanced_value_end("(a ] b) c", 0, '(', ')'), 7u);
  EXPECT_EQ(static_scss_balanced_value_end("(a ')' (b)) c", 0, '(', ')'), 11u);
  EXPECT_EQ(static_scss_balanced_value_end("(a (b)", 0, '(', ')'), std::nullopt);
  // One step crosses a whole group, here from 0 to 6. A stray closer or the end of the text gives
  // nothing.
  EXPECT_EQ(static_scss_next_value_index("[a, b] c", 0), 6u);
  EXPECT_EQ(static_scss_next_value_index("{a}", 0), 1u);  // braces are plain text
  EXPECT_EQ(static_scss_next_value_index(")", 0), std::nullopt);
  EXPECT_EQ(static_scss_next_value_index("a", 1), std::nullopt);

  // The search stops at its first match, so "a: (b" is Found at 1 although its group never closes.
  // In "a) b: c" the stray closer comes before the colon, which makes the text Unbalanced.
  const struct {
    std::string_view text;
    TopLevelSeparator expected;
  } searches[] = {
      {"a: (b: c)", {.search = TopLevelSearch::Found, .position = 1}},
      {"(a: b) 'c:d'", {.search = TopLevelSearch::NotFound}},
      {"a) b: c", {.search = TopLevelSearch::Unbalanced}},
      {"a: (b", {.search = TopLevelSearch::Found, .position = 1}},
  };
  for (const auto& c : searches) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(static_scss_top_level_separator_index(c.text, ':'), c.expected);
  }
}

TEST(StaticScssCollection, SplitsListsAtTopLevelOnly) {
  // An empty item refuses the whole list, whether it is leading, trailing or in the middle, and so
  // does an empty text. Splitting at whitespace differs: an empty text gives an empty list there,
  // and runs of spaces count as one separator.
  const struct {
    std::string_view text;
    Items expected;
  } commas[] = {
      {"a, (b, c), 'd, e'", Items({"a", "(b, c)", "'d, e'"})},
      {" a ", Items({"a"})},
      {"a,,b", std::nullopt},
      {"a,", std::nullopt},
      {",a", std::nullopt},
      {"", std::nullopt},
      {"a, 'b", std::nullopt},
      {"a, b)", std::nullopt},
  };
  for (const auto& c : commas) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(split_static_scss_top_level(c.text, collection::ListSeparator::Comma), c.expected);
  }
  const struct {
    std::string_view text;
    Items expected;
  } spaces[] = {
      {"  a   b  ", Items({"a", "b"})},
      {"a\t(b c)\n'd e'", Items({"a", "(b c)", "'d e'"})},
      {"a\vb", Items({"a\vb"})},  // the vertical tab separates nothing
      {"", Items(std::vector<std::string>{})},
      {"a \"b", std::nullopt},
  };
  for (const auto& c : spaces) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(split_static_scss_top_level_whitespace(c.text), c.expected);
  }
}

TEST(StaticScssCollection, OuterContainerAndListSeparator) {
  EXPECT_EQ(strip_static_scss_outer_container(" ( a b ) "), "a b");
  EXPECT_EQ(strip_static_scss_outer_container("[a]"), "a");
  EXPECT_EQ(strip_static_scss_outer_container("()"), "");
  // The first bracket must close at the very end of the text. Here it closes after "a", so the two
  // groups are not one container.
  EXPECT_EQ(strip_static_scss_outer_container("(a) (b)"), std::nullopt);
  EXPECT_EQ(strip_static_scss_outer_container("(a]"), std::nullopt);

  // A lone variable gives nothing, but "$a, $b" is a comma list because its separator is visible.
  // One outer container is looked through, while in "(a, b) (c, d)" the commas are nested and the
  // space decides.
  const struct {
    std::string_view text;
    std::optional<std::string_view> expected;
  } cases[] = {
      {"a, b c", "comma"},     {"a / b", "slash"},         {"a b", "space"},
      {"(a b)", "space"},      {"[a b]", "space"},         {"a", "space"},
      {"()", std::nullopt},    {"", std::nullopt},         {"$a", std::nullopt},
      {"$a, $b", "comma"},     {"a:b", std::nullopt},      {"a: b", "space"},
      {"(a, b", std::nullopt}, {"(a, b) (c, d)", "space"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(static_scss_list_separator(c.text), c.expected);
  }
}

TEST(StaticScssCollection, NamedArgumentsAndRendering) {
  using Kind = StaticScssArgument::Kind;
  // The name is expected without its "$" and the value trimmed. A top-level colon without a "$"
  // name before it makes the argument Malformed, not Positional, while a colon inside quotes is
  // plain text.
  const struct {
    std::string_view text;
    StaticScssArgument expected;
  } cases[] = {
      {"$name: 10px", {.kind = Kind::Named, .name = "name", .value = "10px"}},
      {" $a_b : (c: d) ", {.kind = Kind::Named, .name = "a_b", .value = "(c: d)"}},
      {"10px", {.kind = Kind::Positional}},
      {"'a:b'", {.kind = Kind::Positional}},
      {"$: 1", {.kind = Kind::Malformed}},
      {"$a:", {.kind = Kind::Malformed}},
      {"a: 1", {.kind = Kind::Malformed}},
      {"a) b", {.kind = Kind::Malformed}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(static_scss_named_argument(c.text), c.expected);
  }
  EXPECT_EQ(static_scss_render_comma_list(std::vector<std::string>{}), "()");
  EXPECT_EQ(static_scss_render_comma_list(std::vector<std::string>{"a", "b", "c"}), "(a, b, c)");
  EXPECT_EQ(static_scss_render_map_entries(Entries{}), "()");
  EXPECT_EQ(static_scss_render_map_entries(Entries{{"a", "1"}, {"'b'", "(c: 2)"}}),
            "(a: 1, 'b': (c: 2))");
}

TEST(StaticScssCollection, MapKeysCompareWithoutOneLayerOfQuotes) {
  EXPECT_EQ(canonical_static_scss_map_key("'a'"), "a");
  EXPECT_EQ(canonical_static_scss_map_key(R"( "a" )"), "a");
  EXPECT_EQ(canonical_static_scss_map_key("a"), "a");
  EXPECT_EQ(canonical_static_scss_map_key("A"), "A");
  // Only the outer quotes go; the escape inside stays as written, so keys compare by spelling and
  // not by decoded text.
  EXPECT_EQ(canonical_static_scss_map_key(R"('a\'')"), R"(a\')");
  EXPECT_EQ(canonical_static_scss_map_key(":"), std::nullopt);
  EXPECT_EQ(canonical_static_scss_map_key("a:b"), std::nullopt);
  EXPECT_EQ(canonical_static_scss_map_key("$a"), std::nullopt);
  EXPECT_EQ(canonical_static_scss_map_key(" "), std::nullopt);
  EXPECT_EQ(static_scss_comparable_collection_value("'1px'"), "1px");
  EXPECT_TRUE(static_scss_collection_member_is_static(" a b "));
  EXPECT_FALSE(static_scss_collection_member_is_static("(a"));
  EXPECT_FALSE(static_scss_collection_member_is_static("a: b"));
}

TEST(StaticScssCollection, ParsesMapLiteralsAndLooksKeysUp) {
  const struct {
    std::string_view text;
    std::optional<Entries> expected;
  } cases[] = {
      {"(a: 1, b: (c: 2))", Entries{{"a", "1"}, {"b", "(c: 2)"}}},
      {"[a: 1]", Entries{{"a", "1"}}},
      {"( )", Entries{}},
      {"('a': x, a: y)", Entries{{"'a'", "x"}, {"a", "y"}}},
      {"(a: 1,)", std::nullopt},
      {"(a: $x)", std::nullopt},
      {"($a: x)", std::nullopt},
      {"(a: b: c)", std::nullopt},
      {"a: 1", std::nullopt},
      {"(a 1)", std::nullopt},
      {"(: 1)", std::nullopt},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_static_scss_map_entries(c.text), c.expected);
  }
  // With equal keys the first entry wins, so the result is "x" and not "y".
  EXPECT_EQ(static_scss_map_entry_value("('a': x, a: y)", "a"), "x");
  EXPECT_EQ(static_scss_map_entry_value("(a: x)", "b"), std::nullopt);
  EXPECT_TRUE(static_scss_map_contains_key("(\"k\": 1)", "k"));
  // The trailing comma makes the map unreadable, and the answer is then false, just as for an
  // absent key.
  EXPECT_FALSE(static_scss_map_contains_key("(k: 1,)", "k"));

  // The key "(b" has no canonical form. Looking up "a" succeeds before reaching it, but "c" stays
  // Unknown because the unreadable key comes first and might be equal. NotFound needs readable
  // keys throughout.
  const Entries with_unknown{{"a", "1"}, {"(b", "2"}, {"c", "3"}};
  EXPECT_EQ(static_scss_map_entry_index(with_unknown, "a"),
            (MapEntryLookup{.kind = MapEntryLookup::Kind::Found, .index = 0}));
  EXPECT_EQ(static_scss_map_entry_index(with_unknown, "c").kind, MapEntryLookup::Kind::Unknown);
  EXPECT_EQ(static_scss_map_entry_index(Entries{{"a", "1"}}, "z").kind,
            MapEntryLookup::Kind::NotFound);
}

TEST(StaticScssCollection, SetsAndMergesEntriesAlongAPathOfKeys) {
  // Dereferences the parse result unchecked, so the text must parse. Rows with "$x" or an unclosed
  // group build their Entries directly, since the parser refuses such text.
  const auto entries_of = [](std::string_view map) { return *parse_static_scss_map_entries(map); };
  const std::vector<std::string> path_a{"a"};
  // Each row sets "b" to 1 in the map under "a". A missing "a" is appended, and a plain value such
  // as 5 is replaced by a new map. An existing entry keeps its position and key spelling, and its
  // neighbours such as "c: 3" survive. A value or key that cannot be read refuses the update,
  // because what it holds is unknown.
  const struct {
    Entries entries;
    std::optional<Entries> expected;
  } set_b_along_a[] = {
      {entries_of("(x: 0)"), Entries{{"x", "0"}, {"a", "(b: 1)"}}},
      {entries_of("(a: 5)"), Entries{{"a", "(b: 1)"}}},
      {entries_of("(a: (b: 2, c: 3))"), Entries{{"a", "(b: 1, c: 3)"}}},
      {entries_of("('a': (b: 2))"), Entries{{"'a'", "(b: 1)"}}},
      {Entries{{"a", "$x"}}, std::nullopt},
      {Entries{{"a", "(b"}}, std::nullopt},
      {Entries{{"(x", "0"}}, std::nullopt},
  };
  for (const auto& c : set_b_along_a) {
    SCOPED_TRACE(static_scss_render_map_entries(c.entries));
    EXPECT_EQ(static_scss_update_nested_map_entries(c.entries, path_a, "b", " 1 "), c.expected);
  }
  // Path keys match without their quotes, so "'b'" finds the entry "b" and the result keeps the
  // unquoted spelling.
  const std::vector<std::string> path_a_b{"a", "'b'"};
  EXPECT_EQ(
      static_scss_update_nested_map_entries(entries_of("(a: (b: (c: 1)))"), path_a_b, "d", "2"),
      (Entries{{"a", "(b: (c: 1, d: 2))"}}));

  // This overload takes entries to merge instead of one key and value. As "a" is missing, they
  // become its new map, with the quotes of "'a'" kept.
  const Entries other{{"'a'", "9"}, {"c", "3"}};
  EXPECT_EQ(static_scss_update_nested_map_entries(entries_of("(x: 0)"), path_a, other),
            (Entries{{"x", "0"}, {"a", "('a': 9, c: 3)"}}));
}

}  // namespace
}  // namespace zavel_scss_eval::value_eval::collection_test
