// The units sass converts into one another: absolute lengths, angles, times,
// frequencies and resolutions, each with its factor to one unit of its
// family. Equality, ordering and the unit built-ins read this one table, so
// they agree on which units are compatible.
//
// Invariants: units compare byte for byte, as sass compares them ("PX" is no
// length, and the frequencies are spelt "Hz" and "kHz"); "%" and the relative
// lengths convert into nothing. Constant data, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace zavel_scss_eval::value_eval::unit_conversion {

/// The families whose units convert into one another.
enum class UnitFamily : uint8_t { Length, Angle, Time, Frequency, Resolution };

/// One convertible unit: a value of 1 `unit` is `factor` of its family's
/// first unit (px, deg, s, Hz, dppx).
struct ConvertibleUnit {
  std::string_view unit;
  UnitFamily family = UnitFamily::Length;
  double factor = 1;
  bool operator==(const ConvertibleUnit&) const = default;
};

/// Every convertible unit, family by family; the table lives as long as the
/// program.
std::span<const ConvertibleUnit> convertible_units();

/// The row of `unit`; none for a unit that converts into nothing.
std::optional<ConvertibleUnit> convertible_unit(std::string_view unit);

/// Whether sass lets numbers of the units `left` and `right` meet: identical
/// units, one side unitless, or two units of one family.
bool units_are_compatible(std::string_view left, std::string_view right);

/// Whether `text` holds a point that no digit follows ("5." or "5.px"): sass
/// reads no such number, though the value lattice does.
bool has_point_without_digit_after(std::string_view text);

/// `value` in the unit `from` expressed in the unit `to`: the value itself
/// when the units are identical, the converted value when both are of one
/// family; none otherwise (an empty unit converts only into itself). The
/// result may differ from sass's own conversion in the last bits.
std::optional<double> convert_unit_value(double value, std::string_view from, std::string_view to);

}  // namespace zavel_scss_eval::value_eval::unit_conversion
