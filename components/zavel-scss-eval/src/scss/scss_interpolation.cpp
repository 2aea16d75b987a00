#include "zavel-scss-eval/src/scss/scss_interpolation.hpp"

#include "zavel-scss-eval/src/scss/scss_variables.hpp"
#include "zavel-scss-eval/src/static_stylesheet/output_budget.hpp"
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"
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

// What an interpolation of `value` writes: a quoted string's characters
// without its quotes; none when that needs escapes decoded or the text
// holds a quote, which would open a string where it is written unquoted.
std::optional<std::string> interpolated_text(std::string value) {
  if (const auto inside = value_eval::string::static_scss_quoted_string_text(value)) {
    if (inside->find_first_of("\\\"'") != std::string_view::npos) return std::nullopt;
    return std::string(*inside);
  }
  if (value.find_first_of("\"'") != std::string::npos) return std::nullopt;
  return value;
}

bool is_name_byte(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z') ||
         (byte >= '0' && byte <= '9') || byte == '-' || byte == '_';
}

bool is_plain_variable_name(std::string_view name) {
  return name.size() >= 2 && name.front() == '$' &&
         std::ranges::all_of(name.substr(1), is_name_byte);
}

bool is_identifier(std::string_view word) {
  if (word.starts_with("--")) return std::ranges::all_of(word, is_name_byte);
  if (word.starts_with('-')) word.remove_prefix(1);
  return !word.empty() && !(word.front() >= '0' && word.front() <= '9') && word.front() != '-' &&
         std::ranges::all_of(word, is_name_byte) && word != "null";
}

// A number as sass writes one: no sign but a leading "-", no leading or
// trailing zeros, no exponent, at most ten decimals, then a unit or "%".
bool is_written_number(std::string_view word) {
  if (word.starts_with('-')) word.remove_prefix(1);
  std::size_t at = 0;
  while (at < word.size() && word[at] >= '0' && word[at] <= '9') ++at;
  if (at == 0 || (at > 1 && word.front() == '0')) return false;
  if (at < word.size() && word[at] == '.') {
    const std::size_t point = at++;
    while (at < word.size() && word[at] >= '0' && word[at] <= '9') ++at;
    if (at == point + 1 || at - point - 1 > 10 || word[at - 1] == '0') return false;
  }
  const std::string_view unit = word.substr(at);
  if (unit == "%") return true;
  return std::ranges::all_of(
      unit, [](char byte) { return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z'); });
}

// What an interpolation of `value` writes inside a quoted string, or inside
// a `url(...)` when `in_url`: the value's text only where sass writes the
// value exactly so (words and numbers as it prints them, one blank between
// them; a quoted string's characters), and only where the text needs no
// escape there.
std::optional<std::string> embedded_text(const std::string& value, bool in_url) {
  std::string text;
  if (const auto inside = value_eval::string::static_scss_quoted_string_text(value)) {
    text = *inside;
  } else {
    std::string_view rest = value;
    for (;;) {
      const std::size_t blank = rest.find(' ');
      const std::string_view word = rest.substr(0, blank);
      if (!is_identifier(word) && !is_written_number(word)) return std::nullopt;
      if (blank == std::string_view::npos) break;
      rest.remove_prefix(blank + 1);
    }
    text = value;
  }
  const std::string_view refused = in_url ? "\\\"'#{}()\n\t\r\f " : "\\\"'#{}\n\r\f";
  if (text.find_first_of(refused) != std::string::npos) return std::nullopt;
  return text;
}

// The folds of the interpolations of one variable, "#{" and blanks around
// it and "}", in the quoted string or unquoted `url(...)` `token`, whose
// value is the interpolated text. The string is left whole when it holds a
// backslash, since an escaped "#" interpolates nothing. Each fold adds its
// text to `written`; past `budget` the rest are counted and stay as written.
void fold_embedded_interpolations(const Token& token,
                                  const scss_visibility::StaticScssVariableIndex& variables,
                                  std::size_t budget, std::size_t& written,
                                  StaticScssInterpolationEdits& result) {
  const std::string_view text = token.text();
  if (text.find('\\') != std::string_view::npos) return;
  const bool in_url = token.kind == SyntaxKind::Url;
  for (std::size_t open = text.find("#{"); open != std::string_view::npos;
       open = text.find("#{", open + 2)) {
    std::size_t at = text.find_first_not_of(" \t\n", open + 2);
    if (at == std::string_view::npos || text[at] != '$') continue;
    const std::size_t name_start = at++;
    while (at < text.size() && is_name_byte(text[at])) ++at;
    const std::string_view name = text.substr(name_start, at - name_start);
    at = text.find_first_not_of(" \t\n", at);
    if (at == std::string_view::npos || text[at] != '}' || !is_plain_variable_name(name)) continue;
    const std::size_t start = token.range.start + open;
    const std::size_t stop = token.range.start + at + 1;
    const auto scope = scopes::static_stylesheet_innermost_scope(variables.scopes(), start);
    if (!scope) continue;
    scss_variables::StaticScssResolutionSet active;
    const auto value = scss_variables::resolve_static_scss_variable_value_in_scope(
        variables, name, *scope, start, active);
    auto folded = value ? embedded_text(*value, in_url) : std::nullopt;
    if (!folded) continue;
    if ((written += folded->size()) > budget) {
      ++result.preserved_count;
      continue;
    }
    result.replacements.push_back(
        reports::resolved_replacement_value(std::string(name), start, stop, *folded));
    result.edits.push_back({.replacement = std::move(*folded), .start = start, .end = stop});
  }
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
    if ((tokens[at].kind == SyntaxKind::String || tokens[at].kind == SyntaxKind::Url) &&
        !skipped.contains(tokens[at].range.start) && stands_in_value(tokens, at)) {
      fold_embedded_interpolations(tokens[at], variables, budget, written, result);
      continue;
    }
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
