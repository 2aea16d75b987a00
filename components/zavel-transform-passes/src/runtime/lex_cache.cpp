#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

#include "base/src/sorted.hpp"
#include "zavel-parser/src/instrumentation.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/pass/mutation_span.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define ZAVEL_LEX_CACHE_AVX2 1
#endif

#include <algorithm>
#include <cassert>
#include <cstddef>
#include <cstring>
#include <deque>
#include <limits>
#include <list>
#include <new>
#include <string>
#include <type_traits>
#include <vector>

namespace zavel_transform_passes::runtime::lex_cache {
namespace {

using zavel_syntax::SyntaxKind;
using zavel_syntax::utf8::is_continuation_byte;

// Texts are looked up by a hash of their dialect, length and a sample of
// their bytes, and told apart by comparing them whole: a lookup reads the
// text once, where a hash of every byte would read it once more. Texts that
// differ only outside the sample share a hash and are still told apart.
constexpr std::size_t HASH_SAMPLES = 64;

std::size_t sampled_text_hash(std::string_view text, StyleDialect dialect) {
  uint64_t hash = (static_cast<uint64_t>(text.size()) << 8) ^ static_cast<uint64_t>(dialect);
  const std::size_t step = std::max<std::size_t>(1, text.size() / HASH_SAMPLES);
  for (std::size_t at = 0; at < text.size(); at += step) {
    hash = (hash ^ static_cast<unsigned char>(text[at])) * 0x100000001b3ULL;
  }
  return static_cast<std::size_t>(hash ^ (hash >> 29));
}

// A cached list, and the text it was made for. The text is kept nowhere
// else: it is read out of the list's own runs of lexed text, after the bytes
// that no token covers (a byte-order mark), so that a lexed text is held
// once and a spliced one not at all.
// The small fields come last, where they share one word: a cache holds an
// entry for every window a pass lexed on its own.
struct CacheEntry {
  std::size_t size = 0;  // of the text
  SharedLexTokens tokens;
  std::string uncovered_prefix;
  std::size_t hash = 0;  // the sampled hash of the text
  // Where the entry stands in the cache's order of use.
  std::list<CacheEntry>::iterator use;
  // The cache's generation when a lookup last read or stored the entry.
  uint64_t last_used = 0;
  uint64_t list_id = 0;  // see `LexTokenLineage::id`
  StyleDialect dialect = StyleDialect::Css;
  // Once a splice asked: whether the text is free of the lexer state that
  // reaches across a whole text.
  std::optional<bool> context_free;
};

// A cache holds the texts it was asked about up to a few times the largest
// of them, dropping the entries read longest ago first. A chain of passes
// asks about each pass's output once and then moves on: kept whole, the
// lists of every intermediate text would stay alive until the execution
// ends, and each pass would lex into fresh memory the system must first
// hand over page by page. Bounded, the memory of lists no reader holds any
// more is reused.
constexpr std::size_t HELD_TEXTS_PER_LARGEST = 4;

// The entries by the sampled hash of their text: open addressing over a
// table of a power of two slots, at most half of them full, so that a lookup
// or a removal reads a slot or two side by side rather than a chain of
// nodes, and a store allocates nothing of its own. A removal moves the later
// slots of its cluster back into the hole, so no slot is ever marked gone.
class EntryIndex {
public:
  // Calls `visit` on the entries under `hash` until one returns true, and
  // gives that entry; null when none does.
  template <class Visit> CacheEntry* find(std::size_t hash, Visit visit) const {
    if (slots_.empty()) return nullptr;
    for (std::size_t at = hash & mask(); slots_[at].entry != nullptr; at = (at + 1) & mask()) {
      if (slots_[at].hash == hash && visit(*slots_[at].entry)) return slots_[at].entry;
    }
    return nullptr;
  }

  void insert(CacheEntry& entry) {
    if (2 * (count_ + 1) > slots_.size()) grow();
    place({entry.hash, &entry});
    ++count_;
  }

  void erase(const CacheEntry& entry) {
    std::size_t hole = entry.hash & mask();
    while (slots_[hole].entry != &entry) {
      assert(slots_[hole].entry != nullptr && "an entry is found under its own hash");
      hole = (hole + 1) & mask();
    }
    for (std::size_t next = (hole + 1) & mask(); slots_[next].entry != nullptr;
         next = (next + 1) & mask()) {
      // A slot whose home lies after the hole (up to the slot) stays.
      const std::size_t home = slots_[next].hash & mask();
      if (((next - home) & mask()) >= ((next - hole) & mask())) {
        slots_[hole] = slots_[next];
        hole = next;
      }
    }
    slots_[hole] = {};
    --count_;
  }

private:
  struct Slot {
    std::size_t hash = 0;
    CacheEntry* entry = nullptr;  // null for an empty slot
  };
  static constexpr std::size_t FIRST_SLOTS = 64;

  std::size_t mask() const { return slots_.size() - 1; }

  void place(Slot slot) {
    std::size_t at = slot.hash & mask();
    while (slots_[at].entry != nullptr) at = (at + 1) & mask();
    slots_[at] = slot;
  }

  void grow() {
    std::vector<Slot> old = std::move(slots_);
    slots_.assign(std::max(FIRST_SLOTS, 2 * old.size()), Slot{});
    for (const Slot& slot : old) {
      if (slot.entry != nullptr) place(slot);
    }
  }

  std::vector<Slot> slots_;
  std::size_t count_ = 0;
};

// A piece of a text, as offsets into it.
struct ProvenPiece {
  uint32_t offset = 0;
  uint32_t size = 0;
  auto operator<=>(const ProvenPiece&) const = default;
};

struct Cache {
  // The entries, the one used longest ago first.
  std::list<CacheEntry> entries;
  EntryIndex index;
  std::size_t held_bytes = 0;    // the sizes of the entries' texts, summed
  std::size_t largest_text = 0;  // the largest text ever stored
  // How many texts the run has moved past: each ends a generation.
  uint64_t generation = 0;
  // The entry of the largest text asked for of late, whose list serves the
  // texts that lie inside it; null when dropped. And where the caller's copy
  // of its text was when a lookup last read or stored it: a text that lies
  // inside that may be a piece of it.
  CacheEntry* anchor = nullptr;
  const char* anchor_seen_at = nullptr;
  // How the list of the last text that became the anchor through a splice
  // was spliced: the id of its list, of the list it came from, and the
  // ranges lexed again. One splice is kept, not one per entry: only the
  // current text's is read.
  uint64_t spliced_list = 0;
  uint64_t spliced_from = 0;
  std::vector<RelexedRange> relexed;
  // The lexer's tokens of the last end of a piece or a window lexed again,
  // kept for the next one: pieces are read and windows spliced by the
  // thousand.
  std::vector<zavel_parser::lex::Token> relexed_end;
  // Where in its run of the anchor's list the last piece ended.
  std::size_t piece_end = 0;
  // The pieces of the list `proven_list` whose end has been proved to lex
  // alike on its own: in order, with where the last look-up found one, and
  // those proved since the last merge, in the order they were asked for
  // (a pass asks for most in order, but not all). The passes read the same
  // windows and values of a sheet one pass after another, and a splice
  // carries the proof of each piece it left alone over to the new list, so
  // that the end of a piece is lexed again once per run rather than once
  // per pass.
  uint64_t proven_list = 0;
  std::vector<ProvenPiece> proven;
  std::size_t proven_near = 0;
  std::vector<ProvenPiece> newly_proven;
};

// The last id given to a stored list on this thread: ids stay apart across
// the nested caches of a thread, so that one is never taken for another's.
thread_local uint64_t LAST_LIST_ID = 0;

// The order of use is also the order of `last_used`: an entry goes to its
// end whenever it is used.
void mark_used(Cache& cache, CacheEntry& entry) {
  cache.entries.splice(cache.entries.end(), cache.entries, entry.use);
  entry.last_used = cache.generation;
}

// The stack of the calling thread's executions; only the innermost cache is
// read or written. A deque, so that a cache never moves.
thread_local std::deque<Cache> ACTIVE_TRANSFORM_LEX_CACHES;

Cache* innermost_cache() {
  return ACTIVE_TRANSFORM_LEX_CACHES.empty() ? nullptr : &ACTIVE_TRANSFORM_LEX_CACHES.back();
}

// The bytes before the first token of `tokens`, the list of `text`.
std::string uncovered_prefix_of(std::string_view text, const LexTokenList& tokens) {
  return std::string(text.substr(0, tokens.empty() ? text.size() : tokens.front().range.start));
}

void drop_entry(Cache& cache, const CacheEntry& entry) {
  if (cache.anchor == &entry) cache.anchor = nullptr;
  // The proofs go with the list they were made in: a run that moves on to a
  // text of its own (after a structural pass) lexes it whole.
  if (cache.proven_list == entry.list_id) {
    cache.proven_list = 0;
    std::vector<ProvenPiece>().swap(cache.proven);
    std::vector<ProvenPiece>().swap(cache.newly_proven);
  }
  cache.held_bytes -= entry.size;
  cache.index.erase(entry);
  cache.entries.erase(entry.use);
}

// Drops the entries used longest ago while the cache holds more than its
// bound; the entry used last always stays.
void drop_least_recent_entries(Cache& cache) {
  const std::size_t bound = HELD_TEXTS_PER_LARGEST * cache.largest_text;
  while (cache.held_bytes > bound && cache.entries.size() > 1) {
    drop_entry(cache, cache.entries.front());
  }
}

CacheEntry& store_entry(Cache& cache, std::string_view text, StyleDialect dialect,
                        SharedLexTokens tokens, std::optional<bool> context_free) {
  std::string prefix = uncovered_prefix_of(text, *tokens);
  CacheEntry& stored =
      cache.entries.emplace_back(CacheEntry{.size = text.size(),
                                            .tokens = std::move(tokens),
                                            .uncovered_prefix = std::move(prefix),
                                            .hash = sampled_text_hash(text, dialect),
                                            .use = {},
                                            .last_used = cache.generation,
                                            .list_id = ++LAST_LIST_ID,
                                            .dialect = dialect,
                                            .context_free = context_free});
  stored.use = std::prev(cache.entries.end());
  cache.index.insert(stored);
  cache.held_bytes += text.size();
  cache.largest_text = std::max(cache.largest_text, text.size());
  drop_least_recent_entries(cache);
  return stored;
}

}  // namespace

// A block, its tokens and its text share one allocation with the count of
// its holders: most lists are short (a window, a value), and an allocation
// for each part cost a lex more than the short lex itself. The tokens, then
// the text and a NUL, follow the block.
struct LexTokenList::Block {
  std::size_t token_count = 0;
  std::size_t size = 0;  // of the text
  // Whether the text holds "#{" or `if(` (see holds_interpolation_or_if_call),
  // found while it was copied: a splice from a lexed text needs to know, and
  // reading the text once more would cost it much of what it saves.
  bool holds_interpolation_or_if_call = false;

  StoredToken* tokens() const {
    return reinterpret_cast<StoredToken*>(const_cast<Block*>(this) + 1);
  }
  char* bytes() const { return reinterpret_cast<char*>(tokens() + token_count); }
  std::string_view text() const { return {bytes(), size}; }
};
// Reads the text of a list out of its runs; the only code besides the
// builder that sees them.
struct LexTokenListText {
  // The first byte of the run's text and the text offset it stands at.
  static uint64_t run_start(const LexTokenList::Run& run) {
    return static_cast<uint64_t>(static_cast<int64_t>(run.tokens[0].range.start) + run.shift);
  }

  // Whether the bytes [from, from + text.size()) of the list's text, all
  // covered by its tokens, read as `text`.
  static bool reads_as(const LexTokenList& list, uint64_t from, std::string_view text) {
    if (text.empty()) return true;
    if (list.runs_.empty()) return false;
    auto run =
        std::upper_bound(list.runs_.begin(), list.runs_.end(), from,
                         [](uint64_t at, const LexTokenList::Run& r) { return at < run_start(r); });
    if (run == list.runs_.begin()) return false;
    for (--run; !text.empty(); ++run) {
      if (run == list.runs_.end()) return false;
      const LexTokenList::StoredToken& last = run->tokens[run->count - 1];
      const uint64_t start = run_start(*run);
      const uint64_t end = static_cast<uint64_t>(static_cast<int64_t>(last.range.end) + run->shift);
      if (start == end) continue;  // a run of empty tokens holds no byte
      if (from < start || from >= end) return false;
      // Tokens lexed together lie side by side in their text.
      const uint64_t length = std::min<uint64_t>(end - from, text.size());
      const char* bytes = run->bytes + run->tokens[0].range.start + (from - start);
      if (std::memcmp(bytes, text.data(), length) != 0) {
        return false;
      }
      from += length;
      text.remove_prefix(length);
    }
    return true;
  }

  // Whether `list` reads any of its tokens out of storage that `other`
  // reads its own out of.
  static bool shares_storage(const LexTokenList& list, const LexTokenList& other) {
    return std::any_of(list.runs_.begin(), list.runs_.end(), [&](const LexTokenList::Run& run) {
      return std::any_of(other.runs_.begin(), other.runs_.end(),
                         [&](const LexTokenList::Run& o) { return o.block == run.block; });
    });
  }

  // The block of a list that is one lexed text whole, or null.
  static const LexTokenList::Block* whole_block(const LexTokenList& list) {
    if (list.runs_.size() != 1) return nullptr;
    const LexTokenList::Run& run = list.runs_.front();
    if (run.shift != 0 || run.first != 0 || run.count != run.block->token_count) return nullptr;
    return run.block.get();
  }
};

namespace {

// Whether the bytes of the entry's text from `from` on read as `text`.
bool entry_reads_as(const CacheEntry& entry, uint64_t from, std::string_view text) {
  if (from > entry.size || text.size() > entry.size - from) return false;
  const std::string_view prefix = entry.uncovered_prefix;
  if (from < prefix.size()) {
    const std::size_t length = std::min<std::size_t>(prefix.size() - from, text.size());
    if (prefix.substr(from, length) != text.substr(0, length)) return false;
    from += length;
    text.remove_prefix(length);
  }
  return LexTokenListText::reads_as(*entry.tokens, from, text);
}

// The entries that may hold `text`: same dialect, size and sampled hash. A
// visit that returns true stops the walk and gives the entry.
template <class Visit>
CacheEntry* visit_candidates(Cache& cache, std::string_view text, StyleDialect dialect,
                             Visit visit) {
  return cache.index.find(sampled_text_hash(text, dialect), [&](CacheEntry& entry) {
    return entry.dialect == dialect && entry.size == text.size() && visit(entry);
  });
}

CacheEntry* find_entry(Cache& cache, std::string_view text, StyleDialect dialect) {
  CacheEntry* found = visit_candidates(cache, text, dialect, [&](const CacheEntry& entry) {
    return entry_reads_as(entry, 0, text);
  });
  if (found != nullptr) mark_used(cache, *found);
  return found;
}

// Notes where the caller holds `text`, the text of `entry`; a text at least
// half as large as the anchor's (the next pass's text, not a window of this
// one) becomes the anchor.
void note_seen(Cache& cache, CacheEntry& entry, std::string_view text) {
  if (cache.anchor == nullptr || text.size() >= cache.anchor->size / 2) {
    cache.anchor = &entry;
    cache.anchor_seen_at = text.data();
  }
}

CacheEntry& lookup_or_lex(Cache& cache, std::string_view text, StyleDialect dialect) {
  CacheEntry* found = find_entry(cache, text, dialect);
  if (found == nullptr) {
    found = &store_entry(
        cache, text, dialect,
        std::make_shared<const LexTokenList>(materialize_lex_tokens(text, dialect)), std::nullopt);
  }
  note_seen(cache, *found, text);
  return *found;
}

uint64_t back_to_boundary(std::string_view text, uint64_t at) {
  while (at > 0 && at < text.size() && is_continuation_byte(text[at])) --at;
  return at;
}

uint64_t forward_to_boundary(std::string_view text, uint64_t at) {
  while (at < text.size() && is_continuation_byte(text[at])) ++at;
  return at;
}

uint64_t saturating_sub(uint64_t a, uint64_t b) { return a > b ? a - b : 0; }

uint64_t saturating_add(uint64_t a, uint64_t b) {
  return b > std::numeric_limits<uint64_t>::max() - a ? std::numeric_limits<uint64_t>::max()
                                                      : a + b;
}

bool same_token_text(const LexToken& a, const LexToken& b) {
  return a.kind == b.kind && a.text == b.text;
}

// Whether `text` holds "#{", or "if(" in any case (the lexer reads the
// branches of an `if(` whose name is "if" under ASCII case folding). Brackets
// are common in style text and these patterns rare, so the scan compares
// sixteen bytes at a time with each byte of the patterns, the bytes before
// it loaded at their offsets, and stops only at a whole match.
bool holds_interpolation_or_if_call(std::string_view text) {
  constexpr char CASE_BIT = 0x20;
  const auto closes_pattern = [&](std::size_t at) {
    const char c = text[at];
    if (c == '{') return at >= 1 && text[at - 1] == '#';
    return c == '(' && at >= 2 && (text[at - 1] | CASE_BIT) == 'f' &&
           (text[at - 2] | CASE_BIT) == 'i';
  };
  std::size_t at = 0;
  for (; at < std::min<std::size_t>(2, text.size()); ++at) {
    if (closes_pattern(at)) return true;
  }
#if defined(__SSE2__)
  const auto equal = [](__m128i bytes, char c) { return _mm_cmpeq_epi8(bytes, _mm_set1_epi8(c)); };
  const auto folded = [&](__m128i bytes, char c) {
    return equal(_mm_or_si128(bytes, _mm_set1_epi8(CASE_BIT)), c);
  };
  for (; at + 16 <= text.size(); at += 16) {
    const auto load = [&](std::size_t from) {
      return _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + from));
    };
    const __m128i here = load(at);
    const __m128i one_back = load(at - 1);
    const __m128i two_back = load(at - 2);
    const __m128i interpolation = _mm_and_si128(equal(here, '{'), equal(one_back, '#'));
    const __m128i if_call = _mm_and_si128(_mm_and_si128(equal(here, '('), folded(one_back, 'f')),
                                          folded(two_back, 'i'));
    if (_mm_movemask_epi8(_mm_or_si128(interpolation, if_call)) != 0) return true;
  }
#endif
  for (; at < text.size(); ++at) {
    if (closes_pattern(at)) return true;
  }
  return false;
}

#if defined(ZAVEL_LEX_CACHE_AVX2)
bool has_avx2() {
  static const bool HAS_AVX2 = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") != 0;
  }();
  return HAS_AVX2;
}

[[gnu::target("avx2")]] inline __m256i load_32(const char* from) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
}

[[gnu::target("avx2")]] inline __m256i equal_32(__m256i bytes, char c) {
  return _mm256_cmpeq_epi8(bytes, _mm256_set1_epi8(c));
}

// The bytes of `here` that may close a pattern, given the bytes before each:
// "{" after "#", or "(" after "f" in any case (the "i" before that is left to
// the exact search).
[[gnu::target("avx2")]] inline __m256i pattern_candidates(__m256i here, __m256i before) {
  const __m256i folded = _mm256_or_si256(before, _mm256_set1_epi8(0x20));
  return _mm256_or_si256(_mm256_and_si256(equal_32(here, '{'), equal_32(before, '#')),
                         _mm256_and_si256(equal_32(here, '('), equal_32(folded, 'f')));
}

// `copy_finding_interpolation_or_if_call` 64 bytes at a time, for a text
// that holds at least one block: the copy and a coarse test share each load,
// and only a block that passes the test is searched exactly.
[[gnu::target("avx2")]] bool copy_finding_interpolation_or_if_call_avx2(std::string_view text,
                                                                        char* out) {
  const char* in = text.data();
  // A pattern closes at its last byte; the blocks start past the first two
  // bytes so that the bytes before each block can be loaded.
  std::size_t at = 2;
  std::memcpy(out, in, at);
  bool found = holds_interpolation_or_if_call(text.substr(0, at));
  for (; !found && at + 64 <= text.size(); at += 64) {
    const __m256i low = load_32(in + at);
    const __m256i high = load_32(in + at + 32);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at), low);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + at + 32), high);
    const __m256i candidates = _mm256_or_si256(pattern_candidates(low, load_32(in + at - 1)),
                                               pattern_candidates(high, load_32(in + at + 31)));
    found = _mm256_testz_si256(candidates, candidates) == 0 &&
            holds_interpolation_or_if_call(text.substr(at - 2, 66));
  }
  if (at < text.size()) std::memcpy(out + at, in + at, text.size() - at);
  return found || holds_interpolation_or_if_call(text.substr(at - 2));
}

// Copies the tokens [0, count) of `from` to `out` with both offsets moved by
// `shift`, modulo 2^32, eight at a time while eight are left, and answers
// how many it copied. Eight tokens are 24 words, three vectors whose
// offsets the shift is added to, their kinds left alone.
[[gnu::target("avx2")]] std::size_t copy_shifted_avx2(const zavel_parser::lex::RangeToken* from,
                                                      std::size_t count, uint32_t shift,
                                                      zavel_parser::lex::RangeToken* out) {
  static_assert(sizeof(zavel_parser::lex::RangeToken) == 3 * sizeof(uint32_t) &&
                    offsetof(zavel_parser::lex::RangeToken, kind) == 8,
                "a stored token is its two offsets, then its kind");
  const auto by = static_cast<int>(shift);
  const __m256i first = _mm256_setr_epi32(by, by, 0, by, by, 0, by, by);
  const __m256i second = _mm256_setr_epi32(0, by, by, 0, by, by, 0, by);
  const __m256i third = _mm256_setr_epi32(by, 0, by, by, 0, by, by, 0);
  std::size_t at = 0;
  for (; at + 8 <= count; at += 8) {
    const auto* in = reinterpret_cast<const __m256i*>(from + at);
    auto* to = reinterpret_cast<__m256i*>(out + at);
    _mm256_storeu_si256(to, _mm256_add_epi32(_mm256_loadu_si256(in), first));
    _mm256_storeu_si256(to + 1, _mm256_add_epi32(_mm256_loadu_si256(in + 1), second));
    _mm256_storeu_si256(to + 2, _mm256_add_epi32(_mm256_loadu_si256(in + 2), third));
  }
  return at;
}
#endif

// Copies `text` to `out` and tells whether it holds "#{" or `if(`, as
// `holds_interpolation_or_if_call` does: with AVX2, at little more than the
// cost of the copy alone.
bool copy_finding_interpolation_or_if_call(std::string_view text, char* out) {
#if defined(ZAVEL_LEX_CACHE_AVX2)
  if (has_avx2() && text.size() >= 66) return copy_finding_interpolation_or_if_call_avx2(text, out);
#endif
  if (!text.empty()) std::memcpy(out, text.data(), text.size());
  return holds_interpolation_or_if_call(text);
}

// Whether no token of `text` depends on lexer state carried from far before
// it: interpolation depth, Less at-names and escapes (which read the
// statement and parenthesis context) and the branch semicolons of `if(`.
// Such state may reach into a window from anywhere in the text, so the whole
// text is searched: far cheaper than the lex the splice saves. Whether it
// holds "#{" or `if(` is given, when known.
bool text_is_context_free(std::string_view text, StyleDialect dialect,
                          bool holds_interpolation_or_if) {
  if (holds_interpolation_or_if) return false;
  if (dialect == StyleDialect::Less) {
    return std::none_of(text.begin(), text.end(), [](char c) {
      return c == '@' || c == '$' || c == '(' || c == ')' || c == '`' || c == '~';
    });
  }
  return true;
}

bool text_is_context_free(std::string_view text, StyleDialect dialect) {
  return text_is_context_free(text, dialect, holds_interpolation_or_if_call(text));
}

// The longest text `text_is_context_free` looks for, less one byte: how far
// an occurrence may reach past the edge of a changed range.
constexpr std::size_t CONTEXT_PATTERN_REACH = 2;

// Whether the new text of a splice is context free, given that the old one
// is and that the texts agree outside the windows: no pattern may meet a
// window's new range.
bool windows_are_context_free(std::string_view new_text, std::span<const RestartWindow> windows,
                              StyleDialect dialect) {
  for (const RestartWindow& window : windows) {
    const uint64_t start =
        window.new_start - std::min<uint64_t>(window.new_start, CONTEXT_PATTERN_REACH);
    const uint64_t end =
        std::min<uint64_t>(window.new_end + CONTEXT_PATTERN_REACH, new_text.size());
    if (!text_is_context_free(new_text.substr(start, end - start), dialect)) return false;
  }
  return true;
}

// How far past a token's end the lexer may look to decide where it ends
// (three code points, ASCII wherever the answer depends on them), with room.
constexpr std::size_t LEXER_LOOKAHEAD_BYTES = 4;
// Bytes whose presence alone ends the token before them, whatever follows:
// no name, number or delimiter goes on into one. "(" does too, except after
// the identifier "url", where what follows it decides the token.
constexpr char ENDS_ANY_TOKEN_BEFORE[] = ":;{})[],\"' \t\n\r\f";

// Whether `token` is the identifier "url": the first byte after its "(" and
// any white space makes it a function or a whole url token.
bool is_url_name(const LexToken& token) {
  return token.kind == SyntaxKind::Ident &&
         zavel_syntax::keyword::CssKeywordText(token.text).equals("url");
}

// Whether `next`, the byte right after `before`, alone ends that token.
bool ends_token_before(const LexToken& before, char next) {
  if (std::string_view(ENDS_ANY_TOKEN_BEFORE).find(next) != std::string_view::npos) return true;
  return next == '(' && !is_url_name(before);
}

// Whether a token of `kind` ends where it does whatever follows its next
// byte: white space and single delimiters.
bool ends_at_next_byte(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::Whitespace:
  case SyntaxKind::Colon:
  case SyntaxKind::Semicolon:
  case SyntaxKind::Comma:
  case SyntaxKind::LeftBrace:
  case SyntaxKind::RightBrace:
  case SyntaxKind::LeftParen:
  case SyntaxKind::RightParen:
  case SyntaxKind::LeftBracket:
  case SyntaxKind::RightBracket:
    return true;
  default:
    return false;
  }
}

// Whether a token before `first` was decided by bytes at `first` further
// on than `LEXER_LOOKAHEAD_BYTES`: a "!" reads the whole "important" after
// it, and "url" reads past its "(" and any white space after that.
bool decided_beyond_lookahead(const LexTokenList& tokens, std::size_t first) {
  std::size_t at = first - 1;
  if (tokens[at].kind == SyntaxKind::Delim && tokens[at].text == "!") return true;
  if (tokens[at].kind == SyntaxKind::Whitespace && at > 0 &&
      tokens[at - 1].kind == SyntaxKind::LeftParen) {
    --at;
  }
  if (tokens[at].kind == SyntaxKind::LeftParen && at > 0) --at;
  return is_url_name(tokens[at]);
}

// Whether `text`, lexed on its own in `dialect` into `lexed` (storage kept
// from call to call), begins with the `count` tokens `token_at` gives, each
// `shift` bytes further on than the lexer puts it; with `whole`, holds
// those and no more.
template <class TokenAt>
bool lexes_into(std::string_view text, StyleDialect dialect, std::size_t count, TokenAt token_at,
                uint64_t shift, bool whole, std::vector<zavel_parser::lex::Token>& lexed) {
  zavel_parser::lex::Tokenizer<> tokenizer(
      text, dialect, nullptr, zavel_parser::lex::SourceStart::Statements, std::move(lexed));
  tokenizer.tokenize();
  lexed = tokenizer.take_tokens();
  if (whole ? lexed.size() != count : lexed.size() < count) return false;
  for (std::size_t at = 0; at < count; ++at) {
    const auto token = token_at(at);
    if (lexed[at].kind != token.kind || lexed[at].range.start + shift != token.range.start ||
        lexed[at].range.end + shift != token.range.end) {
      return false;
    }
  }
  return true;
}

// How far past a token's end the lexer may read to end it, beyond
// "!important", a unicode range or an escape; white space after that is
// read to its end as well, as "url(" reads it.
constexpr uint64_t TAIL_LOOKAHEAD_BYTES = 16;

// The first of the last tokens of `tokens`, the lex of a text of `length`
// bytes on its own, that a lex reading on past the text's end may give
// otherwise: those that end within `TAIL_LOOKAHEAD_BYTES` of it, and those
// before them that one of these decided. `tokens` must not be empty.
std::size_t first_token_read_past_end(const LexTokenList& tokens, uint64_t length) {
  std::size_t from = tokens.size() - 1;
  while (from > 0 && tokens[from - 1].range.end + TAIL_LOOKAHEAD_BYTES > length) --from;
  while (from > 0 && decided_beyond_lookahead(tokens, from)) --from;
  return from;
}

// Whether the last tokens of a window, lexed from its text alone, are also
// those a lex that reads on past its end gives: one near the end may run on
// into the bytes after it, as "U" does into a "+a" that follows. The tokens
// out of reach of the end, and not decided by one in reach, are lexed again
// from the first in reach to a little past the end.
bool window_ends_as_in_new_text(std::string_view new_text, const RestartWindow& window,
                                const LexTokenList& relexed, StyleDialect dialect,
                                std::vector<zavel_parser::lex::Token>& scratch) {
  const std::size_t from = first_token_read_past_end(relexed, window.new_end - window.new_start);
  uint64_t end = std::min<uint64_t>(window.new_end + TAIL_LOOKAHEAD_BYTES, new_text.size());
  while (end < new_text.size() && static_cast<unsigned char>(new_text[end]) < 0x80 &&
         zavel_syntax::utf8::is_white_space(static_cast<unsigned char>(new_text[end]))) {
    ++end;
  }
  const uint64_t start = window.new_start + relexed[from].range.start;
  return lexes_into(
      new_text.substr(start, end - start), dialect, relexed.size() - from,
      [&](std::size_t at) { return relexed[from + at]; }, start - window.new_start, false, scratch);
}

// The index of the first token at or after `from` for which `after` holds;
// `after` must be false for a prefix of the list and true for the rest. The
// search runs out from `from` in steps that double before it halves: the
// answer mostly lies a few tokens on (the end of a window, the gap to the
// next), where a search of the rest of a sheet's list would take its
// logarithm every time.
template <class After>
std::size_t first_token_where(const LexTokenList& tokens, std::size_t from, After after) {
  std::size_t low = from;
  std::size_t high = tokens.size();
  for (std::size_t step = 1; low < high; step *= 2) {
    const std::size_t probe = std::min(low + step - 1, high - 1);
    if (after(tokens[probe])) {
      high = probe;
      break;
    }
    low = probe + 1;
  }
  while (low < high) {
    const std::size_t middle = low + (high - low) / 2;
    if (after(tokens[middle])) {
      high = middle;
    } else {
      low = middle + 1;
    }
  }
  return low;
}

// The indexes of the first and the last old token inside a window; none
// when the window does not begin and end on token boundaries of the old list.
std::optional<std::pair<std::size_t, std::size_t>> window_edge_tokens(const LexTokenList& tokens,
                                                                      const RestartWindow& window) {
  const auto first =
      std::lower_bound(tokens.begin(), tokens.end(), window.old_start,
                       [](const LexToken& t, uint64_t at) { return t.range.start < at; });
  if (first == tokens.end() || first->range.start != window.old_start) return std::nullopt;
  const auto first_index = static_cast<std::size_t>(first - tokens.begin());
  const std::size_t last = first_token_where(
      tokens, first_index, [&](const LexToken& t) { return t.range.end >= window.old_end; });
  if (last == tokens.size() || tokens[last].range.end != window.old_end) return std::nullopt;
  return std::pair(first_index, last);
}

// Whether the text outside the windows is the same in the old entry's text
// and the new text, piece by piece: only then are the old tokens there the
// new text's tokens. The new text is compared with the text the old list was
// made for, so the proof holds whichever entry the splice started from.
// Spans of a line-wise diff whose lines shifted can give windows that are
// not.
bool windows_leave_same_text(const CacheEntry& old, std::string_view new_text,
                             std::span<const RestartWindow> windows) {
  uint64_t old_cursor = 0;
  uint64_t new_cursor = 0;
  const auto same_piece = [&](uint64_t old_end, uint64_t new_end) {
    return old_end >= old_cursor && new_end >= new_cursor &&
           old_end - old_cursor == new_end - new_cursor &&
           entry_reads_as(old, old_cursor, new_text.substr(new_cursor, new_end - new_cursor));
  };
  for (const RestartWindow& window : windows) {
    if (!same_piece(window.old_start, window.new_start)) return false;
    old_cursor = window.old_end;
    new_cursor = window.new_end;
  }
  return same_piece(old.size, new_text.size());
}

// The first bytes of the old text from the start of token `first` on, as
// many as the lexer may look ahead.
std::string lookahead_from(const LexTokenList& tokens, std::size_t first) {
  std::string ahead;
  for (std::size_t at = first; at < tokens.size() && ahead.size() < LEXER_LOOKAHEAD_BYTES; ++at) {
    ahead += tokens[at].text.substr(0, LEXER_LOOKAHEAD_BYTES - ahead.size());
  }
  return ahead;
}

// How the tokens of a window lexed on their own compare with those a full
// lex of the new text gives there.
enum class WindowSplice : uint8_t {
  Exact,
  // The token before the window may end otherwise before the new bytes: the
  // window may begin at an earlier token.
  StartDiffers,
  // The window's last token comes out otherwise: the old list may resume
  // after a later token.
  EndDiffers,
  Differs,
};

// A window's comparison, and for an edge that differs, the indexes of the
// first and the last old token inside the window.
struct WindowCheck {
  WindowSplice splice = WindowSplice::Differs;
  std::size_t first = 0;
  std::size_t last = 0;
};

// Whether the tokens of a window lexed on their own equal those a full lex
// of the new text gives there: the window must begin where the token before
// it still ends, and end with an untouched token (so the old list resumes
// after it).
WindowCheck window_splice(const CacheEntry& old, std::string_view new_text,
                          const RestartWindow& window, const LexTokenList& relexed,
                          StyleDialect dialect, std::vector<zavel_parser::lex::Token>& scratch) {
  const LexTokenList& old_tokens = *old.tokens;
  const auto exact_when = [](bool exact) {
    return WindowCheck{.splice = exact ? WindowSplice::Exact : WindowSplice::Differs};
  };
  if (old_tokens.empty()) {
    return exact_when(window.old_end == old.size && window.new_start == 0 &&
                      window.new_end == new_text.size());
  }
  const std::optional<std::pair<std::size_t, std::size_t>> edges =
      window_edge_tokens(old_tokens, window);
  if (!edges) return {};
  // Named, not bound: older compilers cannot capture a structured binding.
  const std::size_t first = edges->first;
  const std::size_t last = edges->second;
  const auto differs_at = [&](WindowSplice edge) {
    return WindowCheck{.splice = edge, .first = first, .last = last};
  };
  const bool at_text_start = window.old_start == 0 && window.new_start == 0;
  const bool at_text_end = window.old_end == old.size && window.new_end == new_text.size();
  if (relexed.empty()) return exact_when(at_text_start && at_text_end);
  // The token before the window ended where the window starts after looking
  // at the bytes there; it ends there again when those bytes are the same,
  // or when the first of them alone decides it.
  if (!at_text_start) {
    if (first > 0 && decided_beyond_lookahead(old_tokens, first)) {
      return differs_at(WindowSplice::StartDiffers);
    }
    const std::string old_ahead = lookahead_from(old_tokens, first);
    const std::string_view new_ahead = new_text.substr(window.new_start, LEXER_LOOKAHEAD_BYTES);
    const bool same_lookahead =
        old_ahead == new_ahead || (first > 0 && ends_at_next_byte(old_tokens[first - 1].kind)) ||
        (first > 0 && !old_ahead.empty() && !new_ahead.empty() && old_ahead[0] == new_ahead[0] &&
         ends_token_before(old_tokens[first - 1], old_ahead[0]));
    if (!same_lookahead) return differs_at(WindowSplice::StartDiffers);
    if (relexed.front().range.start != 0) return {};
  }
  // The window's last token, lexed at the end of its range, must come out as
  // it was: then the old tokens after it follow it in the new text too.
  if (!at_text_end && (!same_token_text(relexed.back(), old_tokens[last]) ||
                       relexed.back().range.end != window.new_end - window.new_start ||
                       !window_ends_as_in_new_text(new_text, window, relexed, dialect, scratch))) {
    return differs_at(WindowSplice::EndDiffers);
  }
  return {.splice = WindowSplice::Exact};
}

}  // namespace

// Builds a list out of runs of others; the only code that sees their runs.
struct LexTokenListBuilder {
  static constexpr std::size_t MAX_RUNS = LexTokenList::MAX_RUNS;

  LexTokenList list;
  // The runs appended so far, which may be more than a list holds.
  std::vector<LexTokenList::Run> runs;
  bool shift_fails = false;

  // Appends tokens [from, to) of `source` with their offsets moved by `by`.
  void append(const LexTokenList& source, std::size_t from, std::size_t to, int64_t by) {
    if (from >= to) return;
    auto run =
        std::upper_bound(source.runs_.begin(), source.runs_.end(), from,
                         [](std::size_t at, const LexTokenList::Run& r) { return at < r.index; });
    --run;
    for (; from < to; ++run) {
      const std::size_t skip = from - run->index;
      const std::size_t take = std::min<std::size_t>(run->count - skip, to - from);
      const LexTokenList::StoredToken* tokens = run->block->tokens();
      const std::size_t first = run->first + skip;
      const int64_t shift = run->shift + by;
      if (static_cast<int64_t>(tokens[first].range.start) + shift < 0 ||
          static_cast<int64_t>(tokens[first + take - 1].range.end) + shift >
              static_cast<int64_t>(std::numeric_limits<uint32_t>::max())) {
        shift_fails = true;
        return;
      }
      runs.push_back({.block = run->block,
                      .tokens = tokens + first,
                      .bytes = run->bytes,
                      .first = static_cast<uint32_t>(first),
                      .count = static_cast<uint32_t>(take),
                      .shift = shift,
                      .index = list.size_});
      list.size_ += take;
      from += take;
    }
  }

  // The list, as one run over a copy of `text` when it has too many.
  std::optional<LexTokenList> finish(std::string_view text) && {
    if (shift_fails) return std::nullopt;
    if (runs.size() <= MAX_RUNS) {
      for (LexTokenList::Run& run : runs) list.runs_.push_back(std::move(run));
      index_chunks(list);
      return std::move(list);
    }
    // A splice of many windows copies every token, and this is most of its
    // cost.
    return std::move(*this).copied(text);
  }

  // The list as one run over a copy of `text`, holding none of the blocks
  // it was built from.
  LexTokenList copied(std::string_view text) && {
    auto block = block_of(text, list.size_);
    LexTokenList::StoredToken* out = block->tokens();
    for (const LexTokenList::Run& run : runs) {
      // `append` proved every moved offset fits 32 bits, so the shift is
      // added modulo 2^32.
      copy_shifted(run.tokens, run.count, static_cast<uint32_t>(run.shift), out);
      out += run.count;
    }
    return one_run(std::move(block));
  }

  // Copies `count` tokens to `out` with both offsets moved by `shift`,
  // modulo 2^32: with AVX2 eight at a time, then four at a time in twelve
  // words, three vectors whose offsets the shift is added to, their kinds
  // left alone.
  static void copy_shifted(const LexTokenList::StoredToken* from, std::size_t count, uint32_t shift,
                           LexTokenList::StoredToken* out) {
    std::size_t at = 0;
#if defined(ZAVEL_LEX_CACHE_AVX2)
    if (has_avx2()) at = copy_shifted_avx2(from, count, shift, out);
#endif
#if defined(__SSE2__)
    static_assert(offsetof(LexTokenList::StoredToken, kind) == 8,
                  "a stored token is its two offsets, then its kind");
    const auto by = static_cast<int>(shift);
    const __m128i first = _mm_setr_epi32(by, by, 0, by);
    const __m128i second = _mm_setr_epi32(by, 0, by, by);
    const __m128i third = _mm_setr_epi32(0, by, by, 0);
    // The three written out: as a loop over an array of them, the compiler
    // kept them in memory and looped, which cost twice the instructions.
    for (; at + 4 <= count; at += 4) {
      const auto* in = reinterpret_cast<const __m128i*>(from + at);
      auto* to = reinterpret_cast<__m128i*>(out + at);
      _mm_storeu_si128(to, _mm_add_epi32(_mm_loadu_si128(in), first));
      _mm_storeu_si128(to + 1, _mm_add_epi32(_mm_loadu_si128(in + 1), second));
      _mm_storeu_si128(to + 2, _mm_add_epi32(_mm_loadu_si128(in + 2), third));
    }
#endif
    for (; at < count; ++at) {
      const LexTokenList::StoredToken& token = from[at];
      out[at] = {.range = {token.range.start + shift, token.range.end + shift}, .kind = token.kind};
    }
  }

  // Fills the chunk index of `list`, or its direct tokens when it is one run.
  static void index_chunks(LexTokenList& list) {
    static_assert(MAX_RUNS <= std::numeric_limits<uint8_t>::max(),
                  "a chunk names its run in one byte");
    if (list.runs_.empty()) return;
    if (list.runs_.size() == 1) {
      const LexTokenList::Run& run = list.runs_.front();
      list.direct_ = run.tokens;
      list.direct_bytes_ = run.bytes;
      list.direct_shift_ = static_cast<uint32_t>(run.shift);
      return;
    }
    const std::size_t chunks = ((list.size_ - 1) >> LexTokenList::CHUNK_SHIFT) + 1;
    list.chunk_runs_.resize(chunks);
    std::size_t run = 0;
    for (std::size_t chunk = 0; chunk < chunks; ++chunk) {
      const std::size_t first = chunk << LexTokenList::CHUNK_SHIFT;
      while (first - list.runs_[run].index >= list.runs_[run].count) ++run;
      list.chunk_runs_[chunk] = static_cast<uint8_t>(run);
    }
  }

  // Writes bytes [offset, offset + length) of the text of `list` into `out`,
  // an empty list, as a list of their own sharing its tokens, and gives true,
  // when one run holds them and they begin and end on its token edges; false
  // otherwise, and then `out` is to be dropped. The caller makes `out` where
  // the piece is to live (a shared list): pieces are read by the thousand,
  // and moving a list costs more than reading one out. `end_proven` says
  // whether their end needs no check: they end the text, or a check of the
  // same bytes in this list or one it was spliced from held. The text must
  // lex as the list's does from any token edge on (no state from before it,
  // as `text_is_context_free` finds). Then the piece lexed on its own reads
  // the tokens the list holds, up to the ones that end so near the piece's
  // end that the lexer looked past it: those are lexed again (into
  // `relexed_end`) and must come out as they are. `near` is the index in its
  // run of the token the last piece ended with, where the search for this
  // one starts, and is moved to this one's end.
  static bool piece(const LexTokenList& list, uint64_t offset, uint64_t length, bool end_proven,
                    StyleDialect dialect, std::vector<zavel_parser::lex::Token>& relexed_end,
                    std::size_t& near, LexTokenList& out) {
    using StoredToken = LexTokenList::StoredToken;
    auto run = std::upper_bound(list.runs_.begin(), list.runs_.end(), offset,
                                [](uint64_t at, const LexTokenList::Run& r) {
                                  return at < LexTokenListText::run_start(r);
                                });
    if (run == list.runs_.begin()) return false;
    --run;
    // In the block's own offsets.
    const auto start = static_cast<uint64_t>(static_cast<int64_t>(offset) - run->shift);
    const uint64_t end = start + length;
    const StoredToken* const tokens_end = run->tokens + run->count;
    const std::span<const StoredToken> tokens(run->tokens, run->count);
    const StoredToken* first =
        run->tokens + base::first_where_near(tokens, near, [start](const StoredToken& t) {
          return t.range.start >= start;
        });
    if (first == tokens_end || first->range.start != start) return false;
    const StoredToken* last =
        first + base::first_where_near(std::span(first, tokens_end), 0,
                                       [end](const StoredToken& t) { return t.range.end >= end; });
    if (last == tokens_end || last->range.end != end) return false;
    near = static_cast<std::size_t>(last - run->tokens);
    const auto count = static_cast<std::size_t>(last + 1 - first);
    out.runs_.push_back({.block = run->block,
                         .tokens = first,
                         .bytes = run->bytes,
                         .first = run->first + static_cast<uint32_t>(first - run->tokens),
                         .count = static_cast<uint32_t>(count),
                         .shift = -static_cast<int64_t>(start),
                         .index = 0});
    out.size_ = count;
    index_chunks(out);
    if (end_proven) return true;
    // The tokens a window's end is checked over: the lexer may have read
    // past the piece's end to end them.
    const std::size_t from = first_token_read_past_end(out, length);
    const uint32_t tail = out[from].range.start;
    return lexes_into(
        std::string_view(run->bytes + start + tail, length - tail), dialect, out.size() - from,
        [&](std::size_t at) { return out[from + at]; }, tail, true, relexed_end);
  }

  // Storage for a block with room for `token_capacity` tokens and a text of
  // `text_size` bytes; nothing in it is written yet.
  static std::shared_ptr<uint64_t[]> block_storage(std::size_t token_capacity,
                                                   std::size_t text_size) {
    static_assert(alignof(LexTokenList::Block) <= alignof(uint64_t),
                  "a block is made in storage of 64-bit words");
    const std::size_t bytes_needed = sizeof(LexTokenList::Block) +
                                     token_capacity * sizeof(LexTokenList::StoredToken) +
                                     text_size + 1;
    return std::make_shared_for_overwrite<uint64_t[]>((bytes_needed + sizeof(uint64_t) - 1) /
                                                      sizeof(uint64_t));
  }

  // Where the tokens of a block made in `storage` go.
  static LexTokenList::StoredToken* block_tokens(const std::shared_ptr<uint64_t[]>& storage) {
    return reinterpret_cast<LexTokenList::StoredToken*>(
        reinterpret_cast<LexTokenList::Block*>(storage.get()) + 1);
  }

  // The block made in `storage`, which has room for `token_count` tokens,
  // written or to be written, and then a copy of `text`.
  static std::shared_ptr<LexTokenList::Block>
  place_block(std::shared_ptr<uint64_t[]> storage, std::string_view text, std::size_t token_count) {
    static_assert(std::is_trivially_destructible_v<LexTokenList::Block>,
                  "a block ends with the storage it is made in");
    auto* made =
        new (storage.get()) LexTokenList::Block{.token_count = token_count, .size = text.size()};
    std::shared_ptr<LexTokenList::Block> block(std::move(storage), made);
    char* bytes = block->bytes();
    block->holds_interpolation_or_if_call = copy_finding_interpolation_or_if_call(text, bytes);
    bytes[text.size()] = '\0';
    return block;
  }

  // A block holding a copy of `text` and room for `token_count` tokens, not
  // written yet.
  static std::shared_ptr<LexTokenList::Block> block_of(std::string_view text,
                                                       std::size_t token_count) {
    return place_block(block_storage(token_count, text.size()), text, token_count);
  }

  // The storage of a block that the lexer writes its tokens into, grown as
  // it asks; the text goes in after the tokens, once their count is known.
  // The room the lexer asked for beyond its tokens stays unused past the
  // text (on a large text, about an eighth of them, as its estimate holds):
  // a copy to a block of the exact size would cost what writing in place
  // saves.
  struct LexedBlock {
    std::shared_ptr<uint64_t[]> storage;
    std::size_t text_size = 0;

    static zavel_parser::lex::RangeToken* grow(void* owner, zavel_parser::lex::RangeToken* tokens,
                                               std::size_t made, std::size_t capacity) {
      auto& lexed = *static_cast<LexedBlock*>(owner);
      std::shared_ptr<uint64_t[]> grown = block_storage(capacity, lexed.text_size);
      LexTokenList::StoredToken* moved = block_tokens(grown);
      if (made > 0) std::memcpy(moved, tokens, made * sizeof(LexTokenList::StoredToken));
      lexed.storage = std::move(grown);
      return moved;
    }
  };

  // The tokens of `text`, lexed straight into the block of the one run of
  // the list.
  static LexTokenList lexed(std::string_view text, StyleDialect dialect) {
    LexedBlock lexed{.storage = nullptr, .text_size = text.size()};
    zavel_parser::lex::Tokenizer<zavel_parser::extension::BuiltinDialectExtension,
                                 zavel_parser::lex::RangeTokenSink>
        tokenizer(text, dialect, nullptr, zavel_parser::lex::SourceStart::Statements,
                  zavel_parser::lex::RangeTokenSink(&lexed, &LexedBlock::grow));
    tokenizer.tokenize();
    const std::size_t count = tokenizer.tokens().size();
    zavel_parser::instrumentation::record_call(zavel_parser::instrumentation::LEX_INSTRUMENTATION,
                                               count);
    // The tokenizer reserves room before its first token, so there is
    // storage even for an empty text.
    assert(lexed.storage != nullptr && "the tokenizer reserves before it writes");
    return one_run(place_block(std::move(lexed.storage), text, count));
  }

  // The tokens a parse of `text` read, copied into the block of the one run
  // of the list.
  static LexTokenList parsed(std::string_view text,
                             std::span<const zavel_parser::parse::SyntaxTokenView> views) {
    std::shared_ptr<LexTokenList::Block> block = block_of(text, views.size());
    std::ranges::transform(
        views, block->tokens(), [](const zavel_parser::parse::SyntaxTokenView& view) {
          return LexTokenList::StoredToken{.range = {view.start, view.end}, .kind = view.kind};
        });
    return one_run(std::move(block));
  }

  static LexTokenList one_run(std::shared_ptr<const LexTokenList::Block> block) {
    LexTokenList list;
    list.size_ = block->token_count;
    if (list.size_ > 0) {
      const LexTokenList::StoredToken* tokens = block->tokens();
      const char* bytes = block->bytes();
      list.runs_.push_back({.block = std::move(block),
                            .tokens = tokens,
                            .bytes = bytes,
                            .first = 0,
                            .count = static_cast<uint32_t>(list.size_),
                            .shift = 0,
                            .index = 0});
      list.direct_ = tokens;
      list.direct_bytes_ = bytes;
    }
    return list;
  }
};

LexToken LexTokenList::spliced_token(std::size_t index) const {
  const Run* run = runs_.data() + chunk_runs_[index >> CHUNK_SHIFT];
  while (index - run->index >= run->count) ++run;
  const StoredToken& token = run->tokens[index - run->index];
  return {.text =
              std::string_view(run->bytes + token.range.start, token.range.end - token.range.start),
          .range = {static_cast<uint32_t>(token.range.start + run->shift),
                    static_cast<uint32_t>(token.range.end + run->shift)},
          .kind = token.kind};
}

bool operator==(const LexTokenList& a, const LexTokenList& b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin());
}

namespace {

// Whether no token of the entry's text depends on lexer state carried from
// far before it, found once per entry.
bool entry_is_context_free(CacheEntry& entry, StyleDialect dialect) {
  if (!entry.context_free) {
    // Only a lexed entry has no answer yet, and its list is one lexed text,
    // whose copy already looked for "#{" and `if(`.
    const auto* block = LexTokenListText::whole_block(*entry.tokens);
    entry.context_free =
        block != nullptr &&
        text_is_context_free(block->text(), dialect, block->holds_interpolation_or_if_call);
  }
  return *entry.context_free;
}

// Merges the pieces proved since the last merge into the ordered ones.
void merge_newly_proven_pieces(Cache& cache) {
  std::vector<ProvenPiece>& proven = cache.proven;
  std::vector<ProvenPiece>& added = cache.newly_proven;
  // Merged in place from the back: the proofs added are few beside those
  // carried, and a merge into new storage would hold both at once.
  std::sort(added.begin(), added.end());
  added.erase(std::unique(added.begin(), added.end()), added.end());
  std::size_t from_proven = proven.size();
  std::size_t from_added = added.size();
  proven.resize(proven.size() + added.size());
  for (std::size_t out = proven.size(); from_added > 0;) {
    const bool take_added = from_proven == 0 || proven[from_proven - 1] < added[from_added - 1];
    proven[--out] = take_added ? added[--from_added] : proven[--from_proven];
  }
  added.clear();
}

// Where `text` starts in the caller's copy of the anchor's text when it
// lies inside that copy and is not all of it; none otherwise. Addresses as
// numbers: the copy may be gone, and then `text` lies inside it only by
// chance, so the answer tells where to look, not what the bytes read.
std::optional<uint64_t> offset_inside_anchor(const Cache& cache, std::string_view text) {
  const CacheEntry* anchor = cache.anchor;
  if (anchor == nullptr) return std::nullopt;
  const auto at = reinterpret_cast<std::uintptr_t>(text.data());
  const auto base = reinterpret_cast<std::uintptr_t>(cache.anchor_seen_at);
  if (at < base || at - base > anchor->size || text.size() > anchor->size - (at - base) ||
      text.size() == anchor->size) {
    return std::nullopt;
  }
  return at - base;
}

// The list of `text`, a piece of the anchor's text where the caller holds
// that, read out of the anchor's list; null when `text` lies elsewhere,
// reads otherwise, or may lex otherwise on its own.
SharedLexTokens tokens_inside_anchor(Cache& cache, std::string_view text, StyleDialect dialect) {
  CacheEntry* anchor = cache.anchor;
  if (anchor == nullptr || text.empty() || anchor->dialect != dialect) return nullptr;
  const std::optional<uint64_t> inside = offset_inside_anchor(cache, text);
  if (!inside) return nullptr;
  const uint64_t offset = *inside;
  // Line breaks carry the indentation state of the whole sheet, and a byte
  // order mark is skipped at the start of a text only.
  if (dialect == StyleDialect::Sass || text.starts_with("\xEF\xBB\xBF") ||
      !entry_reads_as(*anchor, offset, text) || !entry_is_context_free(*anchor, dialect)) {
    return nullptr;
  }
  const ProvenPiece wanted{static_cast<uint32_t>(offset), static_cast<uint32_t>(text.size())};
  if (cache.proven_list != anchor->list_id) {
    cache.proven_list = anchor->list_id;
    cache.proven.clear();
    cache.newly_proven.clear();
    cache.proven_near = 0;
  }
  // Merged once they are half as many as those merged before: a pass that
  // reads a text again finds what it proved, for a merge of every piece a
  // few times over.
  if (2 * cache.newly_proven.size() > cache.proven.size()) merge_newly_proven_pieces(cache);
  const ProvenPiece* const proven_end = cache.proven.data() + cache.proven.size();
  const ProvenPiece* found =
      cache.proven.data() +
      base::first_where_near(std::span<const ProvenPiece>(cache.proven), cache.proven_near,
                             [&](const ProvenPiece& piece) { return piece >= wanted; });
  const bool proven = found != proven_end && *found == wanted;
  auto piece = std::make_shared<LexTokenList>();
  const bool read = LexTokenListBuilder::piece(*anchor->tokens, offset, text.size(),
                                               proven || offset + text.size() == anchor->size,
                                               dialect, cache.relexed_end, cache.piece_end, *piece);
  if (read && !proven) cache.newly_proven.push_back(wanted);
  cache.proven_near = static_cast<std::size_t>(found - cache.proven.data());
  if (!read) return nullptr;
  return piece;
}

// Carries the proofs of the pieces of the spliced list `from` that `windows`
// (its splice, in order) leave alone over to the list `to`, moved.
void carry_proven_pieces(Cache& cache, uint64_t from, uint64_t to,
                         std::span<const RestartWindow> windows) {
  if (cache.proven_list != from) return;
  cache.proven_list = to;
  cache.proven_near = 0;
  merge_newly_proven_pieces(cache);
  // Let go of the room the pass grew them to: the run holds the most memory
  // in the structural passes between text-local ones, while these are kept.
  std::vector<ProvenPiece>().swap(cache.newly_proven);
  std::size_t kept = 0;
  std::size_t next = 0;  // the first window that does not end before the piece
  int64_t delta = 0;     // of the windows before it
  for (const ProvenPiece piece : cache.proven) {
    while (next < windows.size() && windows[next].old_end <= piece.offset) {
      delta =
          static_cast<int64_t>(windows[next].new_end) - static_cast<int64_t>(windows[next].old_end);
      ++next;
    }
    if (next < windows.size() && windows[next].old_start < uint64_t{piece.offset} + piece.size) {
      continue;  // lexed again
    }
    cache.proven[kept++] = {static_cast<uint32_t>(piece.offset + delta), piece.size};
  }
  cache.proven.resize(kept);
  cache.proven.shrink_to_fit();
}

// The entry of `text`, which the run has moved past. After a splice that
// is mostly the entry the current text's list was spliced from: a splice
// starts from an entry that may hold its old text (same size and sampled
// bytes) and proves the new text against that entry's, so the run has moved
// past that entry, which is taken without reading `text` whole again. Any
// other is found by its bytes.
CacheEntry* superseded_entry(Cache& cache, std::string_view text, StyleDialect dialect) {
  if (cache.anchor != nullptr && cache.spliced_list == cache.anchor->list_id) {
    const uint64_t spliced_from = cache.spliced_from;
    CacheEntry* origin = visit_candidates(cache, text, dialect, [&](const CacheEntry& entry) {
      return entry.list_id == spliced_from;
    });
    if (origin != nullptr) return origin;
  }
  return find_entry(cache, text, dialect);
}

// The splice itself, with the tokens of each window's new range (lexed on
// their own, offsets from the window's new start) given.
std::optional<LexTokenList> splice_relexed_windows(std::string_view new_text,
                                                   const LexTokenList& old_tokens,
                                                   std::span<const RestartWindow> windows,
                                                   std::span<const LexTokenList> relexed) {
  LexTokenListBuilder builder;
  // Old tokens start in order, so every gap is one range of indexes.
  std::size_t next = 0;
  uint64_t cursor = 0;
  int64_t delta = 0;
  const auto starts_at = [&](uint64_t at) {
    return first_token_where(old_tokens, next,
                             [at](const LexToken& token) { return token.range.start >= at; });
  };
  for (std::size_t w = 0; w < windows.size(); ++w) {
    const RestartWindow& window = windows[w];
    next = starts_at(cursor);
    const std::size_t gap_end = first_token_where(old_tokens, next, [&](const LexToken& token) {
      return token.range.end > window.old_start;
    });
    builder.append(old_tokens, next, gap_end, delta);
    next = gap_end;
    builder.append(relexed[w], 0, relexed[w].size(), static_cast<int64_t>(window.new_start));
    cursor = window.old_end;
    delta = static_cast<int64_t>(window.new_end) - static_cast<int64_t>(window.old_end);
  }
  next = starts_at(cursor);
  builder.append(old_tokens, next, old_tokens.size(), delta);
  return std::move(builder).finish(new_text);
}

}  // namespace

LexTokenList materialize_lex_tokens(std::string_view text, StyleDialect dialect) {
  return LexTokenListBuilder::lexed(text, dialect);
}

TransformLexCacheScope::TransformLexCacheScope() { ACTIVE_TRANSFORM_LEX_CACHES.emplace_back(); }

TransformLexCacheScope::~TransformLexCacheScope() { ACTIVE_TRANSFORM_LEX_CACHES.pop_back(); }

SharedLexTokens active_lex_tokens(std::string_view text, StyleDialect dialect) {
  Cache* cache = innermost_cache();
  if (cache == nullptr) {
    return std::make_shared<const LexTokenList>(materialize_lex_tokens(text, dialect));
  }
  if (SharedLexTokens piece = tokens_inside_anchor(*cache, text, dialect)) return piece;
  return lookup_or_lex(*cache, text, dialect).tokens;
}

bool lies_inside_current_text(std::string_view text) {
  const Cache* cache = innermost_cache();
  return cache != nullptr && offset_inside_anchor(*cache, text).has_value();
}

void adopt_parsed_lex_tokens(std::string_view text, StyleDialect dialect,
                             std::span<const zavel_parser::parse::SyntaxTokenView> parsed_tokens) {
  Cache* cache = innermost_cache();
  if (cache == nullptr || find_entry(*cache, text, dialect) != nullptr) return;
  store_entry(
      *cache, text, dialect,
      std::make_shared<const LexTokenList>(LexTokenListBuilder::parsed(text, parsed_tokens)),
      std::nullopt);
}

SharedLexTokens cached_lex_tokens(std::string_view text, StyleDialect dialect) {
  Cache* cache = innermost_cache();
  if (cache == nullptr) return nullptr;
  const CacheEntry* found = find_entry(*cache, text, dialect);
  return found == nullptr ? nullptr : found->tokens;
}

std::optional<LexTokenLineage> lex_token_lineage(const LexTokenList& tokens) {
  const Cache* cache = innermost_cache();
  if (cache == nullptr || cache->anchor == nullptr || cache->anchor->tokens.get() != &tokens) {
    return std::nullopt;
  }
  const uint64_t id = cache->anchor->list_id;
  if (cache->spliced_list != id) return LexTokenLineage{.id = id};
  return LexTokenLineage{.id = id, .spliced_from = cache->spliced_from, .relexed = cache->relexed};
}

void release_superseded_lex_text(StyleDialect dialect, std::string_view text) {
  Cache* cache = innermost_cache();
  if (cache == nullptr) return;
  // The lexer's room for the ends lexed again is grown by the longest one a
  // pass met, and the pass that ends no longer needs it.
  std::vector<zavel_parser::lex::Token>().swap(cache->relexed_end);
  if (const CacheEntry* superseded = superseded_entry(*cache, text, dialect)) {
    const SharedLexTokens tokens = superseded->tokens;
    drop_entry(*cache, *superseded);
    // The windows the pass read out of the text's list, and those it made
    // from them, share its storage: they would keep it alive beside the next
    // text's list, and the next pass reads its windows out of that one.
    for (auto entry = cache->entries.begin(); entry != cache->entries.end();) {
      const CacheEntry& held = *entry++;
      if (&held != cache->anchor && LexTokenListText::shares_storage(*held.tokens, *tokens)) {
        drop_entry(*cache, held);
      }
    }
  }
  ++cache->generation;
  // What the pass that ended read is what the next one reads again (the
  // windows it left unchanged); anything older belongs to texts gone by.
  while (!cache->entries.empty() && cache->entries.front().last_used + 1 < cache->generation) {
    drop_entry(*cache, cache->entries.front());
  }
}

std::optional<RestartWindow>
restart_window_for_mutation_span(std::string_view old_text, std::string_view new_text,
                                 const LexTokenList& old_tokens,
                                 const TransformProvenanceMutationSpanV0& span) {
  const uint64_t old_len = old_text.size();
  const uint64_t new_len = new_text.size();
  const uint64_t ss = std::min(span.source_span_start, old_len);
  const uint64_t se = std::min(span.source_span_end, old_len);
  const uint64_t gs = std::min(span.generated_span_start, new_len);
  const uint64_t ge = std::min(span.generated_span_end, new_len);
  if (span.source_span_end < ss || span.generated_span_end < gs) return std::nullopt;

  uint64_t a = 0;
  uint64_t b = old_len;
  if (!old_tokens.empty()) {
    const std::size_t count = old_tokens.size();
    // Tokens cover the text in order, so starts and ends are both sorted.
    const auto first_it =
        std::upper_bound(old_tokens.begin(), old_tokens.end(), ss,
                         [](uint64_t at, const LexToken& t) { return t.range.end > at; });
    const std::size_t first = first_it == old_tokens.end()
                                  ? count - 1
                                  : static_cast<std::size_t>(first_it - old_tokens.begin());
    const auto after_it =
        std::lower_bound(old_tokens.begin(), old_tokens.end(), se,
                         [](const LexToken& t, uint64_t at) { return t.range.start < at; });
    const std::size_t after = after_it == old_tokens.begin()
                                  ? first + 1
                                  : static_cast<std::size_t>(after_it - old_tokens.begin());
    const LexToken start_token = old_tokens[first > 0 ? first - 1 : 0];
    const LexToken end_token = old_tokens[std::min(after, count - 1)];
    a = std::min<uint64_t>(start_token.range.start, old_len);
    if (a != 0) a = back_to_boundary(old_text, a);
    b = std::min<uint64_t>(end_token.range.end, old_len);
    if (end_token.range.end < old_len && b != 0) b = forward_to_boundary(old_text, b);
  }
  const uint64_t prefix = saturating_sub(ss, a);
  const uint64_t suffix = saturating_sub(b, se);
  const uint64_t x = gs > prefix ? back_to_boundary(new_text, gs - prefix) : 0;
  const uint64_t y0 = saturating_add(ge, suffix);
  uint64_t y = std::min(y0, new_len);
  if (y0 < new_len && y != 0) y = forward_to_boundary(new_text, y);
  if (x > y) return std::nullopt;
  return RestartWindow{a, b, x, y};
}

std::optional<std::vector<RestartWindow>>
restart_windows_for_mutation_spans(std::string_view old_text, std::string_view new_text,
                                   const LexTokenList& old_tokens,
                                   std::span<const TransformProvenanceMutationSpanV0> spans) {
  std::vector<RestartWindow> windows;
  windows.reserve(spans.size());
  for (const TransformProvenanceMutationSpanV0& span : spans) {
    std::optional<RestartWindow> window =
        restart_window_for_mutation_span(old_text, new_text, old_tokens, span);
    if (!window) return std::nullopt;
    windows.push_back(*window);
  }
  std::stable_sort(windows.begin(), windows.end(),
                   [](const RestartWindow& l, const RestartWindow& r) {
                     return std::pair(l.old_start, l.old_end) < std::pair(r.old_start, r.old_end);
                   });
  std::vector<RestartWindow> merged;
  merged.reserve(windows.size());
  for (const RestartWindow& window : windows) {
    if (merged.empty() ||
        (merged.back().old_end < window.old_start && merged.back().new_end < window.new_start)) {
      merged.push_back(window);
      continue;
    }
    // Both ends come from one window, the later one when it reaches as far:
    // a window widened into the next change maps its end past that change
    // as if the change were not there, and only the next change's window
    // accounts for both.
    RestartWindow& last = merged.back();
    if (window.old_end >= last.old_end) {
      last.old_end = window.old_end;
      last.new_end = std::max(window.new_end, last.new_start);
    }
  }
  return merged;
}

std::optional<LexTokenList> spliced_tokens_for_windows(std::string_view new_text,
                                                       StyleDialect dialect,
                                                       const LexTokenList& old_tokens,
                                                       std::span<const RestartWindow> windows) {
  std::vector<LexTokenList> relexed;
  relexed.reserve(windows.size());
  for (const RestartWindow& window : windows) {
    const uint64_t new_end = std::min<uint64_t>(window.new_end, new_text.size());
    const uint64_t new_start = std::min(window.new_start, new_end);
    relexed.push_back(
        materialize_lex_tokens(new_text.substr(new_start, new_end - new_start), dialect));
  }
  return splice_relexed_windows(new_text, old_tokens, windows, relexed);
}

namespace {

// How many old tokens a window may take in beyond its restart window, on
// either side together, before its splice is given up: each costs a lex of
// the window, and an edge that still reads otherwise after a few is rare.
constexpr int MAX_WINDOW_WIDENINGS = 4;

// Moves the edge of `window` that `check` found to differ over the old
// token beside it, when that token lies within [floor, ceiling) (old
// offsets): the text beside a window is the same in both texts, so both
// ranges grow by its length.
bool widen_window(const LexTokenList& old_tokens, const WindowCheck& check, RestartWindow& window,
                  uint64_t floor, uint64_t ceiling) {
  // Tokens cover the text with no gap, so the token beside an edge token
  // touches the window.
  if (check.splice == WindowSplice::StartDiffers) {
    if (check.first == 0) return false;
    const zavel_parser::lex::TextRange range = old_tokens[check.first - 1].range;
    const uint64_t length = range.end - range.start;
    if (range.start < floor || window.new_start < length) return false;
    window.old_start -= length;
    window.new_start -= length;
    return true;
  }
  assert(check.splice == WindowSplice::EndDiffers && "only an edge that differs widens");
  if (check.last + 1 == old_tokens.size()) return false;
  const zavel_parser::lex::TextRange range = old_tokens[check.last + 1].range;
  if (range.end > ceiling) return false;
  window.old_end += range.end - range.start;
  window.new_end += range.end - range.start;
  return true;
}

// The tokens of the window's new range lexed on their own, when they are
// those the full lex gives there; none otherwise. An edge that may read
// otherwise moves over the old token beyond it, within [floor, ceiling) of
// unchanged old text, and the window is lexed again: a change that removes
// what stood between two runs of white space joins them into one token,
// unlike the old last token of the window; a number whose sign the change
// brought next to it ("scale(-1, 1)" to "scaleX(-1)") runs on; and the token
// before the window may now read with it ("url(" before a string whose
// quotes went, a name before an operator whose first byte the change kept).
std::optional<LexTokenList> relexed_window_tokens(const CacheEntry& old, std::string_view new_text,
                                                  RestartWindow& window, uint64_t floor,
                                                  uint64_t ceiling, StyleDialect dialect,
                                                  std::vector<zavel_parser::lex::Token>& scratch) {
  for (int widened = 0;; ++widened) {
    LexTokenList relexed = materialize_lex_tokens(
        new_text.substr(window.new_start, window.new_end - window.new_start), dialect);
    const WindowCheck check = window_splice(old, new_text, window, relexed, dialect, scratch);
    if (check.splice == WindowSplice::Exact) return relexed;
    if (check.splice == WindowSplice::Differs || widened == MAX_WINDOW_WIDENINGS ||
        !widen_window(*old.tokens, check, window, floor, ceiling)) {
      return std::nullopt;
    }
  }
}

// A list spliced from another, and how.
struct Spliced {
  LexTokenList tokens;
  uint64_t from = 0;                   // the id of the list it was spliced from
  std::vector<RestartWindow> windows;  // lexed again
};

// The list of `new_text` spliced from the entry `old`, whose text is the old
// text or another one of its size; none when the proof does not hold.
std::optional<Spliced> splice_from_entry(CacheEntry& old, StyleDialect dialect,
                                         std::string_view old_text, std::string_view new_text,
                                         std::span<const TransformProvenanceMutationSpanV0> spans,
                                         std::vector<zavel_parser::lex::Token>& tail_tokens) {
  if (!entry_is_context_free(old, dialect)) return std::nullopt;
  std::optional<std::vector<RestartWindow>> windows =
      restart_windows_for_mutation_spans(old_text, new_text, *old.tokens, spans);
  if (!windows) return std::nullopt;
  // The new text is searched only around the windows: outside them it is
  // the old text, which holds none of what is searched for.
  if (!windows_leave_same_text(old, new_text, *windows) ||
      !windows_are_context_free(new_text, *windows, dialect)) {
    return std::nullopt;
  }
  uint64_t relexed_bytes = 0;
  for (const RestartWindow& window : *windows) relexed_bytes += window.new_end - window.new_start;
  if (relexed_bytes >= new_text.size()) return std::nullopt;
  std::vector<LexTokenList> relexed;
  relexed.reserve(windows->size());
  for (std::size_t at = 0; at < windows->size(); ++at) {
    // A window widens over unchanged text only, up to the windows beside it.
    const uint64_t floor = at > 0 ? (*windows)[at - 1].old_end : 0;
    const uint64_t ceiling = at + 1 < windows->size() ? (*windows)[at + 1].old_start : old.size;
    std::optional<LexTokenList> tokens =
        relexed_window_tokens(old, new_text, (*windows)[at], floor, ceiling, dialect, tail_tokens);
    if (!tokens) return std::nullopt;
    relexed.push_back(std::move(*tokens));
  }
  std::optional<LexTokenList> spliced =
      splice_relexed_windows(new_text, *old.tokens, *windows, relexed);
  if (!spliced) return std::nullopt;
  return Spliced{
      .tokens = std::move(*spliced), .from = old.list_id, .windows = std::move(*windows)};
}

}  // namespace

bool splice_active_lex_cache(StyleDialect dialect, std::string_view old_text,
                             std::string_view new_text,
                             std::span<const TransformProvenanceMutationSpanV0> spans) {
  Cache* cache = innermost_cache();
  if (cache == nullptr) return false;
  // The new list is proved against the text of the entry it is spliced
  // from, so the entries that may hold the old text are taken without
  // reading that text whole: one that holds another text of the same size
  // and sample only fails the proof.
  const auto any = [](const CacheEntry&) { return true; };
  const bool old_candidate = visit_candidates(*cache, old_text, dialect, any) != nullptr;
  if (!old_candidate) {
    // A window of the text the pass reads is read out of that text's list,
    // as the pass read it, rather than lexed again, and shares its storage
    // (until the text is superseded); a piece of a context free text is
    // context free.
    SharedLexTokens piece = tokens_inside_anchor(*cache, old_text, dialect);
    const std::optional<bool> context_free =
        piece ? std::optional<bool>(true) : std::optional<bool>();
    if (!piece) {
      piece = std::make_shared<const LexTokenList>(materialize_lex_tokens(old_text, dialect));
    }
    store_entry(*cache, old_text, dialect, std::move(piece), context_free);
  }
  // Line breaks carry the indentation state of the whole sheet.
  if (dialect == StyleDialect::Sass) return false;
  // A text already cached keeps its list, which is exact.
  if (find_entry(*cache, new_text, dialect) != nullptr) return false;
  std::optional<Spliced> spliced;
  visit_candidates(*cache, old_text, dialect, [&](CacheEntry& entry) {
    spliced = splice_from_entry(entry, dialect, old_text, new_text, spans, cache->relexed_end);
    return spliced.has_value();
  });
  if (!spliced && old_candidate && find_entry(*cache, old_text, dialect) == nullptr) {
    // Every entry tried holds another text: the old text is lexed, and the
    // splice starts from it.
    CacheEntry& old =
        store_entry(*cache, old_text, dialect,
                    std::make_shared<const LexTokenList>(materialize_lex_tokens(old_text, dialect)),
                    std::nullopt);
    spliced = splice_from_entry(old, dialect, old_text, new_text, spans, cache->relexed_end);
  }
  if (!spliced) return false;
  CacheEntry& stored =
      store_entry(*cache, new_text, dialect,
                  std::make_shared<const LexTokenList>(std::move(spliced->tokens)), true);
  note_seen(*cache, stored, new_text);
  if (cache->anchor == &stored &&
      std::max(old_text.size(), new_text.size()) <= std::numeric_limits<uint32_t>::max()) {
    cache->spliced_list = stored.list_id;
    cache->spliced_from = spliced->from;
    // Sized exactly, and not kept at the size of a larger splice before it:
    // the ranges are held through the passes in between.
    std::vector<RelexedRange> relexed;
    relexed.reserve(spliced->windows.size());
    for (const RestartWindow& window : spliced->windows) {
      relexed.push_back({.old_start = static_cast<uint32_t>(window.old_start),
                         .old_end = static_cast<uint32_t>(window.old_end),
                         .new_size = static_cast<uint32_t>(window.new_end - window.new_start)});
    }
    cache->relexed = std::move(relexed);
    carry_proven_pieces(*cache, spliced->from, stored.list_id, spliced->windows);
  }
  return true;
}

}  // namespace zavel_transform_passes::runtime::lex_cache
