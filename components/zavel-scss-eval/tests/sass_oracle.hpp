// Test support: asks the pinned Sass compiler from npm about small SCSS cases
// through `sass_oracle.mjs`, for the differential tests of the evaluators.
#pragma once

#include "base/src/result.hpp"
#include "base/tests/node_script.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace zavel_scss_eval::testing {

/// One question for sass: the key names what is asked ("value", "condition",
/// "source" or "indented"), the text is the SCSS (or indented Sass) it is
/// asked about.
struct SassCase {
  std::string key;
  std::string text;
};

/// sass's answers to `cases`, in their order: one JSON object each, as
/// `sass_oracle.mjs` describes, or a message saying why sass could not run.
inline base::Result<std::vector<nlohmann::json>> ask_sass(const std::vector<SassCase>& cases) {
  std::vector<std::string> lines;
  lines.reserve(cases.size());
  for (const SassCase& sass_case : cases) {
    lines.push_back(nlohmann::json{{sass_case.key, sass_case.text}}.dump());
  }
  auto output =
      base::testing::run_node_script("components/zavel-scss-eval/tests/sass_oracle.mjs", lines);
  if (!output) return tl::make_unexpected(output.error());
  if (output->size() != cases.size()) {
    return tl::make_unexpected("sass_oracle.mjs answered " + std::to_string(output->size()) +
                               " of " + std::to_string(cases.size()) + " cases");
  }
  std::vector<nlohmann::json> answers;
  answers.reserve(output->size());
  for (const std::string& line : *output) answers.push_back(nlohmann::json::parse(line));
  return answers;
}

}  // namespace zavel_scss_eval::testing
