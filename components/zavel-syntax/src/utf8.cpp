/*
 * Writes, checks, repairs and trims UTF-8 on top of the inline `decode` and `is_boundary` of the
 * header, so all of it follows one rule for ill-formed bytes. The forward loops step by the length
 * `decode` reports, 1 for an ill-formed byte, so they always progress and stay on code point
 * boundaries. Repair runs the check first and rebuilds the text only when that finds something.
 */
#include "zavel-syntax/src/utf8.hpp"

#include <cassert>
#include <cstdint>
#include <cstring>

namespace zavel_syntax::utf8 {

// The lead byte holds the top bits and each later byte six more: U+20AC gives E2 (0x20AC >> 12 is
// 2), 82 and AC.
void append(std::string& out, uint32_t code_point) {
  assert(code_point <= 0x10FFFF && !(code_point >= 0xD800 && code_point <= 0xDFFF) &&
         "only Unicode scalar values have a UTF-8 form");
  if (code_point < 0x80) {
    out += static_cast<char>(code_point);
  } else if (code_point < 0x800) {
    out += static_cast<char>(0xC0 | (code_point >> 6));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else if (code_point < 0x10000) {
    out += static_cast<char>(0xE0 | (code_point >> 12));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (code_point >> 18));
    out += static_cast<char>(0x80 | ((code_point >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((code_point >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (code_point & 0x3F));
  }
}

std::optional<std::size_t> find_ill_formed(std::string_view text) {
  // ASCII is well-formed, and most text is ASCII: a word of it at a time.
  constexpr uint64_t HIGH_BITS = 0x8080808080808080;
  std::size_t at = 0;
  while (at < text.size()) {
    uint64_t word = 0;
    // The length test must come first, since `&&` then keeps `memcpy` from reading past the end;
    // `memcpy` also allows an unaligned `at`.
    if (at + sizeof word <= text.size() &&
        (std::memcpy(&word, text.data() + at, sizeof word), (word & HIGH_BITS) == 0)) {
      at += sizeof word;
      continue;
    }
    const CodePoint code_point = decode(text, at);
    if (code_point.value == INVALID_BYTE) return at;
    at += code_point.length;
  }
  return std::nullopt;
}

std::string replace_ill_formed(std::string text) {
  if (!find_ill_formed(text)) return text;
  std::string replaced;
  // Each replaced byte grows from one to three, so 8 spare bytes cover four replacements before
  // the string must reallocate.
  replaced.reserve(text.size() + 8);
  for (std::size_t at = 0; at < text.size();) {
    const CodePoint code_point = decode(text, at);
    if (code_point.value == INVALID_BYTE) {
      append(replaced, 0xFFFD);  // the replacement character
    } else {
      replaced.append(text, at, code_point.length);
    }
    at += code_point.length;
  }
  return replaced;
}

std::string_view trim_decoded_white_space(std::string_view text) {
  // An ASCII byte is a code point of its own, so it is judged without
  // decoding.
  std::size_t start = 0;
  while (start < text.size()) {
    const auto byte = static_cast<unsigned char>(text[start]);
    const CodePoint code_point = byte < 0x80 ? CodePoint{byte, 1} : decode(text, start);
    if (!is_white_space(code_point.value)) break;
    start += code_point.length;
  }
  std::size_t end = text.size();
  while (end > start) {
    const auto byte = static_cast<unsigned char>(text[end - 1]);
    // The code point that ends at `end` starts at most three bytes before it.
    std::size_t from = end - 1;
    while (byte >= 0x80 && from > 0 && end - from < 4 && !is_boundary(text, from)) --from;
    // For "a" followed by E3 80 80, `from` steps from 3 back to 1, U+3000 is decoded and `end`
    // drops to 1.
    const CodePoint code_point = byte < 0x80 ? CodePoint{byte, 1} : decode(text, from);
    if (!is_white_space(code_point.value)) break;
    end -= code_point.length;
  }
  return text.substr(start, end - start);
}

}  // namespace zavel_syntax::utf8
