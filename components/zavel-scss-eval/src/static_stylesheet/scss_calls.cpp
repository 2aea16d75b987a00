/*
 * Walks the token list once and records each identifier that names one of the given functions and
 * is followed by an argument list. The functions come from the declaration collector: their names
 * decide what counts as a call, and their spans from start to body start mark the headers to skip.
 * Arguments are split out of the source text between the parentheses. One unreadable call discards
 * everything gathered so far.
 */
#include "zavel-scss-eval/src/static_stylesheet/scss_calls.hpp"

#include "zavel-scss-eval/src/control_flow/variables.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"

#include <algorithm>
#include <unordered_set>

namespace zavel_scss_eval::static_stylesheet::scss_calls {

using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;

std::optional<std::vector<StaticScssFunctionCall>> collect_static_scss_function_calls(
    std::string_view source, std::span<const Token> tokens,
    std::span<const scss_declarations::StaticScssFunctionDeclaration> functions) {
  // Duplicate declarations collapse into one entry, and a name declared as `a_b` also matches a
  // call written `a-b`.
  std::unordered_set<std::string> names;
  for (const auto& function : functions) {
    names.insert(control_flow::variables::canonical_scss_callable_name(function.name));
  }
  // A function's header (its name and parameters) is no call; headers are
  // in source order and do not overlap, so one cursor passes them.
  std::vector<std::pair<std::size_t, std::size_t>> headers;
  headers.reserve(functions.size());
  for (const auto& function : functions) headers.emplace_back(function.start, function.body_start);
  std::ranges::sort(headers);
  std::size_t header = 0;
  std::vector<StaticScssFunctionCall> calls;
  if (names.empty()) return calls;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    const Token& token = tokens[at];
    if (token.kind != SyntaxKind::Ident) continue;
    const std::size_t start = token.range.start;
    while (header < headers.size() && headers[header].second <= start) ++header;
    // For `@function a($x) {` at offset 0 the header spans 0 to 17, so the `a` at 10 is skipped,
    // while an identifier at 18 has already moved the cursor on. Identifiers in parameter defaults
    // are skipped as well.
    if (header < headers.size() && headers[header].first <= start &&
        start < headers[header].second) {
      continue;
    }
    if (!names.contains(control_flow::variables::canonical_scss_callable_name(token.text()))) {
      continue;
    }
    const std::size_t open = tokens::static_stylesheet_skip_trivia_tokens(tokens, at + 1);
    if (open >= tokens.size() || tokens[open].kind != SyntaxKind::LeftParen) continue;
    const std::optional<std::size_t> close = tokens::static_stylesheet_matching_token_index(
        tokens, open, SyntaxKind::LeftParen, SyntaxKind::RightParen);
    if (!close) return std::nullopt;
    const std::size_t inside_start = tokens[open].range.end;
    const std::size_t inside_end = tokens[*close].range.start;
    // Keeps the unsigned subtraction below from wrapping and `substr` from throwing on a start
    // past the end.
    if (inside_end < inside_start || inside_end > source.size()) return std::nullopt;
    auto arguments = scss_arguments::split_static_scss_function_arguments(
        source.substr(inside_start, inside_end - inside_start));
    if (!arguments) return std::nullopt;
    // The loop goes on with the token after the name, not after the closer, so `a(b(1))` yields
    // both `a` and `b`.
    calls.push_back({.name = std::string(token.text()),
                     .arguments = std::move(*arguments),
                     .start = start,
                     .end = tokens[*close].range.end});
  }
  std::ranges::stable_sort(calls,
                           [](const StaticScssFunctionCall& a, const StaticScssFunctionCall& b) {
                             return a.start != b.start ? a.start < b.start : a.end < b.end;
                           });
  return calls;
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_calls
