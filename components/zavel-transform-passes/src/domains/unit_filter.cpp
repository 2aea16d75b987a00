/*
 * Shortens the calls in a filter value through a table that pairs function names with handlers. A
 * handler reads one whole call as text and returns new text, an empty text that drops the call, or
 * none to leave it alone. The entry point hands the table to the shared substitution helper, then
 * collapses the white space left behind. When nothing but "!important" remains, it goes back to
 * the original value for a call to keep, so that value is needed until the end. The table is the
 * only shared state and is built once, on first use.
 */
#include "zavel-transform-passes/src/domains/unit_filter.hpp"

#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/unit_properties.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <vector>

namespace zavel_transform_passes::domains::unit_filter {
namespace {

using unit_properties::is_css_angle_unit;
using unit_properties::is_css_length_unit;
using zavel_syntax::utf8::trim_white_space;

// The trimmed text between the first "(" of a call and its last byte.
std::optional<std::string_view> call_argument(std::string_view call) {
  const std::size_t open = call.find('(');
  if (open == std::string_view::npos || !call.ends_with(')') || open + 1 > call.size() - 1) {
    return std::nullopt;
  }
  // Empty parentheses give an empty text, not none: "blur()" has its "(" at 4 and a size of 6, so
  // 0 bytes are taken from 5. The handlers then refuse it, as it holds no number.
  return trim_white_space(call.substr(open + 1, call.size() - open - 2));
}

// The whole text as one finite number.
std::optional<double> whole_number(std::string_view text) {
  // An empty optional is unequal to any size, so a text that starts with no number is refused here
  // along with one that has a tail, such as "1px".
  if (zavel_value_lattice::number::numeric_prefix_end(text) != text.size()) return std::nullopt;
  const std::optional<double> value = zavel_value_lattice::number::parse_decimal(text);
  if (!value || !std::isfinite(*value)) return std::nullopt;
  return value;
}

// A zero numeric prefix followed by a unit `accepts_unit` takes, or by none
// when `unitless` is set.
bool is_zero_argument(std::string_view call, bool (*accepts_unit)(std::string_view),
                      bool unitless) {
  const std::optional<std::string_view> argument = call_argument(call);
  return argument && unit_properties::is_zero_with_unit(*argument, accepts_unit, unitless);
}

// "grayscale" and "invert" can share the sepia handler because it never writes a function name.
// These three are dropped at zero and not emptied: with empty arguments they apply their full
// effect, so "sepia()" is the opposite of "sepia(0)".
constexpr std::array<zavel_value_lattice::functions::StaticFunctionRow, 10> FILTER_ROWS{{
    {"opacity", normalize_opacity_filter_function},
    {"brightness", normalize_brightness_filter_function},
    {"grayscale", normalize_sepia_filter_function},
    {"sepia", normalize_sepia_filter_function},
    {"invert", normalize_sepia_filter_function},
    {"contrast", normalize_contrast_filter_function},
    {"saturate", normalize_saturate_filter_function},
    {"blur", normalize_blur_filter_function},
    {"hue-rotate", normalize_hue_rotate_filter_function},
    {"drop-shadow", normalize_drop_shadow_filter_function},
}};

// The first call of a filter list as written: from its start to the ")"
// that closes its first "(".
std::optional<std::string_view> first_call(std::string_view value) {
  const std::size_t open = value.find('(');
  if (open == std::string_view::npos) return std::nullopt;
  const std::optional<std::size_t> close =
      zavel_value_lattice::functions::matching_function_call_end(value, open);
  if (!close) return std::nullopt;
  // The helper gives the index of the matching ")", hence the + 1 to include it. A call that is
  // never closed has given none above.
  return value.substr(0, *close + 1);
}

}  // namespace

std::optional<std::string> normalize_identity_zero_filter_function(std::string_view call) {
  const std::optional<std::string_view> argument = call_argument(call);
  if (!argument) return std::nullopt;
  std::string_view number = *argument;
  // Takes off a single "%": "0%" leaves "0", while "0%%" leaves "0%", which is no whole number and
  // keeps the call.
  if (number.ends_with('%')) number.remove_suffix(1);
  const std::optional<double> value = whole_number(number);
  if (!value || *value != 0) return std::nullopt;
  // The empty text is an answer, not a refusal: returning none here would keep the call.
  return std::string();
}

std::optional<std::string> normalize_default_one_filter_function(std::string_view call,
                                                                 std::string_view name) {
  const std::optional<std::string_view> argument = call_argument(call);
  if (!argument) return std::nullopt;
  std::string_view number = *argument;
  // The default depends on the notation, 1 when bare and 100 with "%": "opacity(100%)" gives
  // "opacity()", but "opacity(1%)" is kept.
  double expected = 1;
  if (number.ends_with('%')) {
    number.remove_suffix(1);
    expected = 100;
  }
  const std::optional<double> value = whole_number(number);
  if (!value || *value != expected) return std::nullopt;
  return std::string(name) + "()";
}

std::optional<std::string> normalize_opacity_filter_function(std::string_view call) {
  return normalize_default_one_filter_function(call, "opacity");
}

std::optional<std::string> normalize_brightness_filter_function(std::string_view call) {
  return normalize_default_one_filter_function(call, "brightness");
}

std::optional<std::string> normalize_sepia_filter_function(std::string_view call) {
  return normalize_identity_zero_filter_function(call);
}

std::optional<std::string> normalize_contrast_filter_function(std::string_view call) {
  return normalize_default_one_filter_function(call, "contrast");
}

std::optional<std::string> normalize_saturate_filter_function(std::string_view call) {
  return normalize_default_one_filter_function(call, "saturate");
}

std::optional<std::string> normalize_blur_filter_function(std::string_view call) {
  if (!is_zero_argument(call, is_css_length_unit, true)) return std::nullopt;
  return "blur()";
}

std::optional<std::string> normalize_hue_rotate_filter_function(std::string_view call) {
  if (!is_zero_argument(call, is_css_angle_unit, false)) return std::nullopt;
  return "hue-rotate()";
}

std::optional<std::string> normalize_drop_shadow_filter_function(std::string_view call) {
  const std::optional<std::string_view> argument = call_argument(call);
  if (!argument) return std::nullopt;
  const auto components =
      zavel_value_lattice::functions::split_top_level_whitespace_value_components(*argument);
  if (!components) return std::nullopt;
  // Lengths and the rest are gathered apart, each in source order, since a colour may stand before
  // or after the lengths.
  std::vector<std::string> lengths;
  std::vector<std::string> others;
  for (const std::string& component : *components) {
    const std::string_view trimmed = trim_white_space(component);
    // Which length a "var(" stands for is unknown: order and blur alike.
    if (unit_properties::is_untyped_value_component(trimmed)) return std::nullopt;
    const auto split = unit_properties::split_number_and_unit(trimmed);
    const std::optional<double> value =
        split ? zavel_value_lattice::number::parse_decimal(split->number) : std::nullopt;
    const bool finite = value && std::isfinite(*value);
    // `split` is read only behind `finite`, which is false whenever the split failed. A bare
    // number counts as a length only at zero, so "5" lands among the others.
    const bool is_length =
        finite && (split->unit.empty() ? *value == 0 : is_css_length_unit(split->unit));
    if (!is_length) {
      others.emplace_back(trimmed);
    } else {
      lengths.push_back(*value == 0 ? std::string("0") : std::string(trimmed));
    }
  }
  // Two offsets are required and a blur may follow; any other number of lengths leaves the call as
  // written.
  if (lengths.size() != 2 && lengths.size() != 3) return std::nullopt;
  std::string inner = lengths[0] + " " + lengths[1];
  // Only the blur may go, because the offsets have no default. "drop-shadow(0px 2px 0em #000)"
  // collects "0", "2px", "0" and gives "drop-shadow(0 2px #000)".
  if (lengths.size() == 3 && lengths[2] != "0") inner += " " + lengths[2];
  for (const std::string& other : others) inner += " " + other;
  std::string result = "drop-shadow(" + inner + ")";
  if (result == call) return std::nullopt;
  return result;
}

const zavel_value_lattice::functions::StaticFunctionTable& filter_function_table() {
  static const zavel_value_lattice::functions::StaticFunctionTable table(FILTER_ROWS);
  return table;
}

std::optional<std::string> normalize_filter_value(std::string_view value) {
  const std::optional<std::string> substituted =
      zavel_value_lattice::functions::substitute_static_css_function_references_in_value(
          value, filter_function_table());
  // Runs even when no call was substituted, so a value can change through its white space alone.
  std::string result = helpers::values::compact_adjacent_css_function_separators(
      helpers::ascii::normalize_ascii_whitespace(substituted ? *substituted : value));
  if (helpers::declarations::value_without_important(result).empty()) {
    // Every call was an identity: the list keeps its first call as written.
    const std::string_view trimmed = trim_white_space(value);
    const std::string_view calls = helpers::declarations::value_without_important(trimmed);
    const std::optional<std::string_view> call = first_call(calls);
    if (!call) return std::nullopt;
    // `calls` has to be the leading part of `trimmed`, so that the bytes after it are the
    // "!important". "sepia(0) invert(0) !important" keeps "sepia(0)" followed by its "!important".
    result = helpers::ascii::normalize_ascii_whitespace(std::string(*call) +
                                                        std::string(trimmed.substr(calls.size())));
  }
  // A lone "sepia(0)" is emptied, restored and found equal here, so no change is reported.
  if (result == value) return std::nullopt;
  return result;
}

}  // namespace zavel_transform_passes::domains::unit_filter
