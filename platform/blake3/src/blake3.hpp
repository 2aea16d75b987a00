// BLAKE3 hashing for digests, shard names and cache keys.
//
// Invariant: a thin wrapper over the official C implementation; it adds no
// hashing logic of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace blake3 {

/// A 32-byte BLAKE3 output.
using Digest = std::array<uint8_t, 32>;

/// An incremental hasher. Feeding the bytes in pieces gives the same digest as
/// feeding them at once. Not thread-safe; cheap to create.
class Hasher {
public:
  Hasher();

  void update(std::string_view bytes);
  Digest finalize() const;

private:
  // Storage for the C hasher (blake3_hasher is 1912 bytes on every target),
  // kept opaque so that callers do not include the C header.
  alignas(8) std::array<uint8_t, 1912> state_;
};

/// The digest of `bytes`.
Digest hash(std::string_view bytes);

/// `digest` in lowercase hexadecimal (64 characters).
std::string to_hex(const Digest& digest);

}  // namespace blake3
