/*
 * Checks which custom property names a value, a container prelude or a whole lowered sheet reads,
 * and how that set is closed over what the found names read in turn. Tables of cases compare whole
 * name lists, so order and duplicates matter as much as content. The value scanner is held against
 * a second, recursive reading kept here, first on hand-written values and then on random ones. The
 * sheet tests lower CSS text and pass the names, keyframes and classes a caller keeps, which
 * decide what is in reach.
 */
#include "zavel-transform-passes/src/domains/custom_property.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/domains/css_modules_classes.hpp"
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

TransformIrV0 lower(std::string_view source) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      source, StyleDialect::Css, "test");
}

// The references of a value read as plainly as they are defined: each
// var() call matched and split on its own, and its fallbacks read by
// recursion. Quadratic and stack-bound on deep nesting, which is why the
// scanner under test is not written this way.
void push_reference_names(std::string_view text, Names& names) {
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (c == '"' || c == '\'') {
      // A quoted string is skipped whole, so a var( inside it names nothing. A backslash takes the
      // next character with it, which keeps an escaped quote from ending the string. Without a
      // closing quote the position runs past the end of the text, and the outer loop's bound stops
      // the scan.
      ++at;
      while (at < text.size() && text[at] != c) at += text[at] == '\\' ? 2 : 1;
      ++at;
      continue;
    }
    // Letter case is ignored and nothing looks at what stands before the match: myvar(--a) matches
    // at offset 2 and yields --a. Near the end substr returns a shorter piece, which cannot match.
    if (!zavel_syntax::keyword::CssKeywordText(text.substr(at, 4)).equals("var(")) {
      ++at;
      continue;
    }
    // The index passed is that of the opening parenthesis. A call that never closes gives up one
    // character and not the rest, so calls inside it are still found: in var(var(--a) the outer
    // call at 0 has no end, while the inner one at 4 closes at 11.
    const auto close = functions::matching_function_call_end(text, at + 3);
    if (!close) {
      ++at;
      continue;
    }
    // The text between the parentheses: for var(--a) at 0 the end is 7, so three characters from
    // offset 4. An empty argument, as in var(--a,), yields no list, and the call then names
    // nothing.
    const auto arguments =
        functions::split_top_level_value_arguments(text.substr(at + 4, *close - at - 4));
    // A first argument that is no custom property name discards the fallbacks too, so var(foo,
    // var(--y)) yields nothing. The first argument is not searched for calls: var(--a var(--b))
    // yields the single name "--a var(--b)".
    if (arguments && helpers::identifiers::normalize_custom_property_name(arguments->front())) {
      const std::string name(
          *helpers::identifiers::normalize_custom_property_name(arguments->front()));
      // A name is listed where it is first met, ahead of the names in its own fallbacks: var(--x,
      // var(--y)) must give --x and then --y.
      if (std::ranges::find(names, name) == names.end()) names.push_back(name);
      for (std::size_t i = 1; i < arguments->size(); ++i)
        push_reference_names((*arguments)[i], names);
    }
    // Resuming behind the call keeps its fallbacks from being read twice, and keeps those of a
    // discarded call from being picked up as calls of their own.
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
  // A stray bracket costs only the call it stands in, so var(--a, ]) var(--b) still gives --b. A
  // fallback of nothing but a no-break space counts as empty and drops its call, while one with an
  // x behind that space is kept.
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
    // The reference reading has to meet the same hand-written lists, since the random test below
    // takes its answers as the truth.
    EXPECT_EQ(reference_names(c.value), c.expected);
  }
}

TEST(CustomPropertyReachability, AgreesWithTheDefinitionOnArbitraryValues) {
  const std::string_view pieces[] = {"var(", "VaR(", "--a", "--b", "-", "x", ",",  " ",  "(",
                                     ")",    "[",    "]",   "{",   "}", "'", "\"", "\\", "\u00a0"};
  // The fixed seed makes the engine repeat its output in every run. Another standard library may
  // map that output to other values, so take a failing value from the trace and not from the round
  // number.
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
  // Each level has a name of its own, so nothing collapses as it does in closed, and the outermost
  // name must come first. reference_names is not called on these inputs, because it would recurse
  // once for each level.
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
  // Unlike var(, style( is not matched at the tail of a longer word: mystyle(--a) gives nothing.
  // Quoted names are passed over and a bare -- is no name, yet a query left open still counts, so
  // style(--open: 1 gives --open. A repeated name keeps its first place.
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
  // The result is sorted and free of duplicates whatever order comes in: --b, --a, --b becomes
  // --a, --b. Edges count only from names already reached, so --x and --y stay out of the chain,
  // and a cycle has to end. In byte order B (0x42) precedes _ (0x5F) and a (0x61).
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

TEST(CustomPropertyReachability, ReachesTheNamesTheKeptPartsOfASheetRead) {
  struct Case {
    std::string_view label;
    std::string_view sheet;
    // Names the caller keeps. " --r " is trimmed to --r, while -- and x do not enter the result,
    // although a plain word still selects an export entry of that name.
    Names custom_properties;
    Names classes;
    Names expected;
  };
  // A custom property declaration is an edge and not a starting point: in .a{--a:var(--b)}
  // .b{color:var(--a)} the color reaches --a, which reaches --b, but without the second rule
  // nothing is reached. Descriptors differ: @font-face{--x:var(--y)} reaches --y directly. Rules
  // with nested blocks or commented declarations are not ruled out by class, so what they read
  // counts even when the class list holds only x.
  const Case cases[] = {
      {"a kept rule", ".a{color:var(--c)}", {}, {"a"}, {"--c"}},
      {"a rule out of reach", ".a{color:var(--c)}", {}, {"b"}, {}},
      {"a custom property read",
       ".a{--a:var(--b)} .b{color:var(--a)}",
       {},
       {"a", "b"},
       {"--a", "--b"}},
      {"a custom property nobody reads", ".a{--a:var(--b)}", {}, {"a"}, {}},
      {"a cycle",
       ".a{--a:var(--b);--b:var(--a)} .b{color:var(--a)}",
       {},
       {"a", "b"},
       {"--a", "--b"}},
      {"a fallback", ".a{color:var(--x, var(--y))}", {}, {"a"}, {"--x", "--y"}},
      {"a call of no name", ".a{color:var(foo, var(--y))}", {}, {"a"}, {}},
      {"a condition over kept rules",
       "@media (min-width: var(--bp)){.a{color:red}}",
       {},
       {"a"},
       {"--bp"}},
      {"a condition over rules out of reach",
       "@media (min-width: var(--bp)){.a{color:red}}",
       {},
       {"b"},
       {}},
      {"a statement", "@custom-media --narrow (max-width: var(--bp));", {}, {"a"}, {"--bp"}},
      {"an import and a layer",
       "@import url(x.css) screen and (min-width: var(--i));@layer base{.a{color:red}}",
       {},
       {"a"},
       {}},
      {"a descriptor", "@font-face{font-family:var(--f)}", {}, {"b"}, {"--f"}},
      {"a custom property of a descriptor", "@font-face{--x:var(--y)}", {}, {"b"}, {"--y"}},
      {"a style query over kept rules",
       "@container card style(--theme: dark){.a{color:red}}",
       {},
       {"a"},
       {"--theme"}},
      {"a style query over rules out of reach",
       "@container card style(--theme: dark){.a{color:red}}",
       {},
       {"b"},
       {}},
      {"a quoted name in a style query",
       "@container card style(--x: \"--theme\"){.a{color:red}}",
       {},
       {"a"},
       {"--x"}},
      {"an export asked for", ":export{primary:var(--brand)}", {"primary"}, {"a"}, {"--brand"}},
      {"an export asked for as a custom property",
       ":export{primary:var(--brand)}",
       {"--primary"},
       {"a"},
       {"--brand", "--primary"}},
      {"an export nobody asks for", ":export{primary:var(--brand)}", {}, {"a"}, {}},
      {"a registration out of reach",
       "@property --r{syntax:\"*\";inherits:false;initial-value:var(--s)}",
       {},
       {"a"},
       {}},
      {"a registration in reach",
       "@property --r{syntax:\"*\";inherits:false;initial-value:var(--s)}",
       {" --r "},
       {"a"},
       {"--r", "--s"}},
      {"an @property that registers nothing",
       "@property x{initial-value:var(--s)}",
       {},
       {"a"},
       {"--s"}},
      {"caller names that are no custom properties",
       ".a{color:red}",
       {"--", "x", "--y"},
       {"a"},
       {"--y"}},
      {"an unreferenced keyframes rule",
       "@keyframes k{from{--a:var(--b);color:var(--k)}} .a{color:red}",
       {},
       {"a"},
       {}},
      {"a referenced keyframes rule",
       "@keyframes k{from{color:var(--k)}} .a{animation:k 1s}",
       {},
       {"a"},
       {"--k"}},
      {"a custom property of a referenced step",
       "@keyframes k{from{--a:var(--b)}} .a{animation:k 1s;color:var(--a)}",
       {},
       {"a"},
       {"--a", "--b"}},
      {"sorted by bytes", ".a{color:var(--a) var(--B)}", {}, {"a"}, {"--B", "--a"}},
      {"a comment before a rule",
       ":root{--brand:blue} /* btn */ .btn{color:var(--brand)}",
       {},
       {"btn"},
       {"--brand"}},
      {"a comment in a rule", ".btn{color:var(--brand) /* c */}", {}, {"btn"}, {"--brand"}},
      {"a nested rule", ".card{color:var(--c); .t{}}", {}, {"card"}, {"--c"}},
      {"a nested rule out of reach", ".card{--a:var(--b); .t{}}", {}, {"x"}, {"--b"}},
      {"a declaration in a condition", ".a{@media print{color:var(--m)}}", {}, {"x"}, {"--m"}},
      {"a style query over a nested declaration",
       ".card{@container style(--theme: dark){color:red}}",
       {},
       {"x"},
       {"--theme"}},
      {"a condition over a nested declaration",
       ".a{@media (min-width: var(--bp)){color:red}}",
       {},
       {"x"},
       {"--bp"}},
      {"a commented declaration", ".a{color:var(--m)/* c */;}", {}, {"x"}, {"--m"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const TransformIrV0 ir = lower(c.sheet);
    EXPECT_EQ(collect_reachable_custom_property_names_from_ir(ir, StyleDialect::Css,
                                                              c.custom_properties, {}, c.classes),
              c.expected);
  }
}

TEST(CustomPropertyReachability, AddsTheCallersKeyframesToTheReferencedOnes) {
  const TransformIrV0 ir =
      lower("@keyframes k{from{color:red}} @keyframes j{to{color:red}} .a{animation:k 1s}");
  const Names keyframe_names = {"j", "k"};
  const CustomPropertyKeyframesContext context =
      custom_property_keyframes_context_from_ir(ir, keyframe_names, Names{"a"});
  ASSERT_EQ(context.rules.size(), 2U);
  EXPECT_EQ(context.rules[0].name, "k");
  // Names the sheet refers to come first and the caller's follow, each once: k from the animation,
  // then j, although the caller lists j before k.
  EXPECT_EQ(context.referenced, std::optional<Names>(Names{"k", "j"}));

  const TransformIrV0 steps =
      lower("@keyframes k{to{color:var(--k)}} @keyframes j{to{color:var(--j)}}");
  EXPECT_EQ(collect_reachable_custom_property_names_from_ir(steps, StyleDialect::Css, {},
                                                            Names{"k"}, Names{"a"}),
            Names{"--k"});

  const TransformIrV0 unreadable = lower("@keyframes k{from{color:red}} .a{animation:var(--x)}");
  // An animation given through var() could name any keyframes, so no list comes back at all, not
  // even one with the caller's two names.
  EXPECT_EQ(
      custom_property_keyframes_context_from_ir(unreadable, keyframe_names, Names{"a"}).referenced,
      std::nullopt);
}

TEST(CustomPropertyReachability, FindsTheAtRuleBlocksThatHoldAKeptRule) {
  const std::string_view sheet =
      "@media screen{@supports (display:grid){.a{color:red}}} @media print{.b{color:red}}";
  const TransformIrV0 ir = lower(sheet);
  const auto blocks = css_modules_classes::collect_css_module_scope_blocks_from_ir(ir);
  // The opening braces are at 13 for @media screen and 38 for @supports. The three closing braces
  // stand at 51 to 53, so with exclusive ends the @supports block ends at 53 and the @media block
  // at 54.
  const std::size_t screen = sheet.find('{');
  const std::size_t grid = sheet.find('{', screen + 1);
  const std::size_t closes = sheet.find("}}}");  // of .a, of @supports and of @media screen
  const std::size_t print = sheet.rfind("{.b");
  struct Case {
    std::string_view label;
    uint64_t start;
    uint64_t end;
    Names classes;
    bool expected;
  };
  // A block counts when it wholly contains a kept rule, at either depth, and an empty class list
  // keeps every rule. The last case covers 38 to 43 while the rule runs from 39 to 52, so the rule
  // starts inside the block but ends outside it.
  const Case cases[] = {
      {"the block around the rule", grid, closes + 2, {"a"}, true},
      {"a block around that one", screen, closes + 3, {"a"}, true},
      {"a block around a rule out of reach", print, sheet.size(), {"a"}, false},
      {"that block with its rule kept", print, sheet.size(), {"b"}, true},
      {"every rule kept without names", print, sheet.size(), {}, true},
      {"a block that ends before the rule's", grid, grid + 5, {"a"}, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(
        at_rule_block_has_reachable_ordinary_rule_from_ir(ir, c.start, c.end, c.classes, blocks),
        c.expected);
  }
}

}  // namespace
}  // namespace custom_property_reachability_test
}  // namespace zavel_transform_passes::domains::custom_property
