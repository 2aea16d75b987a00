#include "zavel-transform-passes/src/runtime/pass_runtime.hpp"

#include "zavel-transform-passes/src/runtime/planner.hpp"

#include "zavel-transform-cst/src/pass_descriptor.hpp"
#include "zavel-transform-print/src/lib.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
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
  EXPECT_EQ(output.pass_provenance[0].pass_id, "comment-strip");
  EXPECT_EQ(output.pass_provenance[1].pass_id, "whitespace-strip");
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

// Each pass records its spans in its own input and output, which the printed
// map must carry through the passes around it: no segment may point past the
// source or the printed text, whichever passes changed what.
TEST(PassRuntime, PrintedMapsStayWithinTheirTexts) {
  namespace print = zavel_transform_print;
  namespace descriptor = zavel_transform_cst::pass_descriptor;
  const TransformPassRuntimeV0 runtime;
  const std::string_view sources[] = {
      ".a {\n  color: red;\n}\n",
      "/* c */ .a { color: #ff0000; margin: 0.50px }\n.b { width: 10.0px }\n",
      ".c{margin-top:0;margin-right:0;margin-bottom:0;margin-left:0}\n\n.d{}\n",
  };
  for (const descriptor::TransformBuildProfileV0& profile :
       {descriptor::safe_minify_build_profile(), descriptor::semantic_minify_build_profile(),
        descriptor::strict_verification_build_profile()}) {
    std::vector<Kind> kinds;
    for (const std::string& id : profile.pass_ids)
      kinds.push_back(*planner::transform_pass_kind_from_id(id));
    for (const std::string_view source : sources) {
      const TransformExecutionOutputV0 execution =
          runtime.execute_transform_passes_on_source_with_dialect(
              source, zavel_syntax::StyleDialect::Css, kinds);
      for (const print::TransformPrintModeV0 mode :
           {print::TransformPrintModeV0::AsWritten, print::TransformPrintModeV0::Pretty,
            print::TransformPrintModeV0::Minified}) {
        SCOPED_TRACE(profile.profile_id + " " + std::to_string(static_cast<int>(mode)) + " " +
                     std::string(source));
        const print::TransformPrintArtifactV0 artifact =
            print::print_transform_execution_artifact_with_dialect_and_source(
                runtime, "a.css", source, zavel_syntax::StyleDialect::Css, "", kinds,
                {.emit_source_map = true, .mode = mode}, execution);
        EXPECT_FALSE(artifact.source_map_segments.empty());
        for (const print::TransformSourceMapSegmentV0& segment : artifact.source_map_segments) {
          SCOPED_TRACE(segment.pass_id);
          EXPECT_LE(segment.generated_start, segment.generated_end);
          EXPECT_LE(segment.generated_end, artifact.css.size());
          EXPECT_LE(segment.original_start, segment.original_end);
          EXPECT_LE(segment.original_end, source.size());
        }
      }
    }
  }
}

}  // namespace
}  // namespace pass_runtime_test
}  // namespace zavel_transform_passes::runtime::pass_runtime
