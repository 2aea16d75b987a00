// A cursor over a flat token list: steps over trivia forwards and backwards
// inside a bound, and reads kinds with the bound read as `Eof`. The grammar's
// lookaheads and the fact collectors' scans walk tokens through it, so that
// what counts as trivia (`syntax_helpers::is_trivia`) and where a walk stops
// are decided in one place.
//
// Invariant: a cursor never reads a token outside [first, end); it is a small
// value (the list view and two indices), and no step allocates. Steps are
// inline: the grammar takes several for every token of a sheet.
#pragma once

#include "zavel-parser/src/syntax_helpers.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <concepts>
#include <cstddef>
#include <optional>
#include <ranges>
#include <span>

namespace zavel_parser::token_cursor {

/// A token list a cursor walks: the kind of every token below
/// `tokens.size()`, as `tokens.kind(i)` where the list has it, else as
/// `tokens[i].kind`. Lexed tokens (`std::span<const lex::Token>`), the token
/// views of a parse (`std::span<const parse::SyntaxTokenView>`) and lists
/// that make their tokens when read (`facts::scan::SourceTokens`, which tells
/// a kind without making the token) all are.
template <class Tokens>
concept TokenList = requires(const Tokens& tokens, std::size_t index) {
  { tokens.size() } -> std::convertible_to<std::size_t>;
}
&&(
    requires(const Tokens& tokens, std::size_t index) {
      { tokens.kind(index) } -> std::convertible_to<zavel_syntax::SyntaxKind>;
    } ||
    requires(const Tokens& tokens, std::size_t index) {
      { tokens[index].kind } -> std::convertible_to<zavel_syntax::SyntaxKind>;
    });

/// Immutable after construction. Holds `Tokens` by value, so it is meant for
/// views (spans and the like), whose tokens must outlive the cursor.
template <TokenList Tokens> class TokenCursor {
public:
  /// Walks every token of `tokens`.
  constexpr explicit TokenCursor(Tokens tokens) : tokens_(tokens), first_(0), end_(tokens.size()) {}
  /// Walks [first, end) of `tokens`: forward steps stop at `end`, which is
  /// at most `tokens.size()`, backward steps at `first`.
  constexpr TokenCursor(Tokens tokens, std::size_t first, std::size_t end)
      : tokens_(tokens), first_(first), end_(end) {}

  /// One past the last token walked.
  constexpr std::size_t end() const { return end_; }
  constexpr bool at_end(std::size_t index) const { return index >= end_; }

  /// `index` itself when its token is significant or when it is at or past
  /// the end; otherwise the first significant token after it, or the end
  /// when none comes before it.
  constexpr std::size_t skip_trivia(std::size_t index) const {
    while (index < end_ && syntax_helpers::is_trivia(kind_of(index))) ++index;
    return index;
  }

  /// The first significant token after `index`: `skip_trivia(index + 1)`.
  constexpr std::size_t next_significant(std::size_t index) const { return skip_trivia(index + 1); }

  /// The last significant token before `index` and at or after the first
  /// token walked; none when there is no such token.
  constexpr std::optional<std::size_t> previous_significant(std::size_t index) const {
    while (index > first_) {
      --index;
      if (!syntax_helpers::is_trivia(kind_of(index))) return index;
    }
    return std::nullopt;
  }

  /// The kind of the token at `index`; `Eof` at or past the end.
  constexpr zavel_syntax::SyntaxKind kind_at(std::size_t index) const {
    return index < end_ ? kind_of(index) : zavel_syntax::SyntaxKind::Eof;
  }

  /// The kind of the first significant token after `index`; `Eof` when none
  /// comes before the end.
  constexpr zavel_syntax::SyntaxKind kind_after(std::size_t index) const {
    return kind_at(next_significant(index));
  }

  /// Whether a token of `kind` stands at `index`, before the end.
  constexpr bool is_kind(std::size_t index, zavel_syntax::SyntaxKind kind) const {
    return index < end_ && kind_of(index) == kind;
  }

private:
  constexpr zavel_syntax::SyntaxKind kind_of(std::size_t index) const {
    if constexpr (requires { tokens_.kind(index); }) {
      return tokens_.kind(index);
    } else {
      return tokens_[index].kind;
    }
  }

  Tokens tokens_;
  std::size_t first_;
  std::size_t end_;
};

// A cursor over a vector or a span walks a span of it, never a copy.
template <std::ranges::contiguous_range Range>
TokenCursor(const Range&) -> TokenCursor<std::span<const std::ranges::range_value_t<Range>>>;
template <std::ranges::contiguous_range Range>
TokenCursor(const Range&, std::size_t, std::size_t)
    -> TokenCursor<std::span<const std::ranges::range_value_t<Range>>>;

}  // namespace zavel_parser::token_cursor
