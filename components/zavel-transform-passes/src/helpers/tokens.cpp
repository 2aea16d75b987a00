#include "zavel-transform-passes/src/helpers/tokens.hpp"

namespace zavel_transform_passes::helpers::tokens {
namespace {

using zavel_syntax::SyntaxKind;

std::optional<std::size_t> matching_close_index(const LexTokenList& tokens, std::size_t start,
                                                SyntaxKind open, SyntaxKind close) {
  if (start >= tokens.size() || tokens[start].kind == close) return std::nullopt;
  std::size_t depth = tokens[start].kind == open ? 1 : 0;
  for (std::size_t index = start + 1; index < tokens.size(); ++index) {
    const SyntaxKind kind = tokens[index].kind;
    if (kind == open) {
      ++depth;
    } else if (kind == close) {
      if (depth == 0) return std::nullopt;
      if (--depth == 0) return index;
    }
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t> matching_right_brace_index(const LexTokenList& tokens,
                                                      std::size_t start) {
  return matching_close_index(tokens, start, SyntaxKind::LeftBrace, SyntaxKind::RightBrace);
}

std::optional<std::size_t> matching_right_paren_index(const LexTokenList& tokens,
                                                      std::size_t start) {
  return matching_close_index(tokens, start, SyntaxKind::LeftParen, SyntaxKind::RightParen);
}

}  // namespace zavel_transform_passes::helpers::tokens
