// Test support: compares what the value reducer makes of values with what
// the pinned sass compiler prints for them, for the differential tests of
// the reducer and its built-ins.
#pragma once

#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-scss-eval/tests/sass_oracle.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::testing {

/// The differences from sass listed in `tests/fixtures/<file>`, each a case
/// the compiler renders otherwise for a reason that is no fault of ours:
/// one a line, the case's name, " | " and the reason; "#" starts a comment.
/// Names the reasons by case.
inline std::map<std::string, std::string, std::less<>>
listed_sass_differences(std::string_view file) {
  std::map<std::string, std::string, std::less<>> listed;
  std::ifstream in(std::filesystem::path(ZAVEL_SOURCE_DIR) /
                   "components/zavel-scss-eval/tests/fixtures" / file);
  for (std::string line; std::getline(in, line);) {
    if (line.empty() || line.front() == '#') continue;
    const std::size_t bar = line.find(" | ");
    EXPECT_NE(bar, std::string::npos) << "a listed difference without its reason: " << line;
    if (bar != std::string::npos) listed.emplace(line.substr(0, bar), line.substr(bar + 3));
  }
  return listed;
}

struct Differences {
  std::size_t folded = 0;   // values the reducer changed
  std::size_t refused = 0;  // values sass rejects, skipped
  std::vector<std::string> mismatches;
};

// What sass prints for `answer`, or none when it refused the value.
inline std::optional<std::string> printed_value(const nlohmann::json& answer) {
  if (!answer.contains("value")) return std::nullopt;
  return answer["value"].is_null() ? "" : answer["value"].get<std::string>();
}

// Asks sass for every value the reducer changes and for the reducer's text
// of it (after `@use` of the built-in modules when `with_modules`). A fold
// agrees with sass when sass prints the same text for both, byte for byte;
// a difference listed in fixtures/scss_sass_differences.txt under the value
// is no fault of ours and is not reported.
inline Differences compare_with_sass(const std::vector<std::string>& values, bool with_modules) {
  std::vector<std::string> folded_values;
  std::vector<std::string> reduced_values;
  std::vector<SassCase> cases;
  const std::string key = with_modules ? "moduleValue" : "value";
  for (const std::string& value : values) {
    std::string reduced = value_eval::reduce_static_scss_value(value);
    if (reduced == zavel_value_lattice::trim_white_space(value)) continue;
    cases.push_back({.key = key, .text = value});
    cases.push_back({.key = key, .text = reduced});
    folded_values.push_back(value);
    reduced_values.push_back(std::move(reduced));
  }
  Differences differences;
  if (cases.empty()) return differences;
  const auto answers = ask_sass(cases);
  if (!answers) {
    ADD_FAILURE() << answers.error();
    return differences;
  }
  const auto listed = listed_sass_differences("scss_sass_differences.txt");
  for (std::size_t index = 0; index < folded_values.size(); ++index) {
    const auto printed = printed_value((*answers)[2 * index]);
    if (!printed) {
      ++differences.refused;
      continue;
    }
    ++differences.folded;
    const auto printed_reduced = printed_value((*answers)[2 * index + 1]);
    if (printed_reduced == printed || listed.contains(folded_values[index])) continue;
    differences.mismatches.push_back(folded_values[index] + " -> " + reduced_values[index] +
                                     " (sass: " + *printed +
                                     ", on the fold: " + printed_reduced.value_or("refused") + ")");
  }
  return differences;
}

}  // namespace zavel_scss_eval::testing
