// The control-flow corpus against the Sass compiler: every indented row
// derived from an SCSS row is a sheet sass reads, and means what its SCSS
// row means.
#include "zavel-scss-eval/src/control_flow/corpus_fixtures.hpp"

#include "zavel-scss-eval/tests/sass_oracle.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace zavel_scss_eval::control_flow::corpus_fixtures {
namespace {

using zavel_scss_eval::testing::SassCase;
using zavel_syntax::StyleDialect;

TEST(OracleCorpusSass, DerivedSassRowsCompileAsTheirScssRows) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on the path";
  const std::vector<ScssControlFlowCorpusRowV0> rows = scss_control_flow_oracle_corpus_rows();
  std::vector<SassCase> cases;
  for (const ScssControlFlowCorpusRowV0& row : rows) {
    if (row.dialect == StyleDialect::Css) continue;
    cases.push_back({row.dialect == StyleDialect::Sass ? "indented" : "source", row.source});
  }
  const auto answers = zavel_scss_eval::testing::ask_sass(cases);
  ASSERT_TRUE(answers) << answers.error();
  ASSERT_EQ(answers->size() % 2, 0u);
  const std::size_t situations = answers->size() / 2;

  // These two fail only when they run: a loop bound sass cannot know, and
  // a mixin that never stops including itself.
  const std::set<std::string> failing_at_run_time{"dynamic-loop-top", "recursive-mixin-cap"};
  for (std::size_t at = 0; at < situations; ++at) {
    const ScssControlFlowCorpusRowV0& sass_row = rows[situations + at];
    SCOPED_TRACE(sass_row.id + "\n" + sass_row.source);
    const nlohmann::json& scss = (*answers)[at];
    const nlohmann::json& sass = (*answers)[situations + at];
    if (failing_at_run_time.contains(sass_row.id.substr(sass_row.id.find('.') + 1))) {
      // The same failure as the SCSS row: the derived text was read.
      ASSERT_TRUE(sass.contains("error")) << sass.dump();
      EXPECT_EQ(sass, scss);
      continue;
    }
    ASSERT_TRUE(sass.contains("css")) << sass.dump();
    // Two SCSS rows call module functions without «@use»; sass refuses
    // them, while their indented rows call the global names.
    if (scss.contains("css")) {
      EXPECT_EQ(sass, scss);
    }
  }
}

}  // namespace
}  // namespace zavel_scss_eval::control_flow::corpus_fixtures
