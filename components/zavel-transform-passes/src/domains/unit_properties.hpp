// The unit names the unit, transform and filter rewrites recognise, and the
// properties on which a zero may lose its unit.
//
// Invariant: fixed sets written here, nothing loaded or built at run time;
// every predicate is pure, allocation-free and total (the empty text is in no
// set). Any thread.
#pragma once

#include <span>
#include <string_view>

namespace zavel_transform_passes::domains::unit_properties {

/// Whether `unit` is one of the 21 absolute, font-relative and plain
/// viewport length units, ASCII case-insensitively. The small, large and
/// dynamic viewport units and the container units are not: a zero in them
/// keeps its unit.
bool is_css_length_unit(std::string_view unit);

/// Whether `unit` is "deg", "rad", "grad" or "turn", ASCII
/// case-insensitively.
bool is_css_angle_unit(std::string_view unit);

/// Whether `unit` is a length unit (any case) or, byte for byte, one of the
/// lower-case time, frequency, flex, angle and resolution units: whether a
/// dimension's unit may be written in lower case.
bool is_known_css_unit(std::string_view unit);

/// Whether a zero length may drop its unit in the lower-cased `property`:
/// the box, border, inset, margin, padding, scroll, size, gap, shadow and
/// text-spacing families, byte for byte (no vendor prefixes, no custom
/// properties).
bool is_zero_length_unit_property(std::string_view property);

/// Whether a zero percentage may be written "0" in `property`, byte for
/// byte: the positions and origins where "0%" and "0" mean the same.
bool is_zero_percentage_unit_property(std::string_view property);

/// The members of the sets above, sorted by length and then by bytes.
std::span<const std::string_view> css_length_units();
std::span<const std::string_view> zero_length_unit_properties();
std::span<const std::string_view> zero_percentage_unit_properties();

}  // namespace zavel_transform_passes::domains::unit_properties
