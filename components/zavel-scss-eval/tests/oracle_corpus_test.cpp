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
using zavel_syntax::StyleDialect;

const ScssControlFlowCorpusRowV0& row_with_id(const std::vector<ScssControlFlowCorpusRowV0>& rows,
                                              std::string_view id) {
  for (const ScssControlFlowCorpusRowV0& row : rows) {
    if (row.id == id) return row;
  }
  ADD_FAILURE() << "no row " << id;
  return rows.front();
}

TEST(OracleCorpus, RowsPairEachScssSituationWithItsSassTwin) {
  const std::vector<ScssControlFlowCorpusRowV0> rows =
      corpus_fixtures::scss_control_flow_oracle_corpus_rows();
  ASSERT_EQ(rows.size(), 69u);
  for (std::size_t at = 0; at < 34; ++at) {
    SCOPED_TRACE(rows[at].id);
    EXPECT_EQ(rows[at].dialect, StyleDialect::Scss);
    EXPECT_EQ(rows[34 + at].dialect, StyleDialect::Sass);
    ASSERT_TRUE(rows[at].id.starts_with("scss."));
    EXPECT_EQ(rows[34 + at].id, "sass." + rows[at].id.substr(5));
    EXPECT_FALSE(rows[34 + at].source.ends_with('\n'));
  }
  EXPECT_EQ(rows[68], (ScssControlFlowCorpusRowV0{.id = "css.flat-rejected",
                                                  .source = ".button { color: red; }",
                                                  .dialect = StyleDialect::Css}));
}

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
  EXPECT_NE(row_with_id(rows, "sass.static-each-tuple-function-source-return")
                .source.find("in zip(1px 2px, solid dashed)"),
            std::string::npos);
}

template <class Record> std::string compact_json(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

TEST(OracleCorpus, PropagationDepthWitnessSettlesInOneSweepAndOneCheck) {
  EXPECT_EQ(
      compact_json(summarize_scss_control_flow_propagation_depth_witness()),
      R"({"schemaVersion":"0","product":"zavel-scss-eval.control-flow-propagation-depth-witness","mode":"oracleOnly","valueType":"AbstractCssValueV0","policy":"reversePostorderBoundedJoinFixpoint","maxIterations":32,"nodeCount":40,"converged":true,"iterationCount":2,"widenedToTopCount":0,"outputTopCount":0})");
}

TEST(OracleCorpus, AscendingChainWitnessWidensAtTheLoopHeader) {
  // "item-" followed by any number of "x": the header keeps the prefix.
  EXPECT_EQ(
      compact_json(summarize_scss_control_flow_ascending_chain_witness()),
      R"({"schemaVersion":"0","product":"zavel-scss-eval.control-flow-ascending-chain-witness","mode":"oracleOnly","valueType":"AbstractClassValueV0","policy":"loopHeaderPrefixWideningAndNarrowing","maxIterations":32,"nodeCount":3,"converged":true,"iterationCount":12,"solverProduct":"zavel-abstract-value.flow-analysis","contextSensitivity":"perSuppliedGraph","resultNodeId":"loop-header","resultKind":"prefix","resultValue":{"kind":"prefix","prefix":"item-"},"outputTopCount":0})");
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::oracle_corpus
