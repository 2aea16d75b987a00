// Matching of brace and parenthesis tokens in a token list.
//
// Invariant: pure functions of the list; an index out of range is an
// ordinary "none".
#pragma once

#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <cstddef>
#include <optional>
#include <vector>

namespace zavel_transform_passes::helpers::tokens {

using runtime::lex_cache::LexTokenList;

/// From a `{` at `start`, the index of its matching `}`; from any other
/// token, the `}` closing the first block that opens after it. None from a
/// `}`, when a `}` closes an enclosing block first, when the list ends, or
/// when `start` is not below the token count.
std::optional<std::size_t> matching_right_brace_index(const LexTokenList& tokens,
                                                      std::size_t start);

/// The same for `(` and `)`.
std::optional<std::size_t> matching_right_paren_index(const LexTokenList& tokens,
                                                      std::size_t start);

/// For every token, what `matching_right_brace_index` gives from a `{`
/// there; none for the other tokens. One pass over the list, so that a
/// caller visiting every block stays linear however deep blocks nest.
std::vector<std::optional<std::size_t>> matching_right_brace_indexes(const LexTokenList& tokens);

}  // namespace zavel_transform_passes::helpers::tokens
