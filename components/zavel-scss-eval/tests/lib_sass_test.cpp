// The value oracle against the CSS the pinned sass compiles from the SCSS
// files of the real-world corpus: every value sass prints must be judged
// preserved.
#include "zavel-scss-eval/src/lib.hpp"

#include "base/tests/node_script.hpp"
#include "zavel-parser/tests/real_world_corpus.hpp"
#include "zavel-scss-eval/tests/sass_oracle.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <initializer_list>
#include <iostream>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval {
namespace {

TEST(ValueOracleAgainstSass, RealWorldOutputsHaveNoDivergence) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  std::vector<std::string> paths;
  std::vector<std::string> sources;
  std::vector<testing::SassCase> cases;
  for (const auto& file : zavel_parser::testing::real_world_corpus_files()) {
    if (file.dialect != zavel_syntax::StyleDialect::Scss) continue;
    const bool is_in_slice = std::ranges::any_of(
        std::initializer_list<std::string_view>{"bootstrap/scss", "bulma/", "uikit", "@primer"},
        [&](std::string_view package) { return file.path.starts_with(package); });
    // A partial is compiled as part of the files that use it.
    const bool is_partial = file.path.substr(file.path.rfind('/') + 1).starts_with('_');
    if (!is_in_slice || is_partial) continue;
    paths.push_back(file.path);
    sources.push_back(zavel_parser::testing::read_corpus_source(file));
    cases.push_back(
        {.key = "file", .text = (zavel_parser::testing::corpus_root() / file.path).string()});
  }
  if (cases.empty()) GTEST_SKIP() << "the SCSS packages are not installed";
  const auto answers = testing::ask_sass(cases);
  ASSERT_TRUE(answers.has_value()) << answers.error();
  std::size_t compiled = 0;
  std::size_t values = 0;
  for (std::size_t at = 0; at < cases.size(); ++at) {
    // Files that sass refuses (a partial whose variables come from elsewhere)
    // give no CSS.
    if (!(*answers)[at].contains("css")) continue;
    ++compiled;
    const std::string css = (*answers)[at]["css"].get<std::string>();
    const ZavelScssEvalOracleReportV0 report =
        summarize_zavel_scss_eval_oracle(sources[at], zavel_syntax::StyleDialect::Scss, css);
    values += report.values.size();
    for (const ZavelScssEvalValueOracleV0& value : report.values) {
      if (value.matches_legacy) continue;
      ADD_FAILURE() << paths[at] << ": " << value.property_name << ": " << value.legacy_value
                    << " rendered " << value.rendered_value;
    }
  }
  std::cout << cases.size() << " files, " << compiled << " compiled, " << values << " values\n";
}

}  // namespace
}  // namespace zavel_scss_eval
