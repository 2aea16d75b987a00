// The value lattice's top level: the one scanner that cuts a CSS value text
// into its top-level pieces, the white-space rule every value reader shares,
// the unit tables the number readers and canonical forms consult, and the
// canonical spelling through which two declared values are compared.
//
// Invariants: values are read as written, without the tokenizer: quoted
// strings (with backslash escapes inside them) and three kinds of brackets are
// the only structure known here, and comments are plain text. Nothing here
// fails loudly: a value that cannot be cut cleanly, or has no canonical form,
// is absent, never a partial result. Canonicalisation recurses no deeper than
// a list's components. Every function is pure and may be called from any
// thread.
#pragma once

#include "zavel-syntax/src/utf8.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_value_lattice {

namespace color {
struct SrgbColor;
}  // namespace color

namespace number {
struct NumericValueWithUnit;
}  // namespace number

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

/// The top-level segments of `value`, scanned code point by code point.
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

/// Trims `value[start, end)` and, unless that leaves nothing, appends it to
/// `segments` with offsets plus `base_offset`. Returns whether the trimmed
/// text was empty (and so nothing was appended).
bool push_trimmed_segment(std::string_view value, std::size_t start, std::size_t end,
                          uint64_t base_offset, std::vector<ValueSegmentV0>& segments);

/// Whether the whole trimmed `text` is one unitless number equal to zero
/// ("0", "-0", "+0.0", ".0e5"; not "0px", "0%" or "0 0").
bool css_number_is_zero(std::string_view text);

/// Whether a zero of `unit` may drop the unit: the absolute lengths and the
/// angles ("q", "px", "cm", "mm", "in", "pc", "pt", "deg", "rad", "grad",
/// "turn"), compared byte for byte; callers pass lower case.
bool is_absolute_zero_collapsible_unit(std::string_view unit);

/// Whether `unit` is a container-query length ("cqw", "cqh", "cqi", "cqb",
/// "cqmin", "cqmax"), compared with ASCII case folding.
bool is_container_query_length_unit(std::string_view unit);

/// The one canonical spelling of a value, or none. First match wins, on the
/// trimmed text: one quoted string is itself; a value that calls var(),
/// env() or attr() (`functions::calls_substitution_function`) has none; a
/// static colour is `canonicalize_static_color_value`; any other bracket
/// means none; a white-space list is `canonicalize_static_whitespace_list_value`;
/// a keyword (`is_css_keyword_like`) keeps its case; a number is
/// `canonicalize_numeric_value`. Absent for an empty text and anything else.
std::optional<std::string> canonicalize_css_value(std::string_view text);

/// Whether the trimmed texts are identical, or both have the same canonical
/// form. Two values without one are equal only as written.
bool css_values_canonically_equal(std::string_view left, std::string_view right);

/// The shortest text of a static colour (`color::shortest_static_srgb_color_with_alpha_text`):
/// hexadecimal, named, "transparent", rgb(), hsl() or hwb(), or a color(),
/// color-mix(), oklab() or oklch() call that lowers to sRGB. Untrimmed;
/// relative colours are not read.
std::optional<std::string> canonicalize_static_color_value(std::string_view text);

/// The canonical text of a number whose unit (trimmed, ASCII folded) is empty,
/// "%", an absolute length or angle (`is_absolute_zero_collapsible_unit`),
/// "s" or "ms": a zero drops a length or angle unit ("0px" is "0") but keeps
/// "%", "s" and "ms"; other values print with `number::format_css_number` and
/// the lower-case unit. No unit converts into another. Absent for any other
/// unit (a zero of "em" is no absolute zero) and for a value that is not
/// finite.
std::optional<std::string> canonicalize_numeric_value(number::NumericValueWithUnit number);

/// The canonical forms of two or more white-space separated top-level
/// components, joined by single spaces; absent when there are fewer or any
/// component has none.
std::optional<std::string> canonicalize_static_whitespace_list_value(std::string_view text);

/// Whether `text` is not empty and all ASCII letters, "-" and "_".
bool is_css_keyword_like(std::string_view text);

/// `color_names::parse_basic_named_srgb_color`: a colour keyword, ASCII case
/// folded and untrimmed.
std::optional<color::SrgbColor> parse_basic_named_srgb_color(std::string_view text);

/// `color_names::shortest_named_srgb_color`: the keyword strictly shorter
/// than every hexadecimal spelling of `color`. A static text.
std::optional<std::string_view> shortest_named_srgb_color(color::SrgbColor color);

}  // namespace zavel_value_lattice
