// How sass compares two static values: `==` and `!=` over the values a
// condition's operands reduce to, and the order of two numbers (`<` and kin).
// Sass compares by type, not by spelling: "a" equals a, 1in equals 96px, and
// 0 does not equal 0px; so a text comparison would guess wrong both ways.
//
// Invariants: a value is read only when its text leaves no doubt what sass
// makes of it (a number, a quoted string without escapes or interpolation,
// an ASCII identifier, a hexadecimal or named colour, true, false, null);
// anything else answers none, never a guess. Numbers that lie so close that
// sass's tolerance (1e-11, with rounding) might go either way answer none.
// Pure functions, any thread.
#pragma once

#include <compare>
#include <optional>
#include <string_view>

namespace zavel_scss_eval::value_eval::equality {

/// Whether sass finds the trimmed texts `left` and `right` equal. Values of
/// different types are never equal; a quoted and an unquoted string are equal
/// when their characters are; colours by their channels and alpha; numbers
/// when both are unitless or their units are identical or convertible
/// (`unit_conversion`), and their values agree within sass's tolerance. None
/// when either text is of no type read here (a list, a call, an escape) or
/// the numbers are too close to tell.
std::optional<bool> static_scss_values_equal(std::string_view left, std::string_view right);

/// How sass orders the trimmed number texts `left` and `right`: in the right
/// unit when the units are identical or convertible, as plain numbers when
/// either has no unit; equivalent when sass finds them equal. None when
/// either is no number, the units are incompatible (sass refuses the
/// comparison), or the values are too close to tell.
std::optional<std::weak_ordering> static_scss_number_order(std::string_view left,
                                                           std::string_view right);

/// Whether sass reads the trimmed `text` as an unquoted string: an ASCII
/// identifier (up to two "-", then a letter or "_", then letters, digits,
/// "-" and "_") that names no colour and is none of true, false, null and
/// not.
bool static_scss_text_is_unquoted_string(std::string_view text);

}  // namespace zavel_scss_eval::value_eval::equality
