/*
 * Finds an at-rule's block by walking forward from its keyword to the first `{`, then leaves
 * nested braces to the shared brace matcher.
 */
#include "zavel-transform-passes/src/helpers/blocks.hpp"

#include "zavel-transform-passes/src/helpers/tokens.hpp"

namespace zavel_transform_passes::helpers::blocks {

std::optional<std::pair<std::size_t, std::size_t>> at_rule_block_indexes(
    const runtime::lex_cache::LexTokenList& tokens, std::size_t keyword) {
  using zavel_syntax::SyntaxKind;
  for (std::size_t i = keyword + 1; i < tokens.size(); ++i) {
    // A `;` met first ends a statement such as `@import "a";`, so a later `{` belongs to another
    // rule.
    if (tokens[i].kind == SyntaxKind::Semicolon) return std::nullopt;
    if (tokens[i].kind != SyntaxKind::LeftBrace) continue;
    const std::optional<std::size_t> right = tokens::matching_right_brace_index(tokens, i);
    if (!right) return std::nullopt;
    return std::pair(i, *right);
  }
  return std::nullopt;
}

}  // namespace zavel_transform_passes::helpers::blocks
