// UTF-8 as the whole engine reads and writes it: one rule for bytes that are
// not UTF-8, so that the tokenizer, the identifier helpers, the facts and the
// line index agree on where every code point starts and ends.
//
// Sources are meant to be UTF-8, but any bytes are accepted: a byte that
// starts no well-formed sequence (a stray continuation byte, a lead byte whose
// sequence is cut short or malformed, an overlong form, a surrogate, a value
// above U+10FFFF, the bytes C0, C1 and F5 to FF) is a code point of its own,
// one byte long, whose value is `INVALID_BYTE`.
//
// Invariant: every byte lies in exactly one code point, so decoding from any
// code point boundary meets every later boundary, and nothing here reads
// outside the text it is given.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavel_syntax::utf8 {

/// The value of a byte that starts no well-formed sequence: outside Unicode
/// on purpose, so that it is no white space and no ASCII, and matches no
/// code point a caller looks for.
inline constexpr uint32_t INVALID_BYTE = 0x110000;

/// One code point of a text: its value and the bytes it spans (1 to 4).
struct CodePoint {
  uint32_t value = 0;
  uint32_t length = 0;
  bool operator==(const CodePoint&) const = default;
};

/// Whether `code_point` (from U+0080 up) is in the Unicode White_Space set:
/// U+0085, U+00A0, U+1680, U+2000 to U+200A, U+2028, U+2029, U+202F, U+205F
/// and U+3000.
constexpr bool is_non_ascii_white_space(uint32_t code_point) {
  return code_point == 0x85 || code_point == 0xA0 || code_point == 0x1680 ||
         (code_point >= 0x2000 && code_point <= 0x200A) || code_point == 0x2028 ||
         code_point == 0x2029 || code_point == 0x202F || code_point == 0x205F ||
         code_point == 0x3000;
}

/// Whether `code_point` is in the Unicode White_Space set: U+0009 to U+000D,
/// U+0020 and the code points of `is_non_ascii_white_space`. The one set every
/// splitter, trimmer and tokenizer of the engine uses.
constexpr bool is_white_space(uint32_t code_point) {
  if (code_point < 0x80) return (code_point >= 0x09 && code_point <= 0x0D) || code_point == 0x20;
  return is_non_ascii_white_space(code_point);
}

/// `trim_white_space` of a text whose ends may be non-ASCII white space.
std::string_view trim_decoded_white_space(std::string_view text);

/// `text` without the White_Space code points at either end (a view into
/// it). Inline, since most texts end in ASCII at both sides, which needs
/// no decoding and no call: only a non-ASCII byte left at an end is decoded.
inline std::string_view trim_white_space(std::string_view text) {
  const auto is_ascii_white_space = [](char byte) {
    const auto code = static_cast<unsigned char>(byte);
    return code < 0x80 && is_white_space(code);
  };
  std::size_t start = 0;
  std::size_t end = text.size();
  while (start < end && is_ascii_white_space(text[start])) ++start;
  while (end > start && is_ascii_white_space(text[end - 1])) --end;
  text = text.substr(start, end - start);
  if (!text.empty() && (static_cast<unsigned char>(text.front()) >= 0x80 ||
                        static_cast<unsigned char>(text.back()) >= 0x80)) {
    return trim_decoded_white_space(text);
  }
  return text;
}

/// Whether `byte` is a continuation byte (10xxxxxx), which never starts a
/// well-formed sequence.
constexpr bool is_continuation_byte(char byte) {
  return (static_cast<unsigned char>(byte) & 0xC0) == 0x80;
}

/// Whether byte offset `at` of `text` lies on a character boundary: at the
/// end of the text or on a byte that is no continuation byte.
constexpr bool is_char_boundary(std::string_view text, uint64_t at) {
  return at == text.size() || (at < text.size() && !is_continuation_byte(text[at]));
}

/// The code point that starts at byte `at` of `text`; requires
/// `at < text.size()`. Reads at most four bytes and never past the end.
/// Inline: the tokenizer and the line index decode in their loops.
constexpr CodePoint decode(std::string_view text, std::size_t at) {
  const auto byte = [text](std::size_t offset) { return static_cast<unsigned char>(text[offset]); };
  const unsigned char lead = byte(at);
  if (lead < 0x80) return {lead, 1};
  constexpr CodePoint INVALID{INVALID_BYTE, 1};
  const std::size_t available = text.size() - at;
  // The range of the second byte; the lead narrows it where plain
  // continuation bytes would admit an overlong form, a surrogate or a value
  // above U+10FFFF. Later bytes are plain continuation bytes.
  if (lead >= 0xC2 && lead <= 0xDF) {
    if (available < 2 || !is_continuation_byte(text[at + 1])) return INVALID;
    return {((uint32_t{lead} & 0x1F) << 6) | (byte(at + 1) & 0x3F), 2};
  }
  if (lead >= 0xE0 && lead <= 0xEF) {
    if (available < 3) return INVALID;
    const unsigned char second = byte(at + 1);
    const unsigned char low = lead == 0xE0 ? 0xA0 : 0x80;   // no overlong forms
    const unsigned char high = lead == 0xED ? 0x9F : 0xBF;  // no surrogates
    if (second < low || second > high || !is_continuation_byte(text[at + 2])) return INVALID;
    return {((uint32_t{lead} & 0x0F) << 12) | ((uint32_t{second} & 0x3F) << 6) |
                (byte(at + 2) & 0x3F),
            3};
  }
  if (lead >= 0xF0 && lead <= 0xF4) {
    if (available < 4) return INVALID;
    const unsigned char second = byte(at + 1);
    const unsigned char low = lead == 0xF0 ? 0x90 : 0x80;   // no overlong forms
    const unsigned char high = lead == 0xF4 ? 0x8F : 0xBF;  // nothing above U+10FFFF
    if (second < low || second > high || !is_continuation_byte(text[at + 2]) ||
        !is_continuation_byte(text[at + 3])) {
      return INVALID;
    }
    return {((uint32_t{lead} & 0x07) << 18) | ((uint32_t{second} & 0x3F) << 12) |
                ((uint32_t{byte(at + 2)} & 0x3F) << 6) | (byte(at + 3) & 0x3F),
            4};
  }
  return INVALID;
}

/// Whether a code point starts at byte `at` of `text`; true at 0 and at or
/// past the end. Decided from at most three bytes back: a continuation byte
/// lies inside a code point only when the nearest earlier byte that is no
/// continuation byte starts a well-formed sequence long enough to reach it.
constexpr bool is_boundary(std::string_view text, std::size_t at) {
  if (at == 0 || at >= text.size() || !is_continuation_byte(text[at])) return true;
  for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
    if (!is_continuation_byte(text[at - back])) return decode(text, at - back).length <= back;
  }
  return true;
}

/// Appends the UTF-8 form of `code_point` to `out`. Requires a Unicode scalar
/// value: at most U+10FFFF and no surrogate.
void append(std::string& out, uint32_t code_point);

/// The offset of the first byte of `text` that starts no well-formed
/// sequence, or none when the whole text is well-formed UTF-8.
std::optional<std::size_t> find_ill_formed(std::string_view text);

/// `text` with every byte that starts no well-formed sequence replaced by
/// U+FFFD, so that texts from outside written into records are UTF-8;
/// well-formed text is returned as it is.
std::string replace_ill_formed(std::string text);

}  // namespace zavel_syntax::utf8
