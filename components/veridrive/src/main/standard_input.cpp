#include "veridrive/src/main/standard_input.hpp"

#include <cerrno>
#include <cstddef>
#include <istream>
#include <optional>
#include <string_view>
#include <system_error>

namespace veridrive::main::standard_input {
namespace {

bool is_continuation_byte(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The offset of the first byte that starts no well-formed UTF-8 sequence:
// overlong forms, surrogates and code points above U+10FFFF are refused.
std::optional<std::size_t> find_invalid_utf8(std::string_view text) {
  std::size_t i = 0;
  while (i < text.size()) {
    const auto lead = static_cast<unsigned char>(text[i]);
    if (lead < 0x80) {
      ++i;
      continue;
    }
    std::size_t length = 0;
    // The second byte's range is narrower than 80..BF exactly where a lead byte
    // could otherwise start an overlong form, a surrogate or a code point
    // beyond U+10FFFF.
    unsigned char second_low = 0x80;
    unsigned char second_high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
      length = 2;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
      length = 3;
      if (lead == 0xE0) second_low = 0xA0;
      if (lead == 0xED) second_high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
      length = 4;
      if (lead == 0xF0) second_low = 0x90;
      if (lead == 0xF4) second_high = 0x8F;
    } else {
      return i;
    }
    if (text.size() - i < length) return i;
    const auto second = static_cast<unsigned char>(text[i + 1]);
    if (second < second_low || second > second_high) return i;
    for (std::size_t k = 2; k < length; ++k) {
      if (!is_continuation_byte(static_cast<unsigned char>(text[i + k]))) return i;
    }
    i += length;
  }
  return std::nullopt;
}

}  // namespace

base::Result<std::string> read_standard_input(std::istream& in) {
  std::string text;
  char buffer[1 << 16];
  errno = 0;
  while (in.read(buffer, sizeof buffer) || in.gcount() > 0)
    text.append(buffer, static_cast<std::size_t>(in.gcount()));
  if (in.bad()) {
    std::string description = "failed to read standard input";
    if (errno != 0) description += ": " + std::system_category().message(errno);
    return tl::make_unexpected(std::move(description));
  }
  if (const std::optional<std::size_t> offset = find_invalid_utf8(text)) {
    return tl::make_unexpected("standard input is not valid UTF-8: invalid byte at offset " +
                               std::to_string(*offset));
  }
  return text;
}

}  // namespace veridrive::main::standard_input
