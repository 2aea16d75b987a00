#include "zavel-parser/src/syntax_helpers.hpp"

#include "zavel-syntax/src/keyword.hpp"

namespace zavel_parser::syntax_helpers {

std::optional<std::pair<std::size_t, std::size_t>>
find_block_after_header(std::span<const lex::Token> tokens, std::size_t first, std::size_t end) {
  assert(end <= tokens.size() && "range beyond the token list");
  for (std::size_t i = first; i < end; ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (kind == SyntaxKind::Semicolon || kind == SyntaxKind::RightBrace ||
        kind == SyntaxKind::SassDedent || kind == SyntaxKind::SassOptionalSemicolon) {
      return std::nullopt;
    }
    if (kind != SyntaxKind::LeftBrace && kind != SyntaxKind::SassIndent) continue;
    // Braces and indents nest separately: each opener is matched by counting
    // its own kind only.
    const SyntaxKind close =
        kind == SyntaxKind::LeftBrace ? SyntaxKind::RightBrace : SyntaxKind::SassDedent;
    std::size_t depth = 0;
    for (std::size_t j = i; j < end; ++j) {
      if (tokens[j].kind == kind) {
        ++depth;
      } else if (tokens[j].kind == close && --depth == 0) {
        return std::pair{i, j};
      }
    }
    return std::nullopt;
  }
  return std::nullopt;
}

std::optional<std::size_t> top_level_token_text_index(std::span<const lex::Token> tokens,
                                                      std::size_t first, std::size_t end,
                                                      std::string_view keyword) {
  assert(end <= tokens.size() && "range beyond the token list");
  std::size_t parens = 0;
  std::size_t brackets = 0;
  for (std::size_t i = first; i < end; ++i) {
    switch (tokens[i].kind) {
    case SyntaxKind::LeftParen:
      ++parens;
      break;
    case SyntaxKind::RightParen:
      if (parens > 0) --parens;
      break;
    case SyntaxKind::LeftBracket:
      ++brackets;
      break;
    case SyntaxKind::RightBracket:
      if (brackets > 0) --brackets;
      break;
    case SyntaxKind::Ident:
      if (parens == 0 && brackets == 0 &&
          zavel_syntax::keyword::CssKeywordText(tokens[i].text).equals(keyword)) {
        return i;
      }
      break;
    default:
      break;
    }
  }
  return std::nullopt;
}

bool keyframe_selector_token_is_valid(const lex::Token& token) {
  if (token.kind == SyntaxKind::Percentage) return true;
  if (token.kind != SyntaxKind::Ident) return false;
  const zavel_syntax::keyword::CssKeywordText text(token.text);
  return text.equals("from") || text.equals("to");
}

bool style_wrapper_at_rule(std::string_view at_keyword) {
  static constexpr std::string_view WRAPPERS[] = {
      "@media", "@supports", "@when", "@else", "@layer",   "@scope",   "@container",
      "@starting-style", "@if", "@for", "@each", "@while", "@at-root", "@include",
  };
  const zavel_syntax::keyword::CssKeywordText name(at_keyword);
  for (std::string_view wrapper : WRAPPERS) {
    if (name.equals(wrapper)) return true;
  }
  return false;
}

}  // namespace zavel_parser::syntax_helpers
