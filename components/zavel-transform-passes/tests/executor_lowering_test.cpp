// The executor lowers the IR only when something reads it; kept as a test
// switch, eager lowering after every text-local pass must give the same
// summaries, byte for byte, for every plan the suite runs.
#include "zavel-transform-passes/src/runtime/executor.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-parser/src/instrumentation.hpp"
#include "zavel-transform-cst/src/pass_descriptor.hpp"
#include "zavel-transform-passes/src/runtime/planner.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace zavel_transform_passes::runtime::executor {
namespace executor_lowering_test {
namespace {

using Kind = TransformPassKind;
using zavel_syntax::StyleDialect;

// The name labels a failure through SCOPED_TRACE and has no effect on the run. The kinds go to the
// executor as the request, in this order.
struct Plan {
  std::string name;
  std::vector<Kind> kinds;
};

// Keeps the order of the profile's ids. An id the planner does not know gives no kind and is
// dropped without a failure, so a plan can be shorter than its profile.
std::vector<Kind>
kinds_of_profile(const zavel_transform_cst::pass_descriptor::TransformBuildProfileV0& profile) {
  std::vector<Kind> kinds;
  for (const std::string& id : profile.pass_ids) {
    if (const std::optional<Kind> kind = planner::transform_pass_kind_from_id(id)) {
      kinds.push_back(*kind);
    }
  }
  return kinds;
}

// The build profiles, the minify plan, all passes together and each alone.
std::vector<Plan> plans() {
  namespace descriptor = zavel_transform_cst::pass_descriptor;
  // These plans put several passes in one run, so a text pass can be followed by one that reads
  // the IR. That is where lazy and eager lowering take different paths.
  std::vector<Plan> all{
      {"safe", kinds_of_profile(descriptor::safe_minify_build_profile())},
      {"semantic", kinds_of_profile(descriptor::semantic_minify_build_profile())},
      {"strict", kinds_of_profile(descriptor::strict_verification_build_profile())},
      {"minify", testing::minify_plan_pass_kinds()},
      {"every pass",
       {zavel_transform_cst::TRANSFORM_PASS_KINDS.begin(),
        zavel_transform_cst::TRANSFORM_PASS_KINDS.end()}},
  };
  // A plan of one pass, named by its id, shows a difference that belongs to that pass without the
  // others around it.
  for (const Kind kind : zavel_transform_cst::TRANSFORM_PASS_KINDS) {
    all.push_back({std::string(zavel_transform_cst::transform_pass_id(kind)), {kind}});
  }
  return all;
}

// Runs the executor once and returns its summary as text. The two calls for one plan differ in
// `eager` alone, so when the texts differ, the moment of lowering is the cause.
std::string summary_json(std::string_view source, StyleDialect dialect,
                         const std::vector<Kind>& kinds, bool eager) {
  TransformPassOperationsV0 operations = default_transform_pass_operations();
  operations.lowers_after_every_text_pass = eager;
  // No context, bundle, precision or policy is given. Passes that need a closed world, such as
  // class tree shaking, therefore take their blocked path, and the summaries of that path are
  // compared as well.
  const TransformExecutionSummaryV0 summary = execute_transform_passes_with_operations(
      operations, source, dialect, kinds, {}, nullptr, std::nullopt, nullptr);
  // One compact string stands for the whole summary. The comparison reaches as far as write_json
  // does: a field it does not write is not compared.
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, summary);
  return writer.take_text();
}

// Runs the sheet twice for each plan, first lazily and then eagerly.
void check_both_ways(std::string_view source, StyleDialect dialect,
                     const std::vector<Plan>& plan_list) {
  for (const Plan& plan : plan_list) {
    SCOPED_TRACE(plan.name);
    // EXPECT and not ASSERT: after a mismatch the remaining plans still run, so one test run shows
    // which of them differ.
    EXPECT_EQ(summary_json(source, dialect, plan.kinds, false),
              summary_json(source, dialect, plan.kinds, true));
  }
}

TEST(ExecutorLowering, LazyAndEagerLoweringGiveTheSameSummaries) {
  struct Case {
    std::string_view source;
    // The default lets a plain CSS case name its source alone.
    StyleDialect dialect = StyleDialect::Css;
  };
  // The table starts with a sheet of no text and one with no rules, then goes on to ordinary,
  // broken and dialect-specific sheets.
  const Case cases[] = {
      {""},
      {"/* only a comment */"},
      {".a { color: #ff0000; margin: 0px 0px; } .a { color: #ff0000; margin: 0px 0px; }\n"
       "@media (min-width: 10px) { .b { padding: 10px 10px 10px 10px; } .b {} }\n"
       ".c { background: url(\"x.png\"); font-family: \"Arial\"; width: calc(1px + 2px); }"},
      // Root spans that overlap once recovered, or that recovery cuts.
      {".a { color: red; } .b { color: #000000", StyleDialect::Css},
      {".a { b: (c } .d { e: 0.50px }", StyleDialect::Css},
      {"} .a { color: #ffffff } ] .b { margin: 0px }", StyleDialect::Css},
      {".a { color: red; .b { color: blue } } .a { color: red }", StyleDialect::Css},
      // Sheets a structural pass is answered on from their tokens, and
      // nesting in the forms that must send it to the IR.
      {"@media (min-width: 1px) { .a { color: #ff0000 } }\n"
       "@keyframes k { from { opacity: 0 } to { opacity: 1 } }\n"
       ".b { content: \"{&}\"; background: url(x&y.png) } /* .c { & } */ & .d { margin: 0px }"},
      {".a { color: red; &:hover { color: blue } } .e { content: \"}\" }"},
      {".a { color: red; @media (min-width: 1px) { color: blue } }"},
      {"@media print { .a { b: c; .d { e: f } } } @keyframes k { from { .x { y: z } } }"},
      {".a { b: f({) } .c { d: e } .c { d: e }"},
      {".a { color: red; .b { color: blue }"},
      {".a { b: c } } .d { .e { f: g } }"},
      {".a { color: red; .b { color: blue } }", StyleDialect::Less},
      {"@value primary: #ff0000;\n:export { x: y }\n.a { color: primary; composes: b; }"},
      {"$x: 10px;\n.a { width: $x; color: #ffffff; &:hover { margin: 0px; } }\n"
       "@mixin m { b: c }\n.d { @include m; }",
       StyleDialect::Scss},
      {"@if $a { .b { color: #ffffff } } @else { .c { margin: 0.50px } }", StyleDialect::Scss},
      {"@w: 0.50px;\n.m(@a) { b: @a }\n.c { .m(@w); color: #ffffff; }\n.d { margin: 0px }",
       StyleDialect::Less},
      {".a\n  color: #ffffff\n  margin: 0px\n.b\n  c: d\n", StyleDialect::Sass},
      // @scope rules, spelled, hidden and broken in the ways a reader could
      // trip on, whose candidates scope-flatten's admission reads from the IR.
      {"@scope (.a) to (.b) { .c { color: #ff0000 } } @scope { .d { margin: 0px } }"},
      {".a { content: \"@scope (.b) {}\"; background: url(@scope) } /* @scope (.c) {} */"},
      {"@scope (.a { .b { color: red }"},
      {".a { @scope (.b) { &:hover { color: #ffffff } } }", StyleDialect::Scss},
      {"@s: scope;\n@{s} (.a) { .b { color: #ffffff } }", StyleDialect::Less},
      {"@scope (.a)\n  .b\n    color: #ffffff\n", StyleDialect::Sass},
  };
  // Built once, since the plans do not depend on the sheet.
  const std::vector<Plan> plan_list = plans();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.source);
    check_both_ways(c.source, c.dialect, plan_list);
  }
}

// Without a bundle, layer-flatten's one obligation is the missing bundle,
// so its admission, which refuses it for want of a discharge, parses
// nothing.
TEST(ExecutorLowering, RefusesLayerFlattenWithoutABundleWithoutParsing) {
  namespace instrumentation = zavel_parser::instrumentation;
  // The counter exists from here until the reset below. Only the one execution stands between the
  // two, so the count belongs to that run.
  instrumentation::PARSE_INSTRUMENTATION.emplace();
  const TransformExecutionSummaryV0 summary = execute_transform_passes_with_operations(
      default_transform_pass_operations(), "@layer a { .b { color: red } }", StyleDialect::Css,
      std::vector<Kind>{Kind::LayerFlatten}, {}, nullptr, std::nullopt, nullptr);
  // The count is copied out before the reset, which destroys the counter it is read from.
  const uint64_t parses = instrumentation::PARSE_INSTRUMENTATION->calls;
  instrumentation::PARSE_INSTRUMENTATION.reset();
  EXPECT_EQ(parses, 0u);
  // Stops the test when there is no decision, since the next line reads the first one.
  ASSERT_EQ(summary.decisions.size(), 1u);
  const auto* blocked = std::get_if<model::TransformDecision::Blocked>(&summary.decisions[0].shape);
  ASSERT_NE(blocked, nullptr);
  EXPECT_TRUE(std::holds_alternative<model::TransformBlockedReasonV0::DischargeMissing>(
      blocked->reason.shape));
}

TEST(ExecutorLowering, LazyAndEagerLoweringGiveTheSameSummariesOverTheParserCorpus) {
  const std::vector<Plan> plan_list = plans();
  for (const auto& [name, dialect] : testing::PARSER_CORPUS_FILES) {
    SCOPED_TRACE(name);
    const std::optional<std::string> sheet = testing::read_parser_corpus_file(name);
    // A missing parser file fails the test, while a missing npm sheet in the test below skips it.
    // The assertion also guards the dereference that follows.
    ASSERT_TRUE(sheet) << "the parser's corpus file is missing";
    check_both_ways(*sheet, dialect, plan_list);
  }
}

TEST(ExecutorLowering, LazyAndEagerLoweringGiveTheSameSummariesOverTheRealWorldCorpus) {
  const std::vector<Plan> plan_list = plans();
  for (const std::string_view path : testing::MINIFY_CORPUS_FILES) {
    const std::optional<std::string> sheet = testing::read_minify_corpus_file(path);
    // The skip leaves the test at the first missing file: the sheets before it have been compared,
    // those after it are not read.
    if (!sheet) GTEST_SKIP() << "the npm packages of scripts/setup are not installed";
    SCOPED_TRACE(path);
    check_both_ways(*sheet, StyleDialect::Css, plan_list);
  }
}

}  // namespace
}  // namespace executor_lowering_test
}  // namespace zavel_transform_passes::runtime::executor
