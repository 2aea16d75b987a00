// The per-thread lex cache: while a transform execution runs, every text that
// a pass or a helper lexes is lexed once per dialect and the token list is
// shared by every reader. After a pass changed the text, the token list of
// the new text can be spliced out of the old one: only small restart windows
// around the changed bytes are lexed again, and the new list shares the runs
// of old tokens between them, each read with its offsets moved, instead of
// copying them. The executor says when the run has moved past a text, so
// that a cache holds the lists of the run's live texts rather than of every
// text the run went through.
//
// Invariant: a cached list reads exactly as the list `materialize_lex_tokens`
// gives for its text; a splice that cannot prove that stores nothing.
// Threading: each thread has its own stack of caches; lists are immutable
// and may be read from any thread, but the caches never cross threads.
//
// The token list and the calls a pass makes are declared in pass/tokens.hpp,
// which the passes include instead of this header; lex_cache.cpp defines them.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_parser::parse {
struct SyntaxTokenView;
}

namespace zavel_transform_passes::runtime::lex_cache {

/// A range of the text before a change and the range of the text after it
/// that replaces it; byte offsets, ends exclusive.
struct RestartWindow {
  uint64_t old_start = 0;
  uint64_t old_end = 0;
  uint64_t new_start = 0;
  uint64_t new_end = 0;
  bool operator==(const RestartWindow&) const = default;
};

/// The tokens of `text`, which the list keeps a copy of; the lexer's
/// diagnostics are dropped. Never fails.
LexTokenList materialize_lex_tokens(std::string_view text, StyleDialect dialect);

/// Pushes an empty cache on the calling thread for its lifetime and pops it
/// again, also when the scope unwinds. Nested scopes hide the outer cache.
class TransformLexCacheScope {
public:
  TransformLexCacheScope();
  ~TransformLexCacheScope();
  TransformLexCacheScope(const TransformLexCacheScope&) = delete;
  TransformLexCacheScope& operator=(const TransformLexCacheScope&) = delete;
};

/// Runs `body` inside a fresh cache of the calling thread and returns its
/// result; the cache is dropped afterwards (lists still held live on).
template <class Body> decltype(auto) with_transform_lex_cache(Body&& body) {
  TransformLexCacheScope scope;
  return std::forward<Body>(body)();
}

/// Stores in the innermost cache, unless it holds the text already, the
/// tokens of `text` as a whole-sheet parse of it in `dialect` read them
/// (`parsed_tokens`, its token views): the tokens the lexer gives, so that
/// a text just parsed is not lexed again. Does nothing with no cache active.
void adopt_parsed_lex_tokens(std::string_view text, StyleDialect dialect,
                             std::span<const zavel_parser::parse::SyntaxTokenView> parsed_tokens);

/// The list the innermost cache holds for `text`, without lexing; null when
/// there is no cache or no entry.
SharedLexTokens cached_lex_tokens(std::string_view text, StyleDialect dialect);

/// A range of an old text that a splice lexed again, and the size of the
/// new text that replaced it. Offsets fit 32 bits, as those of a list do.
struct RelexedRange {
  uint32_t old_start = 0;
  uint32_t old_end = 0;
  uint32_t new_size = 0;
};

/// Where a list the innermost cache holds for a whole text came from, so
/// that what a reader derived from the list it came from can be carried over
/// instead of derived again: the list's id (no other list of the thread has
/// it), and for a list spliced from another, that list's id and the ranges
/// lexed again (outside them the new tokens are the old ones, moved).
struct LexTokenLineage {
  uint64_t id = 0;
  std::optional<uint64_t> spliced_from{};
  std::span<const RelexedRange> relexed{};  // in order, not overlapping
};

/// The lineage of `tokens` when it is the list the innermost cache last
/// handed out for a whole text (`active_lex_tokens` on the current text);
/// none otherwise. Its ranges are valid until the next call into the cache.
std::optional<LexTokenLineage> lex_token_lineage(const LexTokenList& tokens);

/// The window around one span, widened by one whole token on either side and
/// moved onto character boundaries; none when the span is reversed or the new
/// range would be. An old text without tokens gives the whole old text.
std::optional<RestartWindow>
restart_window_for_mutation_span(std::string_view old_text, std::string_view new_text,
                                 const LexTokenList& old_tokens,
                                 const TransformProvenanceMutationSpanV0& span);

/// The windows of all spans sorted by old range, touching or overlapping
/// ones merged; none when any span has none.
std::optional<std::vector<RestartWindow>>
restart_windows_for_mutation_spans(std::string_view old_text, std::string_view new_text,
                                   const LexTokenList& old_tokens,
                                   std::span<const TransformProvenanceMutationSpanV0> spans);

/// The old tokens outside `windows` shifted into new coordinates (sharing
/// the old list's storage) with each window's new range lexed in between;
/// none when a shift would go below 0.
std::optional<LexTokenList> spliced_tokens_for_windows(std::string_view new_text,
                                                       StyleDialect dialect,
                                                       const LexTokenList& old_tokens,
                                                       std::span<const RestartWindow> windows);

}  // namespace zavel_transform_passes::runtime::lex_cache
