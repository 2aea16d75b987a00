#include "zavel-parser/src/facts/scan.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>

namespace zavel_parser::facts::scan {
namespace {

using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;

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

// Whether the significant tokens before the `(` at `paren` are those of
// `ns.f`.
bool follows_dotted_name(std::span<const parse::SyntaxTokenView> views, std::size_t paren) {
  std::size_t index = paren;
  for (const SyntaxKind expected : {SyntaxKind::Ident, SyntaxKind::Dot, SyntaxKind::Ident}) {
    const std::optional<std::size_t> previous = previous_significant_in(views, index);
    if (!previous || views[*previous].kind != expected) return false;
    index = *previous;
  }
  return true;
}

// Whether an `Ident` of `length` bytes can be one of the census words:
// folding keeps lengths, so most names are ruled out without being read.
bool has_census_word_length(uint32_t length) {
  constexpr uint32_t LENGTHS = 1u << 6 | 1u << 8 | 1u << 9 | 1u << 14;
  return length < 32 && (LENGTHS >> length & 1u) != 0;
}

// The kinds the census reads; every other token costs one set lookup.
constexpr TokenKindSet CENSUS_KINDS = [] {
  TokenKindSet kinds = StatementMarker::KINDS;
  for (const SyntaxKind kind : {SyntaxKind::AtKeyword, SyntaxKind::Ident, SyntaxKind::ScssVariable,
                                SyntaxKind::LeftParen}) {
    kinds.insert(kind);
  }
  return kinds;
}();

}  // namespace

TokenCensus take_census(std::string_view source, const parse::ParseResult& result) {
  TokenCensus census;
  StatementMarker marker;
  const std::span<const parse::SyntaxTokenView> views = result.token_views();
  for (std::size_t i = 0; i < views.size(); ++i) {
    const parse::SyntaxTokenView& view = views[i];
    if (!CENSUS_KINDS.contains(view.kind)) continue;
    switch (view.kind) {
    case SyntaxKind::AtKeyword:
      census.at_keywords.push_back(static_cast<uint32_t>(i));
      break;
    case SyntaxKind::Ident: {
      if (!has_census_word_length(view.end - view.start)) break;
      const CssKeywordText word(token_from_view(source, view).text);
      if (word.equals("composes")) {
        census.composes_words.push_back(view.start);
      } else if (word.equals("export") || word.equals("import")) {
        census.icss_words.push_back(view.start);
      } else if (word.equals("animation") || word.equals("animation-name")) {
        census.animation_properties.push_back(view.start);
      }
      break;
    }
    case SyntaxKind::ScssVariable:
      census.has_scss_variable = true;
      break;
    case SyntaxKind::LeftParen:
      // Looking back from the rarer `(` spares every other token a step.
      census.has_dotted_call = census.has_dotted_call || follows_dotted_name(views, i);
      break;
    default:
      marker.add(i, view.kind);
      break;
    }
  }
  census.statement_marks = marker.take();
  return census;
}

std::vector<uint32_t> at_keyword_starts(std::string_view source,
                                        std::span<const parse::SyntaxTokenView> views,
                                        const TokenCensus& census,
                                        std::initializer_list<std::string_view> keywords) {
  std::vector<uint32_t> starts;
  for (const uint32_t index : census.at_keywords) {
    const CssKeywordText text(token_from_view(source, views[index]).text);
    if (std::ranges::any_of(keywords, [&](std::string_view word) { return text.equals(word); })) {
      starts.push_back(views[index].start);
    }
  }
  return starts;
}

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
