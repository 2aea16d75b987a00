// The unit names the unit, transform and filter rewrites recognise, and the
// properties on which a zero may lose its unit.
//
// Invariant: fixed sets written here, nothing loaded or built at run time;
// every predicate is pure, allocation-free and total (the empty text is in no
// set). Any thread.
#pragma once

#include <optional>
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

/// A trimmed text read as a numeric literal and what follows it; views into
/// the text.
struct NumberAndUnit {
  std::string_view number;
  std::string_view unit;  // as written, possibly empty
  bool operator==(const NumberAndUnit&) const = default;
};

/// The numeric literal that starts the trimmed `text` and the rest after it
/// as its unit; none when the text starts with no literal.
std::optional<NumberAndUnit> split_number_and_unit(std::string_view text);

/// Whether `text` (trimmed) is a zero literal followed by a unit that
/// `accepts_unit` takes; an empty unit is taken too when `unitless` is set.
bool is_zero_with_unit(std::string_view text, bool (*accepts_unit)(std::string_view),
                       bool unitless);

/// Whether a value component is a call whose type only substitution or
/// evaluation tells ("var(--w)", "calc(1px)", "env(x)"): any call but a
/// colour function. Rules that tell lengths from colours by their place
/// leave a value holding one alone.
bool is_untyped_value_component(std::string_view component);

/// The members of the sets above, sorted by length and then by bytes.
std::span<const std::string_view> css_length_units();
std::span<const std::string_view> zero_length_unit_properties();
std::span<const std::string_view> zero_percentage_unit_properties();

}  // namespace zavel_transform_passes::domains::unit_properties
