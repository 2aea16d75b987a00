#include "zavel-transform-passes/src/domains/custom_property.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-transform-passes/src/helpers/identifiers.hpp"
#include "zavel-value-lattice/src/functions.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <random>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::custom_property {
namespace custom_property_reachability_test {
namespace {

using Names = std::vector<std::string>;
namespace functions = zavel_value_lattice::functions;

// The references of a value read as plainly as they are defined: each
// var() call matched and split on its own, and its fallbacks read by
// recursion. Quadratic and stack-bound on deep nesting, which is why the
// scanner under test is not written this way.
void push_reference_names(std::string_view text, Names& names) {
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"' || c == '\'') {
      ++at;
      while (at < text.size() && text[at] != c) at += text[at] == '\\' ? 2 : 1;
      ++at;
      continue;
    }
    if (!zavel_syntax::keyword::CssKeywordText(text.substr(at, 4)).equals("var(")) {
      ++at;
      continue;
    }
    const auto close = functions::matching_function_call_end(text, at + 3);
    if (!close) {
      ++at;
      continue;
    }
    const auto arguments =
        functions::split_top_level_value_arguments(text.substr(at + 4, *close - at - 4));
    if (arguments && helpers::identifiers::normalize_custom_property_name(arguments->front())) {
      const std::string name(
          *helpers::identifiers::normalize_custom_property_name(arguments->front()));
      if (std::ranges::find(names, name) == names.end()) names.push_back(name);
      for (std::size_t i = 1; i < arguments->size(); ++i)
        push_reference_names((*arguments)[i], names);
    }
    at = *close + 1;
  }
}

Names reference_names(std::string_view text) {
  Names names;
  push_reference_names(text, names);
  return names;
}

TEST(CustomPropertyReachability, ReadsTheVarCallsOfAValueAsTheirDefinitionDoes) {
  struct Case {
    std::string_view value;
    Names expected;
  };
  const Case cases[] = {
      {"var(--a)", {"--a"}},
      {"var(--x, var(--y))", {"--x", "--y"}},
      {"var(--x, 1px var(--y, var(--z)) var(--x))", {"--x", "--y", "--z"}},
      {"var(--a, 1px, var(--b))", {"--a", "--b"}},
      {"var(foo, var(--y))", {}},
      {"var(--, var(--y))", {}},
      {"calc(var(--a) + VAR(--b)) Var(--c)", {"--a", "--b", "--c"}},
      {"myvar(--a)", {"--a"}},
      {"var( --x  y , var(--z))", {"--x  y", "--z"}},
      {"var(--a var(--b))", {"--a var(--b)"}},
      {"\"var(--a)\" 'x\\'var(--b)' var(--c)", {"--c"}},
      {"var(--a, \"var(--b)\")", {"--a"}},
      {"var(--a, 'unclosed", {}},
      {"var(--a", {}},
      {"var(var(--a)", {"--a"}},
      {"var(--a, var(--b) var(--c)", {"--b", "--c"}},
      {"var(--a, [x, y]) var(--b, {a, b})", {"--a", "--b"}},
      {"var(--a, ]) var(--b)", {"--b"}},
      {"var(--a, [) var(--b)", {"--b"}},
      {"var(--a, [ ( ] , ))", {"--a"}},
      {"var(--a,) var(--b,,x) var() var(  ) var(--c)", {"--c"}},
      {"var(--a, var(--b,)) var(--c, var(foo, var(--d)))", {"--a", "--c"}},
      {"var(--a, var(--a)) var(--a)", {"--a"}},
      {"var(--a, (x, var(--b)))", {"--a", "--b"}},
      {"var(--a,\u00a0) var(--b, \u00a0x)", {"--b"}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(collect_custom_property_references_in_value(c.value), c.expected);
    EXPECT_EQ(reference_names(c.value), c.expected);
  }
}

TEST(CustomPropertyReachability, AgreesWithTheDefinitionOnArbitraryValues) {
  const std::string_view pieces[] = {"var(", "VaR(", "--a", "--b", "-", "x", ",",  " ",  "(",
                                     ")",    "[",    "]",   "{",   "}", "'", "\"", "\\", "\u00a0"};
  std::mt19937 random(20260101);
  std::uniform_int_distribution<std::size_t> piece(0, std::size(pieces) - 1);
  std::uniform_int_distribution<std::size_t> length(0, 24);
  for (int round = 0; round < 20000; ++round) {
    std::string value;
    for (std::size_t n = length(random); n > 0; --n) value += pieces[piece(random)];
    SCOPED_TRACE(value);
    ASSERT_EQ(collect_custom_property_references_in_value(value), reference_names(value));
  }
}

TEST(CustomPropertyReachability, ReadsDeeplyNestedCallsWithoutExhaustingTheStack) {
  constexpr std::size_t DEPTH = 100000;
  std::string unclosed;
  for (std::size_t i = 0; i < DEPTH; ++i) unclosed += "var(--a, ";
  const std::string closed = unclosed + "1px" + std::string(DEPTH, ')');
  std::string chain;
  for (std::size_t i = 0; i < DEPTH; ++i) chain += "var(--n" + std::to_string(i) + ", ";
  chain += "1px" + std::string(DEPTH, ')');

  EXPECT_EQ(collect_custom_property_references_in_value(unclosed), Names{});
  EXPECT_EQ(collect_custom_property_references_in_value(closed), Names{"--a"});
  const Names names = collect_custom_property_references_in_value(chain);
  ASSERT_EQ(names.size(), DEPTH);
  EXPECT_EQ(names.front(), "--n0");
  EXPECT_EQ(names.back(), "--n" + std::to_string(DEPTH - 1));
}

TEST(CustomPropertyReachability, NamesWhatTheStyleQueriesOfAContainerPreludeMention) {
  struct Case {
    std::string_view prelude;
    Names expected;
  };
  const Case cases[] = {
      {" card style(--theme: dark)", {"--theme"}},
      {" style(--a: var(--b))", {"--a", "--b"}},
      {" style(--a: \"--theme\") and style('--x')", {"--a"}},
      {" card (min-width: 10px) and STYLE(--x) and style(--y: 1) or style(--x)", {"--x", "--y"}},
      {" mystyle(--a) and --b", {}},
      {" style(--: 1) style(--_x-1\u00e9: 2)", {"--_x-1\u00e9"}},
      {" style(not (--a: 1)) and (style(--b))", {"--a", "--b"}},
      {" style(--open: 1", {"--open"}},
      {" \"style(--q)\" card", {}},
      {"", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prelude);
    EXPECT_EQ(collect_custom_property_references_in_container_style_query_prelude(c.prelude),
              c.expected);
  }
}

TEST(CustomPropertyReachability, KnowsTheAtRulesWhoseDescriptorsMayReadCustomProperties) {
  struct Case {
    std::string_view at_keyword;
    bool expected;
  };
  const Case cases[] = {
      {"@page", true},
      {"@FONT-FACE", true},
      {"@color-profile", true},
      {"@counter-style", true},
      {"@Font-Palette-Values", true},
      {"@media", false},
      {"@font-feature-values", false},
      {"font-face", false},
      {"@font-face-x", false},
      {"", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at_keyword);
    EXPECT_EQ(descriptor_at_rule_can_reference_custom_properties(c.at_keyword), c.expected);
  }
}

TEST(CustomPropertyReachability, ClosesTheReachableNamesOverWhatTheirValuesRead) {
  using Graph = std::map<std::string, Names, std::less<>>;
  struct Case {
    std::string_view label;
    Names reachable;
    Graph dependencies;
    Names expected;
  };
  const Case cases[] = {
      {"nothing", {}, {{"--a", {"--b"}}}, {}},
      {"no dependencies", {"--b", "--a", "--b"}, {}, {"--a", "--b"}},
      {"a chain",
       {"--a"},
       {{"--a", {"--b"}}, {"--b", {"--c"}}, {"--x", {"--y"}}},
       {"--a", "--b", "--c"}},
      {"a cycle", {"--a"}, {{"--a", {"--b"}}, {"--b", {"--a"}}}, {"--a", "--b"}},
      {"sorted by bytes", {"--a", "--B"}, {{"--B", {"--_"}}}, {"--B", "--_", "--a"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(close_custom_property_dependency_graph(c.reachable, c.dependencies), c.expected);
  }
}

}  // namespace
}  // namespace custom_property_reachability_test
}  // namespace zavel_transform_passes::domains::custom_property
