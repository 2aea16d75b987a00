// Test support: the real-world corpus, the published style sources of widely
// used libraries that `scripts/setup` installs from the committed npm lock
// file, and what a parse of one of its files got wrong.
#pragma once

#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/src/public_product/subtree_walker.hpp"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_parser::testing {

/// The packages whose style sheets make up the corpus, as named in
/// `package.json`; between them they cover the four dialects. The Less
/// compiler's test data gives only its expected CSS outputs: its Less inputs,
/// some of them invalid on purpose, are judged by the compiler itself
/// (less_oracle_test.cpp).
inline constexpr std::string_view CORPUS_PACKAGES[] = {
    "@angular/material",
    "@coreui/coreui",
    "@less/test-data/css",
    "@primer/css",
    "@uswds/uswds",
    "animate.css",
    "antd",
    "bootstrap",
    "bootstrap-3",
    "bootswatch",
    "bulma",
    "bulma-0.9",
    "flatpickr",
    "font-awesome",
    "highlight.js",
    "materialize-css",
    "normalize.css",
    "purecss",
    "select2",
    "semantic-ui-less",
    "spectre.css",
    "swiper",
    "uikit",
    "vant",
    "view-design",
    "vuetify",
};

inline std::filesystem::path corpus_root() {
  return std::filesystem::path(ZAVEL_SOURCE_DIR) / "node_modules";
}

/// The dialect a style file is read in, by its ending; none for other files.
inline std::optional<zavel_syntax::StyleDialect> corpus_dialect(const std::filesystem::path& path) {
  const std::string ending = path.extension().string();
  if (ending == ".css") return zavel_syntax::StyleDialect::Css;
  if (ending == ".scss") return zavel_syntax::StyleDialect::Scss;
  if (ending == ".sass") return zavel_syntax::StyleDialect::Sass;
  if (ending == ".less") return zavel_syntax::StyleDialect::Less;
  return std::nullopt;
}

struct CorpusFile {
  std::string path;  // from the corpus root, with "/" separators
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Css;
};

/// Every style file under `dir`, a directory below the corpus root, in
/// directory order; none when it is not installed.
inline std::vector<CorpusFile> style_files_under(const std::filesystem::path& dir) {
  namespace fs = std::filesystem;
  std::vector<CorpusFile> files;
  if (!fs::is_directory(corpus_root() / dir)) return files;
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(corpus_root() / dir)) {
    if (!entry.is_regular_file()) continue;
    if (auto dialect = corpus_dialect(entry.path())) {
      files.push_back({fs::relative(entry.path(), corpus_root()).generic_string(), *dialect});
    }
  }
  return files;
}

/// Every style file of the corpus packages, sorted by path; empty when the
/// packages are not installed.
inline std::vector<CorpusFile> real_world_corpus_files() {
  std::vector<CorpusFile> files;
  for (std::string_view package : CORPUS_PACKAGES) {
    std::ranges::move(style_files_under(package), std::back_inserter(files));
  }
  std::ranges::sort(files, {}, &CorpusFile::path);
  return files;
}

inline std::string read_corpus_source(const CorpusFile& file) {
  std::ifstream in(corpus_root() / file.path, std::ios::binary);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

/// "line:column" (both from 1, columns in bytes) of `offset` in `source`.
inline std::string corpus_position(std::string_view source, uint32_t offset) {
  const std::string_view before = source.substr(0, std::min<std::size_t>(offset, source.size()));
  const std::size_t line = std::ranges::count(before, '\n') + 1;
  const std::size_t line_start = before.rfind('\n');
  const std::size_t column = offset - (line_start == std::string_view::npos ? 0 : line_start + 1);
  return std::to_string(line) + ":" + std::to_string(column + 1);
}

/// Every diagnostic of `result`, then every recovery (`Bogus…`) node, each
/// as "line:column message" or "line:column KindName"; empty for a clean
/// parse.
inline std::vector<std::string> parse_problems(const parse::ParseResult& result,
                                               std::string_view source) {
  std::vector<std::string> problems;
  for (const lex::SyntaxDiagnostic& d : result.diagnostics) {
    problems.push_back(corpus_position(source, d.range.start) + " " + std::string(d.message));
  }
  public_product::SubtreeWalker walker(result.token_texts());
  struct BogusFinder {
    std::string_view source;
    std::vector<std::string>& problems;
    bool enter(const public_product::NodeVisit& node) {
      const std::string_view name = zavel_syntax::kind_name(node.kind);
      if (name.starts_with("Bogus")) {
        problems.push_back(corpus_position(source, node.start) + " " + std::string(name));
      }
      return true;
    }
    void leave(const public_product::NodeVisit&) {}
  } finder{source, problems};
  walker.walk_nodes(public_product::root_node_visit(result), finder);
  return problems;
}

/// A committed list of the parser tests, by its file name.
inline std::filesystem::path test_list_path(std::string_view name) {
  return std::filesystem::path(ZAVEL_SOURCE_DIR) / "components/zavel-parser/tests/fixtures" / name;
}

/// A committed "path  reason" list by path: one file a line, the reason
/// after two spaces; "#" starts a comment line.
inline std::map<std::string, std::string> read_path_reason_list(std::string_view name) {
  std::ifstream in(test_list_path(name));
  std::map<std::string, std::string> files;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.starts_with('#')) continue;
    const std::size_t gap = line.find("  ");
    files[line.substr(0, gap)] = gap == std::string::npos ? "" : line.substr(gap + 2);
  }
  return files;
}

/// Hands `lines`, a list as a test finds it now (the lines below its comment
/// block), to `scripts/regenerate-lists`: when ZAVEL_WRITE_LISTS names a
/// directory, they go to the file of that name in it.
inline void write_current_list(std::string_view name, const std::string& lines) {
  if (const char* dir = std::getenv("ZAVEL_WRITE_LISTS")) {
    std::ofstream(std::filesystem::path(dir) / name) << lines;
  }
}

enum class CorpusFailureKind {
  Invalid,     // the file is not valid in its dialect
  NotReadYet,  // the file is valid, but holds a construct our parser does not read yet
};

struct ListedCorpusFailure {
  CorpusFailureKind kind = CorpusFailureKind::Invalid;
  std::string reason;
};

inline constexpr std::string_view CORPUS_INVALID_LIST = "real_world_invalid.txt";
inline constexpr std::string_view CORPUS_NOT_READ_YET_LIST = "real_world_not_read_yet.txt";

/// The corpus files listed as not parsing cleanly, by path, from the two
/// committed lists: the truly invalid ones and the valid ones we do not read
/// yet.
inline std::map<std::string, ListedCorpusFailure> listed_corpus_failures() {
  std::map<std::string, ListedCorpusFailure> files;
  for (auto& [path, reason] : read_path_reason_list(CORPUS_NOT_READ_YET_LIST)) {
    files[path] = {CorpusFailureKind::NotReadYet, std::move(reason)};
  }
  for (auto& [path, reason] : read_path_reason_list(CORPUS_INVALID_LIST)) {
    files[path] = {CorpusFailureKind::Invalid, std::move(reason)};
  }
  return files;
}

}  // namespace zavel_parser::testing
