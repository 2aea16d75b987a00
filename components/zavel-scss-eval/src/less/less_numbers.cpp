/*
 * Evaluates calls of Less's math, unit and list functions, given as text, and answers the result
 * as text. Most parsers follow one path: the call is checked for its name and argument count, the
 * arguments are read as numbers with units, the result is computed in double, and a formatter
 * prints it. None means that the text is not such a call or that its arguments are not handled,
 * whereas an empty string is a real result. The six trigonometric functions go through two shared
 * helpers: the direct ones take an angle and answer a plain number, the inverse ones the other way
 * round. No state is kept between calls.
 */
#include "zavel-scss-eval/src/less/less_numbers.hpp"

#include "zavel-scss-eval/src/less/less_strings.hpp"
#include "zavel-scss-eval/src/less/less_values.hpp"
#include "zavel-scss-eval/src/value_eval/unit_conversion.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace zavel_scss_eval::static_stylesheet::less_numbers {
namespace {

namespace functions = zavel_value_lattice::functions;
namespace number = zavel_value_lattice::number;
namespace unit_conversion = value_eval::unit_conversion;
using less_values::format_static_less_channel_number;
using less_values::format_static_less_number;
using number::NumericValueWithUnit;

// Caps the text that one short call can produce: "range(1024)" is still answered, "range(1025)"
// gives none.
constexpr std::size_t MAX_RANGE_VALUES = 1024;
// The compiler refuses more decimal places than this.
constexpr double MAX_ROUND_PLACES = 100;

// Both bounds are inclusive. Callers index the result without a further test, up to minimum - 1 at
// once and beyond that after looking at its size.
std::optional<std::vector<std::string>> arguments_of(std::string_view call, std::string_view name,
                                                     std::size_t minimum, std::size_t maximum) {
  auto arguments = functions::parse_whole_function_value_arguments(call, name);
  if (!arguments || arguments->size() < minimum || arguments->size() > maximum) {
    return std::nullopt;
  }
  return arguments;
}

// "%" alone, or ASCII letters, digits, "-" and "_".
bool is_unit_text(std::string_view text) {
  if (text == "%") return true;
  return !text.empty() && std::ranges::all_of(text, [](char byte) {
    return zavel_syntax::keyword::is_ascii_letter(byte) || (byte >= '0' && byte <= '9') ||
           byte == '-' || byte == '_';
  });
}

// Refuses a number with a unit instead of dropping the unit: "2" is 2, "2px" is none.
std::optional<double> unitless_value(std::string_view text) {
  const auto parsed = number::parse_numeric_value_with_unit(text);
  if (!parsed || !parsed->unit.empty()) return std::nullopt;
  return parsed->value;
}

// Infinity passes this test and NaN does not, so callers have to check the range as well before
// they cast.
bool is_integral(double value) { return value == std::trunc(value); }

// Radians per unit of an angle argument; none for any other unit.
std::optional<double> radians_per_unit(std::string_view unit) {
  // A bare number counts as radians. The other factors follow from a full circle of 2 pi being
  // 360deg, 400grad or 1turn, so 100grad becomes about 1.5708.
  if (unit.empty() || unit == "rad") return 1.0;
  if (unit == "deg") return 0.017453292519943295;
  if (unit == "grad") return std::numbers::pi / 200;
  if (unit == "turn") return 6.283185307179586;
  return std::nullopt;
}

// A trigonometric result as channel text: tiny magnitudes are noise of the
// radian conversion ("cos(90deg)" is 0, not 6e-17).
std::optional<std::string> trig_result_text(double result, std::string_view unit) {
  if (!std::isfinite(result)) return std::nullopt;
  // Assigning 0 also removes the sign of a tiny negative result or of -0.
  if (std::abs(result) < 1e-10) result = 0;
  return format_static_less_channel_number(result) + std::string(unit);
}

std::optional<std::string> inverse_trig_value(std::string_view call, std::string_view name,
                                              double (*function)(double), bool bounded) {
  const auto arguments = arguments_of(call, name, 1, 1);
  if (!arguments) return std::nullopt;
  const auto value = unitless_value(arguments->front());
  if (!value || (bounded && std::abs(*value) > 1)) return std::nullopt;
  return trig_result_text(function(*value), "rad");
}

}  // namespace

// Answers the unit as the table spells it, its family, and its size in a base shared by that
// family. Factors can therefore be compared within one family only.
std::optional<StaticLessConvertibleUnit> static_less_convertible_unit(std::string_view unit) {
  // The sass table holds more units and families than Less converts; Less
  // knows none of its other ones, nor the quarter-millimetre.
  const auto row = unit_conversion::convertible_unit(unit);
  if (!row || row->unit == "q") return std::nullopt;
  switch (row->family) {
  case unit_conversion::UnitFamily::Length:
    return StaticLessConvertibleUnit{row->unit, StaticLessUnitFamily::Length, row->factor};
  case unit_conversion::UnitFamily::Time:
    return StaticLessConvertibleUnit{row->unit, StaticLessUnitFamily::Time, row->factor};
  case unit_conversion::UnitFamily::Angle:
    return StaticLessConvertibleUnit{row->unit, StaticLessUnitFamily::Angle, row->factor};
  case unit_conversion::UnitFamily::Frequency:
  // These two families are in the table but count as not convertible here, so their units are
  // treated like unknown ones.
  case unit_conversion::UnitFamily::Resolution:
    return std::nullopt;
  }
  return std::nullopt;
}

// Reads the list from the first argument alone, as "extract" carries its index in the second.
// Items are parted by whitespace outside nested groups, so "a b c" has three.
std::optional<std::vector<std::string>>
static_less_list_items_from_arguments(const std::vector<std::string>& arguments) {
  if (arguments.empty()) return std::nullopt;
  auto items = functions::split_top_level_whitespace_value_components(arguments.front());
  if (!items || items->empty()) return std::nullopt;
  return items;
}

// Scales the angle to radians before calling function: "sin(30deg)" computes the sine of 30 *
// 0.01745, about 0.5236, and gets 0.5. A unit that is no angle gives none.
std::optional<std::string> parse_static_less_trig_value(std::string_view call,
                                                        std::string_view name,
                                                        double (*function)(double)) {
  const auto arguments = arguments_of(call, name, 1, 1);
  if (!arguments) return std::nullopt;
  const auto angle = number::parse_numeric_value_with_unit(arguments->front());
  if (!angle) return std::nullopt;
  const auto factor = radians_per_unit(angle->unit);
  if (!factor) return std::nullopt;
  return trig_result_text(function(angle->value * *factor), "");
}

std::optional<std::string> parse_static_less_unit_value(std::string_view call) {
  const auto arguments = arguments_of(call, "unit", 1, 2);
  if (!arguments) return std::nullopt;
  const auto value = number::parse_numeric_value_with_unit((*arguments)[0]);
  if (!value) return std::nullopt;
  // The number passes through: it keeps the decimals it was written with, up
  // to the compiler's eight ("unit(1.23456789, px)" is 1.23456789px).
  std::string text = format_static_less_channel_number(value->value);
  // The old unit is dropped and the new one attached without converting: "unit(5px)" is 5 and
  // "unit(5px, em)" is 5em. A quoted unit is refused here, although "convert" below takes one.
  if (arguments->size() == 2) {
    if (!is_unit_text((*arguments)[1])) return std::nullopt;
    text += (*arguments)[1];
  }
  return text;
}

std::optional<std::string> parse_static_less_get_unit_value(std::string_view call) {
  const auto arguments = arguments_of(call, "get-unit", 1, 1);
  if (!arguments) return std::nullopt;
  const auto value = number::parse_numeric_value_with_unit(arguments->front());
  if (!value) return std::nullopt;
  // A number without a unit gives an empty string, which is an answer and not a refusal.
  return std::string(value->unit);
}

std::optional<std::string> parse_static_less_convert_value(std::string_view call) {
  const auto arguments = arguments_of(call, "convert", 2, 2);
  if (!arguments) return std::nullopt;
  const auto value = number::parse_numeric_value_with_unit((*arguments)[0]);
  if (!value) return std::nullopt;
  std::string target;
  // Quoted content is not checked as a unit. It never reaches the output: the result ends in the
  // table's spelling or in the value's own unit.
  if (auto quoted = less_strings::static_less_quoted_string((*arguments)[1])) {
    target = std::move(quoted->content);
  } else if (is_unit_text((*arguments)[1])) {
    target = (*arguments)[1];
  } else {
    return std::nullopt;
  }
  // The unit test above lets "%" through, so it is refused here, quoted or not.
  if (target == "%") return std::nullopt;
  const auto from = static_less_convertible_unit(value->unit);
  const auto to = static_less_convertible_unit(target);
  if (from && to && from->family == to->family) {
    // Goes through the family's common base: for "convert(2in, cm)" the two factors stand in the
    // ratio 2.54, which gives 5.08cm.
    const double converted = value->value * from->factor / to->factor;
    if (std::isfinite(converted)) {
      return format_static_less_channel_number(converted) + std::string(to->unit);
    }
    return std::nullopt;
  }
  // A target that is unknown or of another family leaves the value as it was: "convert(5px, s)" is
  // 5px.
  return format_static_less_channel_number(value->value) + std::string(value->unit);
}

std::optional<std::string> parse_static_less_percentage_value(std::string_view call) {
  const auto arguments = arguments_of(call, "percentage", 1, 1);
  if (!arguments) return std::nullopt;
  const auto value = number::parse_numeric_value_with_unit(arguments->front());
  // The product is tested and not the value, because a finite number can overflow here: 2e307
  // times 100 is already infinite.
  if (!value || !std::isfinite(value->value * 100)) return std::nullopt;
  // The compiler first brings a convertible unit to px, s or rad; only those
  // and the units it does not convert keep their value.
  const auto convertible = static_less_convertible_unit(value->unit);
  // So "percentage(0.5px)" is 50%, while "percentage(1in)" is left unanswered.
  if (convertible && value->unit != "px" && value->unit != "s" && value->unit != "rad") {
    return std::nullopt;
  }
  return format_static_less_number(value->value * 100) + "%";
}

std::optional<std::string> parse_static_less_round_value(std::string_view call) {
  const auto arguments = arguments_of(call, "round", 1, 2);
  if (!arguments) return std::nullopt;
  const auto value = number::parse_numeric_value_with_unit((*arguments)[0]);
  if (!value) return std::nullopt;
  double places = 0;
  if (arguments->size() == 2) {
    const auto given = unitless_value((*arguments)[1]);
    // Being whole and from 0 to 100, the count also fits the cast to int further down.
    if (!given || !is_integral(*given) || *given < 0 || *given > MAX_ROUND_PLACES) {
      return std::nullopt;
    }
    places = *given;
  }
  // "round(1.567px, 2)" goes from 1.567 to 156.7, to 157 and back to 1.57px. Without a second
  // argument the factor is 1. Halves round away from zero, so "round(-2.5)" is -3.
  const double factor = std::pow(10.0, places);
  const double scaled = value->value * factor;
  // A value that does not fit scaled already has no digits below that place
  // (doubles are integral beyond 2^53), so rounding leaves it as it is.
  const double rounded = std::isfinite(scaled) ? std::round(scaled) / factor : value->value;
  return less_values::format_static_less_number_to_places(
             std::isfinite(rounded) ? rounded : value->value, static_cast<int>(places)) +
         std::string(value->unit);
}

std::optional<std::string> parse_static_less_pi_value(std::string_view call) {
  // There are no arguments to parse, so the trimmed text is compared as a whole; "pi( )" with a
  // space inside does not match.
  if (!zavel_syntax::keyword::CssKeywordText(zavel_value_lattice::trim_white_space(call))
           .equals("pi()")) {
    return std::nullopt;
  }
  return format_static_less_channel_number(std::numbers::pi);
}

// The standard function is overloaded, so a lambda on double picks the one version that converts
// to the function pointer the helper takes. The wrappers below do the same.
std::optional<std::string> parse_static_less_sin_value(std::string_view call) {
  return parse_static_less_trig_value(call, "sin", [](double x) { return std::sin(x); });
}

std::optional<std::string> parse_static_less_cos_value(std::string_view call) {
  return parse_static_less_trig_value(call, "cos", [](double x) { return std::cos(x); });
}

std::optional<std::string> parse_static_less_tan_value(std::string_view call) {
  return parse_static_less_trig_value(call, "tan", [](double x) { return std::tan(x); });
}

std::optional<std::string> parse_static_less_asin_value(std::string_view call) {
  return inverse_trig_value(
      call, "asin", [](double x) { return std::asin(x); }, true);
}

std::optional<std::string> parse_static_less_acos_value(std::string_view call) {
  return inverse_trig_value(
      call, "acos", [](double x) { return std::acos(x); }, true);
}

// The arc tangent is defined for every real number, hence no bound on the argument.
std::optional<std::string> parse_static_less_atan_value(std::string_view call) {
  return inverse_trig_value(
      call, "atan", [](double x) { return std::atan(x); }, false);
}

std::optional<std::string> parse_static_less_length_value(std::string_view call) {
  const auto arguments = functions::parse_whole_function_value_arguments(call, "length");
  if (!arguments) return std::nullopt;
  const auto items = static_less_list_items_from_arguments(*arguments);
  if (!items) return std::nullopt;
  // Never "0": an empty list has already given none, and a single value counts as a list of one.
  return std::to_string(items->size());
}

std::optional<std::string> parse_static_less_extract_value(std::string_view call) {
  const auto arguments = functions::parse_whole_function_value_arguments(call, "extract");
  if (!arguments || arguments->size() < 2) return std::nullopt;
  const auto index = unitless_value((*arguments)[1]);
  // Indices count from 1. Without the lower bound, an index of 0 would wrap in the subtraction
  // below.
  if (!index || !is_integral(*index) || *index < 1) return std::nullopt;
  const auto items = static_less_list_items_from_arguments(*arguments);
  // Compared as doubles before the cast, because casting a double too large for size_t is
  // undefined. "extract(a b c, 2)" passes with 2 against 3 and reads item 1, which is b.
  if (!items || *index > static_cast<double>(items->size())) return std::nullopt;
  return (*items)[static_cast<std::size_t>(*index) - 1];
}

std::optional<std::string> parse_static_less_range_value(std::string_view call) {
  const auto arguments = arguments_of(call, "range", 1, 3);
  if (!arguments) return std::nullopt;
  std::vector<NumericValueWithUnit> numbers;
  for (const std::string& argument : *arguments) {
    const auto value = number::parse_numeric_value_with_unit(argument);
    if (!value) return std::nullopt;
    numbers.push_back(*value);
  }
  // A single argument is the end, and the list then starts at 1: "range(3)" is "1 2 3". The unit
  // comes from the end alone, so "range(1, 3px)" is "1px 2px 3px" and a unit on the start or step
  // is ignored.
  const double start = numbers.size() == 1 ? 1 : numbers[0].value;
  const NumericValueWithUnit end = numbers.size() == 1 ? numbers[0] : numbers[1];
  const double step = numbers.size() == 3 ? numbers[2].value : 1;
  // A step of 0 or less would never bring the value past the end. This comes before the empty
  // case, so "range(5, 1, 0)" is none and not empty.
  if (step <= 0) return std::nullopt;
  // An empty list is a valid answer: "range(0)" starts at 1, already past its end.
  if (start > end.value) return std::string();
  std::string text;
  std::size_t count = 0;
  // The steps accumulate as the compiler adds them, rounding included: a
  // sum that overshoots the end by its last bit ends the list there
  // ("range(0, 0.3, 0.1)" is "0 0.1 0.2").
  for (double value = start; value <= end.value; value += step) {
    // Also ends the loop when the step is so small beside the value that adding it changes
    // nothing.
    if (++count > MAX_RANGE_VALUES) return std::nullopt;
    if (count > 1) text += ' ';
    text += format_static_less_number(value);
    text += end.unit;
  }
  return text;
}

}  // namespace zavel_scss_eval::static_stylesheet::less_numbers
