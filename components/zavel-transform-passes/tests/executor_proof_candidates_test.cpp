// Stale-prefix-removal and shorthand-combining hand on the proof candidates
// they read with their output, and the executor makes their obligations of
// them. Those must be the obligations the collectors find by reading the
// whole pass input: a run whose collectors the executor cannot tell for the
// passes' own (the same readers behind other functions) reads every input
// whole, and must give the same summary, byte for byte.
#include "zavel-transform-passes/src/runtime/executor.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-transform-passes/src/domains/shorthand.hpp"
#include "zavel-transform-passes/src/lib.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_passes::runtime::executor {
namespace executor_proof_candidates_test {
namespace {

using Kind = TransformPassKind;
using pass_collectors::TransformPassCollectorsV0;
using zavel_syntax::StyleDialect;
using zavel_transform_egraph::witnesses::StaleVendorPrefixCandidateCollector;
using zavel_transform_egraph::witnesses::StaleVendorPrefixRemovalProofCandidateV0;

// Passes its arguments on unchanged, so the candidates are the library's own while the function
// pointer is one that the default table cannot hold.
std::vector<domains::shorthand::LonghandMergeProofCandidateV0>
whole_text_longhand_merges(std::string_view source, StyleDialect dialect) {
  return domains::shorthand::collect_longhand_merge_proof_candidates_with_lexer(source, dialect);
}

// The same idea for the reader that is an object: the call goes on to the library's collector, but
// the object's address is a new one. It must add nothing of its own, or the two summaries would
// differ for a reason other than the one under test.
struct WholeTextStalePrefixes final : StaleVendorPrefixCandidateCollector {
  std::vector<StaleVendorPrefixRemovalProofCandidateV0>
  collect_stale_vendor_prefix_removal_proof_candidates_from_source(
      std::string_view source, StyleDialect dialect) const override {
    return stale_vendor_prefix_candidate_collector()
        .collect_stale_vendor_prefix_removal_proof_candidates_from_source(source, dialect);
  }
};

// The default readers behind functions of their own.
const TransformPassCollectorsV0& whole_text_collectors() {
  // Static because the table below keeps a pointer to it. It is declared before the table, so it
  // is built first and destroyed last.
  static const WholeTextStalePrefixes stale_prefixes;
  static const TransformPassCollectorsV0 collectors = [] {
    // Starts from the default table and replaces two readers, so the other readers stay the same
    // in both runs and cannot cause a difference.
    TransformPassCollectorsV0 readers = pass_collectors::default_transform_pass_collectors();
    readers.longhand_merge_candidates = whole_text_longhand_merges;
    readers.stale_vendor_prefixes = &stale_prefixes;
    return readers;
  }();
  return collectors;
}

// Runs the default passes with the given readers. The passes themselves are the same whatever
// table is given; what changes is who finds the proof candidates.
TransformExecutionSummaryV0 run(std::string_view source, StyleDialect dialect,
                                const std::vector<Kind>& kinds,
                                const TransformPassCollectorsV0& collectors, bool eager,
                                const TransformStrictVerificationPolicy* policy = nullptr) {
  TransformPassOperationsV0 operations = default_transform_pass_operations();
  // The operations hold the table's address, so the table has to live until the execution returns.
  // A temporary written in the argument list of `run` does, because it lasts to the end of the
  // full expression.
  operations.collectors = &collectors;
  operations.lowers_after_every_text_pass = eager;
  return execute_transform_passes_with_operations(operations, source, dialect, kinds, {}, nullptr,
                                                  std::nullopt, policy);
}

// Turns the whole summary into one compact string, so obligations, output and decisions are
// compared together.
std::string json_of(const TransformExecutionSummaryV0& summary) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, summary);
  return writer.take_text();
}

// The plans the two passes run in: alone, after a pass that changed the
// text (the windows of a spliced token list), and the minify plan.
std::vector<std::vector<Kind>> plans() {
  return {{Kind::StalePrefixRemoval},
          {Kind::ShorthandCombining},
          {Kind::CommentStrip, Kind::StalePrefixRemoval, Kind::ShorthandCombining},
          testing::minify_plan_pass_kinds()};
}

// Checks every plan both ways, lowering lazily and eagerly; returns how many
// obligations the two passes left over all plans.
std::size_t expect_whole_text_obligations(std::string_view source, StyleDialect dialect) {
  // Counts over four plans and two lowering modes, so a sheet is compared eight times and its
  // obligations are added up eight times. The sum says whether there were any; it is not the
  // number of obligations in the sheet.
  std::size_t obligations = 0;
  for (const std::vector<Kind>& kinds : plans()) {
    for (const bool eager : {false, true}) {
      SCOPED_TRACE(::testing::Message() << kinds.size() << " passes, eager " << eager);
      // This run has the default readers, so the executor can use what the passes hand on. The run
      // it is compared with has the same `eager` value, which keeps the time of lowering out of
      // the comparison.
      const TransformExecutionSummaryV0 handed_on =
          run(source, dialect, kinds, pass_collectors::default_transform_pass_collectors(), eager);
      EXPECT_EQ(json_of(handed_on),
                json_of(run(source, dialect, kinds, whole_text_collectors(), eager)));
      // The count is taken from one of the two runs. When the comparison above holds, the other
      // has the same number.
      obligations += handed_on.cascade_proof_obligations.obligations.size();
    }
  }
  return obligations;
}

// The sheets vary in where the passes' candidates stand: in plain rules, nested blocks, recovered
// text, control rules and indented blocks. A position that is wrong by the start of its window
// shows up as a difference in the summary.
TEST(ExecutorProofCandidates, AreTheCollectorsWholeTextCandidates) {
  struct Case {
    std::string_view name;
    std::string_view source;
    StyleDialect dialect = StyleDialect::Css;
  };
  // The first sheet repeats a declaration pair in two rules, so a candidate cannot be told by its
  // text alone and its position has to be right. Its third rule has two prefixed forms for one
  // standard property.
  const Case cases[] = {
      {"repeated prefixed declarations, windows far into the text",
       ".a { -webkit-transform: scale(1); transform: scale(1); }\n"
       ".b { -webkit-transform: scale(1); transform: scale(1) }\n"
       ".c { -webkit-transform: scale(2); -ms-transform: scale(2); transform: scale(2) }"},
      {"longhand merges", ".a { margin-top: 0; margin-right: 1px; margin-bottom: 0px; "
                          "margin-left: 1px; } .b { border-width: 1px; border-style: solid; "
                          "border-color: red; font-style: italic }"},
      {"comments inside declarations",
       ".a { -webkit-user-select: /* x */ none; user-select: none; margin-top: 1px; /* c */ "
       "margin-right: 1px; margin-bottom: /* y */ 1px; margin-left: 1px }"},
      {"important", ".a { -ms-transform: none !important; transform: none !important; "
                    "-webkit-filter: none; filter: none !important; padding-top: 0 !important; "
                    "padding-right: 0 !important; padding-bottom: 0 !important; "
                    "padding-left: 0 !important }"},
      {"blocks in @media and @supports",
       "@media (min-width: 1px) { .a { -webkit-filter: none; filter: none }\n"
       "@supports (display: grid) { .b { margin-top: 0; margin-right: 0; margin-bottom: 0; "
       "margin-left: 0 } } }"},
      {"a stray brace: windows from recovery",
       ".a { -webkit-filter: none; filter: none } } .b { -webkit-filter: none; filter: none }"},
      {"an unbalanced group: roots that overlap once recovered",
       ".a { b: (c } .d { -webkit-filter: none; filter: none } .e { margin-top: 0; "
       "margin-right: 0; margin-bottom: 0; margin-left: 0 }"},
      // The walk over the tokens leaves CSS Modules blocks to the IR.
      {"a CSS Modules block",
       ":export { -webkit-filter: none; filter: none; margin-top: 0; margin-right: 0; "
       "margin-bottom: 0; margin-left: 0 }\n.a { -webkit-filter: none; filter: none }"},
      {"an unclosed block",
       ".a { -webkit-filter: none; filter: none } .b { -moz-appearance: none; appearance: none"},
      {"declarations at the root",
       "-webkit-filter: none; filter: none; .a { -webkit-filter: none; filter: none }"},
      {"SCSS control rules and variables",
       "$x: 1px;\n@if $a { .b { -webkit-filter: none; filter: none } }\n"
       "@else { $y: 2px; .c { margin-top: 0; margin-right: 0; margin-bottom: 0; margin-left: 0 } }",
       StyleDialect::Scss},
      // The control rule's own declarations stand between the IR's roots,
      // as do a Less mixin's (below).
      {"SCSS declarations in a control rule",
       "@if $a { -webkit-filter: none; filter: none; } .b { -webkit-filter: none; filter: none }",
       StyleDialect::Scss},
      {"SCSS nesting, mixins, interpolation and silent comments",
       ".a { -webkit-filter: none; // c\n filter: none; &:hover { -webkit-filter: none; "
       "filter: none } }\n@mixin m { -webkit-filter: none; filter: none }\n"
       ".a-#{$x} { -webkit-filter: none; filter: none; margin-top: 0; margin-right: 0; "
       "margin-bottom: 0; margin-left: 0 }",
       StyleDialect::Scss},
      {"Less mixins and variables",
       "@w: 1px;\n.m(@a) { -webkit-filter: @a; filter: @a }\n"
       ".c { .m(none); -webkit-filter: none; filter: none }",
       StyleDialect::Less},
      {"Less interpolation and escapes",
       "@w: 1px;\n.a-@{w} { -webkit-filter: none; filter: none }\n"
       ".b { width: ~\"calc(1px)\"; -webkit-filter: none; filter: none }\n"
       "@media (min-width: @w) { .c { margin-top: 0; margin-right: 0; margin-bottom: 0; "
       "margin-left: 0 } }",
       StyleDialect::Less},
      {"indented Sass",
       ".a\n  -webkit-filter: none\n  filter: none\n.b\n  margin-top: 0\n  margin-right: 0\n"
       "  margin-bottom: 0\n  margin-left: 0\n",
       StyleDialect::Sass},
      {"indented Sass with a block across its lines",
       ".a { -webkit-filter: none;\n.c\n  filter: none }\n", StyleDialect::Sass},
  };
  std::size_t obligations = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    obligations += expect_whole_text_obligations(c.source, c.dialect);
  }
  // Two runs that both found nothing would agree as well. The sum shows that the comparisons had
  // obligations to compare; a single case may leave none, so the check stands after the loop.
  EXPECT_GT(obligations, 0u);
}

// The result is dropped for the parser's files and summed for the npm sheets. For the former,
// agreement is enough, even where a file has no candidate.
TEST(ExecutorProofCandidates, AreTheCollectorsWholeTextCandidatesOverTheCorpora) {
  for (const auto& [name, dialect] : testing::PARSER_CORPUS_FILES) {
    SCOPED_TRACE(name);
    const std::optional<std::string> sheet = testing::read_parser_corpus_file(name);
    ASSERT_TRUE(sheet) << "the parser's corpus file is missing";
    expect_whole_text_obligations(*sheet, dialect);
  }
  std::size_t obligations = 0;
  for (const std::string_view path : testing::MINIFY_CORPUS_FILES) {
    const std::optional<std::string> sheet = testing::read_minify_corpus_file(path);
    // A skip also leaves out the count check after the loop, which is therefore made only when all
    // the sheets could be read.
    if (!sheet) GTEST_SKIP() << "the npm packages of scripts/setup are not installed";
    SCOPED_TRACE(path);
    obligations += expect_whole_text_obligations(*sheet, StyleDialect::Css);
  }
  EXPECT_GT(obligations, 0u);
}

// Readers that find nothing: the passes still rewrite, but their
// obligations are the readers' answer, not what the passes read.
std::vector<domains::shorthand::LonghandMergeProofCandidateV0> no_longhand_merges(std::string_view,
                                                                                  StyleDialect) {
  return {};
}

// Answers with an empty list for whatever sheet it is given, so a stale-prefix obligation in the
// summary could only have come from what the pass itself read.
struct NoStalePrefixes final : StaleVendorPrefixCandidateCollector {
  std::vector<StaleVendorPrefixRemovalProofCandidateV0>
  collect_stale_vendor_prefix_removal_proof_candidates_from_source(std::string_view,
                                                                   StyleDialect) const override {
    return {};
  }
};

// The opposite case to the tests above: here the readers disagree with the passes, and the
// readers' answer has to win. An executor that used the handed-on candidates regardless of the
// table would report obligations here.
TEST(ExecutorProofCandidates, ComeFromInjectedReadersThatAreNotTheDefaultOnes) {
  static const NoStalePrefixes no_stale_prefixes;
  // A local copy of the table, so the two replacements do not reach the default readers that the
  // last check uses.
  TransformPassCollectorsV0 collectors = pass_collectors::default_transform_pass_collectors();
  collectors.longhand_merge_candidates = no_longhand_merges;
  collectors.stale_vendor_prefixes = &no_stale_prefixes;
  // One rule with work for both passes: a prefixed declaration followed by its standard form, and
  // four margin longhands with the value 0.
  const std::string_view sheet =
      ".a { -webkit-filter: none; filter: none; margin-top: 0; margin-right: 0; "
      "margin-bottom: 0; margin-left: 0 }";
  const std::vector<Kind> kinds{Kind::StalePrefixRemoval, Kind::ShorthandCombining};
  const TransformExecutionSummaryV0 summary =
      run(sheet, StyleDialect::Css, kinds, collectors, false);
  // Shows that both passes did rewrite. Taking out `-webkit-filter: none;` leaves the space before
  // it and the space after it, hence the two spaces, and the four margins become `margin: 0;`.
  EXPECT_EQ(summary.output_css, ".a {  filter: none; margin: 0; }");
  EXPECT_TRUE(summary.cascade_proof_obligations.obligations.empty());
  // The control: the same sheet and passes with the default readers do leave obligations. The
  // empty list above is thus due to the injected readers and not to the sheet.
  EXPECT_FALSE(run(sheet, StyleDialect::Css, kinds,
                   pass_collectors::default_transform_pass_collectors(), false)
                   .cascade_proof_obligations.obligations.empty());
}

}  // namespace
}  // namespace executor_proof_candidates_test
}  // namespace zavel_transform_passes::runtime::executor
