// The Sass compiler from npm as the judge of the construct fixtures: small
// whole files under tests/fixtures/sass_constructs/, in valid/ those that
// `sass` compiles and in invalid/ those it rejects, each in the dialect its
// ending names. Where sass compiles a file we must keep every byte and give no
// diagnostic and no recovery node; where it rejects one we must give at least
// one diagnostic. A fixture in the wrong folder fails as surely as a parse
// that disagrees. `sass_verdicts.mjs` beside this file asks the compiler.
#include "base/tests/node_script.hpp"
#include "zavel-parser/tests/compiler_verdicts.hpp"
#include "zavel-parser/tests/corpus_file.hpp"
#include "zavel-parser/tests/real_world_corpus.hpp"
#include "zavel-parser/tests/tree_dump.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace sass_oracle_test {
namespace {

using namespace zavel_parser::testing;
using base::testing::node_on_path;

constexpr std::string_view FIXTURES = "sass_constructs";

struct Fixture {
  std::string name;       // below tests/fixtures/, with "/" separators
  bool is_valid = false;  // in valid/, not invalid/
};

/// Every file of valid/ and invalid/, sorted by name, whatever its ending:
/// sass_verdicts.mjs gives no verdict on one that names no Sass syntax.
std::vector<Fixture> fixtures() {
  namespace fs = std::filesystem;
  const fs::path root = test_list_path(FIXTURES);
  std::vector<Fixture> found;
  for (const bool is_valid : {true, false}) {
    const std::string folder = is_valid ? "valid" : "invalid";
    if (!fs::is_directory(root / folder)) continue;
    for (const fs::directory_entry& entry : fs::directory_iterator(root / folder)) {
      if (!entry.is_regular_file()) continue;
      found.push_back({.name = std::string(FIXTURES) + "/" + folder + "/" +
                               entry.path().filename().generic_string(),
                       .is_valid = is_valid});
    }
  }
  std::ranges::sort(found, {}, &Fixture::name);
  return found;
}

/// The script's path for a fixture: from the repository root.
std::string script_path(const Fixture& fixture) {
  return "components/zavel-parser/tests/fixtures/" + fixture.name;
}

TEST(SassOracle, ConstructFixturesAgreeWithTheSassCompiler) {
  if (!node_on_path()) GTEST_SKIP() << "node is not on PATH; the Sass compiler needs Node.js";
  if (!std::filesystem::exists(corpus_root() / "sass/package.json")) {
    GTEST_SKIP() << "sass is not under " << corpus_root() << "; scripts/setup installs it";
  }
  const std::vector<Fixture> files = fixtures();
  for (const bool is_valid : {true, false}) {
    EXPECT_TRUE(
        std::ranges::any_of(files, [&](const Fixture& f) { return f.is_valid == is_valid; }))
        << "no fixture in " << test_list_path(FIXTURES) / (is_valid ? "valid" : "invalid")
        << "; has the folder moved?";
  }

  std::vector<std::string> paths;
  for (const Fixture& file : files) paths.push_back(script_path(file));
  const auto answers =
      ask_compiler_verdicts("components/zavel-parser/tests/sass_verdicts.mjs", paths);
  ASSERT_TRUE(answers) << answers.error();
  const std::map<std::string, CompilerVerdict>& verdicts = *answers;

  for (const Fixture& file : files) {
    SCOPED_TRACE(file.name);
    const auto found = verdicts.find(script_path(file));
    if (found == verdicts.end() || !found->second.failure.empty()) {
      ADD_FAILURE() << "sass gave no verdict"
                    << (found == verdicts.end() ? "" : " (" + found->second.failure + ")");
      continue;
    }
    const std::string& rejection = found->second.rejection;
    const std::string source = read_fixture_file(file.name);
    // The script judged the file, so its ending names a Sass syntax.
    const zavel_syntax::StyleDialect dialect = *corpus_dialect(file.name);
    const zavel_parser::parse::ParseResult result = zavel_parser::parse::parse(source, dialect);
    EXPECT_EQ(result.syntax()->root().text(), source);
    if (file.is_valid) {
      EXPECT_EQ(rejection, "") << "sass rejects it; it belongs in invalid/";
      EXPECT_EQ(parse_problems(result, source), std::vector<std::string>{});
    } else {
      EXPECT_NE(rejection, "") << "sass compiles it; it belongs in valid/";
      EXPECT_FALSE(result.diagnostics.empty())
          << "no diagnostic" << (rejection.empty() ? "" : " where sass finds " + rejection)
          << "; the tree is " << tree_text(result);
    }
  }
}

}  // namespace
}  // namespace sass_oracle_test
