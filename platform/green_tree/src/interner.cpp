#include "green_tree/src/interner.hpp"

#include <algorithm>
#include <cassert>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace green_tree {
namespace {

uint64_t mix(uint64_t a, uint64_t b) {
  const __uint128_t product = static_cast<__uint128_t>(a) * b;
  return static_cast<uint64_t>(product) ^ static_cast<uint64_t>(product >> 64);
}

uint64_t load64(const char* p) {
  uint64_t value;
  std::memcpy(&value, p, sizeof value);
  return value;
}

constexpr uint64_t SEED = 0x9E3779B97F4A7C15u;
constexpr uint64_t MULTIPLIER = 0xBF58476D1CE4E5B9u;

}  // namespace

uint64_t hash_bytes(std::string_view bytes) {
  const char* p = bytes.data();
  const std::size_t size = bytes.size();
  // Token texts are mostly a few bytes: up to 16 bytes take two possibly
  // overlapping loads and one multiplication.
  if (size == 0) return mix(SEED, MULTIPLIER);
  if (size <= 8) return mix(detail::short_text_word(p, size) ^ SEED, MULTIPLIER ^ size);
  if (size <= 16) return mix(load64(p) ^ SEED, load64(p + size - 8) ^ MULTIPLIER ^ size);
  uint64_t hash = SEED ^ size;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) hash = mix(hash ^ load64(p + i), MULTIPLIER);
  return mix(hash ^ load64(p + size - 8), MULTIPLIER);
}

TextKey Interner::get_or_intern_slow(std::string_view text) {
  const std::size_t size = text.size();
  if (size == 1) {
    TextKey& key = single_byte_keys_[static_cast<unsigned char>(text[0])];
    if (key == 0) key = intern_in_table(text);
    return key;
  }
  if (size > MAX_SHORT_TEXT || size == 0) return intern_in_table(text);
  if (short_slots_.empty()) short_slots_.resize(std::size_t{1} << short_slot_bits_);
  // A miss of the front cache takes the slot over.
  const detail::ShortTextWords words = detail::short_text_words(text.data(), size);
  ShortSlot& slot = short_slots_[short_slot_index(words, size)];
  slot = {words, static_cast<uint32_t>(size), intern_in_table(text)};
  return slot.key;
}

void Interner::release_lookup_tables() {
  slots_ = {};
  short_slots_ = {};
}

TextKey Interner::intern_in_table(std::string_view text) {
  // Keep the table at most half full.
  if ((entries_.size() + 1) * 2 > slots_.size()) grow_table(entries_.size() + 1);
  const std::size_t mask = slots_.size() - 1;
  const auto hash = static_cast<uint32_t>(hash_bytes(text) >> 32);
  for (std::size_t index = hash & mask;; index = (index + 1) & mask) {
    Slot& slot = slots_[index];
    if (slot.key == 0) {
      if (entries_.size() >= std::numeric_limits<TextKey>::max() - 1) {
        std::fputs("token interner: out of 32-bit keys\n", stderr);
        std::abort();
      }
      char* copy = static_cast<char*>(texts_.allocate(text.size(), 1));
      if (!text.empty()) std::memcpy(copy, text.data(), text.size());
      entries_.emplace_back(copy, text.size());
      slot = {static_cast<TextKey>(entries_.size()), hash};
      return slot.key;
    }
    if (slot.hash == hash && entries_[slot.key - 1] == text) return slot.key;
  }
}

std::size_t Interner::bytes_reserved() const {
  return texts_.bytes_reserved() + entries_.capacity() * sizeof(std::string_view) +
         slots_.capacity() * sizeof(Slot) + short_slots_.capacity() * sizeof(ShortSlot);
}

void Interner::reserve(std::size_t texts) {
  if (texts * 2 > slots_.size()) grow_table(texts);
}

void Interner::expect_text_length(std::size_t text_length) {
  short_slot_bits_ = detail::slot_bits_for(text_length, MAX_SHORT_SLOT_BITS);
  // The front cache is indexed by its size; a filled one is dropped rather
  // than rehashed, as it only caches what the table holds.
  short_slots_ = {};
  // At most half full with one text per byte.
  min_table_size_ = std::size_t{1}
                    << detail::slot_bits_for(text_length * 2, LONG_TEXT_MIN_TABLE_BITS);
}

void Interner::grow_table(std::size_t texts) {
  std::size_t size = std::max<std::size_t>(slots_.size() * 2, min_table_size_);
  while (size < texts * 2) size *= 2;
  std::vector<Slot> slots(size);
  const std::size_t mask = size - 1;
  const auto insert = [&](Slot slot) {
    std::size_t index = slot.hash & mask;
    while (slots[index].key != 0) index = (index + 1) & mask;
    slots[index] = slot;
  };
  if (slots_.empty()) {
    // The first table, or one after `release_lookup_tables`: from the texts.
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      insert({static_cast<TextKey>(i + 1), static_cast<uint32_t>(hash_bytes(entries_[i]) >> 32)});
    }
  } else {
    // A slot's hash gives its place in any table, so growing reads no text.
    for (const Slot& slot : slots_) {
      if (slot.key != 0) insert(slot);
    }
  }
  slots_ = std::move(slots);
}

}  // namespace green_tree
