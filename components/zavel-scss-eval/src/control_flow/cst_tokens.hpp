// The tokens of a parsed SCSS value as a flat list of plain ranges, for
// scans that look ahead past trivia or match parentheses by index.
//
// Invariant: a list owns its texts and holds nothing of the parse it came
// from. Pure functions, any thread.
#pragma once

#include "green_tree/src/red.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace zavel_scss_eval::control_flow::cst_tokens {

/// One token: its text, its byte range and its kind.
struct CstTokenRange {
  std::string text;
  uint32_t start = 0;
  uint32_t end = 0;  // exclusive
  zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::Unknown;
  bool operator==(const CstTokenRange&) const = default;
};

/// Every token under `node`, in preorder; none when a token has neither a
/// fixed text nor a stored one.
std::optional<std::vector<CstTokenRange>> cst_token_ranges(const green_tree::SyntaxNode& node);

/// The index of the `)` that closes the first `(` at or after `start`
/// (`start` itself may be it); none when a `)` comes before any `(`, when
/// the group never closes, or when `start` is past the end.
std::optional<std::size_t>
cst_matching_right_paren_token_index(std::span<const CstTokenRange> tokens, std::size_t start);

}  // namespace zavel_scss_eval::control_flow::cst_tokens
