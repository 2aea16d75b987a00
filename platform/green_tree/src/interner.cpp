#include "green_tree/src/interner.hpp"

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

constexpr std::size_t SHORT_SLOTS = 4096;

// A word that determines a text of at most eight bytes among the texts of
// its length: two overlapping loads, or three single bytes for the shortest.
uint64_t short_text_word(const char* p, std::size_t size) {
  if (size >= 4) {
    uint32_t low, high;
    std::memcpy(&low, p, 4);
    std::memcpy(&high, p + size - 4, 4);
    return (static_cast<uint64_t>(high) << 32) | low;
  }
  if (size == 0) return 0;
  return (static_cast<uint64_t>(static_cast<unsigned char>(p[0])) << 16) |
         (static_cast<uint64_t>(static_cast<unsigned char>(p[size / 2])) << 8) |
         static_cast<unsigned char>(p[size - 1]);
}

}  // namespace

uint64_t hash_bytes(std::string_view bytes) {
  const char* p = bytes.data();
  const std::size_t size = bytes.size();
  // Token texts are mostly a few bytes: up to 16 bytes take two possibly
  // overlapping loads and one multiplication.
  if (size <= 8) return mix(short_text_word(p, size) ^ SEED, MULTIPLIER ^ size);
  if (size <= 16) return mix(load64(p) ^ SEED, load64(p + size - 8) ^ MULTIPLIER ^ size);
  uint64_t hash = SEED ^ size;
  std::size_t i = 0;
  for (; i + 8 <= size; i += 8) hash = mix(hash ^ load64(p + i), MULTIPLIER);
  return mix(hash ^ load64(p + size - 8), MULTIPLIER);
}

TextKey Interner::get_or_intern(std::string_view text) {
  if (text.size() > sizeof(uint64_t) || text.empty()) return intern_in_table(text);
  if (short_slots_.empty()) short_slots_.resize(SHORT_SLOTS);
  const uint64_t word = short_text_word(text.data(), text.size());
  const auto size = static_cast<uint32_t>(text.size());
  ShortSlot& slot = short_slots_[mix(word ^ SEED, MULTIPLIER ^ size) & (SHORT_SLOTS - 1)];
  if (slot.key != 0 && slot.word == word && slot.size == size) return slot.key;
  slot = {word, size, intern_in_table(text)};
  return slot.key;
}

void Interner::release_lookup_tables() {
  slots_ = {};
  short_slots_ = {};
}

TextKey Interner::intern_in_table(std::string_view text) {
  // Keep the table at most half full.
  if ((entries_.size() + 1) * 2 > slots_.size()) grow_table();
  const std::size_t mask = slots_.size() - 1;
  const uint64_t full_hash = hash_bytes(text);
  const auto hash = static_cast<uint32_t>(full_hash >> 32);
  for (std::size_t index = full_hash & mask;; index = (index + 1) & mask) {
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

std::optional<std::string_view> Interner::try_resolve(TextKey key) const {
  if (key == 0 || key > entries_.size()) return std::nullopt;
  return entries_[key - 1];
}

std::size_t Interner::bytes_reserved() const {
  return texts_.bytes_reserved() + entries_.capacity() * sizeof(std::string_view) +
         slots_.capacity() * sizeof(Slot) + short_slots_.capacity() * sizeof(ShortSlot);
}

void Interner::grow_table() {
  const std::size_t size = slots_.empty() ? 256 : slots_.size() * 2;
  std::vector<Slot> slots(size);
  const std::size_t mask = size - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const uint64_t full_hash = hash_bytes(entries_[i]);
    std::size_t index = full_hash & mask;
    while (slots[index].key != 0) index = (index + 1) & mask;
    slots[index] = {static_cast<TextKey>(i + 1), static_cast<uint32_t>(full_hash >> 32)};
  }
  slots_ = std::move(slots);
}

}  // namespace green_tree
