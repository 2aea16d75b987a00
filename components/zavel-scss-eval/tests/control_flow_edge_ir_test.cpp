/*
 * Checks the edges drawn between the control-flow blocks of a stylesheet and the graph that holds
 * them. graph_of builds the graph from source, and describe turns its edges into short strings
 * that keep their order. The main table compares those strings and the successor lists derived
 * from them, then checks that the stored counts and block ids agree with the lists. The remaining
 * tests cover the fixed header fields, inputs that give no graph or an empty one, and a direct
 * call for the edges of a single block.
 */
#include "zavel-scss-eval/src/control_flow/edge_ir.hpp"

#include "base/src/enum_text.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_scss_eval::control_flow::edge_ir {
namespace {

using model::ZavelScssEvalControlFlowEdgeV0;
using model::ZavelScssEvalControlFlowGraphV0;
using zavel_abstract_value::flow::reachable_control_flow_block_ids;
using zavel_syntax::StyleDialect;

// One edge as «source kind>target», «_» for no target.
std::vector<std::string> describe(const std::vector<ZavelScssEvalControlFlowEdgeV0>& edges) {
  // An edge without a target is kept and printed with "_", so the strings also show the ways out
  // that lead to no block.
  std::vector<std::string> out;
  for (const ZavelScssEvalControlFlowEdgeV0& edge : edges) {
    out.push_back(std::to_string(edge.source_block_id) + " " +
                  std::string(base::enum_text(edge.kind)) + ">" +
                  (edge.target_block_id ? std::to_string(*edge.target_block_id) : "_"));
  }
  return out;
}

// A missing graph is recorded as a failure and replaced by an empty one, so the caller goes on
// instead of reading an absent value.
ZavelScssEvalControlFlowGraphV0 graph_of(std::string_view source, StyleDialect dialect) {
  std::optional<ZavelScssEvalControlFlowGraphV0> graph =
      build_scss_control_flow_graph(source, dialect);
  EXPECT_TRUE(graph.has_value());
  return graph ? std::move(*graph) : ZavelScssEvalControlFlowGraphV0{};
}

TEST(ControlFlowEdgeIr, EdgesByConstruct) {
  struct Case {
    std::string_view source;
    StyleDialect dialect;
    std::vector<std::string> edges;
    // The position in this list is the block id, so a block without targets still needs its empty
    // entry.
    std::vector<std::vector<uint32_t>> successors;  // by block id
  };
  // A branch with a condition has a then, an else and a fallthrough edge, in that order, whether
  // or not they lead anywhere. A loop has a body edge to itself and a fallthrough to the next
  // block. For @for followed by @while this gives block 0 the successors 0 and 1, and block 1 only
  // itself. Edges without a target add no successor.
  const Case cases[] = {
      {"@if $a { } @else { }",
       StyleDialect::Scss,
       {"0 then>_", "0 else>1", "0 fallthrough>_", "1 fallthrough>_"},
       {{1}, {}}},
      // The outer branch is taken into the inner one; the inner one is the
      // last block.
      {"@if $a { @if $b { } }",
       StyleDialect::Scss,
       {"0 then>1", "0 else>_", "0 fallthrough>_", "1 then>_", "1 else>_", "1 fallthrough>_"},
       {{1}, {}}},
      {"@each $x in a, b { }", StyleDialect::Scss, {"0 body>0", "0 fallthrough>_"}, {{0}}},
      {"@for $i from 1 to 3 { } @while $i > 0 { }",
       StyleDialect::Scss,
       {"0 body>0", "0 fallthrough>1", "1 body>1", "1 fallthrough>_"},
       {{0, 1}, {1}}},
      // «@else if» branches on; a plain else has one edge, into a construct
      // it holds.
      {"@if $a { } @else if $b { } @else { @if $c { } }",
       StyleDialect::Scss,
       {"0 then>_", "0 else>1", "0 fallthrough>_", "1 then>_", "1 else>2", "1 fallthrough>_",
        "2 then>3", "3 then>_", "3 else>_", "3 fallthrough>_"},
       {{1}, {2}, {3}, {}}},
      // Only the next block counts: the inner branch, last before the outer
      // one's else, takes its "else" edge there.
      {"@if $a\n  @if $b\n    c: d\n@else\n  e: f\n",
       StyleDialect::Sass,
       {"0 then>1", "0 else>_", "0 fallthrough>_", "1 then>_", "1 else>2", "1 fallthrough>_",
        "2 fallthrough>_"},
       {{1}, {2}, {}}},
      // A branch before an unrelated block falls through to it.
      {"@if $a { } a { @each $x in y { } }",
       StyleDialect::Scss,
       {"0 then>_", "0 else>_", "0 fallthrough>1", "1 body>1", "1 fallthrough>_"},
       {{1}, {1}}},
      {"@when media(x) { } @ELSE { }",
       StyleDialect::Css,
       {"0 then>_", "0 else>1", "0 fallthrough>_", "1 fallthrough>_"},
       {{1}, {}}},
      {"a { b: if(x: 1; else: 2) }",
       StyleDialect::Css,
       {"0 then>_", "0 else>_", "0 fallthrough>_"},
       {{}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const ZavelScssEvalControlFlowGraphV0 graph = graph_of(c.source, c.dialect);
    EXPECT_EQ(describe(graph.edges), c.edges);
    std::vector<std::pair<uint32_t, std::vector<uint32_t>>> successors;
    // The expected pairs are built in rising id order, the order in which the graph has to return
    // them.
    for (uint32_t id = 0; id < c.successors.size(); ++id)
      successors.push_back({id, c.successors[id]});
    EXPECT_EQ(graph.successor_block_ids_by_source(), successors);
    uint64_t targeted = 0;
    for (const ZavelScssEvalControlFlowEdgeV0& edge : graph.edges)
      targeted += edge.target_block_id ? 1 : 0;
    EXPECT_EQ(graph.targeted_edge_count, targeted);
    EXPECT_EQ(graph.edge_count, graph.edges.size());
    EXPECT_EQ(graph.block_count, graph.blocks.size());
    // Edges refer to blocks by number, so a block's id must equal its position in the list.
    for (uint32_t id = 0; id < graph.blocks.size(); ++id) EXPECT_EQ(graph.blocks[id].id, id);
  }
}

TEST(ControlFlowEdgeIr, IfElseGraph) {
  const ZavelScssEvalControlFlowGraphV0 graph =
      graph_of("@if $a { } @else { }", StyleDialect::Scss);
  // Of the four edges, three belong to the @if and one to the @else. Only the else edge from block
  // 0 to block 1 has a target, hence the single targeted edge.
  EXPECT_EQ(graph.block_count, 2u);
  EXPECT_EQ(graph.edge_count, 4u);
  EXPECT_EQ(graph.targeted_edge_count, 1u);
  EXPECT_EQ(graph.schema_version, "0");
  EXPECT_EQ(graph.product, "zavel-scss-eval.control-flow-edge-ir");
  EXPECT_EQ(graph.mode, "oracleOnly");
  EXPECT_EQ(graph.dialect, "scss");
  EXPECT_EQ(graph.block_id_type, "u32");
  EXPECT_EQ(graph.node_key_type, "StableNodeKeyV0");
  EXPECT_TRUE(graph.flat_css_cfg_built);
  EXPECT_FALSE(graph.merged_cross_file_graph);
  // The key of a block spans the whole construct: "@else { }" starts at offset 11 and is 9
  // characters long, which gives 11..20.
  EXPECT_EQ(graph.blocks[1].block.node_key, "scss-control:branchElse@11..20");
  EXPECT_EQ(reachable_control_flow_block_ids(graph), (std::set<uint32_t>{0, 1}));
}

// Less, and plain CSS without a conditional, give no graph. SCSS and Sass give one even when it
// has no blocks, as for an empty source or a bare "@if", and such a graph has no entry block and
// nothing reachable.
TEST(ControlFlowEdgeIr, GraphOrNone) {
  EXPECT_FALSE(
      build_scss_control_flow_graph("@if a { } .a when (@x) { b: c }", StyleDialect::Less));
  EXPECT_FALSE(build_scss_control_flow_graph("a { b: c }", StyleDialect::Css));
  EXPECT_FALSE(build_scss_control_flow_graph("", StyleDialect::Css));
  for (const StyleDialect dialect : {StyleDialect::Scss, StyleDialect::Sass}) {
    for (const std::string_view source : {"", "a\n  b: c\n", "@if"}) {
      SCOPED_TRACE(source);
      const ZavelScssEvalControlFlowGraphV0 graph = graph_of(source, dialect);
      EXPECT_TRUE(graph.blocks.empty());
      EXPECT_TRUE(graph.edges.empty());
      // The counts are unsigned and small, so a sum of zero means that all three are zero.
      EXPECT_EQ(graph.block_count + graph.edge_count + graph.targeted_edge_count, 0u);
      EXPECT_EQ(graph.entry_block_id(), std::nullopt);
      EXPECT_TRUE(reachable_control_flow_block_ids(graph).empty());
    }
  }
  EXPECT_EQ(graph_of("a { b: if(x: 1) }", StyleDialect::Css).dialect, "css");
}

// Position 1 is past a list of one block and gives no edges instead of reading beyond it. At
// position 0 with source id 7, the body edge returns to 7, the id passed in, and the fallthrough
// has no target because no block follows.
TEST(ControlFlowEdgeIr, BlockEdgesPastTheEndAreNone) {
  const model::ZavelScssEvalControlFlowBlockV0 block{.kind = model::ControlFlowBlockKind::Loop};
  const std::vector<model::ZavelScssEvalControlFlowBlockV0> blocks{block};
  EXPECT_TRUE(block_control_flow_edges(1, 1, blocks).empty());
  // The source id is the caller's; targets are positions.
  EXPECT_EQ(describe(block_control_flow_edges(7, 0, blocks)),
            (std::vector<std::string>{"7 body>7", "7 fallthrough>_"}));
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::edge_ir
