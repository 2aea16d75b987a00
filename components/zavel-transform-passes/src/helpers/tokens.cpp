/*
 * Pairs opening and closing tokens, and finds tokens by offset or by kind, in one lexed list.
 * Single questions are answered by a forward scan that counts depth, while whole-list questions
 * use a stack of open tokens in one pass. The brace matcher joins the two: it scans per question
 * until the scans have cost about one list length, then builds the block table once and searches
 * that. Results are token indexes, so a table is of use only with the list it was built from.
 */
#include "zavel-transform-passes/src/helpers/tokens.hpp"

#include <algorithm>
#include <cassert>
#include <vector>

namespace zavel_transform_passes::helpers::tokens {
namespace {

using zavel_syntax::SyntaxKind;

// Depth counts the opens not yet closed, with the token at start included if it is one. For the
// tokens a { b { } }, start 0 begins at depth 0, rises to 2 and returns 5; start 1 begins at depth
// 1 and returns 5 too.
std::optional<std::size_t> matching_close_index(const LexTokenList& tokens, std::size_t start,
                                                SyntaxKind open, SyntaxKind close) {
  if (start >= tokens.size() || tokens[start].kind == close) return std::nullopt;
  std::size_t depth = tokens[start].kind == open ? 1 : 0;
  for (std::size_t index = start + 1; index < tokens.size(); ++index) {
    const SyntaxKind kind = tokens[index].kind;
    if (kind == open) {
      ++depth;
    } else if (kind == close) {
      // Depth 0 here means that no block has opened since start, so this close belongs to a block
      // around it. The test must come before the decrement, which would wrap the unsigned count.
      if (depth == 0) return std::nullopt;
      if (--depth == 0) return index;
    }
  }
  return std::nullopt;
}

// The stack holds the indexes of opens still waiting, innermost last, so each close pairs with the
// nearest one. A close with an empty stack is passed over. For ( ( ) the inner entry 1 becomes 2,
// and entry 0 keeps NO_MATCHING_BRACE.
std::vector<std::size_t> matching_close_indexes(const LexTokenList& tokens, SyntaxKind open_kind,
                                                SyntaxKind close_kind) {
  std::vector<std::size_t> matches(tokens.size(), NO_MATCHING_BRACE);
  std::vector<std::size_t> open;
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    if (tokens[i].kind == open_kind) {
      open.push_back(i);
    } else if (tokens[i].kind == close_kind && !open.empty()) {
      matches[open.back()] = i;
      open.pop_back();
    }
  }
  return matches;
}

}  // namespace

std::optional<std::size_t> matching_right_brace_index(const LexTokenList& tokens,
                                                      std::size_t start) {
  return matching_close_index(tokens, start, SyntaxKind::LeftBrace, SyntaxKind::RightBrace);
}

std::optional<std::size_t> matching_right_paren_index(const LexTokenList& tokens,
                                                      std::size_t start) {
  return matching_close_index(tokens, start, SyntaxKind::LeftParen, SyntaxKind::RightParen);
}

std::vector<std::size_t> matching_right_brace_indexes(const LexTokenList& tokens) {
  return matching_close_indexes(tokens, SyntaxKind::LeftBrace, SyntaxKind::RightBrace);
}

std::vector<std::size_t> matching_right_paren_indexes(const LexTokenList& tokens) {
  return matching_close_indexes(tokens, SyntaxKind::LeftParen, SyntaxKind::RightParen);
}

// Entries are appended as each left brace is met, so they are sorted by left, which
// matching_right_brace_in relies on. For { { } } { the blocks are (left 0, right 3, next 2), (left
// 1, right 2, next 2) and (left 4, no right, next 3).
std::vector<BraceBlock> brace_blocks(const LexTokenList& tokens) {
  std::vector<BraceBlock> blocks;
  std::vector<std::size_t> open;  // entries of the blocks not closed yet
  for (std::size_t i = 0; i < tokens.size(); ++i) {
    const SyntaxKind kind = tokens[i].kind;
    if (kind == SyntaxKind::LeftBrace) {
      open.push_back(blocks.size());
      // Until a close is found, next names the entry right after this one, which is also the final
      // value for a block that never closes.
      blocks.push_back({.left = i, .right = NO_MATCHING_BRACE, .next = blocks.size() + 1});
    } else if (kind == SyntaxKind::RightBrace && !open.empty()) {
      BraceBlock& block = blocks[open.back()];
      open.pop_back();
      block.right = i;
      // The blocks nested in this one are all recorded by now, so the current size is the entry
      // the next left brace will get. It equals the block count when no further brace follows.
      block.next = blocks.size();
    }
  }
  return blocks;
}

std::size_t matching_right_brace_in(std::span<const BraceBlock> blocks, std::size_t left) {
  const auto found =
      std::lower_bound(blocks.begin(), blocks.end(), left,
                       [](const BraceBlock& block, std::size_t at) { return block.left < at; });
  // The search gives the first block at or after left, which can be a later one, hence the
  // equality test.
  if (found == blocks.end() || found->left != left) return NO_MATCHING_BRACE;
  return found->right;
}

// The cost of scans is bounded: a scan starts only while walked_ is below the token count and adds
// at most one list length, so the scans together add less than two. In a list of 10 tokens, scans
// from 2 to 6 and from 4 to 9 add 4 and 5, so one more scan is still allowed.
std::size_t BraceMatcher::right_of(std::size_t left) {
  assert(tokens_[left].kind == SyntaxKind::LeftBrace && "a brace matcher asked about no `{`");
  if (blocks_.empty() && walked_ < tokens_.size()) {
    const std::optional<std::size_t> right = matching_right_brace_index(tokens_, left);
    walked_ += (right ? *right : tokens_.size()) - left;
    if (right) return *right;
  }
  // Empty blocks_ doubles as the mark that the table is not built. That works because left is a
  // left brace, so a built table has at least one entry. A scan that found no match also comes
  // through here.
  if (blocks_.empty()) blocks_ = brace_blocks(tokens_);
  return matching_right_brace_in(blocks_, left);
}

// The search needs tokens ordered by start offset and from no greater than the token count. The
// result counts from the beginning of the list, not from from.
std::size_t first_token_starting_from(const LexTokenList& tokens, std::size_t from,
                                      uint64_t offset) {
  const auto found =
      std::lower_bound(tokens.begin() + static_cast<std::ptrdiff_t>(from), tokens.end(), offset,
                       [](const runtime::lex_cache::LexToken& token, uint64_t at) {
                         return token.range.start < at;
                       });
  return static_cast<std::size_t>(found - tokens.begin());
}

// With stops at 4 and 9, after(0) reads tokens 1 to 4 and returns 4, after(1) to after(3) reuse
// that answer, and after(4) scans on from 5 to 9. The stop itself is outside the reused range
// because the search begins behind the given index.
std::size_t NextTokenOfKinds::after(std::size_t index) {
  // No stop lies between the last scan's start and its stop, so an index in
  // that range has the same stop.
  if (scanned_ && from_ <= index && index < stop_) return stop_;
  std::size_t at = index + 1;
  while (at < tokens_.size() &&
         std::find(kinds_.begin(), kinds_.end(), tokens_[at].kind) == kinds_.end()) {
    ++at;
  }
  from_ = index;
  stop_ = at;
  scanned_ = true;
  return at;
}

}  // namespace zavel_transform_passes::helpers::tokens
