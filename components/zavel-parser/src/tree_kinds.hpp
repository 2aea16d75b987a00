// The style kinds as trees and their walkers read them: the table of fixed
// texts that measures tokens, and the conversion of raw kinds inline, by
// table.
//
// Invariant: agrees with `zavel_syntax` on every raw number; the tables only
// spare the walkers a call per node and token. Knows nothing of parsing.
#pragma once

#include "green_tree/src/green.hpp"
#include "green_tree/src/texts.hpp"
#include "zavel-syntax/src/kind_set.hpp"
#include "zavel-syntax/src/lib.hpp"

namespace zavel_parser::tree_kinds {

/// The fixed texts of the style kinds, for the trees of parses. Built on
/// first use; lives as long as the program.
const green_tree::FixedTexts& fixed_texts();

namespace detail {

// The raw numbers that are kinds, set when the program is compiled.
inline constexpr zavel_syntax::KindSet KINDS = [] {
  zavel_syntax::KindSet kinds({});
  for (const zavel_syntax::SyntaxKind kind : zavel_syntax::ALL_SYNTAX_KINDS) kinds.insert(kind);
  return kinds;
}();

}  // namespace detail

/// The kind of `raw`; `Unknown` for a number that is no kind, exactly as
/// `zavel_syntax::from_raw` gives it. A byte load and a compare, inline, for
/// it is asked of every node and token a walk meets. Thread-safe.
inline zavel_syntax::SyntaxKind kind_of(green_tree::RawKind raw) {
  const auto kind = static_cast<zavel_syntax::SyntaxKind>(raw);
  return detail::KINDS.contains(kind) ? kind : zavel_syntax::SyntaxKind::Unknown;
}

}  // namespace zavel_parser::tree_kinds
