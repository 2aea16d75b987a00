/*
 * Recognizes Unicode white space directly on UTF-8 bytes and builds trimming, collapsing and
 * slicing on top of it. The forward matcher decides what counts as white space; the backward one
 * calls it at candidate starts, so both ends of a text are trimmed by the same set. Slices are
 * checked for range and code-point boundaries before they are trimmed, and a failed check passes
 * through as an empty optional.
 */
#include "zavel-parser/src/public_product/source_text.hpp"

#include "zavel-syntax/src/utf8.hpp"

namespace zavel_parser::public_product {

std::size_t white_space_length_at(std::string_view text, std::size_t at) {
  // Reads past the end give 0, which no pattern below accepts, so a sequence cut off by the end of
  // the text yields 0.
  const auto byte = [&](std::size_t i) -> unsigned {
    return at + i < text.size() ? static_cast<unsigned char>(text[at + i]) : 0;
  };
  const unsigned lead = byte(0);
  if ((lead >= 0x09 && lead <= 0x0D) || lead == 0x20) return 1;
  if (lead == 0xC2) return byte(1) == 0x85 || byte(1) == 0xA0 ? 2 : 0;
  const unsigned second = byte(1);
  const unsigned third = byte(2);
  bool matches = false;
  if (lead == 0xE1) matches = second == 0x9A && third == 0x80;
  if (lead == 0xE2 && second == 0x80) {
    // Splits at 0x8A: E2 80 8A matches by the range, while E2 80 8B falls to the three single
    // values and fails.
    matches = third <= 0x8A ? third >= 0x80 : third == 0xA8 || third == 0xA9 || third == 0xAF;
  }
  if (lead == 0xE2 && second == 0x81) matches = third == 0x9F;
  if (lead == 0xE3) matches = second == 0x80 && third == 0x80;
  return matches ? 3 : 0;
}

std::size_t white_space_length_before(std::string_view text, std::size_t end) {
  if (end == 0) return 0;
  // Every longer white space code point ends in a byte from 0x80 up, so an
  // ASCII last byte decides alone; most texts end in one.
  if (static_cast<unsigned char>(text[end - 1]) < 0x80) return white_space_length_at(text, end - 1);
  for (std::size_t length = 2; length <= 3 && length <= end; ++length) {
    // The length must match exactly: a space followed by a stray 0x85 gives 1 at length 2, so the
    // space is not taken for the ending.
    if (white_space_length_at(text, end - length) == length) return length;
  }
  return 0;
}

std::string_view trim_white_space_start(std::string_view text) {
  while (const std::size_t length = white_space_length_at(text, 0)) text.remove_prefix(length);
  return text;
}

std::string_view trim_white_space(std::string_view text) {
  text = trim_white_space_start(text);
  while (const std::size_t length = white_space_length_before(text, text.size())) {
    text.remove_suffix(length);
  }
  return text;
}

std::string collapse_white_space(std::string_view text) {
  std::string collapsed;
  std::size_t at = 0;
  while (at < text.size()) {
    if (const std::size_t length = white_space_length_at(text, at)) {
      at += length;
      continue;
    }
    const std::size_t piece_start = at;
    while (at < text.size() && white_space_length_at(text, at) == 0) ++at;
    // Written only before a second or later piece, so outer runs vanish: "  a \n b " becomes "a
    // b".
    if (!collapsed.empty()) collapsed.push_back(' ');
    collapsed.append(text, piece_start, at - piece_start);
  }
  return collapsed;
}

std::optional<std::string_view> source_slice(std::string_view source, uint64_t start,
                                             uint64_t end) {
  // Checked first, so the subtraction below cannot wrap and both offsets lie within the source.
  if (start > end || end > source.size()) return std::nullopt;
  using zavel_syntax::utf8::is_boundary;
  if (!is_boundary(source, start) || !is_boundary(source, end)) {
    return std::nullopt;
  }
  return source.substr(start, end - start);
}

std::optional<std::string_view> trimmed_source_slice(std::string_view source,
                                                     std::optional<spans::ParserByteSpanV0> span) {
  if (!span) return std::nullopt;
  const std::optional<std::string_view> text = source_slice(source, span->start, span->end);
  if (!text) return std::nullopt;
  // A span of nothing but white space gives an empty view, not none.
  return trim_white_space(*text);
}

std::optional<std::string> trimmed_source_text(std::string_view source,
                                               std::optional<spans::ParserByteSpanV0> span) {
  const std::optional<std::string_view> text = trimmed_source_slice(source, span);
  if (!text) return std::nullopt;
  return std::string(*text);
}

}  // namespace zavel_parser::public_product
