// Test and benchmark support: the declaration values written in the SCSS
// files of the real-world corpus (zavel-parser's test corpus, the pinned npm
// packages), as the value reducer meets them.
#pragma once

#include "zavel-parser/src/parse.hpp"
#include "zavel-parser/tests/real_world_corpus.hpp"

#include <iterator>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::testing {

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

/// The declaration values of the corpus's SCSS files whose path begins with
/// `package` (every SCSS file for an empty one), file by file in path order;
/// empty when the packages are not installed (`scripts/setup`).
inline std::vector<std::string> real_world_scss_declaration_values(std::string_view package = {}) {
  std::vector<std::string> values;
  for (const auto& file : zavel_parser::testing::real_world_corpus_files()) {
    if (file.dialect != zavel_syntax::StyleDialect::Scss || !file.path.starts_with(package)) {
      continue;
    }
    auto file_values = scss_declaration_values(zavel_parser::testing::read_corpus_source(file));
    values.insert(values.end(), std::make_move_iterator(file_values.begin()),
                  std::make_move_iterator(file_values.end()));
  }
  return values;
}

}  // namespace zavel_scss_eval::testing
