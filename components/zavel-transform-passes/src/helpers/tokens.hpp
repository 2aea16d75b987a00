// Matching of brace and parenthesis tokens in a token list, and searches
// of it by kind and by offset.
//
// Invariant: pure functions of the list; an index out of range is an
// ordinary "none".
#pragma once

#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <vector>

namespace zavel_transform_passes::helpers::tokens {

using runtime::lex_cache::LexTokenList;

/// From a `{` at `start`, the index of its matching `}`; from any other
/// token, the `}` closing the first block that opens after it. None from a
/// `}`, when a `}` closes an enclosing block first, when the list ends, or
/// when `start` is not below the token count.
std::optional<std::size_t> matching_right_brace_index(const LexTokenList& tokens,
                                                      std::size_t start);

/// The same for `(` and `)`.
std::optional<std::size_t> matching_right_paren_index(const LexTokenList& tokens,
                                                      std::size_t start);

/// The entry of `matching_right_brace_indexes` for a token that is no `{`
/// or whose `{` has no match.
inline constexpr std::size_t NO_MATCHING_BRACE = std::numeric_limits<std::size_t>::max();

/// For every token, the index of the `}` matching it when it is a `{`, else
/// `NO_MATCHING_BRACE`; one pass over the list, so walkers that visit every
/// block pay nothing per block to find its end.
std::vector<std::size_t> matching_right_brace_indexes(const LexTokenList& tokens);

/// The same for `(` and `)`: for a `(` the index of its matching `)`, else
/// `NO_MATCHING_BRACE`.
std::vector<std::size_t> matching_right_paren_indexes(const LexTokenList& tokens);

/// One `{` of a token list and the block it opens.
struct BraceBlock {
  std::size_t left = 0;                   // the index of the `{`
  std::size_t right = NO_MATCHING_BRACE;  // the index of its matching `}`, if any
  /// The entry of the first `{` after the block: after `right`, or after
  /// `left` when nothing closes it. A walk of one block's own tokens skips
  /// each block nested in it in one step.
  std::size_t next = 0;
  bool operator==(const BraceBlock&) const = default;
};

/// Every `{` of `tokens` in order, with its matching `}` as
/// `matching_right_brace_indexes` pairs them; one pass over the list that
/// keeps an entry per brace only.
std::vector<BraceBlock> brace_blocks(const LexTokenList& tokens);

/// The index of the `}` matching the `{` at `left`, found by halving
/// `blocks` (`brace_blocks` of the same list): `NO_MATCHING_BRACE` when
/// nothing closes it or no `{` stands at `left`. For a walker that jumps
/// over a few blocks, without a table the size of the list.
std::size_t matching_right_brace_in(std::span<const BraceBlock> blocks, std::size_t left);

/// The `}` matching each `{` a walker asks about: found by a walk from the
/// `{`, for a walker that asks about a few short blocks, until the walks have
/// read as many tokens as the list holds; every brace of the list is paired
/// then (`brace_blocks`), so that a walker asking about every block, or
/// about blocks that run to the end of the list, stays linear. Borrows the
/// list; reads nothing until asked.
class BraceMatcher {
public:
  explicit BraceMatcher(const LexTokenList& tokens) : tokens_(tokens) {}

  /// The index of the `}` matching the `{` at `left`; `NO_MATCHING_BRACE`
  /// when none does.
  std::size_t right_of(std::size_t left);

private:
  const LexTokenList& tokens_;
  std::size_t walked_ = 0;          // the tokens the walks have read
  std::vector<BraceBlock> blocks_;  // once they have read the list's worth
};

/// The index of the first token at or after `from` that starts at or after
/// the byte `offset`, found by halving the list; the token count when none
/// does. For a rewrite that finds the tokens it acts on by a search of the
/// text, asked for offsets that never decrease with `from` the last answer.
std::size_t first_token_starting_from(const LexTokenList& tokens, std::size_t from,
                                      uint64_t offset);

/// The first token after a given one whose kind is one of a fixed set (where
/// an at-rule's prelude or a statement ends), asked for at indexes that never
/// decrease: a run of tokens that all end at the same stop is read once, so
/// a walker asking for every token of a list reads each token at most once.
/// Borrows the list and the kinds; reads nothing until asked.
class NextTokenOfKinds {
public:
  NextTokenOfKinds(const LexTokenList& tokens, std::span<const zavel_syntax::SyntaxKind> kinds)
      : tokens_(tokens), kinds_(kinds) {}

  /// The index of the first token after `index` of one of the kinds; the
  /// token count when there is none.
  std::size_t after(std::size_t index);

private:
  const LexTokenList& tokens_;
  std::span<const zavel_syntax::SyntaxKind> kinds_;
  std::size_t from_ = 0;  // the last scan started after this index ...
  std::size_t stop_ = 0;  // ... and stopped here
  bool scanned_ = false;
};

}  // namespace zavel_transform_passes::helpers::tokens
