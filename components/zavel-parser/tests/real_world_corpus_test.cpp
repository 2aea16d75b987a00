// The published style sources of widely used libraries, all valid in their
// dialects: each must parse without a diagnostic or a recovery node, apart
// from the few files listed as truly invalid, and keep every byte.
#include "zavel-parser/tests/real_world_corpus.hpp"

#include <gtest/gtest.h>


namespace {

using namespace zavel_parser::testing;

TEST(RealWorldCorpus, EveryValidFileParsesCleanly) {
  const std::vector<CorpusFile> files = real_world_corpus_files();
  ASSERT_FALSE(files.empty()) << "no corpus under " << corpus_root()
                              << "; scripts/setup installs it";
  for (std::string_view package : CORPUS_PACKAGES) {
    const std::string prefix = std::string(package) + "/";
    EXPECT_TRUE(std::ranges::any_of(files, [&](const CorpusFile& f) {
      return f.path.starts_with(prefix);
    })) << package << " holds no style file; is it installed?";
  }

  const std::map<std::string, std::string> known_invalid = known_invalid_corpus_files();
  std::vector<std::string> failures;
  std::size_t failing = 0;
  for (const CorpusFile& file : files) {
    const std::string source = read_corpus_source(file);
    const auto result = zavel_parser::parse::parse(source, file.dialect);
    ASSERT_EQ(result.syntax()->root().text(), source) << file.path << " lost bytes";
    const std::vector<std::string> problems = parse_problems(result, source);
    const bool listed = known_invalid.contains(file.path);
    if (problems.empty() == !listed) continue;
    ++failing;
    if (failures.size() < 60) {
      failures.push_back(listed ? file.path + ": listed as invalid but parses cleanly"
                                : file.path + ":" + problems.front() + " (" +
                                      std::to_string(problems.size()) + " problems)");
    }
  }
  std::string report;
  for (const std::string& failure : failures) report += "\n  " + failure;
  EXPECT_EQ(failing, 0u) << "of " << files.size() << " files:" << report;
}

}  // namespace
