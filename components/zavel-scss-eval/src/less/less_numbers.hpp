// The Less built-ins on numbers, units and lists folded statically: unit,
// get-unit, convert, percentage, round, pi, the trigonometric functions,
// length, extract and range.
//
// Invariants: arithmetic is on doubles, and a value or result that is not
// finite makes the handler decline; so do a wrong argument count, a
// disallowed unit and an index, place count or step out of range. Units
// compare byte for byte. Every handler takes the whole call text (name to
// closing ")"), and a declined call stays as written. Pure functions, any
// thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_numbers {

/// The families whose units convert into one another.
enum class StaticLessUnitFamily : uint8_t { Length, Time, Angle };

/// A unit that convert() converts: its family and its factor to the family's
/// first unit (px, s, deg).
struct StaticLessConvertibleUnit {
  std::string_view unit;  // static text
  StaticLessUnitFamily family = StaticLessUnitFamily::Length;
  double factor = 1;
  bool operator==(const StaticLessConvertibleUnit&) const = default;
};

/// The row of `unit` (compared byte for byte); none for every other unit,
/// the empty unit included.
std::optional<StaticLessConvertibleUnit> static_less_convertible_unit(std::string_view unit);

/// The items of the list a call reads: the white-space separated components
/// of its first argument, as the compiler reads no other; none when empty.
/// So length(a, b, c) counts one item.
std::optional<std::vector<std::string>>
static_less_list_items_from_arguments(const std::vector<std::string>& arguments);

/// A call of `name` with one finite number in an angle unit (none, rad, deg,
/// grad, turn), given in radians to `function`; the result as channel text,
/// 0 when below 1e-10 in magnitude.
std::optional<std::string> parse_static_less_trig_value(std::string_view call,
                                                        std::string_view name,
                                                        double (*function)(double));

/// unit(number[, unit]): the value, with up to 8 decimals as written, with its
/// unit dropped or replaced.
std::optional<std::string> parse_static_less_unit_value(std::string_view call);
/// get-unit(number): the unit, possibly empty.
std::optional<std::string> parse_static_less_get_unit_value(std::string_view call);
/// convert(number, unit): the value in the target unit when both units are
/// of one family, else the value in its own unit; a "%" target declines.
std::optional<std::string> parse_static_less_convert_value(std::string_view call);
/// percentage(number): the value times 100 and "%"; a convertible unit
/// other than px, s and rad declines.
std::optional<std::string> parse_static_less_percentage_value(std::string_view call);
/// round(number[, places]): halves away from zero, the unit kept, written
/// with up to `places` fraction digits (at most 8, as the compiler prints);
/// at most 100 places.
std::optional<std::string> parse_static_less_round_value(std::string_view call);
/// "pi()" alone.
std::optional<std::string> parse_static_less_pi_value(std::string_view call);
std::optional<std::string> parse_static_less_sin_value(std::string_view call);
std::optional<std::string> parse_static_less_cos_value(std::string_view call);
std::optional<std::string> parse_static_less_tan_value(std::string_view call);
/// asin, acos (unitless, -1..1) and atan (unitless): radians, unit "rad".
std::optional<std::string> parse_static_less_asin_value(std::string_view call);
std::optional<std::string> parse_static_less_acos_value(std::string_view call);
std::optional<std::string> parse_static_less_atan_value(std::string_view call);
/// length(list, ...): the number of items of the first argument.
std::optional<std::string> parse_static_less_length_value(std::string_view call);
/// extract(list, index, ...): the item of the first argument at the 1-based
/// index of the second; further arguments are ignored, as the compiler does.
std::optional<std::string> parse_static_less_extract_value(std::string_view call);
/// range([start, ]end[, step]): the values from start to end by step in the
/// end's unit, space separated; empty when start exceeds end; none beyond
/// 1024 values.
std::optional<std::string> parse_static_less_range_value(std::string_view call);

}  // namespace zavel_scss_eval::static_stylesheet::less_numbers
