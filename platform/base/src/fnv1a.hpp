// 64-bit FNV-1a (offset basis 0xcbf29ce484222325, prime 0x100000001b3) and
// its written form, 16 lowercase hexadecimal digits: the text hash behind
// dependency signatures, alpha-equivalence labels, fact ids and summary
// digests. Fed piece by piece, it hashes the concatenation of the pieces.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace base {

struct Fnv1a64 {
  uint64_t state = 0xcbf29ce484222325;

  void add_byte(unsigned char byte) {
    state ^= byte;
    state *= 0x100000001b3;
  }

  void add(std::string_view bytes) {
    for (const char byte : bytes) add_byte(static_cast<unsigned char>(byte));
  }
};

/// `value` as 16 lowercase hexadecimal digits, leading zeros kept, without
/// allocating.
inline std::array<char, 16> hex16_digits(uint64_t value) {
  static constexpr std::string_view DIGITS = "0123456789abcdef";
  std::array<char, 16> digits{};
  for (std::size_t at = digits.size(); at-- > 0; value >>= 4) digits[at] = DIGITS[value & 0xF];
  return digits;
}

inline std::string hex16(uint64_t value) {
  const std::array<char, 16> digits = hex16_digits(value);
  return {digits.data(), digits.size()};
}

}  // namespace base
