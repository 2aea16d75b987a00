// What a pass reads of the lex cache: the token list of a text, looked up
// through the calling thread's cache, and the calls by which a pass that
// rewrote a text hands the cache the list of its output or lets an old text
// go. The cache itself (its scopes, splices and lineage) belongs to the
// runtime, which defines these in runtime/lex_cache.cpp; the passes include
// this header instead, so that runtime/ includes the passes and never the
// reverse.
//
// Threading: lists are immutable and may be read from any thread; the calls
// reach the innermost cache of the calling thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/pass/mutation_span.hpp"

#include <array>
#include <cassert>
#include <compare>
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_passes::runtime::lex_cache {

using model::TransformProvenanceMutationSpanV0;

using zavel_syntax::StyleDialect;

/// One token of a list: its text, a view into text the list keeps alive,
/// its byte range in the text the list was made for, and its kind.
struct LexToken {
  std::string_view text;
  zavel_parser::lex::TextRange range;
  zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::Unknown;
  bool operator==(const LexToken&) const = default;
};

/// The tokens of one text in source order, trivia included. Immutable; a
/// copy shares its storage. The list is a few runs of lexed tokens, each
/// read with its offsets moved by a fixed amount, so that a splice reuses
/// the runs it leaves unchanged. Reading a token by index is a direct read
/// when the list is one unmoved run, else a look-up of the run that holds the
/// index's chunk of tokens and a short step over the runs that start inside
/// that chunk (they are few; a splice that would leave many makes one run
/// of the whole list again).
class LexTokenList {
  // A lexed text and its tokens, offsets into that text.
  struct Block;
  // A token as a block holds it: its text is the block's bytes over its
  // range. Half the lexer's token, which also points at its text: a cache
  // holds a token for every three to four bytes of each text it keeps. The
  // lexer writes these straight into a block.
  using StoredToken = zavel_parser::lex::RangeToken;

public:
  /// The tokens of a list that is one run, read by index as the list reads
  /// them but straight from their storage: the loop of a pass that reads
  /// every token then checks no kind of list per token. A view into the
  /// list's storage, valid while the list lives; each read asserts its index.
  class StoredTokens {
  public:
    std::size_t size() const { return tokens_.size(); }
    LexToken operator[](std::size_t index) const {
      assert(index < tokens_.size() && "a token of the list");
      const StoredToken& token = tokens_[index];
      return {.text =
                  std::string_view(bytes_ + token.range.start, token.range.end - token.range.start),
              .range = {token.range.start + shift_, token.range.end + shift_},
              .kind = token.kind};
    }

  private:
    friend class LexTokenList;
    StoredTokens(std::span<const StoredToken> tokens, const char* bytes, uint32_t shift)
        : tokens_(tokens), bytes_(bytes), shift_(shift) {}
    std::span<const StoredToken> tokens_;
    const char* bytes_;
    uint32_t shift_;
  };

private:
  // Tokens [first, first + count) of a block, their offsets moved by
  // `shift`; `index` is the list index of the first of them.
  struct Run {
    std::shared_ptr<const Block> block;
    const StoredToken* tokens = nullptr;  // the block's tokens from `first` on
    const char* bytes = nullptr;          // the block's text
    uint32_t first = 0;
    uint32_t count = 0;
    int64_t shift = 0;
    std::size_t index = 0;
  };
  // Past this many runs (more than one window) a splice makes one run of
  // the whole list again, so that old blocks are let go and reading a token
  // is a direct read: the passes read every token of a list, several times
  // each, and a read through the runs costs several times a direct one,
  // while the copy costs less than one such read of every token.
  static constexpr std::size_t MAX_RUNS = 4;
  // The runs of a list, held in the list itself: most lists are one run (a
  // lexed text, or a piece of one), and a vector of them would cost each an
  // allocation of its own.
  class Runs {
  public:
    bool empty() const { return count_ == 0; }
    std::size_t size() const { return count_; }
    const Run* data() const { return items_.data(); }
    const Run* begin() const { return items_.data(); }
    const Run* end() const { return items_.data() + count_; }
    const Run& front() const { return items_.front(); }
    const Run& operator[](std::size_t at) const { return items_[at]; }
    void push_back(Run run) {
      assert(count_ < MAX_RUNS && "a list holds at most MAX_RUNS runs");
      items_[count_++] = std::move(run);
    }

  private:
    std::array<Run, MAX_RUNS> items_{};
    uint8_t count_ = 0;
  };

public:
  /// A random-access iterator whose elements are `LexToken` values.
  class Iterator {
  public:
    using iterator_category = std::random_access_iterator_tag;
    using value_type = LexToken;
    using difference_type = std::ptrdiff_t;
    using reference = LexToken;
    struct pointer {
      LexToken token;
      const LexToken* operator->() const { return &token; }
    };

    Iterator() = default;
    Iterator(const LexTokenList* list, std::size_t index) : list_(list), index_(index) {}
    LexToken operator*() const { return (*list_)[index_]; }
    pointer operator->() const { return {**this}; }
    LexToken operator[](difference_type by) const { return (*list_)[index_ + by]; }
    Iterator& operator++() { return ++index_, *this; }
    Iterator operator++(int) { return {list_, index_++}; }
    Iterator& operator--() { return --index_, *this; }
    Iterator operator--(int) { return {list_, index_--}; }
    Iterator& operator+=(difference_type by) { return index_ += by, *this; }
    Iterator& operator-=(difference_type by) { return index_ -= by, *this; }
    friend Iterator operator+(Iterator at, difference_type by) { return at += by; }
    friend Iterator operator+(difference_type by, Iterator at) { return at += by; }
    friend Iterator operator-(Iterator at, difference_type by) { return at -= by; }
    friend difference_type operator-(const Iterator& a, const Iterator& b) {
      return static_cast<difference_type>(a.index_) - static_cast<difference_type>(b.index_);
    }
    friend bool operator==(const Iterator& a, const Iterator& b) { return a.index_ == b.index_; }
    friend auto operator<=>(const Iterator& a, const Iterator& b) { return a.index_ <=> b.index_; }

  private:
    const LexTokenList* list_ = nullptr;
    std::size_t index_ = 0;
  };

  LexTokenList() = default;

  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  /// The token at `index`, which must be below `size()`. Inline: passes
  /// read every token this way.
  [[gnu::always_inline]] LexToken operator[](std::size_t index) const {
    if (direct_ != nullptr) [[likely]] {
      const StoredToken& token = direct_[index];
      return {.text = std::string_view(direct_bytes_ + token.range.start,
                                       token.range.end - token.range.start),
              .range = {token.range.start + direct_shift_, token.range.end + direct_shift_},
              .kind = token.kind};
    }
    return spliced_token(index);
  }
  /// The texts of tokens [first, last), which must be a non-empty range
  /// below `size()`, as one view when they were lexed together (always so
  /// in a list that is one run); none when the range joins runs lexed apart.
  /// A view into the list's storage.
  std::optional<std::string_view> adjacent_text(std::size_t first, std::size_t last) const {
    const StoredToken* from = nullptr;
    const StoredToken* to = nullptr;
    const char* bytes = direct_bytes_;
    if (direct_ != nullptr) {
      from = direct_ + first;
      to = direct_ + (last - 1);
    } else {
      const Run* run = runs_.data() + chunk_runs_[first >> CHUNK_SHIFT];
      while (first - run->index >= run->count) ++run;
      if (last - run->index > run->count) return std::nullopt;
      from = run->tokens + (first - run->index);
      to = run->tokens + (last - 1 - run->index);
      bytes = run->bytes;
    }
    // Tokens lexed together cover their text with no gap.
    return std::string_view(bytes + from->range.start, to->range.end - from->range.start);
  }
  /// The tokens of a list that is one run (a lexed text, or a piece of
  /// one: the common case); none for a list joined from runs, which is read
  /// by index instead.
  std::optional<StoredTokens> stored_tokens() const {
    if (direct_ == nullptr) return std::nullopt;
    return StoredTokens({direct_, size_}, direct_bytes_, direct_shift_);
  }
  LexToken front() const { return (*this)[0]; }
  LexToken back() const { return (*this)[size_ - 1]; }
  Iterator begin() const { return {this, 0}; }
  Iterator end() const { return {this, size_}; }

  /// Lists are equal when their tokens are, however they are stored.
  friend bool operator==(const LexTokenList& a, const LexTokenList& b);

private:
  // Tokens are found by chunks of 2^CHUNK_SHIFT indexes.
  static constexpr std::size_t CHUNK_SHIFT = 6;

  // The token at `index` of a list joined from runs; out of line, so the
  // common read of a list that is one run stays small enough to inline.
  LexToken spliced_token(std::size_t index) const;

  friend struct LexTokenListBuilder;
  friend struct LexTokenListText;
  Runs runs_;
  // The tokens of a list that is one run, their block's text and the run's
  // shift (added modulo 2^32: the moved offsets fit 32 bits); null otherwise.
  const StoredToken* direct_ = nullptr;
  const char* direct_bytes_ = nullptr;
  uint32_t direct_shift_ = 0;
  // For any other list, the run that holds the first index of each chunk.
  std::vector<uint8_t> chunk_runs_;
  std::size_t size_ = 0;
};

/// A token list shared between the cache and its readers; immutable.
using SharedLexTokens = std::shared_ptr<const LexTokenList>;

/// The tokens of `text` in `dialect`: from the innermost cache of the
/// calling thread (lexed and stored on a miss), or freshly lexed and not
/// stored when no cache is active. A text inside the text of the largest
/// list the cache was asked for last (a window, or a value, viewed in place
/// in the current text) is read out of that list when it lexes alike there:
/// its bytes are compared, not hashed, nothing is stored, and only its last
/// few tokens are lexed again, to prove that its end reads as it does there.
/// So a pass that looks its whole text up before its windows reads them with
/// neither a lex nor an entry of their own.
SharedLexTokens active_lex_tokens(std::string_view text, StyleDialect dialect);

/// Whether `text` lies inside the caller's copy of the text whose list the
/// innermost cache last handed out whole (the current text), without being
/// all of it: a window of that text, or a value in one. Addresses are
/// compared, not bytes, so the answer is a hint at what is worth keeping,
/// never a proof of what `text` reads; false when no cache is active.
bool lies_inside_current_text(std::string_view text);

/// Tells the innermost cache that the run has moved past `text`: a current
/// text that a pass's output superseded. The executor calls it once it needs
/// the old text's list no more (after `splice_active_lex_cache` from it), and
/// not for an input a pass left in place or that is put back. Drops the
/// entry of `text`, and every entry that no lookup or store has used since
/// the text before it was superseded: what the pass that just ended read
/// stays (the windows it left unchanged, which the next pass reads again),
/// while the windows and values of texts gone by go; so do the entries whose
/// lists read their tokens out of the storage of the list of `text` (the
/// windows a pass read out of it, and those spliced from them), other than
/// the current text's. So a run holds the lists of its live texts, not of
/// every text it went through. Lists that readers hold live on. Without an
/// entry for `text`, only the older entries go; with no cache active,
/// nothing happens.
void release_superseded_lex_text(StyleDialect dialect, std::string_view text);

/// Stores the token list of `new_text` in the innermost cache when it can be
/// spliced from the list of `old_text` (on a miss lexed, or read out of the
/// current text's list when it is a piece of that text, sharing its storage
/// until that text is superseded, and stored) and
/// `spans` (source offsets into `old_text`, generated ones into `new_text`).
/// Stores nothing when no cache is active, a span has no window, the windows
/// cover as much as the new text, or the new tokens could depend on lexer
/// state outside the windows (indented Sass, interpolation, a window whose
/// edge tokens do not come out of the re-lex unchanged, also once it has been
/// moved over a few more unchanged old tokens beside it): the next lookup
/// then lexes the new text in full. Returns whether it stored a list, which
/// then holds the old list's tokens outside the windows.
bool splice_active_lex_cache(StyleDialect dialect, std::string_view old_text,
                             std::string_view new_text,
                             std::span<const TransformProvenanceMutationSpanV0> spans);

}  // namespace zavel_transform_passes::runtime::lex_cache
