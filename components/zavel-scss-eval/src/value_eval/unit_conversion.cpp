/*
 * Looks units up in one constant table and answers from its rows whether two units can meet and
 * how a value converts between them. Each factor is relative to its family's base unit, so two
 * rows are enough for any pair within a family. Lookups match the spelling exactly and nothing is
 * modified, so the functions can be called in any order.
 */
#include "zavel-scss-eval/src/value_eval/unit_conversion.hpp"

#include <algorithm>
#include <array>
#include <numbers>

namespace zavel_scss_eval::value_eval::unit_conversion {
namespace {

constexpr std::array<ConvertibleUnit, 18> CONVERTIBLE_UNITS = {{
    {"px", UnitFamily::Length, 1},
    {"in", UnitFamily::Length, 96},
    {"cm", UnitFamily::Length, 96 / 2.54},
    {"mm", UnitFamily::Length, 96 / 25.4},
    {"q", UnitFamily::Length, 96 / 101.6},
    {"pt", UnitFamily::Length, 96.0 / 72},
    {"pc", UnitFamily::Length, 16},
    {"deg", UnitFamily::Angle, 1},
    {"grad", UnitFamily::Angle, 0.9},
    {"rad", UnitFamily::Angle, 180 / std::numbers::pi},
    {"turn", UnitFamily::Angle, 360},
    {"s", UnitFamily::Time, 1},
    {"ms", UnitFamily::Time, 0.001},
    {"Hz", UnitFamily::Frequency, 1},
    {"kHz", UnitFamily::Frequency, 1000},
    {"dppx", UnitFamily::Resolution, 1},
    {"dpi", UnitFamily::Resolution, 1 / 96.0},
    {"dpcm", UnitFamily::Resolution, 2.54 / 96},
}};

}  // namespace

std::span<const ConvertibleUnit> convertible_units() { return CONVERTIBLE_UNITS; }

std::optional<ConvertibleUnit> convertible_unit(std::string_view unit) {
  const auto* row = std::ranges::find(CONVERTIBLE_UNITS, unit, &ConvertibleUnit::unit);
  if (row == CONVERTIBLE_UNITS.end()) return std::nullopt;
  return *row;
}

bool units_are_compatible(std::string_view left, std::string_view right) {
  // Settled before the lookup, because units without a row, such as em with em, still match
  // themselves, and a unitless side meets anything.
  if (left.empty() || right.empty() || left == right) return true;
  const auto left_row = convertible_unit(left);
  const auto right_row = convertible_unit(right);
  return left_row && right_row && left_row->family == right_row->family;
}

bool has_point_without_digit_after(std::string_view text) {
  for (std::size_t at = 0; at < text.size(); ++at) {
    if (text[at] == '.' && (at + 1 == text.size() || text[at + 1] < '0' || text[at + 1] > '9')) {
      return true;
    }
  }
  return false;
}

std::optional<double> convert_unit_value(double value, std::string_view from, std::string_view to) {
  if (from == to) return value;
  // A single unitless side fails here although it counts as compatible, since the empty unit has
  // no row.
  const auto from_row = convertible_unit(from);
  const auto to_row = convertible_unit(to);
  if (!from_row || !to_row || from_row->family != to_row->family) return std::nullopt;
  // Goes through the base unit: 1in to pt is 1 * 96 / (96 / 72) = 72.
  return value * from_row->factor / to_row->factor;
}

}  // namespace zavel_scss_eval::value_eval::unit_conversion
