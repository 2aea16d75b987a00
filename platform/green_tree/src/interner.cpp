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

// Token texts are short: a few bytes at a time, the last (partial) word
// padded with zeros and the length mixed in so that padding never collides.
constexpr uint64_t SEED = 0x9E3779B97F4A7C15u;
constexpr uint64_t MULTIPLIER = 0xBF58476D1CE4E5B9u;

}  // namespace

uint64_t hash_bytes(std::string_view bytes) {
  uint64_t hash = SEED ^ bytes.size();
  std::size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) hash = mix(hash ^ load64(bytes.data() + i), MULTIPLIER);
  if (i < bytes.size()) {
    uint64_t tail = 0;
    std::memcpy(&tail, bytes.data() + i, bytes.size() - i);
    hash = mix(hash ^ tail, MULTIPLIER);
  }
  return mix(hash, SEED);
}

TextKey Interner::get_or_intern(std::string_view text) {
  // Keep the table at most half full.
  if ((entries_.size() + 1) * 2 > slots_.size()) grow_table();
  const std::size_t mask = slots_.size() - 1;
  for (std::size_t slot = hash_bytes(text) & mask;; slot = (slot + 1) & mask) {
    const TextKey key = slots_[slot];
    if (key == 0) {
      if (entries_.size() >= std::numeric_limits<TextKey>::max() - 1) {
        std::fputs("token interner: out of 32-bit keys\n", stderr);
        std::abort();
      }
      char* copy = static_cast<char*>(texts_.allocate(text.size(), 1));
      if (!text.empty()) std::memcpy(copy, text.data(), text.size());
      entries_.emplace_back(copy, text.size());
      slots_[slot] = static_cast<TextKey>(entries_.size());
      return slots_[slot];
    }
    if (entries_[key - 1] == text) return key;
  }
}

std::optional<std::string_view> Interner::try_resolve(TextKey key) const {
  if (key == 0 || key > entries_.size()) return std::nullopt;
  return entries_[key - 1];
}

std::size_t Interner::bytes_reserved() const {
  return texts_.bytes_reserved() + entries_.capacity() * sizeof(std::string_view) +
         slots_.capacity() * sizeof(TextKey);
}

void Interner::grow_table() {
  const std::size_t size = slots_.empty() ? 256 : slots_.size() * 2;
  std::vector<TextKey> slots(size, 0);
  const std::size_t mask = size - 1;
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    std::size_t slot = hash_bytes(entries_[i]) & mask;
    while (slots[slot] != 0) slot = (slot + 1) & mask;
    slots[slot] = static_cast<TextKey>(i + 1);
  }
  slots_ = std::move(slots);
}

}  // namespace green_tree
