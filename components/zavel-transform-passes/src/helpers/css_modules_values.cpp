/*
 * Finds the top-level "@value" statements of a token list and reads those that define a name.
 * top_level_value_statements walks the tokens once, tracking brace depth and statement boundaries,
 * and yields pairs of token indexes; read_static_css_modules_value_definition then judges each
 * pair by itself. The import reader in css_modules_imports works from the same pairs. A definition
 * needs a colon after its name where an import has a comma, "as" or "from", so no statement reads
 * as both.
 */
#include "zavel-transform-passes/src/helpers/css_modules_values.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>

namespace zavel_transform_passes::helpers::css_modules_values {
namespace {

using runtime::lex_cache::LexToken;
using zavel_syntax::SyntaxKind;

// The first index from `at` on whose token is no white space; `last` when none.
std::size_t skip_white_space(const LexTokenList& tokens, std::size_t at, std::size_t last) {
  while (at < last && tokens[at].kind == SyntaxKind::Whitespace) ++at;
  // A comment stops the skip like any other token, so one before the name or the colon makes the
  // definition reader give none.
  return at;
}

}  // namespace

// The statement walk steps over these kinds between statements, while the definition and import
// readers refuse a statement that holds one.
bool is_comment_kind(SyntaxKind kind) {
  return kind == SyntaxKind::LineComment || kind == SyntaxKind::BlockComment ||
         kind == SyntaxKind::ScssSilentComment;
}

std::vector<ValueStatementTokens> top_level_value_statements(const LexTokenList& tokens,
                                                             std::size_t first, std::size_t last) {
  // The collectors pass the largest size_t by default, which this turns into the end of the list.
  last = std::min(last, tokens.size());
  std::vector<ValueStatementTokens> statements;
  std::size_t depth = 0;
  // Whether a statement may begin here: at the start, or after a ";", a
  // brace or a line of the indented syntax. An "@value" after other text is
  // part of whatever that text is.
  bool at_boundary = true;
  for (std::size_t at = first; at < last; ++at) {
    const LexToken token = tokens[at];
    if (token.kind == SyntaxKind::Whitespace || is_comment_kind(token.kind)) continue;
    // Saved before this token updates the flag, since what counts is the token before it. White
    // space and comments leave the flag as it was.
    const bool starts_statement = at_boundary;
    at_boundary = token.kind == SyntaxKind::Semicolon || token.kind == SyntaxKind::LeftBrace ||
                  token.kind == SyntaxKind::RightBrace ||
                  token.kind == SyntaxKind::SassIndentedNewline;
    if (token.kind == SyntaxKind::LeftBrace) {
      ++depth;
      continue;
    }
    if (token.kind == SyntaxKind::RightBrace) {
      // A "}" that closes nothing keeps the depth at 0 instead of wrapping round, so statements
      // after it are still found.
      depth = depth == 0 ? 0 : depth - 1;
      continue;
    }
    if (depth != 0 || !starts_statement || token.kind != SyntaxKind::AtKeyword ||
        !zavel_syntax::keyword::CssKeywordText(token.text).equals("@value")) {
      continue;
    }
    // Comments and further at-keywords do not stop this search; the readers refuse them later.
    std::size_t end = at + 1;
    while (end < last && tokens[end].kind != SyntaxKind::Semicolon &&
           tokens[end].kind != SyntaxKind::LeftBrace &&
           tokens[end].kind != SyntaxKind::RightBrace) {
      ++end;
    }
    if (end < last && tokens[end].kind == SyntaxKind::Semicolon) {
      statements.push_back({at, end});
      at = end;
      // The loop steps past the ";" without visiting it, so the flag is set here; otherwise the
      // second statement of "@value a: 1; @value b: 2;" would be missed.
      at_boundary = true;
    } else {
      at = end - 1;  // the brace is counted by the next step
    }
  }
  return statements;
}

std::optional<StaticCssModulesValueDefinition>
read_static_css_modules_value_definition(const LexTokenList& tokens,
                                         ValueStatementTokens statement) {
  const auto [keyword, semicolon] = statement;
  const std::size_t name = skip_white_space(tokens, keyword + 1, semicolon);
  if (name == semicolon || tokens[name].kind != SyntaxKind::Ident) return std::nullopt;
  const std::size_t colon = skip_white_space(tokens, name + 1, semicolon);
  if (colon == semicolon || tokens[colon].kind != SyntaxKind::Colon) return std::nullopt;
  std::string value;
  // An empty value is accepted: "@value a:;" gives an empty text with value_start equal to
  // value_end.
  for (std::size_t at = colon + 1; at < semicolon; ++at) {
    const LexToken token = tokens[at];
    if (is_comment_kind(token.kind) || token.kind == SyntaxKind::AtKeyword) return std::nullopt;
    value += token.text;
  }
  // For "@value a: 1px;" at offset 0 the statement spans 0 to 14 and the value range 9 to 13,
  // which includes the space that the trimmed "1px" lacks.
  return StaticCssModulesValueDefinition{
      .name = std::string(tokens[name].text),
      .value = std::string(zavel_syntax::utf8::trim_white_space(value)),
      .start = tokens[keyword].range.start,
      .end = tokens[semicolon].range.end,
      .value_start = tokens[colon].range.end,
      .value_end = tokens[semicolon].range.start,
  };
}

std::vector<StaticCssModulesValueDefinition>
collect_static_local_css_modules_value_definitions(const LexTokenList& tokens, std::size_t first,
                                                   std::size_t last) {
  std::vector<StaticCssModulesValueDefinition> definitions;
  for (const ValueStatementTokens statement : top_level_value_statements(tokens, first, last)) {
    if (auto definition = read_static_css_modules_value_definition(tokens, statement)) {
      // A name defined twice gives two definitions; nothing here merges them.
      definitions.push_back(std::move(*definition));
    }
  }
  return definitions;
}

}  // namespace zavel_transform_passes::helpers::css_modules_values
