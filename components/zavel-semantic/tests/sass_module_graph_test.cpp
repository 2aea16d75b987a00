/*
 * Checks which Sass symbols a stylesheet can see through its @use, @forward and @import edges. The
 * first tests cover the text rules that the graph rests on: name folding, forward prefixes, show
 * and hide filters, and reading module rules out of source by position. The later ones build edges
 * and declared members by hand, let a fake resolver answer for modules outside the graph, and walk
 * from one style path. Most tests loop over a table of cases and put the row into SCOPED_TRACE, so
 * a failure says which row broke. Graph results are flattened to strings in the order the result
 * yields them, so expected lists depend on that order.
 */
#include "zavel-semantic/src/sass_module_graph.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_semantic::sass_module_graph {
namespace {

using Prefix = std::optional<std::string>;

// Underscores fold one for one: "a__b" becomes "a--b", and "a_b" keeps a separator, so it never
// meets "ab". Rows marked false matter as much as the true ones, since the two keys must then
// differ.
TEST(SassNames, FoldHyphenAndUnderscoreButKeepCase) {
  struct Case {
    std::string_view left;
    std::string_view right;
    bool same_key;
  };
  const Case cases[] = {
      {"brand_color", "brand-color", true},
      {"Brand-Color", "brand-color", false},
      {"a__b", "a--b", true},
      {"a_b", "ab", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " vs " + std::string(c.right));
    EXPECT_EQ(sass_symbol_key("variable", std::nullopt, std::string(c.left)) ==
                  sass_symbol_key("variable", std::nullopt, std::string(c.right)),
              c.same_key);
  }
  // Folding leaves the dollar sign in place; removing it is a separate step that the next test
  // covers.
  EXPECT_EQ(fold_sass_symbol_name("$brand_color"), "$brand-color");
}

// Trimming comes first, then one dollar is dropped, then the rest is compared folded. "
// $brand_color " goes to "$brand_color", then "brand_color", which equals "brand-color". "$$x"
// keeps one dollar after this and so differs from "x".
TEST(SassNames, VariableNamesCompareTrimmedWithoutOneDollar) {
  struct Case {
    std::string_view left;
    std::string_view right;
    bool equal;
  };
  const Case cases[] = {
      {"  $brand_color ", "brand-color", true},
      {"\u00a0$a\u3000", "a", true},  // non-ASCII white space trims too
      {"$$x", "x", false},
      {"$$x", "$x", false},  // "$x" against "x"
      {"$ x", "x", false},   // the rest is not trimmed again
      {"$A", "a", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.left) + " vs " + std::string(c.right));
    EXPECT_EQ(sass_variable_names_equal(c.left, c.right), c.equal);
  }
}

// A pattern with stars has the name put in place of each star, so "a*b*" with "z" gives "azbz". A
// pattern without a star goes in front of the name, and no pattern leaves the name as it is.
TEST(SassForwardPrefix, ReplacesEveryStarOrPrepends) {
  struct Case {
    Prefix prefix;
    std::string_view name;
    std::string_view exposed;
  };
  const Case cases[] = {
      {std::nullopt, "a", "a"},
      {"x-", "a", "x-a"},
      {"*-x", "a", "a-x"},
      {"a*b*", "z", "azbz"},
      {"theme-*", "primary", "theme-primary"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix.value_or("(none)"));
    EXPECT_EQ(apply_sass_forward_prefix(c.prefix, c.name), c.exposed);
  }
}

// The sigil limits the kind only in part: "$size" also matches a mixin, while "@size" does not
// match a variable. The prefix is applied to the member before comparing, so under "t-*" the
// member "color" is matched by "t-color" and not by "color".
TEST(SassForwardFilter, MatchesExposedNamesWithSigilsByKind) {
  struct Case {
    std::string_view filter;
    Prefix prefix;
    std::string_view kind;
    std::string_view name;
    bool matches;
  };
  const Case cases[] = {
      {"$size", std::nullopt, "variable", "size", true},
      {"$size", std::nullopt, "mixin", "size", true},
      {"@size", std::nullopt, "mixin", "size", true},
      {"@size", std::nullopt, "variable", "size", false},
      {"$$size", std::nullopt, "function", "size", true},
      {"size", std::nullopt, "variable", "size", true},
      {"t-color", "t-*", "variable", "color", true},
      {"$t-color", "t-*", "variable", "color", true},
      {"color", "t-*", "variable", "color", false},     // the filter sees the exposed name
      {"$t_color", "t-*", "variable", "color", false},  // exact bytes, no folding
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.filter) + " " + std::string(c.kind) + " " + std::string(c.name));
    EXPECT_EQ(sass_forward_filter_name_matches_symbol(c.filter, c.prefix, c.kind, c.name),
              c.matches);
  }
}

// An empty list is meaningful: show with no names lets nothing through, and hide with no names
// hides nothing. A missing or unknown filter kind allows the member even when its name is listed.
TEST(SassForwardFilter, ShowAndHideJudgeTheExposedName) {
  struct Case {
    std::optional<std::string_view> filter_kind;
    std::vector<std::string> names;
    Prefix prefix;
    std::string_view kind;
    std::string_view member;
    bool allowed;
  };
  const Case cases[] = {
      {"show", {"t-color"}, "t-*", "variable", "color", true},
      {"show", {"t-color"}, "t-*", "variable", "size", false},
      {"hide", {"t-color"}, "t-*", "variable", "color", false},
      {"hide", {"t-color"}, "t-*", "variable", "size", true},
      {"show", {"$size"}, std::nullopt, "mixin", "size", true},
      {"show", {"@size"}, std::nullopt, "variable", "size", false},
      {"show", {}, std::nullopt, "variable", "size", false},
      {"hide", {}, std::nullopt, "variable", "size", true},
      {std::nullopt, {"size"}, std::nullopt, "variable", "size", true},
      {"except", {"size"}, std::nullopt, "variable", "size", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.filter_kind.value_or("(none)")) + " " + std::string(c.member));
    // Designated initializers must follow the declaration order of the fields, so reordering the
    // struct means reordering these lines too.
    const SassModuleGraphEdgeFactV0 edge{.kind = "sassForward",
                                         .forward_prefix = c.prefix,
                                         .visibility_filter_kind = c.filter_kind,
                                         .visibility_filter_names = c.names};
    EXPECT_EQ(sass_forward_visibility_allows(edge, c.kind, c.member), c.allowed);
  }
}

// The ordinal starts at zero and counts only rules with the requested keyword: in "@use 'a';
// @forward 'b';" the forward has ordinal 0. The keyword matches in either case, and the returned
// text keeps the original spelling and includes the semicolon.
TEST(SassModuleRuleAtOrdinal, CountsTopLevelStatementsNamingASource) {
  struct Case {
    std::string_view source;
    std::string_view keyword;
    uint64_t ordinal;
    std::optional<std::string_view> rule;
  };
  const Case cases[] = {
      {"@use 'a';\n@use \"b\" as b;", "@use", 1, "@use \"b\" as b;"},
      {"@USE 'a';", "@use", 0, "@USE 'a';"},
      {"@use 'a'; @forward 'b';", "@forward", 0, "@forward 'b';"},
      {"@forward url(x.scss);", "@forward", 0, "@forward url(x.scss);"},
      // Inside a block, not counted.
      {".a { @forward 'x'; }\n@forward 'y';", "@forward", 0, "@forward 'y';"},
      // Neither quoted nor a url: skipped.
      {"@forward x;\n@forward 'y';", "@forward", 0, "@forward 'y';"},
      // A block rule is not a statement.
      {"@forward 'x' { }\n@forward 'y';", "@forward", 0, "@forward 'y';"},
      // No closing semicolon at the end of the file.
      {"@forward 'y'", "@forward", 0, std::nullopt},
      {"@use 'a';", "@use", 1, std::nullopt},
      {"", "@use", 0, std::nullopt},
      // A stray closing brace does not make the depth negative.
      {"} @use 'a';", "@use", 0, "@use 'a';"},
      {"@use 'a' with ($x: 1);", "@use", 0, "@use 'a' with ($x: 1);"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(sass_module_rule_source_at_ordinal(c.source, c.keyword, c.ordinal), c.rule);
  }
}

// The run is 900,000 characters long and ends in a brace, so none of its keywords starts a
// statement. Scanning ahead afresh from each keyword would cost about 45 billion steps, which
// would show as a test that barely finishes.
TEST(SassModuleRuleAtOrdinal, StaysLinearOnRunsOfKeywordsBeforeABrace) {
  std::string source;
  for (int i = 0; i < 100000; ++i) source += "@forward ";
  source += "{ } @forward 'x';";
  EXPECT_EQ(sass_module_rule_source_at_ordinal(source, "@forward", 0), "@forward 'x';");
}

// A usable pattern contains a star and does not start with a dollar; "theme-" and "$theme-*" both
// give nothing. An unfinished rule gives nothing either, in line with the ordinal lookup, which
// wants a closing semicolon.
TEST(SassForwardPrefixAtOrdinal, ReadsThePatternAfterAs) {
  struct Case {
    std::string_view source;
    uint64_t ordinal;
    Prefix prefix;
  };
  const Case cases[] = {
      {"@forward 'theme' as theme-* hide $secret;", 0, "theme-*"},
      {"@forward 'src' AS list-* WITH ($a: 1);", 0, "list-*"},
      {"@forward 'a' as a_*_b show x;", 0, "a_*_b"},
      {"@forward 'a';\n@forward 'b' as b-*;", 1, "b-*"},
      {"@forward 'a' as $theme-*;", 0, std::nullopt},
      {"@forward 'a' as theme-;", 0, std::nullopt},
      {"@forward 'a' as;", 0, std::nullopt},
      {"@forward 'a' show as;", 0, std::nullopt},
      {"@forward 'a';", 0, std::nullopt},
      {"@forward 'a' as t-*", 0, std::nullopt},  // never finished
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(derive_sass_forward_export_prefix_at_ordinal(c.source, c.ordinal), c.prefix);
  }
}

// Works backwards from an exposed name. " $t_a_b " is trimmed, loses its dollar and folds to
// "t-a-b"; taking "t-" off leaves "a-b", so the result is the folded spelling. Under "t-*-x",
// "t--x" leaves an empty middle, and "t-x" has three characters where the two ends need four. Both
// give nothing.
TEST(SassForwardInternalName, StripsThePrefixAroundTheStar) {
  struct Case {
    std::string_view exposed;
    Prefix prefix;
    std::optional<std::string> internal;
  };
  const Case cases[] = {
      {"$theme-primary", "theme-*", "primary"},
      {"$primary", "theme-*", std::nullopt},
      {"$t-a-x", "t-*-x", "a"},
      {"$t--x", "t-*-x", std::nullopt},
      {"$t-x", "t-*-x", std::nullopt},  // before and after would overlap
      {" $t_a_b ", "t-*", "a-b"},
      {"$a", std::nullopt, "a"},
      {"$x-a", "x-", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.exposed);
    EXPECT_EQ(sass_forward_internal_variable_name_for_exposed_name(c.exposed, c.prefix),
              c.internal);
  }
}

TEST(SassForwardExports, FilterThenPrefixVariableMaps) {
  const SassVariableValues exports{{"primary", "red"}, {"gap_size", "4px"}, {"secret", "1"}};
  struct Case {
    std::optional<std::string_view> kind;
    std::vector<std::string> names;
    Prefix prefix;
    SassVariableValues expected;
  };
  const Case cases[] = {
      {"show", {"$gap-size", "primary"}, "t-*", {{"t-gap_size", "4px"}, {"t-primary", "red"}}},
      {"hide", {"$secret"}, std::nullopt, {{"gap_size", "4px"}, {"primary", "red"}}},
      {std::nullopt,
       {"$secret"},
       "*-x",
       {{"gap_size-x", "4px"}, {"primary-x", "red"}, {"secret-x", "1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.kind.value_or("(none)"));
    // The filter has to run first because its names are the unprefixed ones: after prefixing,
    // "primary" would be compared with "t-primary" and the show row would lose it. Names compare
    // folded here, so "$gap-size" selects "gap_size", while the exported key keeps its underscore.
    EXPECT_EQ(prefix_sass_forward_exports(filter_sass_forward_exports(exports, c.kind, c.names),
                                          c.prefix),
              c.expected);
  }
}

// What the diagnostics would answer: a fixed table per external source and
// per built-in module.
struct FakeResolver {
  std::map<std::string, SassExportedMembers> external;
  // The transparent comparator lets find take a string_view without building a std::string first.
  std::map<std::string, SassExportedMembers, std::less<>> builtin;

  // An unlisted source answers with an empty set, so a test needs entries only for modules that
  // should contribute members.
  SassExportedMembers external_module_exports(const SassModuleGraphEdgeFactV0& edge) const {
    const auto found = external.find(edge.source);
    return found == external.end() ? SassExportedMembers{} : found->second;
  }
  SassExportedMembers builtin_sass_symbol_exports(std::string_view module) const {
    const auto found = builtin.find(module);
    return found == builtin.end() ? SassExportedMembers{} : found->second;
  }
};
// Checks the fake against the resolver requirements at compile time, so a changed signature is
// reported here and not deep inside a template.
static_assert(SassModuleVisibleSymbolsResolverV0<FakeResolver>);

SassModuleGraphEdgeFactV0 resolved(std::string from, std::string_view kind, std::string target) {
  // Braced initializers run from left to right, so the source string is built from target before
  // target is moved into the resolved path. Swapping those two would read a moved-from string.
  return {.from_style_path = std::move(from),
          .source = "./" + target,
          .kind = kind,
          .status = "resolved",
          .resolved_style_path = std::move(target)};
}

// Kind and name of the namespace are passed separately so that a test can build an alias edge with
// no name, which a wildcard helper alone could not express.
SassModuleGraphEdgeFactV0 use(std::string from, std::string target, std::string_view namespace_kind,
                              std::optional<std::string> namespace_name) {
  SassModuleGraphEdgeFactV0 edge = resolved(std::move(from), "sassUse", std::move(target));
  edge.namespace_kind = namespace_kind;
  edge.namespace_name = std::move(namespace_name);
  return edge;
}

// "namespace.kind:name" per key, "kind:name" without a namespace.
std::vector<std::string> key_rows(const std::set<SassSymbolKeyV0>& keys) {
  std::vector<std::string> rows;
  for (const SassSymbolKeyV0& key : keys) {
    // Rows come out by kind first, then by namespace with the bare ones ahead, which is why
    // "variable:own-color" precedes "ix.variable:t-color" in the expected lists.
    rows.push_back((key.namespace_name ? *key.namespace_name + "." : "") + std::string(key.kind) +
                   ":" + key.name);
  }
  return rows;
}

// Member names keep their declared spelling, as in "mixin:from_b", while the symbol keys of the
// same member show "from-b".
std::vector<std::string> member_rows(const SassExportedMembers& members) {
  std::vector<std::string> rows;
  for (const SassExportedMemberV0& member : members) {
    rows.push_back(std::string(member.kind) + ":" + member.name);
  }
  return rows;
}

TEST(SassVisibleSymbols, NamespacesForwardsAndImports) {
  const SassDeclaredMemberTable declared{
      {"main", {{"variable", "own_color"}}},
      {"theme", {{"variable", "color"}, {"variable", "size"}, {"mixin", "pad"}}},
      {"index", {{"function", "helper"}}},
      {"legacy", {{"placeholder", "base"}}},
      {"private", {{"variable", "hidden"}}},
  };
  SassModuleGraphEdgeFactV0 forward = resolved("index", "sassForward", "theme");
  forward.forward_prefix = "t-*";
  forward.visibility_filter_kind = "show";
  // The filter lists exposed names. Of the three members of theme, "t-color" and "t-pad" pass, and
  // size is dropped because it is exposed as "t-size".
  forward.visibility_filter_names = {"t-color", "t-pad"};
  SassModuleGraphEdgeFactV0 math{.from_style_path = "main",
                                 .source = "sass:math",
                                 .kind = "sassUse",
                                 .status = "external",
                                 .namespace_kind = "default",
                                 .namespace_name = "math"};
  SassModuleGraphEdgeFactV0 wild_math = math;
  wild_math.namespace_kind = "wildcard";
  wild_math.namespace_name.reset();
  wild_math.from_style_path = "other";
  const std::vector<SassModuleGraphEdgeFactV0> edges{
      math,
      wild_math,
      use("main", "index", "alias", "ix"),
      resolved("main", "sassImport", "legacy"),
      // Forwarded members are not visible where they are forwarded...
      resolved("main", "sassForward", "theme"),
      forward,
      // ...and a use is not passed on.
      use("index", "private", "default", "private"),
      // An unresolved edge and a use without namespace text add nothing.
      {.from_style_path = "main", .source = "./gone", .kind = "sassImport", .status = "unresolved"},
      use("main", "theme", "alias", std::nullopt),
      {.from_style_path = "main",
       .source = "pkg",
       .kind = "sassUse",
       .status = "external",
       .namespace_kind = "default",
       .namespace_name = "pkg"},
  };
  FakeResolver resolver;
  // The table is keyed "math" although the edge source is "sass:math", so the collector must
  // remove the scheme before asking the resolver.
  resolver.builtin["math"] = {{"function", "div"}, {"variable", "pi"}};
  resolver.external["pkg"] = {{"mixin", "reset_all"}};

  EXPECT_EQ(
      key_rows(collect_visible_sass_symbol_keys("main", edges, declared, resolver)),
      (std::vector<std::string>{"ix.function:helper", "math.function:div", "ix.mixin:t-pad",
                                "pkg.mixin:reset-all", "placeholder:base", "variable:own-color",
                                "ix.variable:t-color", "math.variable:pi"}));
  // This path has no entry in the declared table, which counts as having no members of its own.
  // The wildcard use brings in the same math members without a namespace, and nothing from the
  // edges of main leaks in.
  EXPECT_EQ(key_rows(collect_visible_sass_symbol_keys("other", edges, declared, resolver)),
            (std::vector<std::string>{"function:div", "variable:pi"}));
}

TEST(SassVisibleSymbols, ForwardCyclesEndAndKeepBothSides) {
  const SassDeclaredMemberTable declared{
      {"a", {{"variable", "from_a"}}},
      {"b", {{"mixin", "from_b"}}},
  };
  SassModuleGraphEdgeFactV0 b_to_a = resolved("b", "sassForward", "a");
  // The prefix sits on one side of the cycle only, so a member that went round through b would be
  // recognisable as "b-from_a". Starting from a, that name must not appear.
  b_to_a.forward_prefix = "b-*";
  const std::vector<SassModuleGraphEdgeFactV0> edges{
      resolved("a", "sassForward", "b"),
      b_to_a,
      use("main", "a", "wildcard", std::nullopt),
  };
  const FakeResolver resolver;
  EXPECT_EQ(key_rows(collect_visible_sass_symbol_keys("main", edges, declared, resolver)),
            (std::vector<std::string>{"mixin:from-b", "variable:from-a"}));

  // Through b alone, a's members come back prefixed, and a's forward of b is
  // cut where the chain returns to b.
  std::set<std::string> expanding;
  // The set holds the modules now being expanded, and this call has to take out again what it put
  // in, hence the check that it ends empty.
  EXPECT_EQ(member_rows(exported_sass_symbol_keys_for_edge(
                use("main", "b", "wildcard", std::nullopt), edges, declared, resolver, expanding)),
            (std::vector<std::string>{"mixin:from_b", "variable:b-from_a"}));
  EXPECT_TRUE(expanding.empty());

  // A module the caller is already expanding gives nothing and stays listed.
  expanding.insert("a");
  EXPECT_TRUE(exported_sass_symbol_keys_for_edge(resolved("x", "sassForward", "a"), edges, declared,
                                                 resolver, expanding)
                  .empty());
  // The entry belongs to the caller, so the call may not erase it on its way out.
  EXPECT_EQ(expanding, std::set<std::string>{"a"});
}

TEST(SassVisibleSymbols, LongChainsAndDiamondsNeedNeitherDeepStackNorPathCounts) {
  constexpr int MODULES = 100000;
  SassDeclaredMemberTable declared;
  std::vector<SassModuleGraphEdgeFactV0> edges;
  for (int i = 0; i < MODULES; ++i) {
    const std::string name = "m" + std::to_string(i);
    // Only three names are spread over all the modules, so the expected result stays at three keys
    // while the walk still has to cope with a chain of 100,000 forwards, too long for one stack
    // frame per module.
    declared[name] = {{"variable", "v" + std::to_string(i % 3)}};
    if (i + 1 < MODULES)
      edges.push_back(resolved(name, "sassForward", "m" + std::to_string(i + 1)));
  }
  edges.push_back(use("main", "m0", "wildcard", std::nullopt));
  const FakeResolver resolver;
  EXPECT_EQ(key_rows(collect_visible_sass_symbol_keys("main", edges, declared, resolver)),
            (std::vector<std::string>{"variable:v0", "variable:v1", "variable:v2"}));

  // Sixty diamonds in a row: 2^60 paths through the graph.
  edges.clear();
  // Both tables are emptied, since the earlier use of m0 from main would otherwise add the three
  // bare variables to the second result.
  declared.clear();
  for (int i = 0; i < 60; ++i) {
    const std::string top = "d" + std::to_string(i);
    const std::string next = "d" + std::to_string(i + 1);
    for (const std::string& side : {top + "l", top + "r"}) {
      // Imports pass members on through each level, unlike uses. The graph has just 240 import
      // edges between 181 modules, so reusing the work done for a module keeps the walk small,
      // while following each path would not end in practice.
      edges.push_back(resolved(top, "sassImport", side));
      edges.push_back(resolved(side, "sassImport", next));
    }
  }
  // The only member sits at the far end, so it has to travel through all sixty diamonds, and it
  // must still come out as a single key.
  declared["d60"] = {{"function", "end"}};
  edges.push_back(use("main", "d0", "default", "d"));
  EXPECT_EQ(key_rows(collect_visible_sass_symbol_keys("main", edges, declared, resolver)),
            (std::vector<std::string>{"d.function:end"}));
}

}  // namespace
}  // namespace zavel_semantic::sass_module_graph
