#include "zavel-transform-passes/src/runtime/pass_runtime.hpp"

#include "zavel-transform-passes/src/runtime/planner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavel_transform_passes::runtime::pass_runtime {
namespace pass_runtime_test {
namespace {

using Kind = TransformPassKind;
using zavel_transform_cst::pass_runtime::TransformProvenanceSpanV0;

// The printer's minified mode asks for these three through the interface.
TEST(PassRuntime, AnswersThePrinterWithTheRealPlanAndExecution) {
  const TransformPassRuntimeV0 runtime;
  const zavel_transform_cst::pass_runtime::TransformPassRuntime& as_seen_below = runtime;
  const std::vector<Kind> minify = {Kind::CommentStrip, Kind::WhitespaceStrip, Kind::PrintCss};
  EXPECT_EQ(as_seen_below.plan_transform_passes(minify), planner::plan_transform_passes(minify));
  EXPECT_EQ(as_seen_below.implemented_mutation_pass_ids(),
            planner::implemented_mutation_pass_ids());

  const TransformExecutionOutputV0 output =
      as_seen_below.execute_transform_passes_on_source_with_dialect(
          "a  {\n  color: red; /* x */\n}", zavel_syntax::StyleDialect::Css, minify);
  EXPECT_EQ(output.output_css, "a{color:red}");
  EXPECT_TRUE(output.provenance_preserved);
  ASSERT_EQ(output.pass_provenance.size(), 3u);
  EXPECT_EQ(output.pass_provenance[0].pass_id, "whitespace-strip");
  EXPECT_EQ(output.pass_provenance[2].pass_id, "print-css");
}

TEST(PassRuntime, CutsTheSummaryToWhatTheLayersBelowRead) {
  model::TransformExecutionSummaryV0 summary{.provenance_preserved = true, .output_css = "b"};
  summary.provenance_derivation_forest.nodes = {
      {.pass_id = "whole", .source_span_start = 0, .source_span_end = 4, .generated_span_end = 1},
      {.pass_id = "edits",
       .mutation_spans = {{.source_span_start = 1,
                           .source_span_end = 2,
                           .generated_span_start = 1,
                           .generated_span_end = 1,
                           .node_key = "k"},
                          {.source_span_start = 3,
                           .source_span_end = 3,
                           .generated_span_start = 2,
                           .generated_span_end = 3}}}};
  const TransformExecutionOutputV0 output = execution_output_of(summary);
  EXPECT_EQ(output.output_css, "b");
  ASSERT_EQ(output.pass_provenance.size(), 2u);
  EXPECT_EQ(output.pass_provenance[0].spans,
            (std::vector<TransformProvenanceSpanV0>{{0, 4, 0, 1}}));
  EXPECT_EQ(output.pass_provenance[1].spans,
            (std::vector<TransformProvenanceSpanV0>{{1, 2, 1, 1}, {3, 3, 2, 3}}));
}

}  // namespace
}  // namespace pass_runtime_test
}  // namespace zavel_transform_passes::runtime::pass_runtime
