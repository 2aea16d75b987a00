// Test support: asks the pinned Less compiler from npm to compile small Less
// style sheets through `less_oracle.mjs`, for the differential tests of the
// Less side of the static evaluator, and compares what it prints for a source
// and for that source evaluated.
#pragma once

#include "base/src/result.hpp"
#include "zavel-scss-eval/tests/node_oracle.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <string>
#include <utility>
#include <vector>

namespace zavel_scss_eval::testing {

/// Less's answer for each of `sources`, in their order: {"css": TEXT} or
/// {"error": MESSAGE}; or a message saying why Less could not run.
inline base::Result<std::vector<nlohmann::json>> ask_less(const std::vector<std::string>& sources) {
  std::vector<nlohmann::json> questions;
  questions.reserve(sources.size());
  for (const std::string& source : sources) questions.push_back(nlohmann::json{{"source", source}});
  return ask_node_oracle("components/zavel-scss-eval/tests/less_oracle.mjs", questions);
}

/// Expects Less to print each evaluated text of `pairs` (source, evaluated)
/// as it prints the source, and to refuse it where it refuses the source.
inline void
expect_less_prints_alike(const std::vector<std::pair<std::string, std::string>>& pairs) {
  std::vector<std::string> sources;
  for (const auto& [source, evaluated] : pairs) {
    sources.push_back(source);
    sources.push_back(evaluated);
  }
  const auto answers = ask_less(sources);
  ASSERT_TRUE(answers.has_value()) << answers.error();
  for (std::size_t at = 0; at + 1 < answers->size(); at += 2) {
    SCOPED_TRACE(sources[at]);
    const nlohmann::json& source = (*answers)[at];
    const nlohmann::json& evaluated = (*answers)[at + 1];
    if (source.contains("css")) {
      EXPECT_EQ(evaluated, source);
    } else {
      EXPECT_TRUE(evaluated.contains("error")) << evaluated.dump();
    }
  }
}

}  // namespace zavel_scss_eval::testing
