// The token-text interner of one tree: each distinct text is stored once and
// named by a 32-bit key.
//
// Invariant: keys start at 1 and count up in interning order; key k names
// the k-th distinct text. Key 0 is never handed out: tokens use it for "no
// text of my own".
#pragma once

#include "green_tree/src/arena.hpp"

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace green_tree {

/// A key naming one interned text; 0 names none.
using TextKey = uint32_t;

/// Answers the text of a key; what a red tree reads token texts through.
/// Implementations are immutable once handed to a tree and thread-safe to read.
class TokenResolver {
public:
  virtual ~TokenResolver() = default;
  /// The text of `key`, or none for a key that names no text. The view lives
  /// as long as the resolver.
  virtual std::optional<std::string_view> try_resolve(TextKey key) const = 0;
};

/// Move-only. Interning is single-threaded; once interning is over, the
/// interner is immutable and may be read from any thread.
class Interner final : public TokenResolver {
public:
  Interner() = default;
  Interner(Interner&&) noexcept = default;
  Interner& operator=(Interner&&) noexcept = default;

  /// The key of `text`, interning a copy of it when it is new. Stops the
  /// program when 2^32 - 1 keys are used up.
  TextKey get_or_intern(std::string_view text);

  std::optional<std::string_view> try_resolve(TextKey key) const override;

  /// Number of distinct texts.
  std::size_t size() const { return entries_.size(); }

  /// Bytes held for texts, entries and the lookup tables.
  std::size_t bytes_reserved() const;

  /// Frees the lookup tables once interning is over; a later call of
  /// `get_or_intern` rebuilds them.
  void release_lookup_tables();

private:
  void grow_table();
  TextKey intern_in_table(std::string_view text);

  Arena texts_;
  std::vector<std::string_view> entries_;  // entry k - 1 is the text of key k
  // Open addressing with linear probing. A slot holds a key (0 when empty)
  // and the high half of its text's hash, which rules out most mismatches
  // without touching the text.
  struct Slot {
    TextKey key = 0;
    uint32_t hash = 0;
  };
  std::vector<Slot> slots_;
  // A direct-mapped front cache for texts of up to eight bytes, the bulk of
  // token texts: one load and compare instead of a probe of the table.
  struct ShortSlot {
    uint64_t word = 0;  // determines the text among texts of its size
    uint32_t size = 0;
    TextKey key = 0;
  };
  std::vector<ShortSlot> short_slots_;
};

/// A fast non-cryptographic hash of a byte string.
uint64_t hash_bytes(std::string_view bytes);

}  // namespace green_tree
