// The value lattice's top level: the unit tables the number readers and
// canonical forms consult, and the canonical spelling through which two
// declared values are compared.
//
// Invariants: values are read as written, without the tokenizer, and cut by
// `segments`. Nothing here fails loudly: a value that has no canonical form
// is absent, never a partial result. Canonicalisation recurses no deeper than
// a list's components. Every function is pure and may be called from any
// thread.
#pragma once

#include "zavel-value-lattice/src/segments.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavel_value_lattice {

namespace color {
struct SrgbColor;
}  // namespace color

namespace number {
struct NumericValueWithUnit;
}  // namespace number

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
