#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"

#include <algorithm>

namespace zavel_scss_eval::static_stylesheet::tokens {

using zavel_syntax::SyntaxKind;

bool is_static_stylesheet_trivia(SyntaxKind kind) {
  return kind == SyntaxKind::Whitespace || kind == SyntaxKind::LineComment ||
         kind == SyntaxKind::BlockComment || kind == SyntaxKind::ScssSilentComment ||
         kind == SyntaxKind::SassIndentedNewline;
}

std::size_t static_stylesheet_skip_trivia_tokens(std::span<const zavel_parser::lex::Token> tokens,
                                                 std::size_t start) {
  std::size_t at = start;
  while (at < tokens.size() && is_static_stylesheet_trivia(tokens[at].kind)) ++at;
  return at;
}

bool static_stylesheet_token_begins_statement(std::span<const zavel_parser::lex::Token> tokens,
                                              std::size_t index) {
  while (index-- > 0) {
    const SyntaxKind kind = tokens[index].kind;
    if (is_static_stylesheet_trivia(kind)) continue;
    return kind == SyntaxKind::Semicolon || kind == SyntaxKind::LeftBrace ||
           kind == SyntaxKind::RightBrace || kind == SyntaxKind::SassOptionalSemicolon ||
           kind == SyntaxKind::SassIndent || kind == SyntaxKind::SassDedent;
  }
  return true;
}

namespace {

// Where a value starting at `start` ends, as `static_stylesheet_value_end_token_until`
// reads it; `limit` itself when the value runs up to it with every group
// closed and `limit_ends_value`.
std::optional<std::size_t> value_end_token(std::span<const zavel_parser::lex::Token> tokens,
                                           std::size_t start, std::size_t limit,
                                           bool limit_ends_value) {
  std::size_t parentheses = 0;
  std::size_t brackets = 0;
  for (std::size_t at = start; at < limit; ++at) {
    switch (tokens[at].kind) {
    case SyntaxKind::Semicolon:
    case SyntaxKind::RightBrace:
    case SyntaxKind::SassDedent:
    case SyntaxKind::SassOptionalSemicolon:
      if (parentheses == 0 && brackets == 0) return at;
      break;
    case SyntaxKind::LeftParen:
      ++parentheses;
      break;
    case SyntaxKind::RightParen:
      if (parentheses == 0) return std::nullopt;
      --parentheses;
      break;
    case SyntaxKind::LeftBracket:
      ++brackets;
      break;
    case SyntaxKind::RightBracket:
      if (brackets == 0) return std::nullopt;
      --brackets;
      break;
    default:
      break;
    }
  }
  if (limit_ends_value && parentheses == 0 && brackets == 0) return limit;
  return std::nullopt;
}

}  // namespace

std::optional<std::size_t>
static_stylesheet_value_end_token_until(std::span<const zavel_parser::lex::Token> tokens,
                                        std::size_t start, std::size_t limit) {
  return value_end_token(tokens, start, std::min(limit, tokens.size()), false);
}

std::optional<std::size_t>
static_stylesheet_value_end_token_or_list_end(std::span<const zavel_parser::lex::Token> tokens,
                                              std::size_t start) {
  return value_end_token(tokens, start, tokens.size(), true);
}

std::optional<std::size_t>
static_stylesheet_matching_token_index(std::span<const zavel_parser::lex::Token> tokens,
                                       std::size_t index, SyntaxKind open, SyntaxKind close) {
  if (index >= tokens.size() || tokens[index].kind != open) return std::nullopt;
  std::size_t depth = 1;
  for (std::size_t at = index + 1; at < tokens.size(); ++at) {
    if (tokens[at].kind == open) {
      ++depth;
    } else if (tokens[at].kind == close && --depth == 0) {
      return at;
    }
  }
  return std::nullopt;
}

std::span<const zavel_parser::lex::Token>
static_stylesheet_tokens_between(std::span<const zavel_parser::lex::Token> tokens,
                                 std::size_t start, std::size_t end) {
  const auto ends_by = [](const zavel_parser::lex::Token& token, std::size_t offset) {
    return token.range.end <= offset;
  };
  const auto starts_before = [](const zavel_parser::lex::Token& token, std::size_t offset) {
    return token.range.start < offset;
  };
  const auto first = std::lower_bound(tokens.begin(), tokens.end(), start, ends_by);
  const auto last = std::lower_bound(first, tokens.end(), end, starts_before);
  return tokens.subspan(static_cast<std::size_t>(first - tokens.begin()),
                        static_cast<std::size_t>(last - first));
}

bool static_stylesheet_token_starts_assignment(std::span<const zavel_parser::lex::Token> tokens,
                                               std::size_t index) {
  if (index >= tokens.size() || tokens[index].kind != SyntaxKind::ScssVariable) return false;
  const std::size_t next = static_stylesheet_skip_trivia_tokens(tokens, index + 1);
  if (next >= tokens.size()) return false;
  const SyntaxKind kind = tokens[next].kind;
  return kind == SyntaxKind::Colon || kind == SyntaxKind::PlusEquals ||
         kind == SyntaxKind::MinusEquals;
}

std::vector<std::size_t>
static_stylesheet_assignment_token_indices(std::span<const zavel_parser::lex::Token> tokens) {
  std::vector<std::size_t> assignments;
  std::size_t groups = 0;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    switch (tokens[at].kind) {
    case SyntaxKind::LeftParen:
    case SyntaxKind::LeftBracket:
      ++groups;
      break;
    case SyntaxKind::RightParen:
    case SyntaxKind::RightBracket:
      if (groups > 0) --groups;
      break;
    case SyntaxKind::ScssVariable:
      if (groups == 0 && static_stylesheet_token_starts_assignment(tokens, at)) {
        assignments.push_back(at);
      }
      break;
    default:
      break;
    }
  }
  return assignments;
}

std::vector<std::size_t>
static_stylesheet_block_partners(std::span<const zavel_parser::lex::Token> tokens,
                                 std::size_t first, std::size_t limit) {
  std::vector<std::size_t> partners;
  std::vector<std::size_t> braces;
  std::vector<std::size_t> indents;
  for (std::size_t at = first; at < tokens.size(); ++at) {
    if (at >= limit && braces.empty() && indents.empty()) break;
    partners.push_back(NO_BLOCK_PARTNER);
    const auto close = [&](std::vector<std::size_t>& open) {
      if (open.empty()) return;
      partners[open.back() - first] = at;
      open.pop_back();
    };
    switch (tokens[at].kind) {
    case SyntaxKind::LeftBrace:
      braces.push_back(at);
      break;
    case SyntaxKind::SassIndent:
      indents.push_back(at);
      break;
    case SyntaxKind::RightBrace:
      close(braces);
      break;
    case SyntaxKind::SassDedent:
      close(indents);
      break;
    default:
      break;
    }
  }
  return partners;
}

}  // namespace zavel_scss_eval::static_stylesheet::tokens
