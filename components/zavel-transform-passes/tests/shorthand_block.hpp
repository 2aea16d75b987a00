// The declarations of one test block, for the shorthand family tests: the
// block opens at the first "{" of the source and its declarations are
// collected as the pass collects them.
#pragma once

#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"
#include "zavel-transform-passes/src/helpers/tokens.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::shorthand_block {

using helpers::declarations::LexTokenList;
using helpers::declarations::SimpleDeclarationSlice;

struct Block {
  LexTokenList tokens;
  std::vector<SimpleDeclarationSlice> declarations;
};

/// The first block of `source`, lexed as CSS; a source without a closed
/// block gives no declarations.
inline Block block_of(std::string_view source) {
  Block block{
      .tokens = runtime::lex_cache::materialize_lex_tokens(source, zavel_syntax::StyleDialect::Css),
      .declarations = {}};
  std::size_t left = 0;
  while (left < block.tokens.size() &&
         block.tokens[left].kind != zavel_syntax::SyntaxKind::LeftBrace) {
    ++left;
  }
  const auto right = helpers::tokens::matching_right_brace_index(block.tokens, left);
  if (right) {
    block.declarations =
        helpers::declarations::collect_simple_declarations_in_block(block.tokens, left, *right);
  }
  return block;
}

/// The text of a replacement, or "none" for no replacement, so a table row
/// can expect either in one column.
inline std::string
text_or_none(const std::optional<helpers::source_rewrite::SourceReplacement>& r) {
  return r ? r->text : std::string("none");
}

/// The same for an optional value.
inline std::string text_or_none(const std::optional<std::string>& value) {
  return value ? *value : std::string("none");
}

}  // namespace zavel_transform_passes::shorthand_block
