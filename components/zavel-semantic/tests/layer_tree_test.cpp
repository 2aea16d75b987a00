/*
 * Checks how cascade layers are read from style sources and ranked, and how a byte span is then
 * matched to the layer block around it. The order tests parse a source, summarise its syntax tree
 * and compare nodes and bindings as text rows. The name tests call the prelude and validity
 * helpers directly. The ordinal tests use both parsed and hand-built indexes, asking either the
 * one-call function or a locator built once for many queries. The last test ranks hand-made drafts
 * without parsing.
 */
#include "zavel-semantic/src/layer_tree.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/tests/marked_source.hpp"
#include "zavel-semantic/src/lib.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_semantic::layer_tree {
namespace {

using zavel_syntax::StyleDialect;

// The parse result owns the tree that the root comes from, so it is held in a local until the
// summary has been made.
LayerOrderSummary summarize(std::string_view source, StyleDialect dialect = StyleDialect::Css) {
  const zavel_parser::parse::ParseResult parsed = zavel_parser::parse::parse(source, dialect);
  return summarize_layer_order_from_cst(source, parsed.syntax()->root());
}

// "name rank depth first-order implicit" per node, in rank order.
std::vector<std::string> node_rows(const LayerOrderSummary& summary) {
  std::vector<std::string> rows;
  for (const StyleLayerOrderNodeV0& node : summary.order_nodes) {
    rows.push_back(node.canonical_name + " rank " + std::to_string(node.cascade_rank) + " depth " +
                   std::to_string(node.nesting_depth) + " first " +
                   std::to_string(node.first_source_order) +
                   (node.implicit_prefix ? " implicit" : ""));
  }
  return rows;
}

// "context-id name rank depth" per binding.
std::vector<std::string> binding_rows(const LayerOrderSummary& summary) {
  std::vector<std::string> rows;
  for (const StyleLayerBlockBindingV0& binding : summary.block_bindings) {
    rows.push_back(binding.context_id + " " + binding.canonical_name + " rank " +
                   std::to_string(binding.cascade_rank) + " depth " +
                   std::to_string(binding.nesting_depth));
  }
  return rows;
}

// Mentions are numbered through the whole sheet, whether in a statement or a block. In the first
// case base is 0, components 1, its block 2, buttons 3 and base.reset 4. Base was mentioned first,
// so its subtree ranks first, children before parent: base.reset 0, base 1, components.buttons 2,
// components 3. Nodes are listed by rank, bindings in source order.
TEST(LayerOrder, RanksSubLayersBeforeTheirParentsAndSiblingsByFirstMention) {
  struct Case {
    std::string_view source;
    std::vector<std::string> nodes;
    std::vector<std::string> bindings;
  };
  const Case cases[] = {
      {"@layer base, components; @layer components { @layer buttons {} } @layer base.reset {}",
       {"base.reset rank 0 depth 1 first 4", "base rank 1 depth 0 first 0",
        "components.buttons rank 2 depth 1 first 3", "components rank 3 depth 0 first 1"},
       {"layer:0 components rank 3 depth 0", "layer:1 components.buttons rank 2 depth 1",
        "layer:2 base.reset rank 0 depth 1"}},
      // The second mention consumes ordinal 1 without making a node.
      {"@layer a; @layer a; @layer b;",
       {"a rank 0 depth 0 first 0", "b rank 1 depth 0 first 2"},
       {}},
      // A later plain mention keeps the prefix flag of the first.
      {"@layer a.b; @layer a;",
       {"a.b rank 0 depth 1 first 0", "a rank 1 depth 0 first 0 implicit"},
       {}},
      {"@layer a { @layer x {} }",
       {"a.x rank 0 depth 1 first 1", "a rank 1 depth 0 first 0"},
       {"layer:0 a rank 1 depth 0", "layer:1 a.x rank 0 depth 1"}},
      // Containers and scopes take context ordinals too.
      {"@container c (width > 1px) {} @scope (.a) {} @layer z {}",
       {"z rank 0 depth 0 first 0"},
       {"layer:2 z rank 0 depth 0"}},
      // Names are byte strings.
      {"@layer Base, base;", {"Base rank 0 depth 0 first 0", "base rank 1 depth 0 first 1"}, {}},
      {"@LAYER  a ;", {"a rank 0 depth 0 first 0"}, {}},
      {"@layer 1x, _-;", {"1x rank 0 depth 0 first 0", "_- rank 1 depth 0 first 1"}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const LayerOrderSummary summary = summarize(c.source);
    EXPECT_EQ(node_rows(summary), c.nodes);
    EXPECT_EQ(binding_rows(summary), c.bindings);
    EXPECT_EQ(summary.unresolved_topology_count, 0u);
    EXPECT_TRUE(summary.topology_complete);
  }
}

// A block with an unusable name counts one more than a statement with the same name: `a..b` gives
// 2 with braces and 1 with a semicolon. Inside an unnamed layer even good names cannot be
// resolved, so a nested block x adds 2 to the outer 1, and a nested statement y adds 1. Names with
// non-ASCII letters or escapes count as unresolved too.
TEST(LayerOrder, CountsWhatItCannotResolve) {
  struct Case {
    std::string_view source;
    uint64_t unresolved;
    std::vector<std::string> nodes;
  };
  const Case cases[] = {
      {"@layer { @layer x {} }", 3, {}},
      {"@layer { @layer y; }", 2, {}},
      {"@layer a, b { }", 1, {}},
      {"@layer a..b { }", 2, {}},
      {"@layer a..b;", 1, {}},
      {"@layer a b;", 1, {}},
      {"@layer;", 1, {}},
      // The valid name of a statement still counts when its neighbour does not.
      {"@layer ok, a b;", 1, {"ok rank 0 depth 0 first 0"}},
      {"@layer { .x { color: red } } @layer later;", 1, {"later rank 0 depth 0 first 0"}},
      {"@layer caf\xC3\xA9;", 1, {}},
      {"@layer a\\2e b;", 1, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const LayerOrderSummary summary = summarize(c.source);
    EXPECT_EQ(summary.unresolved_topology_count, c.unresolved);
    // One unresolved layer makes the whole topology incomplete, even when other names in the sheet
    // were resolved and are still listed as nodes.
    EXPECT_FALSE(summary.topology_complete);
    EXPECT_EQ(node_rows(summary), c.nodes);
  }
}

// In the indented syntax a block is recognised by the deeper lines that follow. `@layer base` has
// a body and gets a binding; `@layer base.inner` has none, so it counts as a statement and adds
// only a node.
TEST(LayerOrder, ReadsIndentedBlocksAsBlocks) {
  const LayerOrderSummary summary =
      summarize("@layer base\n  .a\n    color: red\n@layer base.inner\n", StyleDialect::Sass);
  EXPECT_EQ(node_rows(summary), (std::vector<std::string>{"base.inner rank 0 depth 1 first 1",
                                                          "base rank 1 depth 0 first 0"}));
  EXPECT_EQ(binding_rows(summary), std::vector<std::string>{"layer:0 base rank 1 depth 0"});
  EXPECT_TRUE(summary.topology_complete);
}

TEST(LayerOrder, RanksADeepChainOfImplicitPrefixesInnermostFirst) {
  // A dotted name sets the depth of the layer tree.
  std::string name = "a";
  // Appends 2000 segments to the first, which makes 2001 layers, the deepest at depth 2000. Only
  // the full name was written out, so every shorter prefix is implicit. A ranking that recursed
  // once per level would need a stack frame for each of them.
  for (int i = 0; i < 2000; ++i) name += ".a";
  const LayerOrderSummary summary = summarize("@layer " + name + ";");
  // Has to stop the test on failure, because `front` and `back` are undefined on an empty vector.
  ASSERT_EQ(summary.order_nodes.size(), 2001u);
  EXPECT_EQ(summary.order_nodes.front().canonical_name, name);
  EXPECT_FALSE(summary.order_nodes.front().implicit_prefix);
  EXPECT_EQ(summary.order_nodes.back().canonical_name, "a");
  EXPECT_TRUE(summary.order_nodes.back().implicit_prefix);
  EXPECT_EQ(summary.order_nodes.front().nesting_depth, 2000u);
}

// The two helpers are tested as a pair: the first cuts out the text between the keyword and the
// end of the prelude, the second splits it at commas. The keyword matches in any case, leading
// blanks are skipped, and empty entries are dropped, so `a,, b` gives two names.
TEST(LayerNames, SplitTheFirstLineOfThePrelude) {
  struct Case {
    std::string_view rule_text;
    std::vector<std::string> names;
  };
  const Case cases[] = {
      {"@layer a, b;", {"a", "b"}},
      {"  @Layer a.b { .x {} }", {"a.b"}},
      {"@layer {", {}},
      {"@layer ;", {}},
      {"@layer a,, b\n  ;", {"a", "b"}},
      {"@layers x;", {"s x"}},
      {"@media x;", {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rule_text);
    EXPECT_EQ(layer_name_list(layer_prelude(c.rule_text)), c.names);
  }
}

// Blanks around the whole name are ignored, but one inside it is refused. Each segment must be
// non-empty and made of ASCII letters, digits, hyphens and underscores. A leading digit is
// accepted, which is looser than a CSS identifier.
TEST(LayerNames, ValidityIsPerDottedSegment) {
  struct Case {
    std::string_view name;
    bool valid;
  };
  const Case cases[] = {
      {"a", true},     {" a.b-c_9 ", true},    {"1x", true},     {"_-", true},
      {"a..b", false}, {"a.", false},          {".a", false},    {"a b", false},
      {"", false},     {"caf\xC3\xA9", false}, {"a\\62", false}, {"a/**/b", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(is_valid_layer_name(c.name), c.valid);
  }
}

TEST(LayerOrdinal, GivesTheDeepestResolvedBlockAroundASpan) {
  // The marks come in pairs, the start and end of one rule. Hence the cases use even indexes and
  // read `mark` and `mark + 1`.
  const zavel_parser::testing::Marked marked = zavel_parser::testing::marked(
      "^.u{}^ @layer a { ^.x{}^ @layer b { ^.y{}^ } } @layer c { ^.z{}^ }");
  const zavel_parser::parse::ParseResult parsed =
      zavel_parser::parse::parse(marked.text, StyleDialect::Css);
  const types::StyleContextIndexV0 index =
      summarize_style_context_index(marked.text, parsed.syntax()->root());
  struct Case {
    std::size_t mark;
    std::optional<int32_t> ordinal;
  };
  // Ranks: a.b 0, a 1, c 2.
  const Case cases[] = {{0, std::nullopt}, {2, 1}, {4, 0}, {6, 2}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.mark);
    const auto ordinal = layer_ordinal_for_byte_span(index.layer_index, marked.marks[c.mark],
                                                     marked.marks[c.mark + 1]);
    // Two levels of absence are kept apart. The outer value is missing when the topology is
    // incomplete; the inner one is empty when the span lies in no layer, as for `.u`.
    ASSERT_TRUE(ordinal.has_value());
    EXPECT_EQ(*ordinal, c.ordinal);
  }
}

// An incomplete index refuses any span, even the empty one at 0, and passes on the unresolved
// count, because a rank from a partly known order could be wrong. In the second index the rank is
// 2^40, beyond int32, so it has to be clamped instead of cut to its low bits.
TEST(LayerOrdinal, RefusesEverySpanOfAnIncompleteTopologyAndClampsRanks) {
  types::StyleLayerIndexV0 incomplete;
  incomplete.unresolved_topology_count = 3;
  incomplete.topology_complete = false;
  EXPECT_EQ(layer_ordinal_for_byte_span(incomplete, 0, 0).error().unresolved_topology_count, 3u);

  types::StyleLayerIndexV0 huge;
  huge.block_bindings.push_back(StyleLayerBlockBindingV0{.context_id = "layer:0",
                                                         .canonical_name = "a",
                                                         .cascade_rank = uint64_t{1} << 40,
                                                         .nesting_depth = 0,
                                                         .byte_span = {.start = 0, .end = 10}});
  EXPECT_EQ(layer_ordinal_for_byte_span(huge, 2, 3).value(), MAX_LAYER_ORDINAL);
}

// Each block adds three rules, so 9000 spans are looked up through one locator. Within block i the
// inner rule gets rank 2i and the outer one 2i + 1; for i = 1 that is 2 and 3.
TEST(LayerOrdinal, AnswersEveryRuleOfASheetOfThousandsOfLayerBlocks) {
  // Block i carries layer li and holds the sub-layer li.in, so the ranks run
  // l0.in 0, l0 1, l1.in 2, ...; an unlayered rule follows every block.
  constexpr std::size_t BLOCKS = 3000;
  struct Rule {
    uint64_t start = 0;
    uint64_t end = 0;
    std::optional<int32_t> ordinal;
  };
  std::string sheet;
  std::vector<Rule> rules;
  const auto add_rule = [&](std::string_view text, std::optional<int32_t> ordinal) {
    // The span has to be recorded before the text is appended, as the current size of the sheet is
    // the start offset of the rule.
    rules.push_back({sheet.size(), sheet.size() + text.size(), ordinal});
    sheet += text;
  };
  for (std::size_t i = 0; i < BLOCKS; ++i) {
    const auto rank = static_cast<int32_t>(2 * i);
    sheet += "@layer l" + std::to_string(i) + " { ";
    add_rule(".a{color:red}", rank + 1);
    sheet += " @layer in { ";
    add_rule(".b{color:blue}", rank);
    sheet += " } } ";
    add_rule(".c{color:green}", std::nullopt);
    sheet += "\n";
  }
  const zavel_parser::parse::ParseResult parsed =
      zavel_parser::parse::parse(sheet, StyleDialect::Css);
  // The context index is a temporary that ends with this statement, so the locator must hold
  // whatever it needs for the queries below.
  const LayerOrdinalLocator locator(
      summarize_style_context_index(sheet, parsed.syntax()->root()).layer_index);
  for (std::size_t r = 0; r < rules.size(); ++r) {
    const auto ordinal = locator.ordinal_for_byte_span(rules[r].start, rules[r].end);
    ASSERT_TRUE(ordinal.has_value()) << r;
    ASSERT_EQ(*ordinal, rules[r].ordinal) << "rule " << r;
  }
}

TEST(LayerOrdinal, TakesTheDeepestThenTheLaterOfBindingsThatNestCrossOrTouch) {
  types::StyleLayerIndexV0 index;
  // The order of the calls matters, because of two bindings with equal depth the one added later
  // wins. The rank also serves to make the context id distinct.
  const auto bind = [&](uint64_t start, uint64_t end, uint64_t depth, uint64_t rank) {
    index.block_bindings.push_back({.context_id = "layer:" + std::to_string(rank),
                                    .cascade_rank = rank,
                                    .nesting_depth = depth,
                                    .byte_span = {.start = start, .end = end}});
  };
  bind(0, 100, 0, 5);
  bind(10, 50, 1, 1);
  bind(10, 50, 1, 2);  // the same block twice: the later one
  bind(40, 80, 2, 3);  // crosses the two before it
  bind(80, 90, 0, 7);  // touches the one before it
  struct Case {
    uint64_t start;
    uint64_t end;
    std::optional<int32_t> ordinal;
  };
  const Case cases[] = {{20, 30, 2}, {45, 48, 3}, {60, 70, 3},   {80, 80, 3},
                        {85, 86, 7}, {0, 100, 5}, {95, 120, {}}, {100, 100, 5}};
  // The locator and the one-call function must answer alike, so each case is put to both.
  const LayerOrdinalLocator locator(index);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.start << ".." << c.end);
    EXPECT_EQ(locator.ordinal_for_byte_span(c.start, c.end).value(), c.ordinal);
    EXPECT_EQ(layer_ordinal_for_byte_span(index, c.start, c.end).value(), c.ordinal);
  }
}

// y and z share first order 0, so the name decides and y gets rank 0. Among the children of z,
// first mention comes before name: k at 5 precedes j at 9 although j sorts first. They take ranks
// 1 and 2, and z follows them with 3.
TEST(CascadeRanks, FollowFirstMentionThenNameAndPutChildrenFirst) {
  LayerNodeDrafts nodes;
  const auto add = [&](std::string name, std::optional<std::string> parent, uint64_t order) {
    nodes.emplace(name, LayerNodeDraftV0{.canonical_name = name,
                                         .local_name = name,
                                         .parent_name = std::move(parent),
                                         .first_source_order = order,
                                         .implicit_prefix = false});
  };
  add("z", std::nullopt, 0);
  add("y", std::nullopt, 0);  // same order: by name
  add("z.k", "z", 5);
  add("z.j", "z", 9);
  const std::map<std::string, uint64_t> expected{{"y", 0}, {"z.k", 1}, {"z.j", 2}, {"z", 3}};
  EXPECT_EQ(cascade_ranks(nodes), expected);
}

}  // namespace
}  // namespace zavel_semantic::layer_tree
