#include "zavel-parser/src/facts/scan.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"

#include <algorithm>

namespace zavel_parser::facts::scan {
namespace {

// Lexed tokens and token views alike: both have a `kind`.
template <class Token>
std::size_t next_significant_in(std::span<const Token> tokens, std::size_t index) {
  while (index < tokens.size() && syntax_helpers::is_trivia(tokens[index].kind)) ++index;
  return index;
}

template <class Token>
std::optional<std::size_t> previous_significant_in(std::span<const Token> tokens,
                                                   std::size_t index) {
  while (index > 0) {
    --index;
    if (!syntax_helpers::is_trivia(tokens[index].kind)) return index;
  }
  return std::nullopt;
}

}  // namespace

std::span<const parse::SyntaxTokenView>
views_in_range(std::span<const parse::SyntaxTokenView> views, green_tree::TextRange range) {
  const auto first =
      std::ranges::lower_bound(views, range.start, {}, &parse::SyntaxTokenView::start);
  const auto last =
      std::ranges::lower_bound(first, views.end(), range.end, {}, &parse::SyntaxTokenView::start);
  std::span<const parse::SyntaxTokenView> run(first, last);
  // Views do not overlap, so only the last one can run past the range.
  if (!run.empty() && run.back().end > range.end) run = run.first(run.size() - 1);
  return run;
}

void tokens_in_range(std::string_view source, std::span<const parse::SyntaxTokenView> views,
                     green_tree::TextRange range, std::vector<lex::Token>& tokens) {
  tokens.clear();
  for (const parse::SyntaxTokenView& view : views_in_range(views, range)) {
    tokens.push_back(token_from_view(source, view));
  }
}

bool holds_offset_in(std::span<const uint32_t> sorted_offsets, green_tree::TextRange range) {
  const auto first = std::ranges::lower_bound(sorted_offsets, range.start);
  return first != sorted_offsets.end() && *first < range.end;
}

std::size_t next_significant(std::span<const lex::Token> tokens, std::size_t index) {
  return next_significant_in(tokens, index);
}

std::size_t next_significant(std::span<const parse::SyntaxTokenView> views, std::size_t index) {
  return next_significant_in(views, index);
}

std::optional<std::size_t> previous_significant(std::span<const lex::Token> tokens,
                                                std::size_t index) {
  return previous_significant_in(tokens, index);
}

std::optional<std::size_t> previous_significant(std::span<const parse::SyntaxTokenView> views,
                                                std::size_t index) {
  return previous_significant_in(views, index);
}

}  // namespace zavel_parser::facts::scan
