// Test support: the differential check of an evaluator against the pinned
// sass over the SCSS and indented files of the real-world corpus: each file
// compiled as written and as the evaluator rewrites it must give the same
// CSS.
#pragma once

#include "base/tests/node_script.hpp"
#include "zavel-parser/tests/real_world_corpus.hpp"
#include "zavel-scss-eval/tests/sass_oracle.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::testing {

/// Expects every corpus file that `evaluate(text, dialect)` rewrites (none:
/// left out) to compile as it does written, where sass compiles it written.
/// Skips when node or the corpus is missing; returns how many files were
/// rewritten.
template <class Evaluate>
std::size_t expect_real_world_files_keep_their_output(const Evaluate& evaluate) {
  if (!base::testing::node_on_path()) {
    ADD_FAILURE() << "node is not on the path";
    return 0;
  }
  std::vector<SassCase> cases;
  std::vector<std::string> paths;
  for (const auto& file : zavel_parser::testing::real_world_corpus_files()) {
    if (file.dialect != zavel_syntax::StyleDialect::Scss &&
        file.dialect != zavel_syntax::StyleDialect::Sass) {
      continue;
    }
    const std::string source = zavel_parser::testing::read_corpus_source(file);
    const std::optional<std::string> rewritten = evaluate(std::string_view(source), file.dialect);
    if (!rewritten || *rewritten == source) continue;
    const std::string path = (zavel_parser::testing::corpus_root() / file.path).string();
    cases.push_back({"file", path});
    cases.push_back({"fileText", path + "\n" + *rewritten});
    paths.push_back(path);
  }
  if (paths.empty()) return 0;
  const auto answers = ask_sass(cases);
  if (!answers) {
    ADD_FAILURE() << answers.error();
    return 0;
  }
  for (std::size_t at = 0; at < paths.size(); ++at) {
    SCOPED_TRACE(paths[at]);
    const auto& written = (*answers)[2 * at];
    if (!written.contains("css")) continue;
    const auto& evaluated = (*answers)[2 * at + 1];
    if (!evaluated.contains("css")) {
      ADD_FAILURE() << evaluated.dump();
      continue;
    }
    EXPECT_EQ(evaluated["css"], written["css"]);
  }
  return paths.size();
}

}  // namespace zavel_scss_eval::testing
