// Hexadecimal digits, as percent escapes and hash keys spell them.
#pragma once

#include <optional>

namespace base {

/// The value of the hexadecimal digit `digit` (0-9, a-f, A-F), or none.
constexpr std::optional<unsigned> hex_digit_value(char digit) {
  if (digit >= '0' && digit <= '9') return static_cast<unsigned>(digit - '0');
  if (digit >= 'a' && digit <= 'f') return static_cast<unsigned>(digit - 'a' + 10);
  if (digit >= 'A' && digit <= 'F') return static_cast<unsigned>(digit - 'A' + 10);
  return std::nullopt;
}
static_assert(hex_digit_value('F') == 15u && !hex_digit_value('g'));

}  // namespace base
