// The one scanner that cuts a CSS value text into its top-level pieces, and
// the white-space rule every value reader shares. Below every other module of
// the lattice: the number, colour and function readers split their arguments
// here, and the canonical forms are built on them.
//
// Invariants: values are read as written, without the tokenizer: quoted
// strings (with backslash escapes inside them) and three kinds of brackets are
// the only structure known here, and comments are plain text. A value that
// cannot be cut cleanly is absent, never a partial result. Every function is
// pure and may be called from any thread.
#pragma once

#include "zavel-syntax/src/utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace zavel_value_lattice {

/// One top-level piece of a value: a view into the caller's text, already
/// trimmed, with its byte offsets plus the caller's base offset.
/// `end - start == text.size()`.
struct ValueSegmentV0 {
  std::string_view text;
  uint64_t start = 0;
  uint64_t end = 0;  // exclusive
  bool operator==(const ValueSegmentV0&) const = default;
};

/// What separates top-level segments.
enum class SplitMode : uint8_t {
  Comma,       // "," at depth 0; an empty segment fails the split
  WhiteSpace,  // white space at depth 0; empty segments are skipped
};

using zavel_syntax::utf8::is_white_space;

/// `text` without the white-space code points at either end (a view into it).
/// Inline: most texts start and end with a printable ASCII byte, which is no
/// white space, and are returned at once.
inline std::string_view trim_white_space(std::string_view text) {
  const auto is_printable_ascii = [](char byte) { return byte > 0x20 && byte < 0x7F; };
  if (text.empty() || (is_printable_ascii(text.front()) && is_printable_ascii(text.back()))) {
    return text;
  }
  return zavel_syntax::utf8::trim_white_space(text);
}

/// The top-level segments of `value`, cut by `zavel_syntax::split`.
/// Strings open with `"` or `'` and close with the same quote; inside them a
/// backslash takes the next character literally and nothing else counts.
/// Outside strings `()`, `[]` and `{}` nest independently; a closing bracket
/// at depth 0, an unclosed string or bracket at the end, no segment at all,
/// and in comma mode an empty segment (leading, doubled or trailing comma)
/// make the result absent. Offsets are those of the trimmed segment texts plus
/// `base_offset`, so a caller passing the value's offset in a larger source
/// gets source offsets back.
std::optional<std::vector<ValueSegmentV0>>
split_top_level_segments(std::string_view value, uint64_t base_offset, SplitMode mode);

/// `split_top_level_segments` in comma mode.
std::optional<std::vector<ValueSegmentV0>> split_top_level_value_arguments(std::string_view value,
                                                                           uint64_t base_offset);

}  // namespace zavel_value_lattice
