// A differential test against the reference minifier and parser from npm:
// every corpus file rewritten by each token-window pass alone, and the
// published sheets minified by the whole minify plan through the executor,
// must parse with postcss and keep their effective declarations as the
// reference minifier reads them (`minify_reference.mjs` beside this file).
// The plan's output must also parse no worse than its input and come back
// unchanged from a second run. A prefixed declaration the output drops is
// no difference while the unprefixed one keeps its value; each other
// difference that remains is listed, with the values on both sides and its
// reason, in fixtures/minify_reference_differences.txt. An unlisted one
// fails, and so does a listed one that no longer occurs.
#include "base/tests/node_script.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_passes::testing {
namespace minify_reference_test {
namespace {

namespace fs = std::filesystem;
using zavel_syntax::StyleDialect;

constexpr std::string_view DIFFERENCES = "components/zavel-transform-passes/tests/fixtures/"
                                         "minify_reference_differences.txt";

// The label of the cases of the whole minify plan.
constexpr std::string_view MINIFY_PLAN = "minify-plan";

// "LABEL\tKEY\tBEFORE\tAFTER" of every listed difference, the values as
// JSON (a string or null).
std::set<std::string> listed_differences() {
  std::set<std::string> listed;
  std::ifstream list(std::string(ZAVEL_SOURCE_DIR) + "/" + std::string(DIFFERENCES));
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line.front() == '#') continue;
    const std::size_t reason = line.rfind('\t');
    listed.insert(line.substr(0, reason));
  }
  return listed;
}

// The listing of a difference the script reported for `label`.
std::string difference_line(std::string_view label, const nlohmann::json& difference) {
  return std::string(label) + "\t" + difference.at("key").get<std::string>() + "\t" +
         difference.at("before").dump() + "\t" + difference.at("after").dump();
}

// A prefixed declaration that the output drops while it keeps the
// unprefixed one that had the same value, what stale-prefix removal does:
// the prefixed one added nothing. Whatever happens to the unprefixed one is
// a difference of its own.
bool drops_a_stale_prefix(const nlohmann::json& difference) {
  return difference.contains("unprefixedBefore") && difference.at("after").is_null() &&
         difference.at("unprefixedBefore") == difference.at("before") &&
         !difference.at("unprefixedAfter").is_null();
}

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

// Where two texts first differ, with some of each around it.
std::string first_difference(std::string_view left, std::string_view right) {
  std::size_t at = 0;
  while (at < left.size() && at < right.size() && left[at] == right[at]) ++at;
  const std::size_t from = at < 40 ? 0 : at - 40;
  return "at byte " + std::to_string(at) + ": \"" + std::string(left.substr(from, 80)) +
         "\" became \"" + std::string(right.substr(from, 80)) + "\"";
}

TEST(MinifyReference, PassesAndTheMinifyPlanKeepTheEffectiveDeclarations) {
  // The sheets of the plan, those of the passes first.
  std::vector<std::pair<std::string_view, std::string>> sheets;
  for (const std::string_view path : minify_plan_corpus_files()) {
    std::optional<std::string> text = read_minify_corpus_file(path);
    if (!text) GTEST_SKIP() << path << " is missing (scripts/setup installs the corpus)";
    sheets.emplace_back(path, std::move(*text));
  }
  const fs::path directory =
      fs::temp_directory_path() / ("zavel-minify-reference-" + std::to_string(getpid()));
  fs::create_directories(directory);
  std::vector<std::string> cases;
  std::map<std::string_view, fs::path> inputs;  // written once, read once by the script
  const auto add_case = [&](std::string_view path, std::string_view label, std::string_view before,
                            std::string_view after) {
    const auto [input, added] =
        inputs.try_emplace(path, directory / (std::to_string(inputs.size()) + ".css"));
    if (added) write_file(input->second, before);
    const fs::path output = directory / (std::to_string(cases.size()) + ".out.css");
    write_file(output, after);
    cases.push_back(std::string(path) + " " + std::string(label) + "\t" + input->second.string() +
                    "\t" + output.string());
  };
  for (std::size_t sheet = 0; sheet < std::size(MINIFY_CORPUS_FILES); ++sheet) {
    const auto& [path, text] = sheets[sheet];
    for (const TokenWindowPass& pass : TOKEN_WINDOW_PASSES) {
      add_case(path, pass.id, text, pass.run(text, StyleDialect::Css).text);
    }
  }
  for (const auto& [path, text] : sheets) {
    SCOPED_TRACE(path);
    const std::string once = minify_through_executor(text, StyleDialect::Css);
    const std::string twice = minify_through_executor(once, StyleDialect::Css);
    EXPECT_TRUE(twice == once) << "a second run changes the output "
                               << first_difference(once, twice);
    const ParseHealth before = parse_health(text, StyleDialect::Css);
    const ParseHealth after = parse_health(once, StyleDialect::Css);
    EXPECT_LE(after.diagnostics, before.diagnostics);
    EXPECT_LE(after.recovery_nodes, before.recovery_nodes);
    add_case(path, MINIFY_PLAN, text, once);
  }
  if (!base::testing::node_on_path()) {
    fs::remove_all(directory);
    GTEST_SKIP() << "Node.js is not on PATH";
  }
  const base::Result<std::vector<std::string>> lines = base::testing::run_node_script(
      "components/zavel-transform-passes/tests/minify_reference.mjs", cases);
  fs::remove_all(directory);
  ASSERT_TRUE(lines) << lines.error();
  ASSERT_EQ(lines->size(), cases.size());

  std::set<std::string> unmet = listed_differences();
  for (const std::string& line : *lines) {
    const nlohmann::json answer = nlohmann::json::parse(line);
    const std::string label = answer.at("label").get<std::string>();
    SCOPED_TRACE(label);
    ASSERT_FALSE(answer.contains("error")) << answer.at("error").get<std::string>();
    EXPECT_GT(answer.at("declarations").get<std::size_t>(), 0u) << "the reference read nothing";
    for (const nlohmann::json& difference : answer.at("differences")) {
      if (drops_a_stale_prefix(difference)) continue;
      const std::string listing = difference_line(label, difference);
      if (unmet.erase(listing) == 1) continue;
      ADD_FAILURE() << "unlisted difference:\n" << listing;
    }
  }
  for (const std::string& stale : unmet)
    ADD_FAILURE() << "listed difference no longer occurs:\n" << stale;
}

}  // namespace
}  // namespace minify_reference_test
}  // namespace zavel_transform_passes::testing
