// The published style sources of widely used libraries, all valid in their
// dialects: each must parse without a diagnostic or a recovery node, apart
// from the files listed as truly invalid and those listed as valid but not
// read yet, and keep every byte.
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
    EXPECT_TRUE(
        std::ranges::any_of(files, [&](const CorpusFile& f) { return f.path.starts_with(prefix); }))
        << package << " holds no style file; is it installed?";
  }

  const std::map<std::string, ListedCorpusFailure> listed = listed_corpus_failures();
  std::vector<std::string> failures;
  std::size_t failing = 0;
  std::string new_lines;     // ready to paste into the list of files not read yet
  std::string current_list;  // that list as this run finds it
  for (const CorpusFile& file : files) {
    const std::string source = read_corpus_source(file);
    const auto result = zavel_parser::parse::parse(source, file.dialect);
    ASSERT_EQ(result.syntax()->root().text(), source) << file.path << " lost bytes";
    const std::vector<std::string> problems = parse_problems(result, source);
    const auto entry = listed.find(file.path);
    if (!problems.empty() &&
        (entry == listed.end() || entry->second.kind == CorpusFailureKind::NotReadYet)) {
      current_list += file.path + "  " +
                      (entry != listed.end() ? entry->second.reason : problems.front()) + "\n";
    }
    if (problems.empty() == (entry == listed.end())) continue;
    ++failing;
    if (problems.empty()) {
      failures.push_back(
          file.path + ": listed as " +
          (entry->second.kind == CorpusFailureKind::Invalid ? "invalid" : "not read yet") +
          " but parses cleanly; take it off the list");
    } else {
      failures.push_back(file.path + ":" + problems.front() + " (" +
                         std::to_string(problems.size()) + " problems)");
      new_lines += file.path + "  " + problems.front() + "\n";
    }
  }
  write_current_list(CORPUS_NOT_READ_YET_LIST, current_list);

  std::string report;
  for (std::size_t i = 0; i < std::min<std::size_t>(failures.size(), 60); ++i) {
    report += "\n  " + failures[i];
  }
  if (!new_lines.empty()) {
    report += "\nwhere they are valid files with a construct we do not read yet, the lines for " +
              test_list_path(CORPUS_NOT_READ_YET_LIST).string() +
              " (or run scripts/regenerate-lists):\n" + new_lines;
  }
  EXPECT_EQ(failing, 0u) << "of " << files.size() << " files:" << report;
}

}  // namespace
