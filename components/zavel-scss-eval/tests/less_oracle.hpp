// Test support: asks the pinned Less compiler from npm to compile small Less
// style sheets through `less_oracle.mjs`, for the differential tests of the
// Less side of the static evaluator.
#pragma once

#include "base/src/result.hpp"
#include "base/tests/node_script.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace zavel_scss_eval::testing {

/// Less's answer for each of `sources`, in their order: {"css": TEXT} or
/// {"error": MESSAGE}; or a message saying why Less could not run.
inline base::Result<std::vector<nlohmann::json>> ask_less(const std::vector<std::string>& sources) {
  std::vector<std::string> lines;
  lines.reserve(sources.size());
  for (const std::string& source : sources) lines.push_back(nlohmann::json{{"source", source}}.dump());
  auto output =
      base::testing::run_node_script("components/zavel-scss-eval/tests/less_oracle.mjs", lines);
  if (!output) return tl::make_unexpected(output.error());
  if (output->size() != sources.size()) {
    return tl::make_unexpected("less_oracle.mjs answered " + std::to_string(output->size()) +
                               " of " + std::to_string(sources.size()) + " cases");
  }
  std::vector<nlohmann::json> answers;
  answers.reserve(output->size());
  for (const std::string& line : *output) answers.push_back(nlohmann::json::parse(line));
  return answers;
}

}  // namespace zavel_scss_eval::testing
