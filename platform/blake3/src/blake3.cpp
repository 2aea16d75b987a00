/*
 * Computes BLAKE3 digests by handing each step to the C library. A Hasher keeps the C state in its
 * own bytes, which c_hasher views as a blake3_hasher, and hash drives one Hasher from start to
 * digest.
 */
#include "blake3/src/blake3.hpp"

#include <blake3.h>

namespace blake3 {
namespace {

blake3_hasher* c_hasher(std::array<uint8_t, 1912>& state) {
  return reinterpret_cast<blake3_hasher*>(state.data());
}

const blake3_hasher* c_hasher(const std::array<uint8_t, 1912>& state) {
  return reinterpret_cast<const blake3_hasher*>(state.data());
}

}  // namespace

// A library whose struct had another size would stop the build here, before its C code could write
// past state_.
static_assert(sizeof(blake3_hasher) == 1912, "Hasher::state_ must hold a blake3_hasher");
static_assert(BLAKE3_OUT_LEN == std::tuple_size_v<Digest>);

Hasher::Hasher() { blake3_hasher_init(c_hasher(state_)); }

void Hasher::update(std::string_view bytes) {
  blake3_hasher_update(c_hasher(state_), bytes.data(), bytes.size());
}

Digest Hasher::finalize() const {
  Digest digest;
  blake3_hasher_finalize(c_hasher(state_), digest.data(), digest.size());
  return digest;
}

Digest hash(std::string_view bytes) {
  Hasher hasher;
  hasher.update(bytes);
  return hasher.finalize();
}

std::string to_hex(const Digest& digest) {
  static constexpr char HEX[] = "0123456789abcdef";
  std::string text;
  text.reserve(digest.size() * 2);
  for (uint8_t byte : digest) {
    // The high half comes first: 0xAF gives 10 and 15, so "af".
    text.push_back(HEX[byte >> 4]);
    text.push_back(HEX[byte & 0x0F]);
  }
  return text;
}

}  // namespace blake3
