/*
 * Tests which control-flow blocks remain reachable once decided conditions are taken into account.
 * Each test passes source text and a dialect to the summarizer, which returns an optional record,
 * and reads block ids from it. The expected ids number the control-flow blocks from 0 in the order
 * they are written, with nested blocks counted before what follows their parent.
 */
#include "zavel-scss-eval/src/control_flow/prune_reachability.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-abstract-value/src/property_value.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

namespace zavel_scss_eval::control_flow::prune_reachability {
namespace {

using zavel_abstract_value::property_value::abstract_css_value_from_text;
using zavel_syntax::StyleDialect;

constexpr std::string_view BRANCH_IF_ELSE =
    "$enabled: true; @if $enabled { .on { color: green; } } @else { .off { color: gray; } }";

// Block 0 is the @if and block 1 the @else. With $enabled known to be true, the single edge
// between them is pruned and only block 1 becomes unreachable.
TEST(PruneReachability, DropsTheElseOfADecidedIf) {
  const auto record =
      summarize_scss_control_flow_prune_reachability(BRANCH_IF_ELSE, StyleDialect::Scss);
  ASSERT_TRUE(record);
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, *record);
  EXPECT_EQ(
      writer.take_text(),
      R"({"schemaVersion":"0","product":"zavel-scss-eval.control-flow-prune-reachability","mode":"oracleOnlyPrunedReachability","dialect":"scss","blockIdType":"u32","nodeKeyType":"StableNodeKeyV0","maxIterations":32,"iterationCount":2,"converged":true,"flatCssCfgBuilt":true,"mergedCrossFileGraph":false,"blockCount":2,"originalEdgeCount":1,"prunedEdgeCount":1,"reachableBlockCount":1,"unreachableBlockCount":1,"haveTerminalsChanged":true,"reachableBlockIds":[0],"unreachableBlockIds":[1]})");
}

// The binding false wins over the `$enabled: true` in the source. The edge to the @else is then
// the one taken, so nothing is pruned and a single iteration is enough.
TEST(PruneReachability, InitialBindingsOverrideTheSource) {
  const auto record = summarize_scss_control_flow_prune_reachability_with_initial_bindings(
      BRANCH_IF_ELSE, StyleDialect::Scss, {{"$enabled", abstract_css_value_from_text("false")}});
  ASSERT_TRUE(record);
  EXPECT_EQ(record->iteration_count, 1u);
  EXPECT_EQ(record->pruned_edge_count, 0u);
  EXPECT_FALSE(record->have_terminals_changed);
  EXPECT_EQ(record->reachable_block_ids, (std::vector<uint32_t>{0, 1}));
}

TEST(PruneReachability, FollowsTheNesting) {
  struct Case {
    std::string_view source;
    std::vector<uint32_t> unreachable;
  };
  // An @if with an undecided condition, such as `$u`, keeps its following branch. The @for from 1
  // to 1 has no turns, yet its body is expected to stay reachable.
  const Case cases[] = {
      // What follows a decided-true @if stays live.
      {"@if true {} @each $x in a, b {}", {}},
      {"@if true { @if true {} } @else { @if true {} } .a { @if true {} }", {2, 3}},
      // A decided-false @if loses its body, not what follows it.
      {"@if false { @if true {} @if true {} } @if true {}", {1, 2}},
      {"$x: true; @if $x { @if false {} } @else { a {} }", {2}},
      {"$x: true; @if $x { @if false { @if true {} } } @else { @if true {} }", {2, 3, 4}},
      {"@if $u {} @else if true {} @else {} @if true {}", {2}},
      {"@while 1 > 2 { @if true {} } @if true {}", {1}},
      {"@for $i from 1 to 1 { @if true {} }", {}},
      {"@if true {} @else { @if true {} }", {1, 2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    const auto record =
        summarize_scss_control_flow_prune_reachability(c.source, StyleDialect::Scss);
    ASSERT_TRUE(record);
    EXPECT_TRUE(record->converged);
    EXPECT_EQ(record->unreachable_block_ids, c.unreachable);
    // Reachable and unreachable blocks must split the set with no block lost or counted twice.
    EXPECT_EQ(record->reachable_block_count + record->unreachable_block_count, record->block_count);
  }
}

TEST(PruneReachability, RecordsForEveryDialectButLess) {
  const auto plain =
      summarize_scss_control_flow_prune_reachability(".a { b: c; }", StyleDialect::Scss);
  ASSERT_TRUE(plain);
  // A sheet without control flow has no blocks, which counts as converged without any iteration.
  EXPECT_EQ(plain->block_count, 0u);
  EXPECT_EQ(plain->iteration_count, 0u);
  EXPECT_TRUE(plain->converged);
  EXPECT_EQ(summarize_scss_control_flow_prune_reachability("@if true {}", StyleDialect::Less),
            std::nullopt);
  // Indentation replaces the braces: block 1 is nested in the false @if, while block 2 is back at
  // the outer level and stays live.
  const auto sass = summarize_scss_control_flow_prune_reachability(
      "@if false\n  @if true\n    a\n      b: c\n@if true\n  a\n    b: c\n", StyleDialect::Sass);
  ASSERT_TRUE(sass);
  EXPECT_EQ(sass->unreachable_block_ids, std::vector<uint32_t>{1});
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::prune_reachability
