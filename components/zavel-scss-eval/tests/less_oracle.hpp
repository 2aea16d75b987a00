// Test support: asks the pinned Less compiler from npm to compile small Less
// style sheets through `less_oracle.mjs`, for the differential tests of the
// Less side of the static evaluator.
#pragma once

#include "base/src/result.hpp"
#include "zavel-scss-eval/tests/node_oracle.hpp"

#include <nlohmann/json.hpp>

#include <string>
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

}  // namespace zavel_scss_eval::testing
