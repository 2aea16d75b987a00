// Test support: hands JSON cases to one of the oracle scripts beside the
// tests (`sass_oracle.mjs`, `less_oracle.mjs`), which answer one JSON line
// per case, in order.
#pragma once

#include "base/src/result.hpp"
#include "base/tests/node_script.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::testing {

/// The answers of the script at `script` (a path from the repository root)
/// to `cases`, in their order, or a message saying why it could not run.
inline base::Result<std::vector<nlohmann::json>>
ask_node_oracle(std::string_view script, const std::vector<nlohmann::json>& cases) {
  std::vector<std::string> lines;
  lines.reserve(cases.size());
  for (const nlohmann::json& oracle_case : cases) lines.push_back(oracle_case.dump());
  auto output = base::testing::run_node_script(script, lines);
  if (!output) return tl::make_unexpected(output.error());
  if (output->size() != cases.size()) {
    return tl::make_unexpected(std::string(script) + " answered " + std::to_string(output->size()) +
                               " of " + std::to_string(cases.size()) + " cases");
  }
  std::vector<nlohmann::json> answers;
  answers.reserve(output->size());
  for (const std::string& line : *output) answers.push_back(nlohmann::json::parse(line));
  return answers;
}

}  // namespace zavel_scss_eval::testing
