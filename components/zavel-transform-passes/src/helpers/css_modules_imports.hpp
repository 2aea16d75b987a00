// The @value import statements of a CSS Module read from its tokens:
// "@value a, b as c from './x.css';" binds the local names a and c.
//
// Invariant: pure; a statement is read only when every entry before "from" is
// a name or "name as local" and nothing in it is a comment, a brace or an
// at-keyword, so a pass that rewrites one never drops text it did not read.
#pragma once

#include "zavel-transform-passes/src/helpers/css_modules_values.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zavel_transform_passes::helpers::css_modules_imports {

using runtime::lex_cache::LexTokenList;

/// One entry of an import statement. Offsets are bytes of the lexed text.
struct StaticCssModulesValueImportBinding {
  std::string local_name{};  // the entry's name, or the one after "as"
  std::string source{};      // the entry as written ("b as c")
  uint64_t start = 0;        // of the entry's first token
  uint64_t end = 0;          // past its last token
  bool operator==(const StaticCssModulesValueImportBinding&) const = default;
};

/// One "@value … from …;" statement.
struct StaticCssModulesValueImportStatement {
  std::vector<std::string> local_names{};  // of `bindings`, in order
  std::vector<StaticCssModulesValueImportBinding> bindings{};
  std::string source_clause{};  // from "from" up to the ";", trimmed
  uint64_t start = 0;           // of the at-keyword
  uint64_t end = 0;             // past the ";"
  bool operator==(const StaticCssModulesValueImportStatement&) const = default;
};

/// The import statement that `statement` of `tokens` makes, when it is one.
std::optional<StaticCssModulesValueImportStatement>
read_static_css_modules_value_import_statement(const LexTokenList& tokens,
                                               css_modules_values::ValueStatementTokens statement);

/// The import statements among tokens [`first`, `last`) of `tokens`, in
/// source order: at brace depth 0 (counted from `first`), "@value" (ASCII
/// case folded) whose tokens up to the next ";" hold the name "from" (ASCII
/// case folded) after at least one entry and something after it. An entry
/// whose local name an earlier entry of the statement binds is left out.
std::vector<StaticCssModulesValueImportStatement>
collect_static_css_modules_value_import_statements(
    const LexTokenList& tokens, std::size_t first = 0,
    std::size_t last = std::numeric_limits<std::size_t>::max());

}  // namespace zavel_transform_passes::helpers::css_modules_imports
