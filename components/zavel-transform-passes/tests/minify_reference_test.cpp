// A differential test against the reference minifier and parser from npm:
// the published sheets rewritten by each token-window pass alone, and every
// CSS file of the real-world corpus minified by the whole minify plan
// through the executor, must parse with postcss and keep their effective
// declarations as the reference minifier reads them (`minify_reference.mjs`
// beside this file). The plan's output must also parse no worse than its
// input and come back unchanged from a second run. A prefixed declaration
// the output drops is no difference while the unprefixed one keeps its
// value; each other difference that remains is listed, with the values on
// both sides and its reason, in fixtures/minify_reference_differences.txt.
// An unlisted one fails, and so does a listed one that no longer occurs.
//
// The plan is checked one corpus package at a time, each with one run of
// the script, so that the packages check in parallel. Over the whole corpus
// (1,442 files, 58 MB) the script takes about a minute and a quarter of one
// core, and the plan's two runs about as long again: every file is checked.
#include "base/tests/node_script.hpp"
#include "zavel-parser/tests/real_world_corpus.hpp"
#include "zavel-transform-passes/tests/minify_corpus.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::testing {
namespace minify_reference_test {
namespace {

namespace fs = std::filesystem;
using zavel_parser::testing::CorpusFile;
using zavel_syntax::StyleDialect;

constexpr std::string_view DIFFERENCES = "components/zavel-transform-passes/tests/fixtures/"
                                         "minify_reference_differences.txt";
constexpr std::string_view ROLLBACKS = "components/zavel-transform-passes/tests/fixtures/"
                                       "minify_rollbacks.txt";

// The label of the cases of the whole minify plan.
constexpr std::string_view MINIFY_PLAN = "minify-plan";

// Corpus files that postcss cannot read, though our parser reads them with
// no diagnostic: the Less compiler's expected outputs of inputs invalid on
// purpose. The reference judges nothing of them; the plan's output is still
// checked to parse no worse and to be its own fixed point. (Files our
// parser's lists give as invalid are taken as such without a row here.)
constexpr std::string_view UNREADABLE_TO_THE_REFERENCE[] = {
    // "3px rgba(...), ...: none" is a declaration whose name is no identifier.
    "@less/test-data/css/_main/property-name-interp.css",
    // "a: (;" opens a parenthesis that runs to the end of the sheet.
    "@less/test-data/css/math/parens-division/parens.css",
    "@less/test-data/css/math/strict/parens.css",
};

// The file a case's label names: the text before its last space.
std::string_view labelled_file(std::string_view label) { return label.substr(0, label.rfind(' ')); }

// "LABEL\tKEY\tBEFORE\tAFTER" of every listed difference whose label
// `wanted` takes, the values as JSON (a string or null).
std::set<std::string> listed_differences(const std::function<bool(std::string_view)>& wanted) {
  std::set<std::string> listed;
  std::ifstream list(std::string(ZAVEL_SOURCE_DIR) + "/" + std::string(DIFFERENCES));
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line.front() == '#') continue;
    if (!wanted(std::string_view(line).substr(0, line.find('\t')))) continue;
    listed.insert(line.substr(0, line.rfind('\t')));
  }
  return listed;
}

// "FILE\tPASS" of every listed rollback of a file of `package`.
std::set<std::string> listed_rollbacks(std::string_view package) {
  std::set<std::string> listed;
  std::ifstream list(std::string(ZAVEL_SOURCE_DIR) + "/" + std::string(ROLLBACKS));
  for (std::string line; std::getline(list, line);) {
    if (line.empty() || line.front() == '#' || !line.starts_with(std::string(package) + "/")) {
      continue;
    }
    listed.insert(line.substr(0, line.find('\t', line.find('\t') + 1)));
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

// The cases of one run of the script: each input written once, however
// many cases read it, into a directory of this process that goes with it.
class ReferenceCases {
public:
  ReferenceCases()
      : directory_(fs::temp_directory_path() /
                   ("zavel-minify-reference-" + std::to_string(getpid()))) {
    fs::create_directories(directory_);
  }
  ReferenceCases(const ReferenceCases&) = delete;
  ReferenceCases& operator=(const ReferenceCases&) = delete;
  ~ReferenceCases() { fs::remove_all(directory_); }

  // A case labelled "FILE LABEL": `before` as `path` holds it, `after` its
  // rewrite. The input of the case before is reused when it is the same file.
  void add(std::string_view path, std::string_view label, std::string_view before,
           std::string_view after) {
    if (path != last_path_) {
      last_input_ = directory_ / (std::to_string(lines_.size()) + ".css");
      write_file(last_input_, before);
      last_path_ = path;
    }
    const fs::path output = directory_ / (std::to_string(lines_.size()) + ".out.css");
    write_file(output, after);
    lines_.push_back(std::string(path) + " " + std::string(label) + "\t" + last_input_.string() +
                     "\t" + output.string());
  }

  // The script's answers, one per case in order, checked against the
  // listed differences that `listed` holds: an unlisted difference fails,
  // a listed one is taken out of `listed`. Returns the files whose input
  // the reference could not read.
  std::set<std::string> judge(std::set<std::string>& listed) const {
    const base::Result<std::vector<std::string>> lines = base::testing::run_node_script(
        "components/zavel-transform-passes/tests/minify_reference.mjs", lines_);
    std::set<std::string> unreadable;
    EXPECT_TRUE(lines) << lines.error();
    if (!lines) return unreadable;
    EXPECT_EQ(lines->size(), lines_.size());
    std::size_t declarations = 0;  // of the inputs, as the reference reads them
    for (const std::string& line : *lines) {
      const nlohmann::json answer = nlohmann::json::parse(line);
      const std::string label = answer.at("label").get<std::string>();
      SCOPED_TRACE(label);
      if (answer.contains("unreadable")) {
        unreadable.emplace(labelled_file(label));
        continue;
      }
      if (answer.contains("error")) {
        ADD_FAILURE() << answer.at("error").get<std::string>();
        continue;
      }
      declarations += answer.at("declarations").get<std::size_t>();
      for (const nlohmann::json& difference : answer.at("differences")) {
        if (drops_a_stale_prefix(difference)) continue;
        const std::string listing = difference_line(label, difference);
        if (listed.erase(listing) == 1) continue;
        ADD_FAILURE() << "unlisted difference:\n" << listing;
      }
    }
    // Many a file of a package declares nothing, but no package is empty.
    EXPECT_GT(declarations, 0u) << "the reference read nothing";
    return unreadable;
  }

private:
  fs::path directory_;
  std::string last_path_;
  fs::path last_input_;
  std::vector<std::string> lines_;
};

void expect_all_met(const std::set<std::string>& unmet) {
  for (const std::string& stale : unmet)
    ADD_FAILURE() << "listed difference no longer occurs:\n" << stale;
}

TEST(MinifyReference, PassesAloneKeepTheEffectiveDeclarations) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "Node.js is not on PATH";
  std::vector<std::string> texts;
  for (const std::string_view path : MINIFY_CORPUS_FILES) {
    std::optional<std::string> text = read_minify_corpus_file(path);
    if (!text) GTEST_SKIP() << path << " is missing (scripts/setup installs the corpus)";
    texts.push_back(std::move(*text));
  }
  ReferenceCases cases;
  for (std::size_t sheet = 0; sheet < texts.size(); ++sheet) {
    for (const TokenWindowPass& pass : TOKEN_WINDOW_PASSES) {
      cases.add(MINIFY_CORPUS_FILES[sheet], pass.id, texts[sheet],
                pass.run(texts[sheet], StyleDialect::Css).text);
    }
  }
  std::set<std::string> unmet = listed_differences(
      [](std::string_view label) { return !label.ends_with(" " + std::string(MINIFY_PLAN)); });
  EXPECT_EQ(cases.judge(unmet), std::set<std::string>{});
  expect_all_met(unmet);
}

// Every CSS file of one corpus package, its path from the corpus root.
std::vector<CorpusFile> css_files_of(std::string_view package) {
  std::vector<CorpusFile> files;
  for (CorpusFile& file : zavel_parser::testing::style_files_under(std::string(package))) {
    if (file.dialect == StyleDialect::Css) files.push_back(std::move(file));
  }
  std::ranges::sort(files, {}, &CorpusFile::path);
  return files;
}

class MinifyPlanOverPackage : public ::testing::TestWithParam<std::string_view> {};

TEST_P(MinifyPlanOverPackage, ParsesNoWorseReachesItsFixedPointAndKeepsTheDeclarations) {
  const std::string package(GetParam());
  if (!fs::is_directory(zavel_parser::testing::corpus_root() / package)) {
    GTEST_SKIP() << package << " is missing (scripts/setup installs the corpus)";
  }
  // A package that ships only its sources in another dialect has nothing here.
  const std::vector<CorpusFile> files = css_files_of(package);
  if (files.empty()) return;
  ReferenceCases cases;
  std::set<std::string> rollbacks = listed_rollbacks(package);
  for (const CorpusFile& file : files) {
    SCOPED_TRACE(file.path);
    const std::string text = zavel_parser::testing::read_corpus_source(file);
    const model::TransformExecutionSummaryV0 run =
        minify_summary_through_executor(text, StyleDialect::Css);
    // A pass rolled back is an edit the executor's observation refused.
    for (const std::string& pass : rolled_back_passes(run)) {
      EXPECT_EQ(rollbacks.erase(file.path + "\t" + pass), 1u)
          << "unlisted rollback of " << pass << " (" << ROLLBACKS << ")";
    }
    const std::string& once = run.output_css;
    const std::string twice = minify_through_executor(once, StyleDialect::Css);
    EXPECT_TRUE(twice == once) << "a second run changes the output "
                               << first_difference(once, twice);
    const ParseHealth before = parse_health(text, StyleDialect::Css);
    const ParseHealth after = parse_health(once, StyleDialect::Css);
    EXPECT_LE(after.diagnostics, before.diagnostics);
    EXPECT_LE(after.recovery_nodes, before.recovery_nodes);
    EXPECT_LE(after.invalid_declarations, before.invalid_declarations);
    cases.add(file.path, MINIFY_PLAN, text, once);
  }
  for (const std::string& stale : rollbacks)
    ADD_FAILURE() << "listed rollback no longer occurs: " << stale;
  if (!base::testing::node_on_path()) GTEST_SKIP() << "Node.js is not on PATH";
  std::set<std::string> unmet = listed_differences([&](std::string_view label) {
    return label.starts_with(package + "/") && label.ends_with(" " + std::string(MINIFY_PLAN));
  });
  const std::map<std::string, zavel_parser::testing::ListedCorpusFailure> invalid =
      zavel_parser::testing::listed_corpus_failures();
  for (const std::string& file : cases.judge(unmet)) {
    EXPECT_TRUE(invalid.contains(file) || std::ranges::find(UNREADABLE_TO_THE_REFERENCE, file) !=
                                              std::end(UNREADABLE_TO_THE_REFERENCE))
        << "the reference cannot read " << file;
  }
  expect_all_met(unmet);
}

INSTANTIATE_TEST_SUITE_P(Corpus, MinifyPlanOverPackage,
                         ::testing::ValuesIn(zavel_parser::testing::CORPUS_PACKAGES),
                         [](const ::testing::TestParamInfo<std::string_view>& info) {
                           std::string name;
                           for (const char c : info.param)
                             name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
                           return name;
                         });

}  // namespace
}  // namespace minify_reference_test
}  // namespace zavel_transform_passes::testing
