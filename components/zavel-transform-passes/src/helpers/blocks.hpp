// The block of an at-rule in a token list.
#pragma once

#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <cstddef>
#include <optional>
#include <utility>

namespace zavel_transform_passes::helpers::blocks {

/// The indexes of the `{` and the matching `}` of the at-rule whose keyword
/// is at `keyword`; none when a `;` or the end of the list comes first, or
/// the `{` has no match.
std::optional<std::pair<std::size_t, std::size_t>> at_rule_block_indexes(
    const runtime::lex_cache::LexTokenList& tokens, std::size_t keyword);

}  // namespace zavel_transform_passes::helpers::blocks
