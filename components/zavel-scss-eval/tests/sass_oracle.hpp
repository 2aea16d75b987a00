// Test support: asks the pinned Sass compiler from npm about small SCSS cases
// through `sass_oracle.mjs`, for the differential tests of the evaluators.
#pragma once

#include "base/src/result.hpp"
#include "zavel-scss-eval/tests/node_oracle.hpp"

#include <nlohmann/json.hpp>

#include <string>
#include <vector>

namespace zavel_scss_eval::testing {

/// One question for sass: the key names what is asked ("value", "condition",
/// "source", "indented", "file" or "fileText"), the text is the SCSS (or
/// indented Sass) it is asked about, for "file" the absolute path of an SCSS
/// file, and for "fileText" such a path, a line feed and the text to compile
/// in that file's place.
struct SassCase {
  std::string key;
  std::string text;
};

/// sass's answers to `cases`, in their order: one JSON object each, as
/// `sass_oracle.mjs` describes, or a message saying why sass could not run.
inline base::Result<std::vector<nlohmann::json>> ask_sass(const std::vector<SassCase>& cases) {
  std::vector<nlohmann::json> questions;
  questions.reserve(cases.size());
  for (const SassCase& sass_case : cases) {
    questions.push_back(nlohmann::json{{sass_case.key, sass_case.text}});
  }
  return ask_node_oracle("components/zavel-scss-eval/tests/sass_oracle.mjs", questions);
}

}  // namespace zavel_scss_eval::testing
