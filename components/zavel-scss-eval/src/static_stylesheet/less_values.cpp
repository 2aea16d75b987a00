#include "zavel-scss-eval/src/static_stylesheet/less_values.hpp"

#include "zavel-scss-eval/src/static_stylesheet/less_colors.hpp"
#include "zavel-scss-eval/src/static_stylesheet/less_numbers.hpp"
#include "zavel-scss-eval/src/static_stylesheet/less_predicates.hpp"
#include "zavel-scss-eval/src/static_stylesheet/less_strings.hpp"
#include "zavel-scss-eval/src/value_eval/numeric.hpp"
#include "zavel-value-lattice/src/color.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <cstddef>

namespace zavel_scss_eval::static_stylesheet::less_values {
namespace {

namespace functions = zavel_value_lattice::functions;
namespace number = zavel_value_lattice::number;
using namespace less_colors;
using namespace less_numbers;
using namespace less_predicates;
using functions::StaticFunctionRow;
using less_strings::parse_static_less_format_value;
using less_strings::parse_static_less_replace_value;

constexpr StaticFunctionRow STATIC_LESS_FUNCTIONS[] = {
    {"unit", parse_static_less_unit_value},
    {"get-unit", parse_static_less_get_unit_value},
    {"convert", parse_static_less_convert_value},
    {"if", parse_static_less_if_value},
    {"boolean", parse_static_less_boolean_value},
    {"percentage", parse_static_less_percentage_value},
    {"red", parse_static_less_red_value},
    {"green", parse_static_less_green_value},
    {"blue", parse_static_less_blue_value},
    {"alpha", parse_static_less_alpha_value},
    {"hue", parse_static_less_hue_value},
    {"saturation", parse_static_less_saturation_value},
    {"lightness", parse_static_less_lightness_value},
    {"hsv", parse_static_less_hsv_value},
    {"hsva", parse_static_less_hsva_value},
    {"hsvhue", parse_static_less_hsvhue_value},
    {"hsvsaturation", parse_static_less_hsvsaturation_value},
    {"hsvvalue", parse_static_less_hsvvalue_value},
    {"luma", parse_static_less_luma_value},
    {"luminance", parse_static_less_luminance_value},
    {"contrast", parse_static_less_contrast_value},
    {"color", parse_static_less_color_value},
    {"argb", parse_static_less_argb_value},
    {"fade", parse_static_less_fade_value},
    {"fadein", parse_static_less_fadein_value},
    {"fadeout", parse_static_less_fadeout_value},
    {"mix", parse_static_less_mix_value},
    {"tint", parse_static_less_tint_value},
    {"shade", parse_static_less_shade_value},
    {"multiply", parse_static_less_multiply_value},
    {"screen", parse_static_less_screen_value},
    {"overlay", parse_static_less_overlay_value},
    {"softlight", parse_static_less_softlight_value},
    {"hardlight", parse_static_less_hardlight_value},
    {"difference", parse_static_less_difference_value},
    {"exclusion", parse_static_less_exclusion_value},
    {"average", parse_static_less_average_value},
    {"negation", parse_static_less_negation_value},
    {"lighten", parse_static_less_lighten_value},
    {"darken", parse_static_less_darken_value},
    {"saturate", parse_static_less_saturate_value},
    {"desaturate", parse_static_less_desaturate_value},
    {"spin", parse_static_less_spin_value},
    {"greyscale", parse_static_less_greyscale_value},
    {"ceil", number::parse_reducible_ceil_value},
    {"floor", number::parse_reducible_floor_value},
    {"round", parse_static_less_round_value},
    {"pi", parse_static_less_pi_value},
    {"sin", parse_static_less_sin_value},
    {"cos", parse_static_less_cos_value},
    {"tan", parse_static_less_tan_value},
    {"asin", parse_static_less_asin_value},
    {"acos", parse_static_less_acos_value},
    {"atan", parse_static_less_atan_value},
    {"isnumber", parse_static_less_isnumber_value},
    {"iscolor", parse_static_less_iscolor_value},
    {"isstring", parse_static_less_isstring_value},
    {"iskeyword", parse_static_less_iskeyword_value},
    {"isurl", parse_static_less_isurl_value},
    {"isdefined", parse_static_less_isdefined_value},
    {"isruleset", parse_static_less_isruleset_value},
    {"ispixel", parse_static_less_ispixel_value},
    {"ispercentage", parse_static_less_ispercentage_value},
    {"isem", parse_static_less_isem_value},
    {"isunit", parse_static_less_isunit_value},
    {"length", parse_static_less_length_value},
    {"extract", parse_static_less_extract_value},
    {"range", parse_static_less_range_value},
    {"replace", parse_static_less_replace_value},
    {"%", parse_static_less_format_value},
};
static_assert(std::size(STATIC_LESS_FUNCTIONS) == 70, "one row per Less built-in");

bool is_digit(char byte) { return byte >= '0' && byte <= '9'; }

bool is_ascii_white_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\r' || byte == '\f';
}

// Whether Less reads the trimmed `value` as something other than one
// arithmetic expression: a "+" or "-" after white space and directly before
// a number starts a new list item ("-15px -15px" is two lengths), and a "/"
// outside parentheses is kept as written. Arithmetic inside parentheses
// still folds.
bool is_list_or_unparenthesised_division(std::string_view value) {
  std::size_t depth = 0;
  for (std::size_t at = 0; at < value.size(); ++at) {
    const char byte = value[at];
    if (byte == '"' || byte == '\'') {
      for (++at; at < value.size() && value[at] != byte; ++at) {
        if (value[at] == '\\') ++at;
      }
    } else if (byte == '(') {
      ++depth;
    } else if (byte == ')') {
      if (depth > 0) --depth;
    } else if (depth == 0 && byte == '/') {
      return true;
    } else if (depth == 0 && (byte == '+' || byte == '-') && at > 0 &&
               is_ascii_white_space(value[at - 1])) {
      const std::string_view rest = value.substr(at + 1);
      if (!rest.empty() &&
          (is_digit(rest.front()) || (rest.size() > 1 && rest[0] == '.' && is_digit(rest[1])))) {
        return true;
      }
    }
  }
  return false;
}

}  // namespace

std::span<const StaticFunctionRow> static_less_function_rows() { return STATIC_LESS_FUNCTIONS; }

const functions::StaticFunctionTable& static_less_functions() {
  static const functions::StaticFunctionTable TABLE(STATIC_LESS_FUNCTIONS);
  return TABLE;
}

namespace {

constexpr StaticFunctionRow UNROUNDED_COLORS[] = {
    {"rgb", round_static_less_unrounded_color},
    {"rgba", round_static_less_unrounded_color},
};

const functions::StaticFunctionTable& unrounded_colors() {
  static const functions::StaticFunctionTable TABLE(UNROUNDED_COLORS);
  return TABLE;
}

// The escapes of a whole value: e(), "~" and a quoted string, escape().
std::optional<StaticLessValueText> reduce_static_less_escape(const std::string& value) {
  if (auto escaped = less_strings::parse_static_less_escape_value(value)) {
    return StaticLessValueText{.text = std::move(*escaped), .escaped = true};
  }
  const std::string_view trimmed = zavel_value_lattice::trim_white_space(value);
  if (trimmed.starts_with('~')) {
    if (auto quoted = less_strings::static_less_quoted_string(trimmed.substr(1))) {
      return StaticLessValueText{.text = std::move(quoted->content), .escaped = true};
    }
  }
  // A call inside escape() is folded first; its text is encoded after.
  const auto inner = functions::parse_whole_function_value_inner(value, "escape");
  if (inner && !less_strings::static_less_quoted_string(*inner) &&
      inner->find('(') != std::string_view::npos) {
    return std::nullopt;
  }
  if (auto encoded = less_strings::parse_static_less_url_escape_value(value)) {
    return StaticLessValueText{.text = std::move(*encoded)};
  }
  return std::nullopt;
}

}  // namespace

StaticLessValueText reduce_static_less_value_with_escape_flag(std::string value) {
  if (auto escaped = reduce_static_less_escape(value)) return std::move(*escaped);
  std::string text =
      is_list_or_unparenthesised_division(zavel_value_lattice::trim_white_space(value))
          ? std::move(value)
          : value_eval::numeric::reduce_static_less_numeric_value(std::move(value));
  if (auto substituted = functions::substitute_static_css_function_references_in_value_until_stable(
          text, static_less_functions())) {
    // An escape whose argument was a call ("e(%('%d', 1))") applies once
    // the call is folded.
    if (auto escaped = reduce_static_less_escape(*substituted)) return std::move(*escaped);
    text = std::move(*substituted);
    // The folded colours are printed only now, so that each call read the
    // unrounded colour of the call inside it.
    if (auto rounded = functions::substitute_static_css_function_references_in_value(
            text, unrounded_colors())) {
      text = std::move(*rounded);
    }
  }
  if (const auto color = zavel_value_lattice::color::parse_static_rgb_function_color_with_alpha(
          zavel_value_lattice::trim_white_space(text))) {
    text = format_static_less_color(StaticLessColor{.red = double(color->color.red),
                                                    .green = double(color->color.green),
                                                    .blue = double(color->color.blue),
                                                    .alpha = color->alpha.value_or(1)});
  }
  return StaticLessValueText{.text = std::move(text)};
}

std::string format_static_less_number(double value) {
  return number::format_css_number_with_fraction_digits(value, 6);
}

std::string format_static_less_channel_number(double value) {
  return number::format_css_number_with_fraction_digits(value, 8);
}

}  // namespace zavel_scss_eval::static_stylesheet::less_values
