// Small pure helpers of the style parser: stop sets and the recovery sets
// built from them, and scans over token ranges that the fact collectors share.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <optional>
#include <span>
#include <string_view>
#include <utility>

namespace zavel_parser::syntax_helpers {

using zavel_syntax::SyntaxKind;

/// An ordered list of token kinds at which a grammar operation stops without
/// consuming. The order matters: some operations look only at the first kind.
/// A small value type: sets are built per call, so they never allocate.
class StopSet {
public:
  constexpr StopSet() = default;
  constexpr StopSet(std::initializer_list<SyntaxKind> kinds) {
    for (SyntaxKind kind : kinds) push_unique(kind);
  }

  constexpr bool contains(SyntaxKind kind) const {
    for (std::size_t i = 0; i < size_; ++i) {
      if (kinds_[i] == kind) return true;
    }
    return false;
  }
  constexpr std::optional<SyntaxKind> first() const {
    if (size_ == 0) return std::nullopt;
    return kinds_[0];
  }
  constexpr std::span<const SyntaxKind> kinds() const { return {kinds_.data(), size_}; }

  /// A new set: `seed` first, then this set's kinds except `seed`, in order.
  constexpr StopSet with_seed(SyntaxKind seed) const {
    StopSet widened;
    widened.push_unique(seed);
    for (SyntaxKind kind : kinds()) widened.push_unique(kind);
    return widened;
  }

  constexpr bool operator==(const StopSet& other) const {
    return std::ranges::equal(kinds(), other.kinds());
  }

private:
  constexpr void push_unique(SyntaxKind kind) {
    if (contains(kind)) return;
    assert(size_ < kinds_.size() && "stop sets hold few distinct kinds");
    kinds_[size_++] = kind;
  }

  std::array<SyntaxKind, 15> kinds_{};
  uint8_t size_ = 0;
};

/// `close` (the block's closing kind) followed by `stops`.
constexpr StopSet simple_block_recovery(SyntaxKind close, const StopSet& stops) {
  return stops.with_seed(close);
}
/// `RightBracket` followed by `stops`.
constexpr StopSet bracketed_value_recovery(const StopSet& stops) {
  return stops.with_seed(SyntaxKind::RightBracket);
}
/// `Comma` followed by `stops`.
constexpr StopSet value_list_item_recovery(const StopSet& stops) {
  return stops.with_seed(SyntaxKind::Comma);
}
/// `RightParen` followed by `stops`.
constexpr StopSet function_argument_recovery(const StopSet& stops) {
  return stops.with_seed(SyntaxKind::RightParen);
}

/// Trivia for the parser and every fact collector.
constexpr bool is_trivia(SyntaxKind kind) {
  return zavel_syntax::is_trivia(kind) || kind == SyntaxKind::SassIndentedNewline;
}

/// The block that follows a rule header starting at `first`: the indices of
/// its opener (`LeftBrace` or `SassIndent`) and of the matching closer. None
/// when a `Semicolon`, `RightBrace`, `SassDedent` or `SassOptionalSemicolon`
/// comes first, or when the block is not closed before `end`.
std::optional<std::pair<std::size_t, std::size_t>>
find_block_after_header(std::span<const lex::Token> tokens, std::size_t first, std::size_t end);

/// The index of the first `Ident` in [first, end) outside parentheses and
/// brackets whose text equals `keyword` (ASCII case-insensitive), or none.
std::optional<std::size_t> top_level_token_text_index(std::span<const lex::Token> tokens,
                                                      std::size_t first, std::size_t end,
                                                      std::string_view keyword);

/// A keyframe selector: a percentage, or `from` or `to` in any letter case.
bool keyframe_selector_token_is_valid(const lex::Token& token);

/// Whether the at-rule named `at_keyword` (letters in any case) wraps style
/// rules, whose selectors then nest in the enclosing rule's.
bool style_wrapper_at_rule(std::string_view at_keyword);

}  // namespace zavel_parser::syntax_helpers
