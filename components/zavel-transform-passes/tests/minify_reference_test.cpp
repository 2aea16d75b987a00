// A differential test against the reference minifier and parser from npm:
// every corpus file rewritten by each token-window pass alone, and by all of
// them chained in plan order, must parse with postcss and keep its effective
// declarations as the reference minifier reads them (`minify_reference.mjs`
// beside this file). Each difference that remains is listed with its reason
// in fixtures/minify_reference_differences.txt; an unlisted one fails, and so
// does a listed one that no longer occurs.
#include "base/tests/node_script.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <filesystem>
#include <fstream>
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

// "LABEL\tKEY" of every listed difference.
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

void write_file(const fs::path& path, std::string_view text) {
  std::ofstream(path, std::ios::binary) << text;
}

TEST(MinifyReference, PassesKeepTheEffectiveDeclarations) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "Node.js is not on PATH";
  const fs::path directory =
      fs::temp_directory_path() / ("zavel-minify-reference-" + std::to_string(getpid()));
  fs::create_directories(directory);
  std::vector<std::string> cases;
  const std::vector<TokenWindowPass> chain = token_window_passes_in_plan_order();
  for (const std::string_view path : MINIFY_CORPUS_FILES) {
    const std::optional<std::string> text = read_minify_corpus_file(path);
    if (!text) GTEST_SKIP() << path << " is missing (scripts/setup installs the corpus)";
    const std::string stem = fs::path(path).stem().string();
    const fs::path before = directory / (stem + ".css");
    write_file(before, *text);
    const auto add_case = [&](std::string_view pass, const RewriteResult& result) {
      const fs::path after = directory / (stem + "." + std::string(pass) + ".css");
      write_file(after, result.text);
      cases.push_back(std::string(path) + " " + std::string(pass) + "\t" + before.string() + "\t" +
                      after.string());
    };
    for (const TokenWindowPass& pass : TOKEN_WINDOW_PASSES)
      add_case(pass.id, pass.run(*text, StyleDialect::Css));
    add_case("chain", run_token_window_chain(chain, *text, StyleDialect::Css));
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
    for (const nlohmann::json& difference : answer.at("differences")) {
      const std::string key = label + "\t" + difference.at("key").get<std::string>();
      if (unmet.erase(key) == 1) continue;
      ADD_FAILURE() << "unlisted difference " << difference.dump();
    }
  }
  for (const std::string& stale : unmet)
    ADD_FAILURE() << "listed difference no longer occurs: " << stale;
}

}  // namespace
}  // namespace minify_reference_test
}  // namespace zavel_transform_passes::testing
