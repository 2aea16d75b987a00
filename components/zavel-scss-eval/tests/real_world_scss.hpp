// Test and benchmark support: the real-world SCSS corpus, every ".scss" file
// of the pinned npm packages under node_modules/ in the source tree, and the
// declaration values written in it, as the value reducer meets them.
#pragma once

#include "zavel-parser/src/parse.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::testing {

/// The SCSS files under node_modules/ whose path below it begins with
/// `package` (every file for an empty one), sorted; empty when the packages
/// are not installed (`scripts/setup` installs them).
inline std::vector<std::filesystem::path> real_world_scss_paths(std::string_view package = {}) {
  namespace fs = std::filesystem;
  const fs::path root = fs::path(ZAVEL_SOURCE_DIR) / "node_modules";
  std::vector<fs::path> paths;
  std::error_code error;
  const auto options = fs::directory_options::follow_directory_symlink |
                       fs::directory_options::skip_permission_denied;
  for (fs::recursive_directory_iterator it(root, options, error), end; !error && it != end;
       it.increment(error)) {
    if (it->path().extension() != ".scss" || !it->is_regular_file()) continue;
    if (fs::relative(it->path(), root).generic_string().starts_with(package)) {
      paths.push_back(it->path());
    }
  }
  std::sort(paths.begin(), paths.end());
  return paths;
}

/// The text of every declaration value of `source` read as SCSS, in order.
inline std::vector<std::string> scss_declaration_values(std::string_view source) {
  const auto parsed = zavel_parser::parse::parse(source, zavel_syntax::StyleDialect::Scss);
  const zavel_parser::cst::ParsedCst cst = parsed.cst();
  std::vector<std::string> values;
  for (const auto& declaration : cst.declarations()) {
    const auto value = declaration.value();
    if (!value) continue;
    const auto range = value->syntax().text_range();
    values.emplace_back(source.substr(range.start, range.end - range.start));
  }
  return values;
}

/// The declaration values of every file of `paths`, in order.
inline std::vector<std::string>
real_world_scss_declaration_values(const std::vector<std::filesystem::path>& paths) {
  std::vector<std::string> values;
  for (const auto& path : paths) {
    std::ifstream file(path, std::ios::binary);
    const std::string source{std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
    auto file_values = scss_declaration_values(source);
    values.insert(values.end(), std::make_move_iterator(file_values.begin()),
                  std::make_move_iterator(file_values.end()));
  }
  return values;
}

}  // namespace zavel_scss_eval::testing
