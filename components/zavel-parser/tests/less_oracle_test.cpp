// The Less compiler from npm as the judge of what is valid Less: over the Less
// files of the corpus and the compiler's own test inputs (the `less/` inputs
// and the `errors/` ones, some of which it must reject when parsing), where
// its parse step accepts a file we must give no diagnostic and no recovery
// node, and where it rejects one with a parse error we must give at least one
// diagnostic. The files where the two disagree stand in a committed list with
// the reason why; the list may only shrink. `less_verdicts.mjs` beside this
// file asks the compiler; `scripts/regenerate-lists` rewrites the list.
#include "base/tests/node_script.hpp"
#include "zavel-parser/tests/compiler_verdicts.hpp"
#include "zavel-parser/tests/real_world_corpus.hpp"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace less_oracle_test {
namespace {

using namespace zavel_parser::testing;
using base::testing::node_on_path;
using zavel_syntax::StyleDialect;

constexpr std::string_view DIFFERENCES_LIST = "less_differences.txt";

// The two kinds of reason a listed file may have.
constexpr std::array<std::string_view, 2> REASON_KINDS = {"a deliberate difference: ",
                                                          "not read yet: "};

/// The files the compiler judges: the corpus's Less files, then its test
/// inputs.
std::vector<CorpusFile> judged_files() {
  std::vector<CorpusFile> files = real_world_corpus_files();
  for (const std::string_view dir : {"@less/test-data/less", "@less/test-data/errors"}) {
    std::vector<CorpusFile> inputs = style_files_under(dir);
    std::ranges::sort(inputs, {}, &CorpusFile::path);
    std::ranges::move(inputs, std::back_inserter(files));
  }
  std::erase_if(files, [](const CorpusFile& f) { return f.dialect != StyleDialect::Less; });
  return files;
}

TEST(LessOracle, OurDiagnosticsAgreeWithTheLessParser) {
  if (!node_on_path()) GTEST_SKIP() << "node is not on PATH; the Less compiler needs Node.js";
  if (!std::filesystem::exists(corpus_root() / "less/package.json") ||
      !std::filesystem::is_directory(corpus_root() / "@less/test-data")) {
    GTEST_SKIP() << "less or @less/test-data is not under " << corpus_root()
                 << "; scripts/setup installs them";
  }
  const std::vector<CorpusFile> files = judged_files();
  std::vector<std::string> paths;
  for (const CorpusFile& file : files) paths.push_back(file.path);
  const auto answers =
      ask_compiler_verdicts("components/zavel-parser/tests/less_verdicts.mjs", paths);
  ASSERT_TRUE(answers) << answers.error();
  const std::map<std::string, CompilerVerdict>& verdicts = *answers;

  const std::map<std::string, std::string> listed = read_path_reason_list(DIFFERENCES_LIST);
  std::vector<std::string> failures;
  std::string new_lines;     // ready to paste into the list
  std::string current_list;  // the list as this run finds it
  for (const CorpusFile& file : files) {
    const auto found = verdicts.find(file.path);
    if (found == verdicts.end() || !found->second.failure.empty()) {
      failures.push_back(file.path + ": the Less compiler gave no verdict" +
                         (found == verdicts.end() ? "" : " (" + found->second.failure + ")"));
      continue;
    }
    const std::string& rejection = found->second.rejection;
    const std::string source = read_corpus_source(file);
    const zavel_parser::parse::ParseResult result =
        zavel_parser::parse::parse(source, file.dialect);
    const std::vector<std::string> problems = parse_problems(result, source);
    std::string disagreement;  // what a fresh list line gives as the reason
    if (rejection.empty() && !problems.empty()) {
      disagreement = "not read yet: " + problems.front();
    } else if (!rejection.empty() && result.diagnostics.empty()) {
      disagreement = "not read yet: no diagnostic where less.parse finds " + rejection;
    }

    const auto entry = listed.find(file.path);
    if (disagreement.empty()) {
      if (entry != listed.end()) {
        failures.push_back(file.path + ": listed, but we now agree with less.parse; take it off "
                                       "the list");
      }
      continue;
    }
    const std::string line =
        file.path + "  " + (entry != listed.end() ? entry->second : disagreement);
    current_list += line + "\n";
    if (entry == listed.end()) {
      failures.push_back(
          file.path + ": " +
          (rejection.empty() ? "less.parse accepts it, we give " + problems.front() + " (" +
                                   std::to_string(problems.size()) + " problems)"
                             : "less.parse rejects it (" + rejection + "), we give no diagnostic"));
      new_lines += line + "\n";
    }
  }
  for (const auto& [path, reason] : listed) {
    if (!verdicts.contains(path)) failures.push_back(path + ": listed, but not judged");
    if (std::ranges::none_of(REASON_KINDS, [&reason = reason](std::string_view kind) {
          return reason.starts_with(kind);
        })) {
      failures.push_back(path + ": the reason should start \"a deliberate difference: \" or "
                                "\"not read yet: \"");
    }
  }
  write_current_list(DIFFERENCES_LIST, current_list);

  std::string report;
  for (const std::string& failure : failures) report += "\n  " + failure;
  if (!new_lines.empty()) {
    report += "\nThe new lines, ready to paste (or run scripts/regenerate-lists):\n" + new_lines;
  }
  EXPECT_TRUE(failures.empty()) << failures.size() << " of " << files.size()
                                << " files differ from the list of "
                                << test_list_path(DIFFERENCES_LIST) << ":" << report;
}

}  // namespace
}  // namespace less_oracle_test
