#include "zavel-scss-eval/src/static_stylesheet/scss_interpolation.hpp"

#include "zavel-scss-eval/src/static_stylesheet/output_budget.hpp"
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_variables.hpp"
#include "zavel-scss-eval/src/static_stylesheet/tokens.hpp"
#include "zavel-scss-eval/src/value_eval/string.hpp"

#include <algorithm>
#include <string>
#include <utility>

namespace zavel_scss_eval::static_stylesheet::scss_interpolation {
namespace {

using zavel_parser::lex::Token;
using zavel_syntax::SyntaxKind;

// The index of the "}" closing the "#{" at `start`, nested ones counted.
std::optional<std::size_t> matching_end(std::span<const Token> tokens, std::size_t start) {
  return tokens::static_stylesheet_matching_token_index(
      tokens, start, SyntaxKind::ScssInterpolationStart, SyntaxKind::ScssInterpolationEnd);
}

// Whether the token before `start` is preceded, within its statement, by a
// ":": a declaration value (or, after a pseudo-class, a selector, where the
// interpolation writes the same text).
bool stands_in_value(std::span<const Token> tokens, std::size_t start) {
  for (std::size_t at = start; at-- > 0;) {
    switch (tokens[at].kind) {
    case SyntaxKind::Colon:
      return true;
    case SyntaxKind::Semicolon:
    case SyntaxKind::LeftBrace:
    case SyntaxKind::RightBrace:
    // The indented syntax ends a statement with its line.
    case SyntaxKind::SassIndentedNewline:
    case SyntaxKind::SassIndent:
    case SyntaxKind::SassDedent:
      return false;
    default:
      break;
    }
  }
  return false;
}

// The one variable token strictly between `start` and `end`, trivia aside.
const Token* single_variable(std::span<const Token> tokens, std::size_t start, std::size_t end) {
  const std::size_t first = tokens::static_stylesheet_skip_trivia_tokens(tokens, start + 1);
  if (first >= end || tokens[first].kind != SyntaxKind::ScssVariable) return nullptr;
  if (tokens::static_stylesheet_skip_trivia_tokens(tokens, first + 1) != end) return nullptr;
  return &tokens[first];
}

bool is_plain_variable_name(std::string_view name) {
  return name.size() >= 2 && name.front() == '$' &&
         std::ranges::all_of(name.substr(1), [](char byte) {
           return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
                  (byte >= '0' && byte <= '9') || byte == '-' || byte == '_';
         });
}

// What an interpolation of `value` writes: a quoted string's characters
// without its quotes; none when that needs escapes decoded or the text
// holds another quote.
std::optional<std::string> interpolated_text(std::string value) {
  if (const auto inside = value_eval::string::static_scss_quoted_string_text(value)) {
    if (inside->find('\\') != std::string_view::npos) return std::nullopt;
    return std::string(*inside);
  }
  if (value.find_first_of("\"'") != std::string::npos) return std::nullopt;
  return value;
}

}  // namespace

std::vector<declarations::StaticStylesheetByteRange>
collect_static_scss_interpolation_ranges(std::span<const Token> tokens) {
  std::vector<declarations::StaticStylesheetByteRange> ranges;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind != SyntaxKind::ScssInterpolationStart) continue;
    const auto end = matching_end(tokens, at);
    if (!end) continue;
    ranges.push_back({.start = tokens[at].range.start, .end = tokens[*end].range.end});
    at = *end;
  }
  return ranges;
}

std::optional<StaticScssInterpolationEdits> collect_static_scss_interpolation_evaluation_edits(
    std::span<const Token> tokens, const scss_visibility::StaticScssVariableIndex& variables,
    std::span<const declarations::StaticStylesheetByteRange> excluded) {
  const declarations::StaticStylesheetByteRangeSet skipped(
      std::vector(excluded.begin(), excluded.end()));
  StaticScssInterpolationEdits result;
  const std::size_t budget =
      output_budget::evaluation_output_budget(tokens.empty() ? 0 : tokens.back().range.end);
  std::size_t written = 0;
  for (std::size_t at = 0; at < tokens.size(); ++at) {
    if (tokens[at].kind != SyntaxKind::ScssInterpolationStart) continue;
    const auto end = matching_end(tokens, at);
    if (!end) {
      ++result.preserved_count;
      continue;
    }
    const std::size_t start = tokens[at].range.start;
    const std::size_t stop = tokens[*end].range.end;
    const std::size_t index = at;
    at = *end;
    if (skipped.contains(start)) continue;
    const Token* variable = single_variable(tokens, index, *end);
    if (!stands_in_value(tokens, index) || variable == nullptr ||
        !is_plain_variable_name(variable->text())) {
      ++result.preserved_count;
      continue;
    }
    const auto scope = scopes::static_stylesheet_innermost_scope(variables.scopes(), start);
    if (!scope) return std::nullopt;
    scss_variables::StaticScssResolutionSet active;
    auto value = scss_variables::resolve_static_scss_variable_value_in_scope(
        variables, variable->text(), *scope, start, active);
    std::optional<std::string> text = value ? interpolated_text(std::move(*value)) : std::nullopt;
    // Past the output budget an interpolation stays as written, so that
    // many of a long variable cost no more than the budget.
    if (!text || (written += text->size()) > budget) {
      ++result.preserved_count;
      continue;
    }
    result.replacements.push_back(
        reports::resolved_replacement_value(std::string(variable->text()), start, stop, *text));
    result.edits.push_back({.replacement = std::move(*text), .start = start, .end = stop});
  }
  return result;
}

}  // namespace zavel_scss_eval::static_stylesheet::scss_interpolation
