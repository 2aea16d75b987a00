// The token-text interner of one tree: each distinct text is stored once and
// named by a 32-bit key.
//
// Invariant: keys start at 1 and count up in interning order; key k names
// the k-th distinct text. Key 0 is never handed out: tokens use it for "no
// text of my own".
#pragma once

#include "green_tree/src/arena.hpp"

#include <algorithm>
#include <array>
#include <bit>
#include <cassert>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace green_tree {

/// A key naming one interned text; 0 names none.
using TextKey = uint32_t;

namespace detail {
/// The number of index bits of a power-of-two table for about `entries`
/// entries: enough bits for one slot per entry, at least 4 and at most
/// `max_bits`. A table sized so for a short text is cheap to clear and still
/// holds all of it.
inline unsigned slot_bits_for(std::size_t entries, unsigned max_bits) {
  const auto bits = static_cast<unsigned>(std::bit_width(entries > 1 ? entries - 1 : 1));
  return std::clamp(bits, 4u, max_bits);
}

/// A word that determines a text of one to eight bytes among the texts of
/// its length: two overlapping loads, or three single bytes for the shortest.
inline uint64_t short_text_word(const char* p, std::size_t size) {
  assert(size >= 1 && size <= sizeof(uint64_t) && "a short text has one to eight bytes");
  if (size >= 4) {
    uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + size - 4, 4);
    return (static_cast<uint64_t>(high) << 32) | low;
  }
  return (static_cast<uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
         (static_cast<uint64_t>(static_cast<unsigned char>(p[size / 2])) << 8) |
         static_cast<unsigned char>(p[size - 1]);
}

/// Two words that determine a text of one to sixteen bytes among the texts
/// of its length: the short word, or two overlapping loads from both ends.
struct ShortTextWords {
  uint64_t head = 0;
  uint64_t tail = 0;
  bool operator==(const ShortTextWords&) const = default;
};
inline ShortTextWords short_text_words(const char* p, std::size_t size) {
  if (size < sizeof(uint64_t)) return {short_text_word(p, size), 0};
  ShortTextWords words;
  std::memcpy(&words.head, p, sizeof words.head);
  std::memcpy(&words.tail, p + size - sizeof words.tail, sizeof words.tail);
  return words;
}
}  // namespace detail

/// Move-only. Interning is single-threaded; once interning is over, the
/// interner is immutable and may be read from any thread.
class Interner {
public:
  Interner() = default;
  Interner(Interner&&) noexcept = default;
  Interner& operator=(Interner&&) noexcept = default;

  /// The key of `text`, interning a copy of it when it is new. Stops the
  /// program when 2^32 - 1 keys are used up.
  TextKey get_or_intern(std::string_view text) {
    // Inline, as the parser interns nearly every token: a short text found in
    // the front cache costs a few loads, two multiplications and a compare.
    const std::size_t size = text.size();
    if (size == 1) {
      // One-byte texts (a space above all, then one-letter names and
      // digits) are a fifth of a style sheet's tokens: a table by the byte
      // spares them the hash and the larger cache.
      const TextKey key = single_byte_keys_[static_cast<unsigned char>(text[0])];
      return key != 0 ? key : get_or_intern_slow(text);
    }
    if (size - 1 < MAX_SHORT_TEXT && !short_slots_.empty()) {
      const detail::ShortTextWords words = detail::short_text_words(text.data(), size);
      const ShortSlot& slot = short_slots_[short_slot_index(words, size)];
      if (slot.words == words && slot.size == size) return slot.key;
    }
    return get_or_intern_slow(text);
  }

  /// The text of `key`, or none for a key that names no text. The view lives
  /// as long as the interner.
  std::optional<std::string_view> try_resolve(TextKey key) const {
    if (key == 0 || key > entries_.size()) return std::nullopt;
    return entries_[key - 1];
  }

  /// Every text interned so far: element k - 1 is the text of key k. The
  /// views live as long as the interner; the span, until the next text is
  /// interned.
  std::span<const std::string_view> texts() const { return entries_; }

  /// Number of distinct texts.
  std::size_t size() const { return entries_.size(); }

  /// Sizes the lookup table for `texts` distinct texts in all, so that
  /// interning that many rehashes nothing.
  void reserve(std::size_t texts);

  /// Sizes the lookup tables for the tokens of a text of `text_length`
  /// bytes, which has at most about that many distinct texts: a short text
  /// gets small tables, so that interning its few tokens does not first
  /// clear tables it cannot fill. Without a call, the tables are sized for a
  /// long text. Keys and texts interned so far stay; a call after interning
  /// has begun only empties the front cache.
  void expect_text_length(std::size_t text_length);

  /// Bytes held for texts, entries and the lookup tables.
  std::size_t bytes_reserved() const;

  /// Frees the lookup tables once interning is over; a later call of
  /// `get_or_intern` rebuilds them.
  void release_lookup_tables();

private:
  // The front cache stays small enough for a fast cache level: a table that
  // grew with the text would cost a cache miss per token.
  static constexpr unsigned MAX_SHORT_SLOT_BITS = 12;
  static constexpr std::size_t MAX_SHORT_TEXT = 16;
  // The smallest lookup table of a long text has 2^LONG_TEXT_MIN_TABLE_BITS
  // slots.
  static constexpr unsigned LONG_TEXT_MIN_TABLE_BITS = 10;

  std::size_t short_slot_index(detail::ShortTextWords words, std::size_t size) const {
    const uint64_t mixed = (words.head * 0x9E3779B97F4A7C15u) ^ (words.tail + size);
    return static_cast<std::size_t>((mixed * 0xD6E8FEB86659FD93u) >> (64 - short_slot_bits_));
  }
  TextKey get_or_intern_slow(std::string_view text);
  // Grows the table to hold at least `texts` texts.
  void grow_table(std::size_t texts);
  TextKey intern_in_table(std::string_view text);

  Arena texts_;
  std::vector<std::string_view> entries_;  // entry k - 1 is the text of key k
  // Open addressing with linear probing. A slot holds a key (0 when empty)
  // and the high half of its text's hash, which places it in the table and
  // rules out most mismatches without touching the text.
  struct Slot {
    TextKey key = 0;
    uint32_t hash = 0;
  };
  std::vector<Slot> slots_;
  // A direct-mapped front cache for texts of up to sixteen bytes, the bulk
  // of token texts (names, numbers, white space): one slot load and compare
  // instead of a hash of the text, a probe of the table and a compare with
  // the stored text. An empty slot has size 0, which no text in the cache has.
  struct ShortSlot {
    detail::ShortTextWords words;  // determine the text among texts of its size
    uint32_t size = 0;
    TextKey key = 0;
  };
  std::vector<ShortSlot> short_slots_;  // empty, or 2^short_slot_bits_ slots
  unsigned short_slot_bits_ = MAX_SHORT_SLOT_BITS;
  std::size_t min_table_size_ = std::size_t{1} << LONG_TEXT_MIN_TABLE_BITS;  // a power of two
  // The key of each one-byte text interned so far, 0 for the others.
  std::array<TextKey, 256> single_byte_keys_{};
};

/// A fast non-cryptographic hash of a byte string.
uint64_t hash_bytes(std::string_view bytes);

}  // namespace green_tree
