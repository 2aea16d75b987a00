#include "zavel-syntax/src/ident.hpp"

#include "zavel-syntax/src/utf8.hpp"

#include <cassert>
#include <limits>

namespace zavel_syntax::ident {
namespace {

bool is_ascii_letter(unsigned char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

bool is_ascii_digit(unsigned char byte) { return byte >= '0' && byte <= '9'; }

bool is_hex_digit(unsigned char byte) {
  return is_ascii_digit(byte) || (byte >= 'a' && byte <= 'f') || (byte >= 'A' && byte <= 'F');
}

unsigned hex_value(unsigned char byte) {
  if (is_ascii_digit(byte)) return byte - '0';
  return (byte | 0x20) - 'a' + 10;
}

bool is_line_break(unsigned char byte) { return byte == '\n' || byte == '\f' || byte == '\r'; }

bool is_escape_whitespace(unsigned char byte) {
  return byte == '\t' || byte == ' ' || is_line_break(byte);
}

// Every byte from 0x80 up belongs to a code point from U+0080 up (stray bytes
// included), and UTF-8 never puts an ASCII byte inside a multi-byte sequence,
// so the name classes can be tested byte by byte.
bool is_name_start_byte(unsigned char byte) {
  return byte == '-' || byte == '_' || is_ascii_letter(byte) || byte >= 0x80;
}

bool is_name_byte(unsigned char byte) { return is_name_start_byte(byte) || is_ascii_digit(byte); }

constexpr uint32_t REPLACEMENT_CHARACTER = 0xFFFD;

// The end of the up to six hex digits that start at `at`.
std::size_t hex_digits_end(std::string_view text, std::size_t at) {
  std::size_t end = at;
  while (end < text.size() && end - at < 6 && is_hex_digit(text[end])) ++end;
  return end;
}

// The ASCII-only name end used by the fast scan: no escapes, no bytes from
// 0x80 up (the scan gives up on those before they matter).
std::optional<std::size_t> ascii_class_name_end(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::nullopt;
  const unsigned char first = text[at];
  if (!(first == '-' || first == '_' || is_ascii_letter(first))) return std::nullopt;
  std::size_t end = at + 1;
  while (end < text.size()) {
    const unsigned char byte = text[end];
    if (!(byte == '-' || byte == '_' || is_ascii_letter(byte) || is_ascii_digit(byte))) break;
    ++end;
  }
  return end;
}

// One walk over a selector text for both scans. The ASCII scan is the common
// case and skips escape and code-point handling; it returns false at the first
// byte from 0x80 up or backslash, and the caller then discards its names and
// runs the full walk. Stepping over non-ASCII bytes one at a time is exact in
// the full walk too, because none of them is a quote, bracket, parenthesis or ".".
template <bool ASCII_ONLY>
bool walk_class_names(std::string_view text, std::vector<ClassSelectorNameV0>& names) {
  char quote = 0;
  uint32_t bracket_depth = 0;
  uint32_t paren_depth = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const char byte = text[at];
    if constexpr (ASCII_ONLY) {
      if (static_cast<unsigned char>(byte) >= 0x80 || byte == '\\') return false;
    } else if (byte == '\\') {
      at = css_identifier_escape_sequence_end(text, at).value_or(at + 1);
      continue;
    }
    if (quote != 0) {
      if (byte == quote) quote = 0;
      ++at;
      continue;
    }
    switch (byte) {
    case '"':
    case '\'':
      quote = byte;
      break;
    case '[':
      ++bracket_depth;
      break;
    case ']':
      if (bracket_depth > 0) --bracket_depth;
      break;
    case '(':
      ++paren_depth;
      break;
    case ')':
      if (paren_depth > 0) --paren_depth;
      break;
    case '.': {
      if (bracket_depth != 0 || paren_depth != 0) break;
      const std::size_t start = at + 1;
      const std::optional<std::size_t> end =
          ASCII_ONLY ? ascii_class_name_end(text, start) : class_selector_name_end(text, start);
      if (!end) break;
      names.push_back({
          .name = ClassNameV0::from_raw(std::string(text.substr(start, *end - start))),
          .start = static_cast<uint32_t>(start),
          .end = static_cast<uint32_t>(*end),
      });
      at = *end;
      continue;
    }
    default:
      break;
    }
    ++at;
  }
  return true;
}

}  // namespace

ClassNameV0 ClassNameV0::from_raw(std::string raw) {
  std::optional<std::string> decoded = decode_css_identifier_escapes(raw);
  return {.raw = std::move(raw), .decoded = std::move(decoded)};
}

std::optional<std::string> decode_css_identifier_escapes(std::string_view text) {
  std::size_t backslash = text.find('\\');
  if (backslash == std::string_view::npos) return std::nullopt;

  std::string out;
  out.reserve(text.size());
  std::size_t copied = 0;  // everything before this offset is in `out`
  // A backslash byte never occurs inside a multi-byte sequence, so the text
  // between escapes is copied as whole bytes.
  while (backslash != std::string_view::npos) {
    out.append(text.substr(copied, backslash - copied));
    const std::size_t after = backslash + 1;
    if (after == text.size()) {
      utf8::append(out, REPLACEMENT_CHARACTER);
      return out;
    }
    const unsigned char next = text[after];
    if (is_line_break(next)) {
      // Not an escape: the backslash and the line break stay as written.
      out.append(text.substr(backslash, 2));
      copied = after + 1;
    } else if (is_hex_digit(next)) {
      const std::size_t digits_end = hex_digits_end(text, after);
      uint32_t value = 0;
      for (std::size_t i = after; i < digits_end; ++i) value = value * 16 + hex_value(text[i]);
      const bool is_valid =
          value != 0 && !(value >= 0xD800 && value <= 0xDFFF) && value <= 0x10FFFF;
      utf8::append(out, is_valid ? value : REPLACEMENT_CHARACTER);
      copied = digits_end;
      if (copied < text.size() && is_escape_whitespace(text[copied])) ++copied;
    } else {
      const std::size_t end = after + utf8::decode(text, after).length;
      out.append(text.substr(after, end - after));
      copied = end;
    }
    backslash = text.find('\\', copied);
  }
  out.append(text.substr(copied));
  return out;
}

std::optional<std::size_t> css_identifier_escape_sequence_end(std::string_view text,
                                                              std::size_t at) {
  if (at >= text.size() || text[at] != '\\') return std::nullopt;
  const std::size_t after = at + 1;
  if (after == text.size() || is_line_break(text[after])) return std::nullopt;
  if (!is_hex_digit(text[after])) return after + utf8::decode(text, after).length;
  std::size_t end = hex_digits_end(text, after);
  // Of a CRLF only the CR belongs to the escape, so one byte is always enough.
  if (end < text.size() && is_escape_whitespace(text[end])) ++end;
  return end;
}

std::optional<std::size_t> class_selector_name_end(std::string_view text, std::size_t at) {
  if (at >= text.size()) return std::nullopt;
  std::size_t end = at;
  if (text[at] == '\\') {
    std::optional<std::size_t> escape_end = css_identifier_escape_sequence_end(text, at);
    if (!escape_end) return std::nullopt;
    end = *escape_end;
  } else if (is_name_start_byte(text[at])) {
    end = at + 1;
  } else {
    return std::nullopt;
  }
  while (end < text.size()) {
    if (text[end] == '\\') {
      std::optional<std::size_t> escape_end = css_identifier_escape_sequence_end(text, end);
      if (!escape_end) break;
      end = *escape_end;
    } else if (is_name_byte(text[end])) {
      ++end;
    } else {
      break;
    }
  }
  return end;
}

std::vector<ClassSelectorNameV0> class_selector_names(std::string_view selector) {
  assert(selector.size() <= std::numeric_limits<uint32_t>::max() &&
         "byte offsets are 32-bit, so sources are shorter than 4 GiB");
  std::vector<ClassSelectorNameV0> names;
  if (walk_class_names<true>(selector, names)) return names;
  names.clear();
  walk_class_names<false>(selector, names);
  return names;
}

bool is_safe_css_identifier(std::string_view text) {
  if (text.empty()) return false;
  const unsigned char first = text[0];
  if (first == '-') {
    if (text.size() == 1 || !is_name_start_byte(text[1])) return false;
  } else if (!is_name_start_byte(first)) {
    return false;
  }
  for (std::size_t i = 1; i < text.size(); ++i) {
    if (!is_name_byte(text[i])) return false;
  }
  return true;
}

}  // namespace zavel_syntax::ident
