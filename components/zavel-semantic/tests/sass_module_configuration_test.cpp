#include "zavel-semantic/src/sass_module_configuration.hpp"

#include "zavel-syntax/src/utf8.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_semantic::sass_module_graph {
namespace {

using Prefix = std::optional<std::string>;
using Overrides = SassModuleVariableOverrides;

// "name=value" per entry, with "!" after a default.
std::vector<std::string> entry_rows(const Overrides& overrides) {
  std::vector<std::string> rows;
  for (const auto& [name, entry] : overrides) {
    rows.push_back(name + "=" + entry.value + (entry.is_default ? "!" : ""));
  }
  return rows;
}

TEST(SassWithClause, ReadsEntriesAllOrNothing) {
  struct Case {
    std::string_view clause;
    bool allow_default;
    std::vector<std::string> entries;
  };
  const Case cases[] = {
      {"$a: 1, $b: 2,", false, {"a=1", "b=2"}},
      {"$a: 1,, $b: 2", false, {"a=1", "b=2"}},
      {"a: 1", false, {}},
      {"$: 1", false, {}},
      {"$a b: 1", false, {}},
      {"$a", false, {}},
      {"$a:", false, {}},
      {"$a: 1, $b: 2, junk", false, {}},
      {"$a: map.get($m, k)", false, {}},
      {"$a: (1, 2), $b: 'x,y'", false, {"a=(1, 2)", "b='x,y'"}},
      {"$a: [1, (2, 3)], $b: \"x:y\"", false, {"a=[1, (2, 3)]", "b=\"x:y\""}},
      // A closer of the other kind does not close; the comma stays inside.
      {"$a: (1], 2)", false, {"a=(1], 2)"}},
      // An escaped quote does not close; an escaped backslash escapes nothing.
      {R"($a: 'x\',y', $b: 'z\\', $c: 3)", false, {R"(a='x\',y')", R"(b='z\\')", "c=3"}},
      {"$a: 1 !DEFAULT", true, {"a=1!"}},
      {"$a: 1!default, $b: 2", true, {"a=1!", "b=2"}},
      {"$a: !default", true, {}},
      {"$a: 1 !default", false, {}},
      {"$a: 'x!'", false, {}},  // forbidden even inside quotes
      {"$a: {}", false, {}},
      {"$a_b: 1", false, {"a-b=1"}},
      {"$a-b: 1, $a_b: 2", false, {"a-b=2"}},
      {"  $a :\t red  ", false, {"a=red"}},
      {"$a: url(x.png)", false, {"a=url(x.png)"}},
      {"", false, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clause);
    EXPECT_EQ(entry_rows(parse_sass_variable_override_list(c.clause, c.allow_default)), c.entries);
  }
}

TEST(SassWithClause, FindsTheParenthesesAfterWith) {
  struct Case {
    std::string_view rule;
    std::optional<std::string_view> content;
  };
  const Case cases[] = {
      {"@use 'a' with ($a: 1);", "$a: 1"},
      {"@use 'a' WITH ($a: (1, 2));", "$a: (1, 2)"},
      {"@use 'a' with($a: 1);", "$a: 1"},
      {"@use 'a' with ();", std::nullopt},
      {"@use 'a' with ( );", " "},
      {"@use 'a' with $x ($a: 1);", "$a: 1"},  // tokens before "(" are skipped
      {"@use 'a' with ($a: ')');", "$a: ')'"},
      {"@use 'a' with ($a: (1);", std::nullopt},
      {"@use 'a';", std::nullopt},
      {"@use 'a' with;", std::nullopt},
      {"@use 'a' without ($a: 1);", std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule);
    EXPECT_EQ(parse_sass_module_rule_override_content(c.rule), c.content);
  }
}

TEST(SassWithClause, RulesAtAnOrdinal) {
  const std::string_view source = R"(@use 'a' with ($x: 1);
@forward 'b' as b-* with ($y: 2 !default, $z: 3);
@use 'c' with ($x: 1 !default);
@forward 'd' with ($q: $other);
)";
  const SassModuleConfiguration x{{"x", "1"}};
  EXPECT_EQ(derive_sass_module_rule_variable_overrides_at_ordinal(source, "@use", 0), x);
  // "!default" is not allowed in a `@use`.
  EXPECT_TRUE(derive_sass_module_rule_variable_overrides_at_ordinal(source, "@use", 1).empty());
  EXPECT_TRUE(derive_sass_module_rule_variable_overrides_at_ordinal(source, "@use", 2).empty());
  EXPECT_EQ(entry_rows(derive_sass_module_forward_variable_overrides_at_ordinal(source, 0)),
            (std::vector<std::string>{"y=2!", "z=3"}));
  EXPECT_EQ(derive_sass_module_forward_variable_override_values_at_ordinal(source, 0),
            (SassModuleConfiguration{{"y", "2"}, {"z", "3"}}));
  EXPECT_TRUE(derive_sass_module_forward_variable_overrides_at_ordinal(source, 1).empty());
  // The plain entry beats the incoming value; the incoming one beats the
  // default; an incoming name outside the prefix is dropped.
  EXPECT_EQ(derive_sass_module_forward_effective_variable_overrides_at_ordinal(
                source, 0, {{"b-y", "20"}, {"b-z", "30"}, {"y", "99"}}, "b-*", std::nullopt, {},
                {"y", "z"}),
            (SassModuleConfiguration{{"y", "20"}, {"z", "3"}}));
}

TEST(SassWithClause, MalformedTextGivesTheEmptyMapWithoutDeepRecursion) {
  constexpr std::size_t DEPTH = 100000;
  const std::string nested = std::string(DEPTH, '(') + std::string(DEPTH, ')');
  const std::string mixed = [] {
    std::string text;
    for (std::size_t i = 0; i < DEPTH; ++i) text += i % 2 == 0 ? "([" : "'\\";
    return text;
  }();
  for (const std::string& clause : {nested, "$a: 1, " + nested, std::string(DEPTH, '['), mixed}) {
    SCOPED_TRACE(clause.substr(0, 16));
    EXPECT_TRUE(parse_sass_variable_override_list(clause, true).empty());
    const std::string source =
        "@use 'x' with (" + clause + ");\n@forward 'y' with (" + clause + ");";
    EXPECT_TRUE(derive_sass_module_rule_variable_overrides_at_ordinal(source, "@use", 0).empty());
    EXPECT_TRUE(derive_sass_module_forward_variable_overrides_at_ordinal(source, 0).empty());
  }

  // Random text over the bytes a clause is made of: without a "$" no entry
  // can be well formed; with one, whatever is read must be well formed.
  std::mt19937 random(7);
  constexpr std::string_view NO_DOLLAR = "ab_-:,()[]'\"\\! {};@\n";
  constexpr std::string_view WITH_DOLLAR = "$ab_-:,()[]'\"\\!";
  for (int round = 0; round < 2000; ++round) {
    const std::string_view alphabet = round % 2 == 0 ? NO_DOLLAR : WITH_DOLLAR;
    std::string clause;
    const std::size_t length = random() % 40;
    for (std::size_t i = 0; i < length; ++i) clause += alphabet[random() % alphabet.size()];
    SCOPED_TRACE(clause);
    const Overrides overrides = parse_sass_variable_override_list(clause, true);
    if (alphabet == NO_DOLLAR) {
      EXPECT_TRUE(overrides.empty());
    }
    for (const auto& [name, entry] : overrides) {
      EXPECT_FALSE(name.empty());
      EXPECT_EQ(name.find_first_not_of("ab-"), std::string::npos);
      EXPECT_EQ(entry.value.find_first_of("!$;@{}"), std::string::npos);
      EXPECT_FALSE(entry.value.empty());
    }
  }
}

TEST(SassConfigurationSignature, LengthPrefixedEntriesInKeyOrder) {
  struct Case {
    SassModuleConfiguration config;
    std::string_view signature;
  };
  const Case cases[] = {
      {{}, "with:none"},
      {{{"a", "1"}}, "with|1:a=1:1"},
      {{{"primary", "red"}, {"gap", "4px"}}, "with|3:gap=3:4px|7:primary=3:red"},
      // Separators inside a value cannot fake a second entry.
      {{{"a", "1|1:b=1:2"}}, "with|1:a=9:1|1:b=1:2"},
      {{{"a", "'\u00e9'"}}, "with|1:a=4:'\u00e9'"},  // byte lengths
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.signature);
    EXPECT_EQ(summarize_sass_module_configuration_signature(c.config), c.signature);
  }
  EXPECT_NE(summarize_sass_module_configuration_signature({{"a", "1|1:b=1:2"}}),
            summarize_sass_module_configuration_signature({{"a", "1"}, {"b", "2"}}));
}

TEST(SassModuleInstanceIdentity, KeysByIdentityPathAndSignature) {
  struct Case {
    std::string_view path;
    SassModuleConfiguration config;
    std::string_view key;
  };
  const Case cases[] = {
      {"/w/theme.scss", {}, "path:13:/w/theme.scss|with:none"},
      {"/w/./sub/../theme.scss", {}, "path:13:/w/theme.scss|with:none"},
      {"file:///w/theme.scss", {{"a", "1"}}, "path:13:/w/theme.scss|with|1:a=1:1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    EXPECT_EQ(summarize_sass_module_instance_identity_key(c.path, c.config), c.key);
  }
}

TEST(SassModuleConfiguration, ValidOnlyWhenEveryNameIsConfigurable) {
  struct Case {
    SassModuleConfiguration config;
    SassConfigurableNames configurable;
    bool valid;
  };
  const Case cases[] = {
      {{}, {}, true},
      {{{"a", "1"}}, {}, false},
      {{{"a", "1"}}, {"a", "b"}, true},
      {{{"a", "1"}, {"c", "2"}}, {"a", "b"}, false},
      {{{"a-b", "1"}}, {"a_b"}, false},  // exact bytes
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sass_module_configuration_variables_are_valid(c.config, c.configurable), c.valid);
  }
}

TEST(SassModuleConfiguration, AModuleIsConfiguredOnce) {
  const SassModuleConfiguration first{{"a", "1"}};
  const SassModuleConfiguration other{{"a", "2"}};
  struct Step {
    std::string_view path;
    SassModuleConfiguration requested;
    std::optional<SassModuleConfiguration> in_force;
  };
  const Step steps[] = {
      {"/w/theme.scss", first, first},
      {"/w/theme.scss", first, first},
      {"/w/./theme.scss", other, std::nullopt},  // the same module by another spelling
      {"/w/theme.scss", {}, first},
      {"/w/plain.scss", {}, SassModuleConfiguration{}},
      // An unconfigured first load fixes the module as unconfigured.
      {"/w/plain.scss", other, std::nullopt},
      {"/w/plain.scss", {}, SassModuleConfiguration{}},
  };
  SassAppliedConfigurations applied;
  for (const Step& step : steps) {
    SCOPED_TRACE(std::string(step.path) + " " +
                 summarize_sass_module_configuration_signature(step.requested));
    EXPECT_EQ(resolve_sass_module_effective_variable_overrides(step.path, step.requested, applied),
              step.in_force);
  }
  EXPECT_EQ(applied, (SassAppliedConfigurations{{"/w/plain.scss", {}}, {"/w/theme.scss", first}}));
}

TEST(SassForwardConfiguration, ExposedNamesFollowPrefixAndFilters) {
  struct Case {
    Prefix prefix;
    std::optional<std::string_view> kind;
    std::vector<std::string> filter;
    SassConfigurableNames exposed;
  };
  const SassConfigurableNames names{"color", "size", "secret"};
  const Case cases[] = {
      {std::nullopt, std::nullopt, {}, {"color", "secret", "size"}},
      {"t-*", std::nullopt, {}, {"t-color", "t-secret", "t-size"}},
      {"t-*", "show", {"$t-color", "t_size"}, {"t-color", "t-size"}},
      {"t-*", "hide", {"$t-secret"}, {"t-color", "t-size"}},
      {std::nullopt, "hide", {"$t-secret"}, {"color", "secret", "size"}},
      {"t_*", std::nullopt, {}, {"t-color", "t-secret", "t-size"}},  // normalised
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prefix.value_or("(none)"));
    EXPECT_EQ(filter_sass_forward_configurable_variable_names(names, c.prefix, c.kind, c.filter),
              c.exposed);
  }
}

TEST(SassForwardConfiguration, HandsOnDefaultsThenIncomingThenPlainEntries) {
  const Overrides clause{{"a", {.value = "1", .is_default = true}},
                         {"b", {.value = "2", .is_default = false}}};
  const SassConfigurableNames configurable{"a", "b", "c"};
  struct Case {
    std::string_view label;
    SassModuleConfiguration incoming;
    Prefix prefix;
    std::optional<std::string_view> kind;
    std::vector<std::string> filter;
    SassModuleConfiguration handed_on;
  };
  const Case cases[] = {
      {"defaults and plain entries", {}, std::nullopt, std::nullopt, {}, {{"a", "1"}, {"b", "2"}}},
      {"incoming beats a default, not a plain entry",
       {{"a", "10"}, {"b", "20"}, {"c", "30"}},
       std::nullopt,
       std::nullopt,
       {},
       {{"a", "10"}, {"b", "2"}, {"c", "30"}}},
      {"not configurable in the target",
       {{"d", "4"}},
       std::nullopt,
       std::nullopt,
       {},
       {{"a", "1"}, {"b", "2"}}},
      {"prefixed names reach the target unprefixed",
       {{"t-a", "10"}, {"a", "11"}, {"t-c", "30"}},
       "t-*",
       std::nullopt,
       {},
       {{"a", "10"}, {"b", "2"}, {"c", "30"}}},
      {"hidden names are dropped",
       {{"t-a", "10"}, {"t-c", "30"}},
       "t-*",
       "hide",
       {"$t-c"},
       {{"a", "10"}, {"b", "2"}}},
      {"only shown names pass",
       {{"t-a", "10"}, {"t-c", "30"}},
       "t-*",
       "show",
       {"$t-c"},
       {{"a", "1"}, {"b", "2"}, {"c", "30"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(derive_sass_forward_effective_variable_overrides(clause, c.incoming, c.prefix, c.kind,
                                                               c.filter, configurable),
              c.handed_on);
  }
}

// The resolution context of a test workspace: `@forward` sources resolve to
// "/w/<source>.scss", and a module's own configurable names are its
// top-level `$name: value !default;` statements.
struct FakeContext {
  std::optional<std::string> resolve_style_module_source(std::string_view /*importing_path*/,
                                                         std::string_view source,
                                                         const std::string& root) const {
    return root + std::string(source) + ".scss";
  }
  SassConfigurableNames derive_static_scss_stylesheet_module_configurable_variable_names(
      std::string_view source, zavel_syntax::StyleDialect /*dialect*/) const {
    SassConfigurableNames names;
    std::size_t start = 0;
    while (start < source.size()) {
      std::size_t end = source.find(';', start);
      if (end == std::string_view::npos) end = source.size();
      const std::string_view statement =
          zavel_syntax::utf8::trim_white_space(source.substr(start, end - start));
      start = end + 1;
      const std::size_t colon = statement.find(':');
      if (statement.starts_with('$') && statement.ends_with("!default") &&
          colon != std::string_view::npos) {
        names.insert(normalize_sass_variable_name(statement.substr(0, colon)));
      }
    }
    return names;
  }
};
static_assert(SassModuleConfigurationContextV0<FakeContext, std::string>);

TEST(SassConfigurableNames, OwnDefaultsAndWhatForwardsLeaveOpen) {
  const SassWorkspaceSources workspace{
      {"/w/theme.scss", "$primary: red !default;\n$gap_size: 4px !default;\n$fixed: 1;"},
      {"/w/fixed.scss", "@forward 'theme' with ($primary: blue);"},
      {"/w/soft.scss", "@forward 'theme' with ($primary: blue !default);"},
      {"/w/loop-a.scss", "$a: 1 !default;\n@forward 'loop-b' as b-*;"},
      {"/w/loop-b.scss", "$b: 1 !default;\n@forward 'loop-a' as a-*;"},
  };
  struct Case {
    std::string_view source;
    SassConfigurableNames names;
  };
  const Case cases[] = {
      {"$own: 1 !default;", {"own"}},
      {"@forward 'theme';", {"gap-size", "primary"}},
      {"@forward 'theme' as t-* hide $t-primary;", {"t-gap-size"}},
      {"@forward 'theme' show $gap_size;", {"gap-size"}},
      {"@forward 'fixed';", {"gap-size"}},
      {"@forward 'soft';", {"gap-size", "primary"}},
      // The ordinal counts forwards that resolve nowhere.
      {"@forward 'missing';\n@forward 'theme' as x-* with ($gap_size: 1);", {"x-primary"}},
      {"@forward 'loop-a';", {"a", "b-b"}},
      {"@forward 'main';", {}},  // a forward of the module itself
  };
  const FakeContext context;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    SassWorkspaceSources with_main = workspace;
    with_main.emplace("/w/main.scss", c.source);
    EXPECT_EQ(derive_sass_module_configurable_variable_names(
                  "/w/main.scss", c.source, std::string("/w/"), with_main, context),
              c.names);
  }
  // Without workspace sources forwards contribute nothing.
  EXPECT_EQ(derive_sass_module_configurable_variable_names(
                "/w/main.scss", "$own: 1 !default;\n@forward 'theme';", std::string("/w/"),
                SassWorkspaceSources{}, context),
            SassConfigurableNames{"own"});
}

TEST(SassConfigurableNames, LongForwardChainsNeedNoDeepStack) {
  constexpr int MODULES = 20000;
  SassWorkspaceSources workspace;
  for (int i = 0; i < MODULES; ++i) {
    const std::string next = i + 1 < MODULES ? "@forward 'm" + std::to_string(i + 1) + "';" : "";
    workspace.emplace("/w/m" + std::to_string(i) + ".scss",
                      "$v" + std::to_string(i % 4) + ": 1 !default;\n" + next);
  }
  const FakeContext context;
  EXPECT_EQ(derive_sass_module_configurable_variable_names("/w/m0.scss", workspace.at("/w/m0.scss"),
                                                           std::string("/w/"), workspace, context),
            (SassConfigurableNames{"v0", "v1", "v2", "v3"}));
}

}  // namespace
}  // namespace zavel_semantic::sass_module_graph
