#include "zavel-scss-eval/src/value_eval/unit.hpp"

#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-scss-eval/src/value_eval/unit_conversion.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <charconv>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zavel_scss_eval::value_eval::unit {
namespace {

namespace number = zavel_value_lattice::number;
using unit_conversion::has_point_without_digit_after;
using unit_conversion::units_are_compatible;

// The arguments of a whole call of `function_name`, each reduced with the
// value reducer; nothing for another shape or another number of arguments,
// and for a number sass would not read, before or after folding.
std::optional<std::vector<std::string>>
reduced_arguments(std::string_view call, std::string_view function_name, std::size_t count) {
  auto arguments =
      zavel_value_lattice::functions::parse_whole_function_value_arguments(call, function_name);
  if (!arguments || arguments->size() != count) return std::nullopt;
  for (std::string& argument : *arguments) {
    if (has_point_without_digit_after(argument)) return std::nullopt;
    argument = reduce_static_scss_value(std::move(argument));
  }
  return arguments;
}

// The reduced argument as one number with its unit (a view into `argument`).
std::optional<number::NumericValueWithUnit> read_number(const std::string& argument) {
  if (has_point_without_digit_after(argument)) return std::nullopt;
  return number::parse_numeric_value_with_unit(argument);
}

// Whether sass prints `value` as `format_css_number` does. Sass rounds to ten
// fraction digits where the lattice rounds to six, and prints a large
// integer from its shortest decimal digits where the lattice prints it
// exactly; the two agree when the extra four digits are zeros and the value
// is an integer a double holds exactly.
bool sass_prints_as_css_number(double value) {
  constexpr double LARGEST_EXACT_INTEGER = 9007199254740992.0;  // 2^53
  if (!std::isfinite(value) || std::fabs(value) > LARGEST_EXACT_INTEGER) return false;
  char buffer[64];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::fixed, 10);
  if (written.ec != std::errc()) return false;
  std::string_view ten_digits(buffer, written.ptr - buffer);
  while (ten_digits.ends_with('0')) ten_digits.remove_suffix(1);
  if (ten_digits.ends_with('.')) ten_digits.remove_suffix(1);
  return ten_digits == number::format_css_number(value);
}

}  // namespace

std::optional<std::string> parse_static_scss_unit_value_with_name(std::string_view call,
                                                                  std::string_view function_name) {
  const auto arguments = reduced_arguments(call, function_name, 1);
  if (!arguments) return std::nullopt;
  const auto value = read_number((*arguments)[0]);
  if (!value) return std::nullopt;
  return "\"" + std::string(value->unit) + "\"";
}

std::optional<std::string>
parse_static_scss_unitless_value_with_name(std::string_view call, std::string_view function_name) {
  const auto arguments = reduced_arguments(call, function_name, 1);
  if (!arguments) return std::nullopt;
  const auto value = read_number((*arguments)[0]);
  if (!value) return std::nullopt;
  return value->unit.empty() ? "true" : "false";
}

std::optional<std::string>
parse_static_scss_compatible_value_with_name(std::string_view call,
                                             std::string_view function_name) {
  const auto arguments = reduced_arguments(call, function_name, 2);
  if (!arguments) return std::nullopt;
  const auto left = read_number((*arguments)[0]);
  const auto right = read_number((*arguments)[1]);
  if (!left || !right) return std::nullopt;
  return units_are_compatible(left->unit, right->unit) ? "true" : "false";
}

std::optional<std::string>
parse_static_scss_percentage_value_with_name(std::string_view call,
                                             std::string_view function_name) {
  const auto arguments =
      zavel_value_lattice::functions::parse_whole_function_value_arguments(call, function_name);
  if (!arguments || arguments->size() != 1) return std::nullopt;
  // Read as an exact expression rather than through the value reducer: a
  // folded text keeps six fraction digits, and the percentage would carry
  // that rounding where sass carries ten ("percentage(1/3)").
  const std::string& argument = (*arguments)[0];
  if (has_point_without_digit_after(argument)) return std::nullopt;
  number::NumericExpressionParser parser(argument);
  const auto value = parser.parse_expression();
  if (!value || !parser.at_end() || !value->unit.empty()) return std::nullopt;
  const double percent = value->value * 100;
  if (!sass_prints_as_css_number(percent)) return std::nullopt;
  return number::format_css_number(percent) + "%";
}

std::optional<std::string> parse_static_scss_percentage_value(std::string_view call) {
  return parse_static_scss_percentage_value_with_name(call, "percentage");
}

std::optional<std::string> parse_static_scss_math_percentage_value(std::string_view call) {
  return parse_static_scss_percentage_value_with_name(call, "math.percentage");
}

std::optional<std::string> parse_static_scss_unit_value(std::string_view call) {
  return parse_static_scss_unit_value_with_name(call, "unit");
}

std::optional<std::string> parse_static_scss_math_unit_value(std::string_view call) {
  return parse_static_scss_unit_value_with_name(call, "math.unit");
}

std::optional<std::string> parse_static_scss_unitless_value(std::string_view call) {
  return parse_static_scss_unitless_value_with_name(call, "unitless");
}

std::optional<std::string> parse_static_scss_math_is_unitless_value(std::string_view call) {
  return parse_static_scss_unitless_value_with_name(call, "math.is-unitless");
}

std::optional<std::string> parse_static_scss_comparable_value(std::string_view call) {
  return parse_static_scss_compatible_value_with_name(call, "comparable");
}

std::optional<std::string> parse_static_scss_math_compatible_value(std::string_view call) {
  return parse_static_scss_compatible_value_with_name(call, "math.compatible");
}

}  // namespace zavel_scss_eval::value_eval::unit
