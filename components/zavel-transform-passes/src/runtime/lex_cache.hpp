// The per-thread lex cache: while a transform execution runs, every text that
// a pass or a helper lexes is lexed once per dialect and the token list is
// shared by every reader. After a pass changed the text, the token list of
// the new text can be spliced out of the old one: only small restart windows
// around the changed bytes are lexed again and the tokens between them are
// copied with shifted offsets.
//
// Invariant: a cached list is exactly the list `materialize_lex_tokens`
// gives for its text; a splice that cannot prove that stores nothing.
// Threading: each thread has its own stack of caches; lists are immutable
// and may be read from any thread, but the caches never cross threads.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_passes::model {
struct TransformProvenanceMutationSpanV0;
}

namespace zavel_transform_passes::runtime::lex_cache {

using model::TransformProvenanceMutationSpanV0;

using zavel_parser::lex::LexedToken;
using zavel_syntax::StyleDialect;

/// The tokens of one text in source order, trivia included.
using LexTokenList = std::vector<LexedToken>;
/// A token list shared between the cache and its readers; immutable.
using SharedLexTokens = std::shared_ptr<const LexTokenList>;

/// A range of the text before a change and the range of the text after it
/// that replaces it; byte offsets, ends exclusive.
struct RestartWindow {
  uint64_t old_start = 0;
  uint64_t old_end = 0;
  uint64_t new_start = 0;
  uint64_t new_end = 0;
  bool operator==(const RestartWindow&) const = default;
};

/// The tokens of `text` with their own texts; the lexer's diagnostics are
/// dropped. Never fails.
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

/// The tokens of `text` in `dialect`: from the innermost cache of the
/// calling thread (lexed and stored on a miss), or freshly lexed and not
/// stored when no cache is active.
SharedLexTokens active_lex_tokens(std::string_view text, StyleDialect dialect);

/// The list the innermost cache holds for `text`, without lexing; null when
/// there is no cache or no entry.
SharedLexTokens cached_lex_tokens(std::string_view text, StyleDialect dialect);

/// Stores the token list of `new_text` in the innermost cache when it can be
/// spliced from the list of `old_text` (lexed and stored first on a miss) and
/// `spans` (source offsets into `old_text`, generated ones into `new_text`).
/// Stores nothing when no cache is active, a span has no window, the windows
/// cover as much as the new text, or the new tokens could depend on lexer
/// state outside the windows (indented Sass, interpolation, a window whose
/// edge tokens do not come out of the re-lex unchanged): the next lookup then
/// lexes the new text in full.
void splice_active_lex_cache(StyleDialect dialect, std::string_view old_text,
                             std::string_view new_text,
                             std::span<const TransformProvenanceMutationSpanV0> spans);

/// The window around one span, widened by one whole token on either side and
/// moved onto character boundaries; none when the span is reversed or the new
/// range would be. An old text without tokens gives the whole old text.
std::optional<RestartWindow> restart_window_for_mutation_span(
    std::string_view old_text, std::string_view new_text, const LexTokenList& old_tokens,
    const TransformProvenanceMutationSpanV0& span);

/// The windows of all spans sorted by old range, touching or overlapping
/// ones merged; none when any span has none.
std::optional<std::vector<RestartWindow>> restart_windows_for_mutation_spans(
    std::string_view old_text, std::string_view new_text, const LexTokenList& old_tokens,
    std::span<const TransformProvenanceMutationSpanV0> spans);

/// The old tokens outside `windows` shifted into new coordinates with each
/// window's new range lexed in between; none when a shift would go below 0.
std::optional<LexTokenList> spliced_tokens_for_windows(std::string_view new_text,
                                                       StyleDialect dialect,
                                                       const LexTokenList& old_tokens,
                                                       std::span<const RestartWindow> windows);

}  // namespace zavel_transform_passes::runtime::lex_cache
