/*
 * Checks the control-flow corpus at three levels: the text of its rows, the report made from a
 * single row, and the summary over the whole corpus. Rows come from corpus_fixtures, reports and
 * witnesses from the functions under test, and most results are compared as compact JSON, so key
 * order and each written number count. The tests rely on a fixed layout: 34 SCSS rows, then their
 * 34 Sass twins in the same order, then one CSS row. Changing the corpus therefore means changing
 * the indices here as well as the expected totals.
 */
#include "zavel-scss-eval/src/control_flow/oracle_corpus.hpp"

#include "json_writer/src/json_writer.hpp"
#include "zavel-scss-eval/src/control_flow/corpus_fixtures.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::control_flow::oracle_corpus {
namespace {

using corpus_fixtures::ScssControlFlowCorpusRowV0;
using value_analysis::summarize_typed_value_lattice_witness;
using zavel_syntax::StyleDialect;

// Scans for the first row with this id and returns a reference into `rows`, which must outlive it.
// A missing id records a failure without stopping the test.
const ScssControlFlowCorpusRowV0& row_with_id(const std::vector<ScssControlFlowCorpusRowV0>& rows,
                                              std::string_view id) {
  for (const ScssControlFlowCorpusRowV0& row : rows) {
    if (row.id == id) return row;
  }
  // ADD_FAILURE does not leave the function, so a reference still has to be returned. The first
  // row serves for that, which requires `rows` not to be empty.
  ADD_FAILURE() << "no row " << id;
  return rows.front();
}

TEST(OracleCorpus, RowsPairEachScssSituationWithItsSassTwin) {
  const std::vector<ScssControlFlowCorpusRowV0> rows =
      corpus_fixtures::scss_control_flow_oracle_corpus_rows();
  // Fatal on a wrong size, because the loop reads up to index 67 and the last check reads index
  // 68.
  ASSERT_EQ(rows.size(), 69u);
  for (std::size_t at = 0; at < 34; ++at) {
    SCOPED_TRACE(rows[at].id);
    EXPECT_EQ(rows[at].dialect, StyleDialect::Scss);
    EXPECT_EQ(rows[34 + at].dialect, StyleDialect::Sass);
    // Must hold before the substr below: "scss." is five characters long, so "scss.branch-if-else"
    // leaves "branch-if-else" and the twin has to be "sass.branch-if-else".
    ASSERT_TRUE(rows[at].id.starts_with("scss."));
    EXPECT_EQ(rows[34 + at].id, "sass." + rows[at].id.substr(5));
    EXPECT_FALSE(rows[34 + at].source.ends_with('\n'));
  }
  // Index 68 is 2 * 34, the first one after both halves.
  EXPECT_EQ(rows[68], (ScssControlFlowCorpusRowV0{.id = "css.flat-rejected",
                                                  .source = ".button { color: red; }",
                                                  .dialect = StyleDialect::Css}));
}

// Compares whole sources, so indentation, line breaks and the lack of a final newline are all
// fixed. Braces and semicolons of the SCSS row turn into two spaces per level and line ends.
TEST(OracleCorpus, SassRowsIndentTheScssStatements) {
  const std::vector<ScssControlFlowCorpusRowV0> rows =
      corpus_fixtures::scss_control_flow_oracle_corpus_rows();
  struct Case {
    std::string_view id;
    std::string_view source;
  };
  const Case cases[] = {
      {"sass.branch-if-else", "$enabled: true\n"
                              "@if $enabled\n"
                              "  .on\n"
                              "    color: green\n"
                              "@else\n"
                              "  .off\n"
                              "    color: gray"},
      // A module function is called by its global name.
      {"sass.static-each-function-source-return", "@function pick($target)\n"
                                                  "  @each $item in append(1px 2px, 3px)\n"
                                                  "    @if $item == $target\n"
                                                  "      @return $item\n"
                                                  "  @return 0px\n"
                                                  ".button\n"
                                                  "  margin: pick(3px)"},
      {"sass.static-mixin-content-arguments", "@mixin apply($color)\n"
                                              "  @content($color)\n"
                                              ".button\n"
                                              "  @include apply(red) using ($tone)\n"
                                              "    color: $tone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.id);
    EXPECT_EQ(row_with_id(rows, c.id).source, c.source);
  }
  // Only a fragment is checked here. The leading "in " matters: a call written with a module
  // prefix before zip would not contain this text.
  EXPECT_NE(row_with_id(rows, "sass.static-each-tuple-function-source-return")
                .source.find("in zip(1px 2px, solid dashed)"),
            std::string::npos);
}

// The unqualified write_json call picks its overload by the record's type, so one helper serves
// the witnesses, the fixture reports and the corpus report. The result has no layout whitespace
// and can be matched as a plain string.
template <class Record> std::string compact_json(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// The 40 nodes exceed the cap of 32 iterations, so a solver spending one iteration on each node
// could not report converged here. The expected count of 2 covers the sweep that carries the
// values and the one that finds nothing left to change.
TEST(OracleCorpus, PropagationDepthWitnessSettlesInOneSweepAndOneCheck) {
  EXPECT_EQ(
      compact_json(summarize_scss_control_flow_propagation_depth_witness()),
      R"({"schemaVersion":"0","product":"zavel-scss-eval.control-flow-propagation-depth-witness","mode":"oracleOnly","valueType":"AbstractCssValueV0","policy":"reversePostorderBoundedJoinFixpoint","maxIterations":32,"nodeCount":40,"converged":true,"iterationCount":2,"widenedToTopCount":0,"outputTopCount":0})");
}

// The strings at the header grow without end, so joining alone would not settle. The expected
// record shows 12 iterations, below the cap of 32, and a prefix value with outputTopCount 0:
// widening gave up the tail but did not fall to top.
TEST(OracleCorpus, AscendingChainWitnessWidensAtTheLoopHeader) {
  // "item-" followed by any number of "x": the header keeps the prefix.
  EXPECT_EQ(
      compact_json(summarize_scss_control_flow_ascending_chain_witness()),
      R"({"schemaVersion":"0","product":"zavel-scss-eval.control-flow-ascending-chain-witness","mode":"oracleOnly","valueType":"AbstractClassValueV0","policy":"loopHeaderPrefixWideningAndNarrowing","maxIterations":32,"nodeCount":3,"converged":true,"iterationCount":12,"solverProduct":"zavel-abstract-value.flow-analysis","contextSensitivity":"perSuppliedGraph","resultNodeId":"loop-header","resultKind":"prefix","resultValue":{"kind":"prefix","prefix":"item-"},"outputTopCount":0})");
}

// Runs one row at a time through the fixture report. An unsupported dialect yields false for
// converged along with zero counts, while a supported row without blocks yields converged true
// after 0 iterations, so the two cases stay distinguishable.
TEST(OracleCorpus, FixtureReportsSayWhatEachProductMade) {
  struct Case {
    ScssControlFlowCorpusRowV0 row;
    std::string json;
  };
  // In the recursive mixin row the two edges are the two includes: the one inside the mixin body
  // is recursive and capped, the one in .button is the entry into it.
  const Case cases[] = {
      // The only rejected row: a flat CSS sheet has no product at all.
      {{.id = "css.flat-rejected",
        .source = ".button { color: red; }",
        .dialect = StyleDialect::Css},
       R"({"id":"css.flat-rejected","dialect":"css","supportedDialect":false,"controlFlowAvailable":false,"valueAnalysisAvailable":false,"callReturnAvailable":false,"controlFlowBlockCount":0,"branchBlockCount":0,"loopBlockCount":0,"backEdgeCount":0,"callReturnNodeCount":0,"callReturnEdgeCount":0,"callResolvedReturnValueCount":0,"exactCallResolvedReturnValueCount":0,"topCallResolvedReturnValueCount":0,"recursiveEdgeCount":0,"cappedRecursiveCallCount":0,"valueAnalysisConverged":false,"valueAnalysisIterationCount":0,"widenedToTopCount":0,"pruneReachabilityAvailable":false,"pruneReachabilityConverged":false,"pruneReachabilityFlatCssCfgBuilt":false,"pruneReachabilityHaveTerminalsChanged":false,"flatCssCfgBuilt":false,"mergedCrossFileGraph":false})"},
      // A decided @if prunes its @else.
      {{.id = "scss.branch-if-else",
        .source = "$enabled: true; @if $enabled { .on { color: green; } } @else { .off { color: "
                  "gray; } }",
        .dialect = StyleDialect::Scss},
       R"({"id":"scss.branch-if-else","dialect":"scss","supportedDialect":true,"controlFlowAvailable":true,"valueAnalysisAvailable":true,"callReturnAvailable":true,"controlFlowBlockCount":2,"branchBlockCount":2,"loopBlockCount":0,"backEdgeCount":0,"callReturnNodeCount":0,"callReturnEdgeCount":0,"callResolvedReturnValueCount":0,"exactCallResolvedReturnValueCount":0,"topCallResolvedReturnValueCount":0,"recursiveEdgeCount":0,"cappedRecursiveCallCount":0,"valueAnalysisConverged":true,"valueAnalysisIterationCount":2,"widenedToTopCount":0,"pruneReachabilityAvailable":true,"pruneReachabilityConverged":true,"pruneReachabilityFlatCssCfgBuilt":true,"pruneReachabilityHaveTerminalsChanged":true,"flatCssCfgBuilt":true,"mergedCrossFileGraph":false})"},
      // Recursion is capped; without blocks there is still a graph.
      {{.id = "sass.recursive-mixin-cap",
        .source = "@mixin again\n  @include again\n.button\n  @include again",
        .dialect = StyleDialect::Sass},
       R"({"id":"sass.recursive-mixin-cap","dialect":"sass","supportedDialect":true,"controlFlowAvailable":true,"valueAnalysisAvailable":true,"callReturnAvailable":true,"controlFlowBlockCount":0,"branchBlockCount":0,"loopBlockCount":0,"backEdgeCount":0,"callReturnNodeCount":3,"callReturnEdgeCount":2,"callResolvedReturnValueCount":0,"exactCallResolvedReturnValueCount":0,"topCallResolvedReturnValueCount":0,"recursiveEdgeCount":1,"cappedRecursiveCallCount":1,"valueAnalysisConverged":true,"valueAnalysisIterationCount":0,"widenedToTopCount":0,"pruneReachabilityAvailable":true,"pruneReachabilityConverged":true,"pruneReachabilityFlatCssCfgBuilt":true,"pruneReachabilityHaveTerminalsChanged":false,"flatCssCfgBuilt":true,"mergedCrossFileGraph":false})"},
      // Less has no control-flow product.
      {{.id = "less.guard", .source = ".a when (@x) { b: c; }", .dialect = StyleDialect::Less},
       R"({"id":"less.guard","dialect":"less","supportedDialect":false,"controlFlowAvailable":false,"valueAnalysisAvailable":false,"callReturnAvailable":false,"controlFlowBlockCount":0,"branchBlockCount":0,"loopBlockCount":0,"backEdgeCount":0,"callReturnNodeCount":0,"callReturnEdgeCount":0,"callResolvedReturnValueCount":0,"exactCallResolvedReturnValueCount":0,"topCallResolvedReturnValueCount":0,"recursiveEdgeCount":0,"cappedRecursiveCallCount":0,"valueAnalysisConverged":false,"valueAnalysisIterationCount":0,"widenedToTopCount":0,"pruneReachabilityAvailable":false,"pruneReachabilityConverged":false,"pruneReachabilityFlatCssCfgBuilt":false,"pruneReachabilityHaveTerminalsChanged":false,"flatCssCfgBuilt":false,"mergedCrossFileGraph":false})"},
  };
  for (const Case& c : cases) {
    // Names the row in a failure message, since the JSON strings are long and differ in few
    // places.
    SCOPED_TRACE(c.row.id);
    EXPECT_EQ(compact_json(scss_control_flow_oracle_corpus_fixture_report(c.row)), c.json);
  }
}

// The two syntaxes of one situation must give the same analysis. Each Sass report is made to look
// like its SCSS twin in the fields that may differ, then compared as a whole.
TEST(OracleCorpus, SassRowsReportAsTheirScssRows) {
  const ZavelScssEvalControlFlowOracleCorpusReportV0 report =
      summarize_scss_control_flow_oracle_corpus();
  ASSERT_EQ(report.fixtures.size(), 69u);
  for (std::size_t at = 0; at < 34; ++at) {
    // A copy, so the overwrites below leave the report untouched.
    ZavelScssEvalControlFlowOracleCorpusFixtureReportV0 sass = report.fixtures[34 + at];
    // Taken before the id is replaced, so a failure still names the Sass row.
    SCOPED_TRACE(sass.id);
    sass.id = report.fixtures[at].id;
    sass.dialect = report.fixtures[at].dialect;
    // Two rows call a module function in SCSS and the global built-in in
    // Sass: only the first is a call node of the call-return IR.
    if (sass.id.ends_with("function-source-return")) {
      // Only the node count is aligned. Edge counts and resolved return values of these rows must
      // still agree by themselves.
      sass.call_return_node_count = report.fixtures[at].call_return_node_count;
    }
    // Comparing the JSON covers each field the writer emits, so a new written field is checked
    // without a change here.
    EXPECT_EQ(compact_json(sass), compact_json(report.fixtures[at]));
  }
}

// Checks the summary twice: as a record, for the witnesses, and as text, for the order of the keys
// and the totals.
TEST(OracleCorpus, SummaryCountsTheFixturesAndRepeatsTheWideningWitness) {
  const ZavelScssEvalControlFlowOracleCorpusReportV0 report =
      summarize_scss_control_flow_oracle_corpus();
  EXPECT_EQ(report.widening_witness, report.propagation_depth_witness);
  EXPECT_EQ(report.typed_value_lattice_witness, summarize_typed_value_lattice_witness());

  // Written, the widening witness repeats the propagation-depth witness key
  // for key, and the fixtures close the record.
  const std::string json = compact_json(report);
  const std::string witness = compact_json(report.propagation_depth_witness);
  // The key that follows is part of the search text, which fixes the neighbour of the witness as
  // well as its content.
  EXPECT_NE(json.find("\"propagationDepthWitness\":" + witness + ",\"ascendingChainWitness\":"),
            std::string::npos);
  EXPECT_NE(json.find("\"wideningWitness\":" + witness + ",\"typedValueLatticeWitness\":"),
            std::string::npos);
  // The leading comma shows that fixtures is not the first key, and the first element shows that
  // corpus order is kept.
  EXPECT_NE(json.find(",\"fixtures\":[{\"id\":\"scss.branch-if-else\""), std::string::npos);
  // The counts over the corpus: every supported fixture converges and has a
  // flat graph; the calls of the two recursive rows resolve to top; only
  // the two decided
  // @if/@else rows prune anything.
  EXPECT_TRUE(json.starts_with(
      R"({"schemaVersion":"0","product":"zavel-scss-eval.control-flow-oracle-corpus","mode":"oracleOnly","valueType":"AbstractCssValueV0","nodeKeyType":"StableNodeKeyV0","recursionCap":32,"fixtureCount":69,"scssFixtureCount":34,"sassFixtureCount":34,"supportedFixtureCount":68,"rejectedFlatCssFixtureCount":1,"controlFlowFixtureCount":68,"branchFixtureCount":22,"loopFixtureCount":28,"backEdgeFixtureCount":28,"callReturnFixtureCount":60,"resolvedCallReturnFixtureCount":34,"topCallReturnFixtureCount":2,"recursiveCallFixtureCount":2,"convergedValueAnalysisFixtureCount":68,"widenedToTopFixtureCount":0,"propagationDepthWitnessWidenedToTopCount":0,"propagationDepthWitnessConverged":true,"ascendingChainWitnessConverged":true,"ascendingChainWitnessResultKind":"prefix","wideningWitnessWidenedToTopCount":0,"wideningWitnessConverged":true,"pruneReachabilityFixtureCount":68,"pruneReachabilityChangedFixtureCount":2,"pruneReachabilityFlatCssCfgBuiltCount":68,"flatCssCfgBuiltCount":68,"mergedCrossFileGraphCount":0,"allSupportedFixturesConverged":true,"noFlatCssCfgBuilt":false,"noMergedCrossFileGraph":true,"propagationDepthWitness":)"))
      << json.substr(0, json.find("\"propagationDepthWitness\""));
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::oracle_corpus
