/*
 * Reads a function body's tokens once from `first` to `close` and records the variables followed
 * by a colon outside parentheses. A stack of open blocks supplies the scope of an assignment, its
 * top being the innermost block. Token indices drive the walk, while the recorded starts and
 * scopes are byte offsets into `source`. After an assignment the walk jumps past its terminator,
 * so the value's own tokens are not examined.
 */
#include "zavel-scss-eval/src/scss/scss_function_locals.hpp"

#include "zavel-scss-eval/src/static_stylesheet/safety.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>

namespace zavel_scss_eval::static_stylesheet::scss_function_locals {

namespace {

using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;
using zavel_syntax::utf8::trim_white_space;

// `closer` is a token index; the two body bounds are byte offsets.
struct OpenBlock {
  std::size_t closer = 0;
  std::size_t body_start = 0;
  std::size_t body_end = 0;
};

}  // namespace

std::optional<std::vector<StaticScssFunctionLocalVariable>>
collect_static_scss_function_local_variables(std::string_view source, std::span<const Token> tokens,
                                             std::size_t first, std::size_t close) {
  if (first >= tokens.size() && close >= tokens.size()) return std::nullopt;
  // An index past the list borrows the other one, which the test above has shown to be in range.
  const std::size_t scope_start = tokens[first < tokens.size() ? first : close].range.start;
  const std::size_t scope_end = tokens[close < tokens.size() ? close : first].range.start;
  std::vector<StaticScssFunctionLocalVariable> locals;
  if (first >= close) return locals;
  const std::vector<std::size_t> partners =
      tokens::static_stylesheet_block_partners(tokens, first, close);
  std::vector<OpenBlock> open;
  // A `$name:` inside parentheses is a keyword argument or a map key, not
  // an assignment: `@return fn($space: rgb)` assigns nothing.
  std::size_t parentheses = 0;
  std::size_t at = first;
  while (at < close && at < tokens.size()) {
    while (!open.empty() && open.back().closer < at) open.pop_back();
    const Token& token = tokens[at];
    switch (token.kind) {
    case SyntaxKind::LeftBrace:
    case SyntaxKind::SassIndent: {
      // The partner table starts at `first`, hence the shifted index; the closers it holds index
      // `tokens` itself.
      const std::size_t closer = partners[at - first];
      if (closer == tokens::NO_BLOCK_PARTNER) return std::nullopt;
      open.push_back({.closer = closer,
                      .body_start = token.range.end,
                      .body_end = tokens[closer].range.start});
      ++at;
      continue;
    }
    case SyntaxKind::RightBrace:
    case SyntaxKind::SassDedent:
      if (!open.empty() && open.back().closer == at) open.pop_back();
      ++at;
      continue;
    case SyntaxKind::LeftParen:
      ++parentheses;
      ++at;
      continue;
    case SyntaxKind::RightParen:
      // A stray closer must not wrap the unsigned count, which would hide the assignments after
      // it.
      if (parentheses > 0) --parentheses;
      ++at;
      continue;
    case SyntaxKind::ScssVariable:
      if (parentheses > 0) {
        ++at;
        continue;
      }
      break;
    default:
      ++at;
      continue;
    }
    const std::size_t colon = tokens::static_stylesheet_skip_trivia_tokens(tokens, at + 1);
    if (colon >= tokens.size() || tokens[colon].kind != SyntaxKind::Colon) {
      ++at;
      continue;
    }
    const std::optional<std::size_t> statement_end =
        tokens::static_stylesheet_value_end_token_until(tokens, colon + 1, close);
    if (!statement_end) return std::nullopt;
    std::string_view written = trim_white_space(token.text());
    if (!written.empty() && written.front() == '$') written.remove_prefix(1);
    std::string name(written);
    // Tested before the rewrite below, on the name as written without its `$`.
    if (!safety::static_scss_callable_name_is_safe(name)) return std::nullopt;
    std::ranges::replace(name, '_', '-');
    const std::size_t value_start = tokens[colon].range.end;
    const std::size_t value_end = tokens[*statement_end].range.start;
    const std::string_view value =
        value_end >= value_start && value_end <= source.size()
            ? trim_white_space(source.substr(value_start, value_end - value_start))
            : std::string_view{};
    // `$my_gap: 4px !default;` gives the name `my-gap` and the value `4px !default`.
    locals.push_back({.name = std::move(name),
                      .value = std::string(value),
                      .start = token.range.start,
                      .scope_start = open.empty() ? scope_start : open.back().body_start,
                      .scope_end = open.empty() ? scope_end : open.back().body_end});
    // The jump can step over closers; the pop at the top of the loop drops the blocks they ended.
    at = *statement_end + 1;
  }
  return locals;
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_function_locals
