#include "zavel-parser/src/facts/selectors.hpp"

#include "zavel-parser/src/syntax_helpers.hpp"

namespace zavel_parser::facts::selectors {
namespace {

using zavel_syntax::SyntaxKind;

// The first token at or after `index` and before `end` that is not trivia, or
// `end`.
std::size_t next_significant(std::span<const lex::Token> tokens, std::size_t index,
                             std::size_t end) {
  while (index < end && syntax_helpers::is_trivia(tokens[index].kind)) ++index;
  return index;
}

bool is_ident_with_text(std::span<const lex::Token> tokens, std::size_t index, std::size_t end,
                        std::string_view text) {
  return index < end && tokens[index].kind == SyntaxKind::Ident && tokens[index].text == text;
}

bool is_kind(std::span<const lex::Token> tokens, std::size_t index, std::size_t end,
             SyntaxKind kind) {
  return index < end && tokens[index].kind == kind;
}

}  // namespace

std::vector<HeaderClassName>
collect_class_selector_names_from_header(std::span<const lex::Token> tokens, std::size_t first,
                                         std::size_t end) {
  std::vector<HeaderClassName> names;
  syntax_helpers::BracketDepth depth;
  for (std::size_t i = first; i < end; ++i) {
    if (tokens[i].kind == SyntaxKind::Dot && depth.is_top_level()) {
      const std::size_t name = next_significant(tokens, i + 1, end);
      if (is_kind(tokens, name, end, SyntaxKind::Ident) ||
          is_kind(tokens, name, end, SyntaxKind::CustomPropertyName)) {
        names.push_back({tokens[name].text, tokens[name].range.start, tokens[name].range.end});
      }
    }
    depth.step(tokens[i].kind);
  }
  return names;
}

std::optional<std::vector<HeaderClassName>>
collect_local_function_selector_names(std::span<const lex::Token> tokens, std::size_t first,
                                      std::size_t end) {
  const std::size_t colon = next_significant(tokens, first, end);
  if (!is_kind(tokens, colon, end, SyntaxKind::Colon)) return std::nullopt;
  const std::size_t word = next_significant(tokens, colon + 1, end);
  if (!is_ident_with_text(tokens, word, end, "local")) return std::nullopt;
  const std::size_t paren = next_significant(tokens, word + 1, end);
  if (!is_kind(tokens, paren, end, SyntaxKind::LeftParen)) return std::nullopt;
  // The names lie between the parenthesis and the last token of the range.
  return collect_class_selector_names_from_header(tokens, paren + 1, end > 0 ? end - 1 : end);
}

std::optional<std::string_view>
css_module_block_scope_marker_in_header(std::span<const lex::Token> tokens, std::size_t first,
                                        std::size_t end) {
  const std::size_t colon = next_significant(tokens, first, end);
  if (!is_kind(tokens, colon, end, SyntaxKind::Colon)) return std::nullopt;
  const std::size_t word = next_significant(tokens, colon + 1, end);
  std::optional<std::string_view> marker;
  if (is_ident_with_text(tokens, word, end, "local")) marker = "local";
  if (is_ident_with_text(tokens, word, end, "global")) marker = "global";
  if (!marker) return std::nullopt;
  // The functional forms scope only their argument.
  if (is_kind(tokens, next_significant(tokens, word + 1, end), end, SyntaxKind::LeftParen)) {
    return std::nullopt;
  }
  return marker;
}

bool css_module_header_is_global_only(std::span<const lex::Token> tokens, std::size_t first,
                                      std::size_t end) {
  if (is_kind(tokens, next_significant(tokens, first, end), end, SyntaxKind::AtKeyword)) {
    return false;
  }
  bool has_global = false;
  for (std::size_t i = first; i < end && !has_global; ++i) {
    has_global = tokens[i].kind == SyntaxKind::Colon &&
                 is_ident_with_text(tokens, next_significant(tokens, i + 1, end), end, "global");
  }
  if (!has_global) return false;
  if (!collect_class_selector_names_from_header(tokens, first, end).empty()) return false;
  const auto local_names = collect_local_function_selector_names(tokens, first, end);
  return !local_names || local_names->empty();
}

}  // namespace zavel_parser::facts::selectors
