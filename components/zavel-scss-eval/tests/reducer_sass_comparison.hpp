// Test support: compares what the value reducer makes of values with what
// the pinned sass compiler prints for them, for the differential tests of
// the reducer and its built-ins.
#pragma once

#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-scss-eval/tests/sass_oracle.hpp"
#include "zavel-value-lattice/src/lib.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <gtest/gtest.h>

#include <cctype>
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

// Runs of white space as one blank, none after "(" or "," or before ")".
inline std::string normalize_white_space(std::string_view text) {
  std::string normalized;
  bool blank = false;
  for (const char c : zavel_value_lattice::trim_white_space(text)) {
    if (c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\f') {
      blank = true;
      continue;
    }
    if (blank && c != ')' && c != ',' && !normalized.ends_with('(')) normalized += ' ';
    blank = false;
    normalized += c;
  }
  return normalized;
}

// `text` with every decimal fraction longer than six digits rounded to six,
// as the reducer prints numbers ("30.1176470588deg" is "30.117647deg").
inline std::string with_six_decimals(std::string_view text) {
  std::string rounded;
  std::size_t at = 0;
  while (at < text.size()) {
    const bool starts_number =
        (text[at] >= '0' && text[at] <= '9') &&
        (at == 0 || !(std::isalnum(static_cast<unsigned char>(text[at - 1])) ||
                      text[at - 1] == '#' || text[at - 1] == '.'));
    if (!starts_number) {
      rounded += text[at++];
      continue;
    }
    std::size_t end = at;
    while (end < text.size() && text[end] >= '0' && text[end] <= '9') ++end;
    std::size_t fraction_end = end;
    if (end < text.size() && text[end] == '.') {
      fraction_end = end + 1;
      while (fraction_end < text.size() && text[fraction_end] >= '0' && text[fraction_end] <= '9')
        ++fraction_end;
    }
    const std::string_view literal = text.substr(at, fraction_end - at);
    const auto value = zavel_value_lattice::number::parse_decimal(literal);
    if (fraction_end - end > 7 && value) {
      rounded += zavel_value_lattice::number::format_css_number(*value);
    } else {
      rounded += literal;
    }
    at = fraction_end;
  }
  return rounded;
}

inline bool same_value(std::string_view ours, std::string_view sass) {
  return normalize_white_space(ours) == normalize_white_space(sass) ||
         normalize_white_space(ours) == normalize_white_space(with_six_decimals(sass)) ||
         zavel_value_lattice::css_values_canonically_equal(ours, sass);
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

// Asks sass for every value the reducer changes, and for the reducer's
// text of it (after `@use` of the built-in modules when `with_modules`). A
// fold agrees with sass when it is what sass prints for the value, or, for a
// partial fold, when sass prints the same for both texts.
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
  for (std::size_t index = 0; index < folded_values.size(); ++index) {
    const auto printed = printed_value((*answers)[2 * index]);
    if (!printed) {
      ++differences.refused;
      continue;
    }
    ++differences.folded;
    const std::string& reduced = reduced_values[index];
    const auto printed_reduced = printed_value((*answers)[2 * index + 1]);
    if (same_value(reduced, *printed) ||
        (printed_reduced && same_value(*printed_reduced, *printed))) {
      continue;
    }
    differences.mismatches.push_back(folded_values[index] + " -> " + reduced +
                                     " (sass: " + *printed + ")");
  }
  return differences;
}

}  // namespace zavel_scss_eval::testing
