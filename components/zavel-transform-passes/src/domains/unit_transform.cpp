/*
 * Rewrites transform functions and the values of the individual scale, rotate and translate
 * properties to shorter spellings. For functions, a table maps names to handlers that take a whole
 * call, test its arguments for zeros or for particular numbers, and return new text or none to
 * keep the call. The three value functions split at top-level white space instead and normalise
 * one component at a time. Numbers are compared as text, so they must be brought to their shortest
 * form before any comparison. A final check against the input holds back results that change
 * nothing and, in several rules, those that save nothing.
 */
#include "zavel-transform-passes/src/domains/unit_transform.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/unit_properties.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zavel_transform_passes::domains::unit_transform {
namespace {

using unit_properties::is_css_angle_unit;
using unit_properties::is_css_length_unit;
using unit_properties::is_zero_with_unit;
using zavel_syntax::utf8::trim_white_space;
using Arguments = std::vector<std::string>;

// The text between the first "(" of a call and its last byte; none when the
// call has no "(" or does not end with ")".
std::optional<std::string_view> call_inner(std::string_view call) {
  // The text must be exactly one call, since the first "(" is paired with the last byte unchecked:
  // "scale(1) scale(2)" would give "1) scale(2".
  const std::size_t open = call.find('(');
  if (open == std::string_view::npos || !call.ends_with(')') || open + 1 > call.size() - 1) {
    return std::nullopt;
  }
  return call.substr(open + 1, call.size() - open - 2);
}

std::optional<Arguments> call_arguments(std::string_view call) {
  const std::optional<std::string_view> inner = call_inner(call);
  if (!inner) return std::nullopt;
  return zavel_value_lattice::functions::split_top_level_value_arguments(*inner);
}

// Plain numbers in their shortest form; none when one is not a number.
std::optional<std::vector<std::string>> transform_numbers(const Arguments& arguments,
                                                          std::size_t count) {
  // `count` must not exceed the number of arguments, which callers check first. The rotate rules
  // pass 3 of 4 and treat the angle on their own.
  std::vector<std::string> numbers;
  for (std::size_t i = 0; i < count; ++i) {
    std::optional<std::string> number = normalize_transform_number(arguments[i]);
    if (!number) return std::nullopt;
    numbers.push_back(std::move(*number));
  }
  return numbers;
}

std::optional<std::string> if_shorter(std::string result, std::string_view than) {
  // Equal length is refused too, so a rewrite that only respells a call is not reported.
  if (result.size() >= than.size()) return std::nullopt;
  return result;
}

std::optional<std::string> unless_equal(std::string result, std::string_view call) {
  // Looks for a change only, not for a saving, so it belongs where the new text cannot be longer
  // than the call.
  if (result == call) return std::nullopt;
  return result;
}

// A finite number printed in its shortest form.
std::string shortest_number(double value) {
  return zavel_value_lattice::number::compress_number_prefix(
      zavel_value_lattice::number::format_css_number(value));
}

std::optional<std::vector<std::string>> whitespace_components(std::string_view value) {
  return zavel_value_lattice::functions::split_top_level_whitespace_value_components(value);
}

// The rotate rows and "skewY" share a handler that keeps the name found in the call, while "skewX"
// and "translateX" have their own because a zero is written there under the shorter name.
// "translateZ" and "perspective" use the variant that refuses percentages.
constexpr std::array<zavel_value_lattice::functions::StaticFunctionRow, 16> TRANSFORM_ROWS{{
    {"rotate", normalize_zero_angle_transform_function},
    {"rotateX", normalize_zero_angle_transform_function},
    {"rotateY", normalize_zero_angle_transform_function},
    {"rotateZ", normalize_zero_angle_transform_function},
    {"rotate3d", normalize_rotate3d_transform_function},
    {"scale", normalize_scale_transform_function},
    {"scale3d", normalize_scale3d_transform_function},
    {"skew", normalize_skew_transform_function},
    {"skewX", normalize_skew_x_zero_transform_function},
    {"skewY", normalize_zero_angle_transform_function},
    {"translate", normalize_translate_transform_function},
    {"translate3d", normalize_translate3d_transform_function},
    {"translateX", normalize_translate_x_zero_transform_function},
    {"translateY", normalize_unary_zero_length_percentage_transform_function},
    {"translateZ", normalize_unary_zero_length_transform_function},
    {"perspective", normalize_unary_zero_length_transform_function},
}};

}  // namespace

std::optional<std::string> normalize_transform_number(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  // The number must fill the whole text: "50%" ends its number at 2 of 3 bytes and is refused, as
  // is "10px".
  if (zavel_value_lattice::number::numeric_prefix_end(trimmed) != trimmed.size()) {
    return std::nullopt;
  }
  const std::optional<double> value = zavel_value_lattice::number::parse_decimal(trimmed);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return shortest_number(*value);
}

bool is_zero_transform_angle_argument(std::string_view text) {
  // Inside a transform function a zero angle may stand without a unit, unlike in the "rotate"
  // property handled further down.
  return is_zero_with_unit(text, is_css_angle_unit, true);
}

bool is_zero_transform_length_percentage_argument(std::string_view text) {
  return is_zero_with_unit(text, is_css_transform_length_percentage_unit, true);
}

bool is_css_transform_length_percentage_unit(std::string_view unit) {
  return unit == "%" || is_css_length_unit(unit);
}

std::optional<std::string_view>
zero_unary_transform_function_name(std::string_view call, bool (*accepts_unit)(std::string_view)) {
  const std::optional<std::string_view> inner = call_inner(call);
  if (!inner || inner->find(',') != std::string_view::npos) return std::nullopt;
  if (!is_zero_with_unit(*inner, accepts_unit, true)) return std::nullopt;
  // A view into `call`, valid only as long as the caller's text.
  return call.substr(0, call.find('('));
}

std::optional<std::string>
normalize_unary_zero_transform_function(std::string_view call,
                                        bool (*accepts_unit)(std::string_view)) {
  const std::optional<std::string_view> name =
      zero_unary_transform_function_name(call, accepts_unit);
  if (!name) return std::nullopt;
  // "rotateX( 0deg )" becomes "rotateX(0)"; a call already in that form gives none.
  return unless_equal(std::string(*name) + "(0)", call);
}

std::optional<std::string> normalize_zero_angle_transform_function(std::string_view call) {
  return normalize_unary_zero_transform_function(call, is_css_angle_unit);
}

std::optional<std::string> normalize_unary_zero_length_transform_function(std::string_view call) {
  return normalize_unary_zero_transform_function(call, is_css_length_unit);
}

std::optional<std::string>
normalize_unary_zero_length_percentage_transform_function(std::string_view call) {
  return normalize_unary_zero_transform_function(call, is_css_transform_length_percentage_unit);
}

std::optional<std::string> normalize_skew_x_zero_transform_function(std::string_view call) {
  // Only the presence of the name matters here, as proof that the single argument is zero; the
  // result has a fixed name.
  if (!zero_unary_transform_function_name(call, is_css_angle_unit)) return std::nullopt;
  return unless_equal("skew(0)", call);
}

std::optional<std::string> normalize_translate_x_zero_transform_function(std::string_view call) {
  if (!zero_unary_transform_function_name(call, is_css_transform_length_percentage_unit)) {
    return std::nullopt;
  }
  return unless_equal("translate(0)", call);
}

std::optional<std::string> normalize_skew_transform_function(std::string_view call) {
  const std::optional<Arguments> arguments = call_arguments(call);
  if (!arguments || arguments->size() != 2 || !is_zero_transform_angle_argument((*arguments)[1])) {
    return std::nullopt;
  }
  // A missing second angle means zero, so "skew(10deg,0deg)" becomes "skew(10deg)". The first
  // argument keeps its spelling.
  return if_shorter("skew(" + (*arguments)[0] + ")", call);
}

std::optional<std::string> normalize_scale_transform_function(std::string_view call) {
  const std::optional<Arguments> arguments = call_arguments(call);
  if (!arguments || arguments->size() != 2) return std::nullopt;
  const auto numbers = transform_numbers(*arguments, 2);
  if (!numbers) return std::nullopt;
  const std::string& a = (*numbers)[0];
  const std::string& b = (*numbers)[1];
  // Both numbers are in shortest form, so "scale(1.0,1)" counts as equal. This test comes before
  // the two for "1", which makes that call "scale(1)" and not "scaleY(1)".
  if (a == b) return if_shorter("scale(" + a + ")", call);
  if (a == "1") return if_shorter("scaleY(" + b + ")", call);
  if (b == "1") return if_shorter("scaleX(" + a + ")", call);
  // Two different factors, neither of them 1, leave the call as written, even where a number could
  // be shorter.
  return std::nullopt;
}

std::optional<std::string> normalize_scale3d_transform_function(std::string_view call) {
  const std::optional<Arguments> arguments = call_arguments(call);
  if (!arguments || arguments->size() != 3) return std::nullopt;
  const auto numbers = transform_numbers(*arguments, 3);
  if (!numbers) return std::nullopt;
  const std::string& x = (*numbers)[0];
  const std::string& y = (*numbers)[1];
  const std::string& z = (*numbers)[2];
  // With z at 1 the call scales in the plane only: "scale3d(2,2,1)" becomes "scale(2)" and
  // "scale3d(2,3,1)" becomes "scale(2,3)".
  if (z == "1") return if_shorter(x == y ? "scale(" + x + ")" : "scale(" + x + "," + y + ")", call);
  // Reached only when z is not 1, so "scale3d(1,1,2)" becomes "scaleZ(2)" while three ones have
  // already become "scale(1)".
  if (x == "1" && y == "1") return if_shorter("scaleZ(" + z + ")", call);
  return std::nullopt;
}

std::optional<std::string> normalize_rotate3d_transform_function(std::string_view call) {
  const std::optional<Arguments> arguments = call_arguments(call);
  if (!arguments || arguments->size() != 4) return std::nullopt;
  const auto axis = transform_numbers(*arguments, 3);
  if (!axis) return std::nullopt;
  // A non-zero angle is copied and not checked, so "calc()" or "var()" may stand here; only the
  // axis has to be plain numbers.
  const std::string angle = is_zero_transform_angle_argument((*arguments)[3])
                                ? std::string("0")
                                : std::string(trim_white_space((*arguments)[3]));
  const std::vector<std::string>& xyz = *axis;
  // The axis must be exactly a unit axis. "rotate3d(0,0,1,45deg)" becomes "rotate(45deg)", but an
  // axis of 0,0,2 is kept although it points the same way.
  if (xyz == std::vector<std::string>{"1", "0", "0"})
    return if_shorter("rotateX(" + angle + ")", call);
  if (xyz == std::vector<std::string>{"0", "1", "0"})
    return if_shorter("rotateY(" + angle + ")", call);
  if (xyz == std::vector<std::string>{"0", "0", "1"})
    return if_shorter("rotate(" + angle + ")", call);
  return std::nullopt;
}

std::optional<std::string> normalize_translate_transform_function(std::string_view call) {
  const std::optional<Arguments> arguments = call_arguments(call);
  if (!arguments || arguments->empty() || arguments->size() > 2) return std::nullopt;
  const bool first_zero = is_zero_transform_length_percentage_argument((*arguments)[0]);
  if (arguments->size() == 1) {
    return first_zero ? unless_equal("translate(0)", call) : std::nullopt;
  }
  // Only a trailing zero can be left out, because a missing second argument means zero:
  // "translate(5px,0px)" becomes "translate(5px)", while "translate(0px,5px)" is kept as written.
  if (!is_zero_transform_length_percentage_argument((*arguments)[1])) return std::nullopt;
  if (first_zero) return unless_equal("translate(0)", call);
  return unless_equal("translate(" + (*arguments)[0] + ")", call);
}

std::optional<std::string> normalize_translate3d_transform_function(std::string_view call) {
  const std::optional<Arguments> arguments = call_arguments(call);
  if (!arguments || arguments->size() != 3) return std::nullopt;
  const bool x_zero = is_zero_transform_length_percentage_argument((*arguments)[0]);
  const bool y_zero = is_zero_transform_length_percentage_argument((*arguments)[1]);
  // A percentage means nothing along z.
  const bool z_zero = is_zero_with_unit((*arguments)[2], is_css_length_unit, true);
  const std::string x = x_zero ? "0" : (*arguments)[0];
  const std::string y = y_zero ? "0" : (*arguments)[1];
  const std::string z = z_zero ? "0" : (*arguments)[2];
  std::string result;
  // The order of the tests carries meaning: the branch for `x_zero && y_zero` relies on a zero z
  // having been handled above it, and the one for `z_zero` alone on x and y both being non-zero by
  // then. "translate3d(0px,5px,0)" falls through to "translateY(5px)".
  if (x_zero && y_zero && z_zero) {
    result = "translate(0,0)";
  } else if (!x_zero && y_zero && z_zero) {
    result = "translate(" + x + ")";
  } else if (x_zero && y_zero) {
    result = "translateZ(" + z + ")";
  } else if (x_zero && z_zero) {
    result = "translateY(" + y + ")";
  } else if (z_zero) {
    result = "translate(" + x + "," + y + ")";
  } else {
    // At least two axes move here and z is one of them, so the function stays and only its zeros
    // lose their units: "translate3d(0px,5px,2px)" becomes "translate3d(0,5px,2px)".
    result = "translate3d(" + x + "," + y + "," + z + ")";
  }
  if (result == call || result.size() > call.size()) return std::nullopt;
  return result;
}

const zavel_value_lattice::functions::StaticFunctionTable& transform_function_table() {
  // Initialised on the first call; the language makes that initialisation happen once even when
  // threads arrive together.
  static const zavel_value_lattice::functions::StaticFunctionTable table(TRANSFORM_ROWS);
  return table;
}

std::optional<std::string> normalize_individual_scale_component(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (!trimmed.ends_with('%')) return normalize_transform_number(trimmed);
  const std::string_view number = trimmed.substr(0, trimmed.size() - 1);
  if (zavel_value_lattice::number::numeric_prefix_end(number) != number.size()) return std::nullopt;
  const std::optional<double> value = zavel_value_lattice::number::parse_decimal(number);
  if (!value || !std::isfinite(*value / 100)) return std::nullopt;
  // A percentage is a hundredth of a factor: "150%" gives 1.5 and "50%" gives .5, which lets it be
  // compared with plain numbers.
  return shortest_number(*value / 100);
}

std::optional<std::string> normalize_individual_scale_value(std::string_view value) {
  const auto components = whitespace_components(value);
  if (!components || components->empty() || components->size() > 3) return std::nullopt;
  std::vector<std::string> scales;
  for (const std::string& component : *components) {
    std::optional<std::string> scale = normalize_individual_scale_component(component);
    // One component that is no plain number or percentage, such as "none" or a "var()", leaves the
    // whole value alone.
    if (!scale) return std::nullopt;
    scales.push_back(std::move(*scale));
  }
  // Needs at least two entries in `scales`, so the single-component case must be handled before it
  // is called. A lone factor applies to both x and y.
  const auto two = [&] { return scales[0] == scales[1] ? scales[0] : scales[0] + " " + scales[1]; };
  std::string result;
  if (scales.size() == 1) {
    result = scales[0];
  } else if (scales.size() == 2 || scales[2] == "1") {
    // A third factor of 1 is the default and goes: "200% 2 1" becomes "2 2 1" and then "2".
    result = two();
  } else {
    result = scales[0] + " " + scales[1] + " " + scales[2];
  }
  return if_shorter(std::move(result), trim_white_space(value));
}

std::optional<std::string> normalize_individual_rotate_angle(std::string_view text) {
  const std::optional<unit_properties::NumberAndUnit> split =
      unit_properties::split_number_and_unit(text);
  // An empty unit is no angle unit, so a bare "0" gives none; the "rotate" property needs the
  // unit.
  if (!split || !is_css_angle_unit(split->unit)) return std::nullopt;
  const std::optional<double> value = zavel_value_lattice::number::parse_decimal(split->number);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  const zavel_syntax::keyword::AsciiLowerCased unit(split->unit);
  // "0rad" and "0deg" are equally long, so this gives one spelling to both and saves nothing by
  // itself. A zero in "grad" or "turn" keeps its unit.
  if (*value == 0 && (unit.view() == "deg" || unit.view() == "rad")) return "0deg";
  return shortest_number(*value) + std::string(unit.view());
}

std::optional<std::string> normalize_individual_rotate_value(std::string_view value) {
  const auto components = whitespace_components(value);
  if (!components) return std::nullopt;
  std::optional<std::string> result;
  if (components->size() == 1) {
    result = normalize_individual_rotate_angle((*components)[0]);
  } else if (components->size() == 2) {
    const zavel_syntax::keyword::AsciiLowerCased axis((*components)[0]);
    // The axis is read from the first component only. In "45deg z" the second component is no
    // angle, so the value is kept.
    std::optional<std::string> angle = normalize_individual_rotate_angle((*components)[1]);
    if (!angle || (axis.view() != "x" && axis.view() != "y" && axis.view() != "z")) {
      return std::nullopt;
    }
    // z is the axis used when none is named, so "z 45deg" becomes "45deg"; "x" and "y" have to
    // stay.
    result = axis.view() == "z" ? *angle : std::string(axis.view()) + " " + *angle;
  } else if (components->size() == 4) {
    const auto axis = transform_numbers(*components, 3);
    std::optional<std::string> angle = normalize_individual_rotate_angle((*components)[3]);
    if (!axis || !angle) return std::nullopt;
    // At most one of the three comparisons holds: "0 1 0 90deg" gives "y 90deg". Any other axis
    // leaves `result` empty and the value as written.
    if (*axis == std::vector<std::string>{"1", "0", "0"}) result = "x " + *angle;
    if (*axis == std::vector<std::string>{"0", "1", "0"}) result = "y " + *angle;
    if (*axis == std::vector<std::string>{"0", "0", "1"}) result = *angle;
  }
  const std::string_view trimmed = trim_white_space(value);
  // Unlike the scale and translate values, a result of equal length is accepted, so "X 90deg"
  // becomes "x 90deg".
  if (!result || *result == trimmed || result->size() > trimmed.size()) return std::nullopt;
  return result;
}

std::string normalize_translate_component(std::string_view text) {
  // Turns "0px", "0%" and "0" into the same text, which is what lets the caller test an axis with
  // a plain comparison to "0".
  if (is_zero_transform_length_percentage_argument(text)) return "0";
  return std::string(trim_white_space(text));
}

std::optional<std::string> normalize_individual_translate_value(std::string_view value) {
  const auto components = whitespace_components(value);
  if (!components || components->empty() || components->size() > 3) return std::nullopt;
  std::vector<std::string> axes;
  for (const std::string& component : *components) {
    axes.push_back(normalize_translate_component(component));
  }
  std::string result;
  if (axes.size() == 1) {
    result = axes[0];
  } else if (axes.size() == 2 || axes[2] == "0") {
    if (axes.size() == 3 && axes[0] == "0" && axes[1] == "0") {
      result = "0";
    } else {
      // A missing y means zero: "10px 0px" becomes "10px", but "0px 5px" has to keep its leading
      // zero and becomes "0 5px".
      result = axes[1] == "0" ? axes[0] : axes[0] + " " + axes[1];
    }
  } else {
    // With a z other than zero no axis can be left out, because position alone tells them apart:
    // "10px 0px 5px" becomes "10px 0 5px".
    result = axes[0] + " " + axes[1] + " " + axes[2];
  }
  // Compared with the trimmed value, so outer white space never counts as a saving.
  return if_shorter(std::move(result), trim_white_space(value));
}

}  // namespace zavel_transform_passes::domains::unit_transform
