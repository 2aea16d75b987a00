/*
 * Flattens a syntax subtree into a list of tokens that own their text, and matches parentheses
 * over such a list by index. A visitor collects the tokens during the tree walk and flags one
 * without text, which voids the whole list.
 */
#include "zavel-scss-eval/src/control_flow/cst_tokens.hpp"

#include "green_tree/src/cursor.hpp"

namespace zavel_scss_eval::control_flow::cst_tokens {

namespace {

struct TokenRangeVisitor {
  green_tree::TokenTexts texts;
  std::vector<CstTokenRange> tokens;
  bool has_textless_token = false;

  bool enter(const green_tree::CursorNode&) { return true; }
  void leave(const green_tree::CursorNode&) {}
  bool token(const green_tree::CursorToken& token) {
    const std::string_view text = texts.text(token.green);
    if (text.empty()) {
      has_textless_token = true;
      return false;
    }
    // Copies the text, so the list stays valid after the tree is gone.
    tokens.push_back({.text = std::string(text),
                      .start = token.start,
                      .end = token.end,
                      .kind = zavel_syntax::from_raw(token.green.kind())});
    return true;
  }
};

}  // namespace

std::optional<std::vector<CstTokenRange>> cst_token_ranges(const green_tree::SyntaxNode& node) {
  const green_tree::TokenTexts texts = node.tree().token_texts();
  green_tree::TreeCursor cursor(texts);
  TokenRangeVisitor visitor{.texts = texts, .tokens = {}};
  cursor.walk(node.green(), node.text_range().start, visitor);
  // Tokens gathered before the textless one are dropped too, so a caller never gets a partial
  // list.
  if (visitor.has_textless_token) return std::nullopt;
  return std::move(visitor.tokens);
}

std::optional<std::size_t>
cst_matching_right_paren_token_index(std::span<const CstTokenRange> tokens, std::size_t start) {
  std::size_t open = 0;
  for (std::size_t at = start; at < tokens.size(); ++at) {
    const zavel_syntax::SyntaxKind kind = tokens[at].kind;
    if (kind == zavel_syntax::SyntaxKind::LeftParen) {
      ++open;
    } else if (kind == zavel_syntax::SyntaxKind::RightParen) {
      // Also keeps the unsigned count from wrapping below zero. For "(a(b))", start 0 gives 5,
      // start 1 gives 4, and start 3 meets a ")" first and gives none.
      if (open == 0) return std::nullopt;
      if (--open == 0) return at;
    }
  }
  return std::nullopt;
}

}  // namespace zavel_scss_eval::control_flow::cst_tokens
