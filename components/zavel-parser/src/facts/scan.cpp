#include "zavel-parser/src/facts/scan.hpp"

#include "zavel-parser/src/facts/tokens.hpp"
#include "zavel-parser/src/token_cursor.hpp"
#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>

namespace zavel_parser::facts::scan {
namespace {

using zavel_syntax::SyntaxKind;
using zavel_syntax::keyword::CssKeywordText;
using zavel_syntax::keyword::fold_ascii;

// Whether the significant tokens before the `(` at `paren` are those of
// `ns.f`.
bool follows_dotted_name(std::span<const parse::SyntaxTokenView> views, std::size_t paren) {
  const token_cursor::TokenCursor cursor(views);
  std::size_t index = paren;
  for (const SyntaxKind expected : {SyntaxKind::Ident, SyntaxKind::Dot, SyntaxKind::Ident}) {
    const std::optional<std::size_t> previous = cursor.previous_significant(index);
    if (!previous || views[*previous].kind != expected) return false;
    index = *previous;
  }
  return true;
}

// Whether the token of `view` reads `word`, a lower-case word, under ASCII
// case folding. Most names of the right length still differ in their first
// byte, which is compared before the token is made.
bool reads_word(std::string_view source, const parse::SyntaxTokenView& view,
                std::string_view word) {
  if (view.start >= source.size() || fold_ascii(source[view.start]) != word.front()) return false;
  return CssKeywordText(token_from_view(source, view).text()).equals(word);
}

// The census list the `Ident` of `view` goes to, if any. Folding keeps
// lengths, so the length alone rules out most names unread and picks the
// words worth comparing.
std::vector<uint32_t>* census_word_list(TokenCensus& census, std::string_view source,
                                        const parse::SyntaxTokenView& view) {
  const auto reads = [&](std::string_view word) { return reads_word(source, view, word); };
  switch (view.end - view.start) {
  case 6:
    return reads("export") || reads("import") ? &census.icss_words : nullptr;
  case 8:
    return reads("composes") ? &census.composes_words : nullptr;
  case 9:
    return reads("animation") ? &census.animation_properties : nullptr;
  case 14:
    return reads("animation-name") ? &census.animation_properties : nullptr;
  default:
    return nullptr;
  }
}

// The kinds the census reads; every other token costs one set lookup.
constexpr zavel_syntax::KindSet CENSUS_KINDS = [] {
  zavel_syntax::KindSet kinds = StatementMarker::KINDS;
  for (const SyntaxKind kind :
       {SyntaxKind::AtKeyword, SyntaxKind::Ident, SyntaxKind::ScssVariable, SyntaxKind::LeftParen,
        SyntaxKind::CustomPropertyName, SyntaxKind::LessVariable, SyntaxKind::Dot}) {
    kinds.insert(kind);
  }
  return kinds;
}();

}  // namespace

TokenCensus take_census(std::string_view source, const parse::ParseResult& result) {
  TokenCensus census;
  StatementMarker marker;
  const std::span<const parse::SyntaxTokenView> views = result.token_views();
  // Statements run to several tokens each, so a quarter of the tokens is
  // room enough for the marks of most sheets; a move per mark as the list
  // grows costs more than the slack.
  marker.reserve(views.size() / 4);
  for (std::size_t i = 0; i < views.size(); ++i) {
    const parse::SyntaxTokenView& view = views[i];
    if (!CENSUS_KINDS.contains(view.kind)) continue;
    switch (view.kind) {
    case SyntaxKind::AtKeyword:
      census.at_keywords.push_back(static_cast<uint32_t>(i));
      break;
    case SyntaxKind::Ident:
      if (std::vector<uint32_t>* list = census_word_list(census, source, view)) {
        list->push_back(view.start);
      }
      break;
    case SyntaxKind::ScssVariable:
      census.has_scss_variable = true;
      census.variable_tokens.push_back(static_cast<uint32_t>(i));
      break;
    case SyntaxKind::CustomPropertyName:
    case SyntaxKind::LessVariable:
      census.variable_tokens.push_back(static_cast<uint32_t>(i));
      break;
    case SyntaxKind::LeftParen:
      // Looking back from the rarer `(` spares every other token a step.
      census.has_dotted_call = census.has_dotted_call || follows_dotted_name(views, i);
      break;
    case SyntaxKind::Dot:
      ++census.dot_count;
      break;
    default:
      marker.add(i, view.kind);
      break;
    }
  }
  census.block_count = marker.opener_count();
  census.statement_marks = marker.take();
  return census;
}

void StatementMarker::match_blocks(std::size_t index, SyntaxKind kind) {
  const auto close = [&](std::vector<std::size_t>& open) {
    if (open.empty()) return;
    marks_[open.back()].closer = index;
    open.pop_back();
  };
  switch (kind) {
  case SyntaxKind::LeftBrace:
    note_opener();
    braces_.push_back(marks_.size());
    break;
  case SyntaxKind::SassIndent:
    note_opener();
    indents_.push_back(marks_.size());
    break;
  case SyntaxKind::RightBrace:
    close(braces_);
    break;
  case SyntaxKind::SassDedent:
    close(indents_);
    break;
  default:  // a statement end
    break;
  }
}

void StatementMarker::note_opener() {
  // The opener about to be added lies inside the block of the opener before
  // it when that one is not closed yet; an opener further back that is
  // still open holds that one already.
  if (last_opener_ != NO_OPENER && marks_[last_opener_].closer == StatementMark::NO_CLOSER) {
    marks_[last_opener_].holds_opener = true;
  }
  last_opener_ = marks_.size();
  ++opener_count_;
}

std::vector<uint32_t> at_keyword_starts(std::string_view source,
                                        std::span<const parse::SyntaxTokenView> views,
                                        const TokenCensus& census,
                                        std::initializer_list<std::string_view> keywords) {
  std::vector<uint32_t> starts;
  for (const uint32_t index : census.at_keywords) {
    const CssKeywordText text(token_from_view(source, views[index]).text());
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
  const std::span<const parse::SyntaxTokenView> run = views_in_range(views, range);
  tokens.clear();
  tokens.reserve(run.size());
  for (const parse::SyntaxTokenView& view : run) tokens.push_back(token_from_view(source, view));
}

std::size_t next_significant(std::span<const lex::Token> tokens, std::size_t index) {
  return token_cursor::TokenCursor(tokens).skip_trivia(index);
}

std::size_t next_significant(std::span<const parse::SyntaxTokenView> views, std::size_t index) {
  return token_cursor::TokenCursor(views).skip_trivia(index);
}

std::optional<std::size_t> previous_significant(std::span<const lex::Token> tokens,
                                                std::size_t index) {
  return token_cursor::TokenCursor(tokens).previous_significant(index);
}

std::optional<std::size_t> previous_significant(std::span<const parse::SyntaxTokenView> views,
                                                std::size_t index) {
  return token_cursor::TokenCursor(views).previous_significant(index);
}

}  // namespace zavel_parser::facts::scan
