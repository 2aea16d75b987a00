/*
 * Checks how offsets in text edited by passes are traced back to the initial text, and how an edit
 * gets the key of an initial node. A map holds segments, the pieces carried over from the initial
 * text, and each pass's mutation spans cut and shift them. Stamping takes a span through such
 * segments into initial offsets and picks a node there by its range. The remaining tests build a
 * range index over the nodes, from a node vector or through a sink, and compare order, ends and
 * keys.
 */
#include "zavel-transform-passes/src/runtime/coordinate_map.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace zavel_transform_passes::runtime::coordinate_map {
namespace coordinate_map_test {
namespace {

using Span = TransformProvenanceMutationSpanV0;
using Segments = std::vector<TransformSpanCoordinateSegmentV0>;
using zavel_transform_cst::stable_ir::StableTransformIrNodeKindV0;

// Source offsets refer to the text a pass reads, generated offsets to the text it writes. Ends are
// exclusive, so an empty source range is an insertion and an empty generated range a deletion.
Span span(uint64_t ss, uint64_t se, uint64_t gs, uint64_t ge) {
  return {.source_span_start = ss,
          .source_span_end = se,
          .generated_span_start = gs,
          .generated_span_end = ge};
}

TEST(CoordinateMap, CarriesUntouchedPiecesThroughAPass) {
  struct Case {
    const char* name;
    std::vector<Span> spans;
    Segments segments;
  };
  // A segment reads {current start, current end, initial start}. In "replacement" two bytes become
  // four, so the piece 7..10 moves to 9..12 while its initial start stays 7. With two spans, 1..2
  // grows by one byte and 8..9 vanishes, so 2..8 moves to 3..9 and 9..10 ends up where it was.
  const Case cases[] = {
      {"replacement", {span(5, 7, 5, 9)}, {{0, 5, 0}, {9, 12, 7}}},
      {"deletion", {span(5, 7, 5, 5)}, {{0, 5, 0}, {5, 8, 7}}},
      // The piece after an insertion begins after the inserted bytes.
      {"insertion", {span(5, 5, 5, 8)}, {{0, 5, 0}, {8, 13, 5}}},
      {"two spans out of order",
       {span(8, 9, 9, 9), span(1, 2, 1, 3)},
       {{0, 1, 0}, {3, 9, 2}, {9, 10, 9}}},
      {"whole text", {span(0, 10, 0, 4)}, {}},
      {"none", {}, {{0, 10, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Applying spans changes the map in place, so each case needs a new one.
    TransformSpanCoordinateMapV0 map{{{0, 10, 0}}};
    map.apply_mutation_spans(c.spans);
    EXPECT_EQ(map.segments, c.segments);
  }
  // A second pass maps through the segments the first one left.
  TransformSpanCoordinateMapV0 map{{{0, 10, 0}}};
  map.apply_mutation_spans(std::vector<Span>{span(5, 7, 5, 9)});
  // These offsets count in the first pass's output. Deleting 0..2 leaves 0..3 from initial 2, and
  // moves 9..12 back to 7..10, still initial 7.
  map.apply_mutation_spans(std::vector<Span>{span(0, 2, 0, 0)});
  EXPECT_EQ(map.segments, (Segments{{0, 3, 2}, {7, 10, 7}}));
}

std::vector<StableTransformIrNodeV0>
nodes_of(const std::vector<std::tuple<std::string, uint64_t, uint64_t>>& spans) {
  std::vector<StableTransformIrNodeV0> nodes;
  uint64_t occurrence = 0;
  for (const auto& [label, start, end] : spans) {
    zavel_transform_cst::stable_ir::push_ir_node(nodes, StableTransformIrNodeKindV0::ClassSelector,
                                                 label, start, end);
    // The seed must be set right after the push, while back() is this node. The tests dereference
    // the keys of these nodes unchecked.
    nodes.back().set_additive_node_key_seed(occurrence++);
  }
  return nodes;
}

TEST(CoordinateMap, StampsSpansWithTheBestInitialNode) {
  // Initial nodes: a wide one over 0..20, a short one over 4..8, one at 30..34.
  const std::vector<StableTransformIrNodeV0> nodes =
      nodes_of({{"wide", 0, 20}, {"short", 4, 8}, {"far", 30, 34}});
  const std::string wide_key = std::string(*nodes[0].additive_node_key());
  const std::string short_key = std::string(*nodes[1].additive_node_key());
  const std::string far_key = std::string(*nodes[2].additive_node_key());
  // After an earlier pass: current 0..10 is initial 0..10, current 15..25
  // initial 25..35; 10..15 was inserted.
  const Segments segments = {{0, 10, 0}, {15, 25, 25}};
  struct Case {
    const char* name;
    Span span;
    std::optional<std::string> key;
  };
  // The source range decides. 20..22 lies 5 bytes into the segment 15..25, so it becomes initial
  // 30..32, inside "far". 2..9 overlaps "short" but is not covered by it, so "wide" wins. 15..16
  // becomes 25..26, between the nodes.
  const Case cases[] = {
      {"covered by both: the shorter", span(5, 7, 5, 7), short_key},
      {"covered by the wide one only", span(2, 9, 2, 9), wide_key},
      {"translated into initial offsets", span(20, 22, 20, 22), far_key},
      {"inside inserted text", span(11, 12, 11, 12), std::nullopt},
      {"no node overlaps", span(15, 16, 15, 16), std::nullopt},
      {"empty range", span(5, 5, 5, 6), std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<Span> spans = {c.span};
    stamp_mutation_span_node_keys(spans, segments, nodes);
    EXPECT_EQ(spans[0].node_key, c.key);
  }
  // A span in no segment keeps the key it had.
  std::vector<Span> kept = {span(11, 12, 11, 12)};
  kept[0].node_key = "earlier";
  stamp_mutation_span_node_keys(kept, segments, nodes);
  EXPECT_EQ(kept[0].node_key, "earlier");
}

TEST(CoordinateMap, KeepsEachInitialNodesOwnKeyWhateverItsOrderAndSeed) {
  // Out of start order, with a node without a seed between two with seeds:
  // each node keeps its own key, and the one without a seed has none.
  std::vector<StableTransformIrNodeV0> nodes;
  zavel_transform_cst::stable_ir::push_ir_node(nodes, StableTransformIrNodeKindV0::ClassSelector,
                                               "late", 10, 20);
  nodes.back().set_additive_node_key_seed(3);
  zavel_transform_cst::stable_ir::push_ir_node(nodes, StableTransformIrNodeKindV0::IdSelector,
                                               "unseeded", 0, 5);
  zavel_transform_cst::stable_ir::push_ir_node(nodes, StableTransformIrNodeKindV0::AtRule, "media",
                                               2, 6);
  nodes.back().set_additive_node_key_seed(0);
  // Keys are asked for by index in the node vector, not by sorted position: node 0 sorts last but
  // is still node_key(0).
  const InitialNodeRanges ranges(nodes);
  EXPECT_EQ(ranges.node_key(0), std::string(*nodes[0].additive_node_key()));
  EXPECT_EQ(ranges.node_key(1), std::nullopt);
  EXPECT_EQ(ranges.node_key(2), std::string(*nodes[2].additive_node_key()));
  std::vector<std::size_t> order;
  std::vector<uint64_t> running_ends;
  for (const InitialNodeRanges::Range& range : ranges.by_start()) {
    order.push_back(range.node);
    running_ends.push_back(range.running_end);
  }
  // The starts 0, 2 and 10 give this order. The ends rise with them here, so each running end
  // equals its range's own end.
  EXPECT_EQ(order, (std::vector<std::size_t>{1, 2, 0}));
  EXPECT_EQ(running_ends, (std::vector<uint64_t>{5, 6, 20}));
}

TEST(CoordinateMap, RangesCollectedFromABuildMatchThoseOfItsNodes) {
  // Keys repeated apart, which the collected ranges keep once, and nodes
  // that share a start.
  for (const std::string_view source :
       {"", ".a {} .b { --x: var(--x) } .a.a:hover {} @media print { .a { animation: a } } .b {}",
        "@value v: red; :export { v: v } .c { composes: d from './f.css'; }", ".a { color: red"}) {
    SCOPED_TRACE(source);
    const zavel_transform_cst::stable_ir::StableTransformIrV0 built =
        zavel_transform_cst::stable_ir::build_stable_transform_ir_from_source(
            source, zavel_syntax::StyleDialect::Css, "");
    InitialNodeRangeSink sink;
    zavel_transform_cst::stable_ir::collect_stable_ir_nodes(source, zavel_syntax::StyleDialect::Css,
                                                            sink);
    // finish() is called on an rvalue, which uses up the sink, so each source gets its own.
    const InitialNodeRanges collected = std::move(sink).finish();
    const InitialNodeRanges of_nodes(built.nodes);
    // Flattened to tuples, one comparison covers bounds, running ends, node indices and the order
    // among equal starts.
    const auto fields = [](const InitialNodeRanges& ranges) {
      std::vector<std::tuple<uint32_t, uint32_t, uint32_t, uint32_t>> all;
      for (const InitialNodeRanges::Range& range : ranges.by_start()) {
        all.emplace_back(range.start, range.end, range.running_end, range.node);
      }
      return all;
    };
    EXPECT_EQ(fields(collected), fields(of_nodes));
    // Looking keys up by index also checks that the sink numbers nodes as the build stores them.
    for (std::size_t i = 0; i < built.nodes.size(); ++i) {
      EXPECT_EQ(collected.node_key(i), std::string(*built.nodes[i].additive_node_key()));
    }
  }
}

}  // namespace
}  // namespace coordinate_map_test
}  // namespace zavel_transform_passes::runtime::coordinate_map
