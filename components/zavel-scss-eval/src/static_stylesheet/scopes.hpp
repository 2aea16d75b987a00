// The block scopes of a stylesheet text: where a variable declared inside a
// block stops being visible. A braced block is a scope in every dialect; in
// the indented syntax an indented block is one too.
//
// Invariants: index 0 is the root and covers the whole text; the other
// scopes follow in the order their blocks open, so a parent comes before its
// children. Pure functions, any thread.
#pragma once

#include "zavel-syntax/src/lib.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scopes {

/// One block: its content runs from `start` (just after its opening "{", or
/// where its indented block begins) to `end` (the offset of its closing "}",
/// or where its block is dedented). The root has no parent and covers the
/// text.
struct StaticStylesheetScope {
  std::optional<std::size_t> parent;
  std::size_t start = 0;
  std::size_t end = 0;
  bool operator==(const StaticStylesheetScope&) const = default;
};

/// The scope tree of `text` read in `dialect`. Braces in quoted strings and
/// comments do not count; every other brace pair is a scope, interpolations
/// and maps written with braces included. In the indented syntax each block
/// from its indent to its dedent is a scope as well, so a local of one block
/// never leaks into the next. None for a closing brace without an opening
/// one, an opening brace never closed, or an unclosed block comment.
std::optional<std::vector<StaticStylesheetScope>>
collect_static_stylesheet_scopes(std::string_view text, zavel_syntax::StyleDialect dialect);

/// The innermost scope holding byte `position`: the last scope in list order
/// with start <= position < end. None past every scope, as at the text's end.
std::optional<std::size_t>
static_stylesheet_innermost_scope(std::span<const StaticStylesheetScope> scopes,
                                  std::size_t position);

}  // namespace zavel_scss_eval::static_stylesheet::scopes
