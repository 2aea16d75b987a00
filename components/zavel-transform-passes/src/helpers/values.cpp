/*
 * Scans short CSS value texts byte by byte, without building tokens. Parenthesis depth and quote
 * state are local to each call, so the functions can be used in any order. Offsets are byte
 * offsets into the text passed in, and the functions that return text return a new string.
 */
#include "zavel-transform-passes/src/helpers/values.hpp"

#include "zavel-syntax/src/utf8.hpp"

#include <algorithm>

namespace zavel_transform_passes::helpers::values {
namespace {

std::size_t code_point_width(std::string_view text, std::size_t at) {
  return zavel_syntax::utf8::decode(text, at).length;
}

bool is_separator_space(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r';
}

bool is_function_name_byte(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

}  // namespace

// In a(b(c)) a start of 0 reaches depth 2 and returns 7, one past the last parenthesis. A start of
// 4 meets a close at depth 0 and gives none. The scan assumes that start lies outside any quoted
// string.
std::optional<uint64_t> matching_function_end(std::string_view text, uint64_t start) {
  if (start >= text.size()) return std::nullopt;
  uint64_t depth = 0;
  char quote = 0;
  std::size_t at = start;
  while (at < text.size()) {
    const char c = text[at];
    if (quote != 0) {
      if (c == '\\') {
        if (at + 1 >= text.size()) return std::nullopt;
        // Steps over the backslash and the whole code point after it, so an escaped quote does not
        // end the string.
        at += 1 + code_point_width(text, at + 1);
        continue;
      }
      if (c == quote) quote = 0;
    } else if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++depth;
    } else if (c == ')') {
      if (depth == 0) return std::nullopt;
      if (depth == 1) return at + 1;
      --depth;
    }
    at += code_point_width(text, at);
  }
  return std::nullopt;
}

// The byte at open is read unchecked, so open must be inside the text. Stepping two bytes over an
// escape is enough even before a multi-byte character, since UTF-8 continuation bytes never equal
// a quote or a backslash.
std::size_t quoted_string_close(std::string_view text, std::size_t open) {
  const char quote = text[open];
  std::size_t at = open + 1;
  while (at < text.size() && text[at] != quote) at += text[at] == '\\' ? 2 : 1;
  // A backslash as the last byte carries the position one past the end, so it is clamped to the
  // size.
  return std::min(at, text.size());
}

std::optional<std::string> static_css_string_value(std::string_view text) {
  const std::string_view trimmed = zavel_syntax::utf8::trim_white_space(text);
  // A lone quote would otherwise count as both ends, and the length minus 2 below would wrap. Two
  // quotes alone pass and give an empty string, not none.
  if (trimmed.size() < 2) return std::nullopt;
  const char quote = trimmed.front();
  if ((quote != '"' && quote != '\'') || trimmed.back() != quote) return std::nullopt;
  const std::string_view inner = trimmed.substr(1, trimmed.size() - 2);
  if (inner.find_first_of("\n\f\r\\") != std::string_view::npos) return std::nullopt;
  return std::string(inner);
}

// In translate(1px) rotate(2deg) the space at 14 follows a close at depth 0, the name runs from 15
// to 21 and an open parenthesis stands at 21, so the copy resumes at 15. The space stays in
// rotate(1deg) rotate3d(0), where the digit ends the name early.
std::string compact_adjacent_css_function_separators(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  uint64_t depth = 0;
  std::size_t at = 0;
  while (at < text.size()) {
    const char c = text[at];
    if (is_separator_space(c) && depth == 0 && !out.empty() && out.back() == ')') {
      std::size_t run_end = at;
      while (run_end < text.size() && is_separator_space(text[run_end])) ++run_end;
      std::size_t name_end = run_end;
      while (name_end < text.size() && is_function_name_byte(text[name_end])) ++name_end;
      if (name_end > run_end && name_end < text.size() && text[name_end] == '(') {
        at = run_end;
        continue;
      }
    }
    if (c == '(') ++depth;
    // A stray close leaves depth at 0 instead of wrapping it, so later top-level spaces are still
    // considered.
    if (c == ')' && depth > 0) --depth;
    out.push_back(c);
    ++at;
  }
  return out;
}

}  // namespace zavel_transform_passes::helpers::values
