#include "zavel-scss-eval/src/value_eval.hpp"

#include "zavel-scss-eval/src/value_eval/collection.hpp"
#include "zavel-scss-eval/src/value_eval/color.hpp"
#include "zavel-scss-eval/src/value_eval/color_adjust.hpp"
#include "zavel-scss-eval/src/value_eval/map.hpp"
#include "zavel-scss-eval/src/value_eval/numeric.hpp"
#include "zavel-scss-eval/src/value_eval/string.hpp"
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"
#include "zavel-scss-eval/src/value_eval/unit.hpp"
#include "zavel-value-lattice/src/lib.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <cassert>
#include <charconv>
#include <cmath>
#include <iterator>
#include <span>

namespace zavel_scss_eval::value_eval {
namespace {

using collection::static_scss_top_level_separator_index;
using collection::strip_static_scss_outer_container;
using collection::TopLevelSearch;
using zavel_value_lattice::trim_white_space;
using zavel_value_lattice::functions::StaticFunctionRow;
using zavel_value_lattice::functions::StaticFunctionTable;

constexpr StaticFunctionRow STATIC_SCSS_BUILTIN_FUNCTIONS[] = {
    {"if", parse_static_scss_if_value},
    {"type-of", parse_static_scss_type_of_value},
    {"meta.type-of", parse_static_scss_meta_type_of_value},
    {"inspect", parse_static_scss_inspect_value},
    {"meta.inspect", parse_static_scss_meta_inspect_value},
    {"meta.calc-args", parse_static_scss_meta_calc_args_value},
    {"meta.calc-name", parse_static_scss_meta_calc_name_value},
    {"feature-exists", parse_static_scss_feature_exists_value},
    {"meta.feature-exists", parse_static_scss_meta_feature_exists_value},
    {"nth", parse_static_scss_nth_value},
    {"list.nth", parse_static_scss_list_nth_value},
    {"length", parse_static_scss_length_value},
    {"list.length", parse_static_scss_list_length_value},
    {"index", parse_static_scss_index_value},
    {"list.index", parse_static_scss_list_index_value},
    {"list-separator", parse_static_scss_list_separator_legacy_value},
    {"list.separator", parse_static_scss_list_separator_value},
    {"is-bracketed", parse_static_scss_list_is_bracketed_legacy_value},
    {"list.is-bracketed", parse_static_scss_list_is_bracketed_value},
    {"append", parse_static_scss_append_value},
    {"list.append", parse_static_scss_list_append_value},
    {"join", parse_static_scss_join_value},
    {"list.join", parse_static_scss_list_join_value},
    {"set-nth", parse_static_scss_set_nth_value},
    {"list.set-nth", parse_static_scss_list_set_nth_value},
    {"zip", parse_static_scss_zip_value},
    {"list.zip", parse_static_scss_list_zip_value},
    {"list.slash", parse_static_scss_list_slash_value},
    {"quote", string::parse_static_scss_quote_value},
    {"string.quote", string::parse_static_scss_string_quote_value},
    {"unquote", string::parse_static_scss_unquote_value},
    {"string.unquote", string::parse_static_scss_string_unquote_value},
    {"str-length", string::parse_static_scss_str_length_value},
    {"string.length", string::parse_static_scss_string_length_value},
    {"str-index", string::parse_static_scss_str_index_value},
    {"string.index", string::parse_static_scss_string_index_value},
    {"str-insert", string::parse_static_scss_str_insert_value},
    {"string.insert", string::parse_static_scss_string_insert_value},
    {"str-slice", string::parse_static_scss_str_slice_value},
    {"string.slice", string::parse_static_scss_string_slice_value},
    {"to-upper-case", string::parse_static_scss_to_upper_case_value},
    {"string.to-upper-case", string::parse_static_scss_string_to_upper_case_value},
    {"to-lower-case", string::parse_static_scss_to_lower_case_value},
    {"string.to-lower-case", string::parse_static_scss_string_to_lower_case_value},
    {"map-get", map::parse_static_scss_map_get_value},
    {"map.get", map::parse_static_scss_map_get_namespaced_value},
    {"map-has-key", map::parse_static_scss_map_has_key_value},
    {"map.has-key", map::parse_static_scss_map_has_key_namespaced_value},
    {"map-keys", map::parse_static_scss_map_keys_value},
    {"map.keys", map::parse_static_scss_map_keys_namespaced_value},
    {"map-values", map::parse_static_scss_map_values_value},
    {"map.values", map::parse_static_scss_map_values_namespaced_value},
    {"map-merge", map::parse_static_scss_map_merge_value},
    {"map.merge", map::parse_static_scss_map_merge_namespaced_value},
    {"map.deep-merge", map::parse_static_scss_map_deep_merge_namespaced_value},
    {"map-remove", map::parse_static_scss_map_remove_value},
    {"map.remove", map::parse_static_scss_map_remove_namespaced_value},
    {"map.deep-remove", map::parse_static_scss_map_deep_remove_namespaced_value},
    {"map.set", map::parse_static_scss_map_set_value},
    {"ceil", parse_static_scss_ceil_value},
    {"floor", parse_static_scss_floor_value},
    {"round", parse_static_scss_round_value},
    {"math.div", parse_static_scss_math_div_value},
    {"math.min", parse_static_scss_math_min_value},
    {"math.max", parse_static_scss_math_max_value},
    {"math.abs", parse_static_scss_math_abs_value},
    {"math.sign", parse_static_scss_math_sign_value},
    {"math.ceil", parse_static_scss_math_ceil_value},
    {"math.floor", parse_static_scss_math_floor_value},
    {"math.round", parse_static_scss_math_round_value},
    {"math.clamp", parse_static_scss_math_clamp_value},
    {"math.mod", parse_static_scss_math_mod_value},
    {"math.rem", parse_static_scss_math_rem_value},
    {"math.hypot", parse_static_scss_math_hypot_value},
    {"math.sqrt", parse_static_scss_math_sqrt_value},
    {"math.pow", parse_static_scss_math_pow_value},
    {"math.exp", parse_static_scss_math_exp_value},
    {"math.log", parse_static_scss_math_log_value},
    {"math.sin", parse_static_scss_math_sin_value},
    {"math.cos", parse_static_scss_math_cos_value},
    {"math.tan", parse_static_scss_math_tan_value},
    {"math.asin", parse_static_scss_math_asin_value},
    {"math.acos", parse_static_scss_math_acos_value},
    {"math.atan", parse_static_scss_math_atan_value},
    {"math.atan2", parse_static_scss_math_atan2_value},
    {"mix", color_adjust::parse_static_scss_global_mix_value},
    {"color.mix", color_adjust::parse_static_scss_color_mix_value},
    {"color.channel", color::parse_static_scss_color_channel_value},
    {"transparentize", color_adjust::parse_static_scss_transparentize_value},
    {"fade-out", color_adjust::parse_static_scss_fade_out_value},
    {"opacify", color_adjust::parse_static_scss_opacify_value},
    {"fade-in", color_adjust::parse_static_scss_fade_in_value},
    {"color.adjust", color_adjust::parse_static_scss_color_adjust_alias_value},
    {"adjust-color", color_adjust::parse_static_scss_adjust_color_value},
    {"color.change", color_adjust::parse_static_scss_color_change_alias_value},
    {"change-color", color_adjust::parse_static_scss_change_color_value},
    {"color.scale", color_adjust::parse_static_scss_color_scale_alias_value},
    {"scale-color", color_adjust::parse_static_scss_scale_color_value},
    {"adjust-hue", color_adjust::parse_static_scss_adjust_hue_value},
    {"complement", color_adjust::parse_static_scss_complement_value},
    {"color.complement", color_adjust::parse_static_scss_color_complement_value},
    {"lighten", color_adjust::parse_static_scss_lighten_value},
    {"darken", color_adjust::parse_static_scss_darken_value},
    {"saturate", color_adjust::parse_static_scss_saturate_value},
    {"desaturate", color_adjust::parse_static_scss_desaturate_value},
    {"grayscale", color_adjust::parse_static_scss_grayscale_value},
    {"color.grayscale", color_adjust::parse_static_scss_color_grayscale_value},
    {"invert", color_adjust::parse_static_scss_invert_value},
    {"color.invert", color_adjust::parse_static_scss_color_invert_value},
    {"red", color::parse_static_scss_global_red_value},
    {"green", color::parse_static_scss_global_green_value},
    {"blue", color::parse_static_scss_global_blue_value},
    {"alpha", color::parse_static_scss_global_alpha_value},
    {"opacity", color::parse_static_scss_global_opacity_value},
    {"color.red", color::parse_static_scss_color_red_value},
    {"color.green", color::parse_static_scss_color_green_value},
    {"color.blue", color::parse_static_scss_color_blue_value},
    {"color.alpha", color::parse_static_scss_color_alpha_value},
    {"color.opacity", color::parse_static_scss_color_opacity_alias_value},
    {"hue", color::parse_static_scss_global_hue_value},
    {"color.hue", color::parse_static_scss_color_hue_value},
    {"saturation", color::parse_static_scss_global_saturation_value},
    {"color.saturation", color::parse_static_scss_color_saturation_value},
    {"lightness", color::parse_static_scss_global_lightness_value},
    {"color.lightness", color::parse_static_scss_color_lightness_value},
    {"percentage", unit::parse_static_scss_percentage_value},
    {"math.percentage", unit::parse_static_scss_math_percentage_value},
    {"unit", unit::parse_static_scss_unit_value},
    {"math.unit", unit::parse_static_scss_math_unit_value},
    {"unitless", unit::parse_static_scss_unitless_value},
    {"math.is-unitless", unit::parse_static_scss_math_is_unitless_value},
    {"comparable", unit::parse_static_scss_comparable_value},
    {"math.compatible", unit::parse_static_scss_math_compatible_value},
};
static_assert(std::size(STATIC_SCSS_BUILTIN_FUNCTIONS) == 133);

// The colour forms the reducer offers the whole value once the built-in
// pass is done, in groups: within a group the first form that reads the
// value replaces it. The rgb() constructors are no rows of the built-in
// table, since inside another call they are colours already. A whole hsl()
// stays as written: sass keeps the colour in its space and writes it so.
using zavel_value_lattice::functions::StaticFunctionHandler;

constexpr StaticFunctionHandler WHOLE_VALUE_CONSTRUCTORS[] = {
    [](std::string_view value) {
      return color::parse_static_scss_sass_color_constructor_value_with_name(value, "rgb");
    },
    [](std::string_view value) {
      return color::parse_static_scss_sass_color_constructor_value_with_name(value, "rgba");
    },
};
constexpr StaticFunctionHandler WHOLE_VALUE_ALPHA_DELTAS[] = {
    color_adjust::parse_static_scss_transparentize_value,
    color_adjust::parse_static_scss_fade_out_value,
    color_adjust::parse_static_scss_opacify_value,
    color_adjust::parse_static_scss_fade_in_value,
};
constexpr StaticFunctionHandler WHOLE_VALUE_CHANNEL_EDITS[] = {
    color_adjust::parse_static_scss_color_adjust_alias_value,
    color_adjust::parse_static_scss_adjust_color_value,
    color_adjust::parse_static_scss_color_change_alias_value,
    color_adjust::parse_static_scss_change_color_value,
    color_adjust::parse_static_scss_color_scale_alias_value,
    color_adjust::parse_static_scss_scale_color_value,
};
constexpr StaticFunctionHandler WHOLE_VALUE_ACCESSORS[] = {
    color::parse_static_scss_global_opacity_value,
    color::parse_static_scss_color_opacity_alias_value,
    color::parse_static_scss_global_hue_value,
    color::parse_static_scss_color_hue_value,
    color::parse_static_scss_global_saturation_value,
    color::parse_static_scss_color_saturation_value,
    color::parse_static_scss_global_lightness_value,
    color::parse_static_scss_color_lightness_value,
};
constexpr std::span<const StaticFunctionHandler> WHOLE_VALUE_COLOR_GROUPS[] = {
    WHOLE_VALUE_CONSTRUCTORS,
    WHOLE_VALUE_ALPHA_DELTAS,
    WHOLE_VALUE_CHANNEL_EDITS,
    WHOLE_VALUE_ACCESSORS,
};

// Every whole-value colour form reduces its colour argument, which may be a
// whole-value form again: past this many nested brackets the forms are not
// tried, so that the recursion stays shallow and a value costs linear time.
constexpr std::size_t MAX_WHOLE_VALUE_COLOR_NESTING = 64;

bool brackets_nest_deeper_than(std::string_view text, std::size_t limit) {
  std::size_t depth = 0;
  for (const char c : text) {
    if (c == '(' || c == '[') {
      if (++depth > limit) return true;
    } else if ((c == ')' || c == ']') && depth > 0) {
      --depth;
    }
  }
  return false;
}

void fold_whole_value_color_forms(std::string& text) {
  if (brackets_nest_deeper_than(text, MAX_WHOLE_VALUE_COLOR_NESTING)) return;
  for (const std::span<const StaticFunctionHandler> group : WHOLE_VALUE_COLOR_GROUPS) {
    for (const StaticFunctionHandler attempt : group) {
      if (auto folded = attempt(text)) {
        text = std::move(*folded);
        break;
      }
    }
  }
}

struct MathConstant {
  std::string_view name;
  std::string_view value;
};

// The constants whose ten-decimal text is what sass prints and survives
// arithmetic. math.$epsilon and math.$min-number are missing on purpose: they
// print as 0 but are not 0 ("math.$epsilon * 1e16" is 2.2204460493), so
// folding them would change what follows.
constexpr MathConstant MATH_CONSTANTS[] = {
    {"math.$e", "2.7182818285"},
    {"math.$pi", "3.1415926536"},
    {"math.$max-safe-integer", "9007199254740991"},
    {"math.$min-safe-integer", "-9007199254740991"},
};

bool has_more_than_one(const std::optional<std::vector<std::string>>& parts) {
  return parts && parts->size() > 1;
}

// sass reads "/" between literal numbers as a separator, not a division:
// "16 / 9" of an aspect ratio, "1 / 3" of grid lines. Only parentheses or a
// surrounding operation ("(16 / 9)", "1 + 4 / 2") make it divide.
bool is_slash_separated_numbers(std::string_view text) {
  const auto parts =
      collection::split_static_scss_top_level(text, collection::ListSeparator::Slash);
  return has_more_than_one(parts) &&
         std::all_of(parts->begin(), parts->end(), [](const std::string& part) {
           return zavel_value_lattice::number::parse_numeric_value_with_unit(part).has_value();
         });
}

bool is_static_list_item(std::string_view item) {
  return !item.empty() && item.find('$') == std::string_view::npos &&
         static_scss_top_level_separator_index(item, ':').search == TopLevelSearch::NotFound;
}

std::string_view separator_text(StaticScssListSeparator separator) {
  switch (separator) {
  case StaticScssListSeparator::Space:
    return " ";
  case StaticScssListSeparator::Comma:
    return ", ";
  case StaticScssListSeparator::Slash:
    return " / ";
  }
  assert(false && "a list separator outside the enumeration");
  return " ";
}

std::string ascii_lower(std::string_view text) {
  std::string lower(text);
  for (char& c : lower) {
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  }
  return lower;
}

using zavel_value_lattice::functions::parse_whole_function_value_arguments;
using zavel_value_lattice::functions::parse_whole_function_value_inner;

// The arguments of a whole call of `function_name` when there are exactly
// `count` of them.
std::optional<std::vector<std::string>>
exact_arguments(std::string_view call, std::string_view function_name, std::size_t count) {
  auto arguments = parse_whole_function_value_arguments(call, function_name);
  if (!arguments || arguments->size() != count) return std::nullopt;
  return arguments;
}

// An option text with one pair of enclosing quotes taken off.
std::string_view unquoted_option(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (const auto inside = string::static_scss_quoted_string_text(trimmed)) return *inside;
  return trimmed;
}

// A list argument of the list built-ins. Sass divides where a "/" is
// written between values ("a / b" is the one string a/b), and only
// list.slash makes a slash list, so a written "/" is no separator here. An
// item holding a top-level "," is a list with a trailing comma ("(a,)"),
// which the splitting does not model.
std::optional<StaticScssListValue> list_argument(std::string_view text) {
  auto list = parse_static_scss_list_value(text);
  if (!list || list->separator == StaticScssListSeparator::Slash) return std::nullopt;
  for (const std::string& item : list->items) {
    if (static_scss_top_level_separator_index(item, ',').search != TopLevelSearch::NotFound) {
      return std::nullopt;
    }
  }
  return list;
}

// The item a 1-based `index` names, counted from the end when negative.
std::optional<std::size_t> list_position(std::size_t size, int64_t index) {
  const uint64_t magnitude =
      index < 0 ? uint64_t{0} - static_cast<uint64_t>(index) : static_cast<uint64_t>(index);
  if (magnitude > size) return std::nullopt;
  return index > 0 ? static_cast<std::size_t>(magnitude - 1)
                   : size - static_cast<std::size_t>(magnitude);
}

// The list and the item position of a list and index argument pair.
struct ListItem {
  StaticScssListValue list;
  std::size_t position = 0;
};

std::optional<ListItem> list_item(std::string_view list_text, std::string_view index_text) {
  auto list = list_argument(list_text);
  const auto index = parse_static_scss_list_index(index_text);
  if (!list || !index) return std::nullopt;
  const auto position = list_position(list->items.size(), *index);
  if (!position) return std::nullopt;
  return ListItem{.list = std::move(*list), .position = *position};
}

// A number computed here, written as sass writes it, with ten decimals: what is below 1e-10 in
// magnitude is rounding noise around zero (sin of pi) and is written "0".
std::optional<std::string> computed_number_text(double value, std::string_view unit) {
  if (!std::isfinite(value)) return std::nullopt;
  if (std::fabs(value) < 1e-10) value = 0;
  std::string text = zavel_value_lattice::number::format_css_number_with_fraction_digits(value, 10);
  // A small negative value rounds to "-0"; sass never writes a negative
  // zero.
  if (text == "-0") text = "0";
  return text + std::string(unit);
}

constexpr double DEGREES_PER_RADIAN = 57.29577951308232;

// The one argument of a math call read as one number: as written when it is
// one already (reducing would round it to six decimals first, and sin(pi)
// would no longer be 0), otherwise reduced.
struct ArgumentNumber {
  double value = 0;
  std::string unit;
};

std::optional<ArgumentNumber> argument_number(std::string_view argument) {
  auto number = zavel_value_lattice::number::parse_numeric_value_with_unit(argument);
  if (number) return ArgumentNumber{.value = number->value, .unit = std::string(number->unit)};
  const std::string reduced = reduce_static_scss_value(std::string(argument));
  number = zavel_value_lattice::number::parse_numeric_value_with_unit(reduced);
  if (!number) return std::nullopt;
  return ArgumentNumber{.value = number->value, .unit = std::string(number->unit)};
}

// An angle in radians from its value and unit; absent for a unit that is no
// angle.
std::optional<double> angle_in_radians(double value, std::string_view unit) {
  const std::string lower = ascii_lower(unit);
  if (lower.empty() || lower == "rad") return value;
  if (lower == "deg") return value * 0.017453292519943295;
  if (lower == "grad") return value * (3.141592653589793 / 200);
  if (lower == "turn") return value * 6.283185307179586;
  return std::nullopt;
}

// Whether sass gives the value kind `kind` too: a "/" written between values
// divides rather than separates ("a/b" is one string).
bool is_kind_as_sass_reads_it(std::string_view kind, std::string_view argument) {
  if (kind != "list") return true;
  return list_argument(reduce_static_scss_value(std::string(argument))).has_value();
}

using CssReducer = std::optional<std::string> (*)(std::string_view);

// A number built-in that is a CSS math function under another name: the
// inside of the call, as written, becomes that CSS call for its reducer.
std::optional<std::string> fold_as_css_call(std::string_view call, std::string_view scss_name,
                                            std::string_view css_name, CssReducer reducer) {
  const auto inside = parse_whole_function_value_inner(call, scss_name);
  if (!inside) return std::nullopt;
  const std::string css_call = std::string(css_name) + "(" + std::string(*inside) + ")";
  auto folded = reducer(css_call);
  if (folded && !numeric::static_math_call_fold_has_sass_digits(css_call, *folded)) {
    return std::nullopt;
  }
  return folded;
}

// The name of the calculation the text is one whole call of.
std::optional<std::string_view> calculation_name(std::string_view text) {
  for (const std::string_view name : {"calc", "clamp", "min", "max"}) {
    if (parse_whole_function_value_inner(text, name)) return name;
  }
  return std::nullopt;
}

// The features every sass has had since the function existed; any other name
// is one it does not know. "units-level3" is missing on purpose: it was one,
// and the sass in use answers false, so that call stays as written.
constexpr std::string_view KNOWN_SASS_FEATURES[] = {
    "at-error", "custom-property", "global-variable-shadowing", "extend-selector-pseudoclass"};

}  // namespace

std::string reduce_static_scss_value(std::string text) {
  const std::string_view trimmed = trim_white_space(text);
  for (const MathConstant& constant : MATH_CONSTANTS) {
    if (trimmed == constant.name) return std::string(constant.value);
  }
  if (is_slash_separated_numbers(trimmed)) return std::string(trimmed);
  auto substituted = zavel_value_lattice::functions::
      substitute_static_css_function_references_in_value_until_stable(
          trimmed, static_scss_builtin_function_table());
  std::string value = substituted ? std::move(*substituted) : std::string(trimmed);
  fold_whole_value_color_forms(value);
  std::string reduced = numeric::reduce_static_numeric_value(std::move(value));
  // A call replaced by an empty text (an empty unquoted string) may leave
  // white space at either end.
  const std::string_view reduced_trimmed = trim_white_space(reduced);
  if (reduced_trimmed.size() == reduced.size()) return reduced;
  return std::string(reduced_trimmed);
}

const StaticFunctionTable& static_scss_builtin_function_table() {
  static const StaticFunctionTable TABLE(STATIC_SCSS_BUILTIN_FUNCTIONS);
  return TABLE;
}

std::optional<std::string> parse_static_scss_if_value(std::string_view call) {
  auto arguments = zavel_value_lattice::functions::parse_whole_function_value_arguments(call, "if");
  if (!arguments || arguments->size() != 3) return std::nullopt;
  const auto truthiness =
      truthiness::static_scss_literal_truthiness(trim_white_space((*arguments)[0]));
  if (!truthiness) return std::nullopt;
  return std::string(trim_white_space((*arguments)[*truthiness ? 1 : 2]));
}

std::optional<std::string_view> static_scss_value_type(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty() || trimmed.find('$') != std::string_view::npos) return std::nullopt;
  const std::string reduced_text = reduce_static_scss_value(std::string(trimmed));
  const std::string_view reduced = trim_white_space(reduced_text);
  // sass's keywords are lower case: "TRUE" and "Null" are unquoted strings.
  if (reduced == "true" || reduced == "false") return "bool";
  if (reduced == "null") return "null";
  if (string::static_scss_quoted_string_text(reduced)) return "string";
  if (const auto entries = collection::parse_static_scss_map_entries(reduced);
      entries && !entries->empty()) {
    return "map";
  }
  // Numbers joined by "/" stay unfolded, but sass still counts them as one
  // number ("16 / 9" is a number that prints with its slash).
  if (is_slash_separated_numbers(reduced)) return "number";
  if (reduced == "()") return "list";
  const auto inside = strip_static_scss_outer_container(reduced);
  if (inside && reduced.starts_with('[')) return "list";
  const std::string_view items = inside ? *inside : reduced;
  if (has_more_than_one(
          collection::split_static_scss_top_level(items, collection::ListSeparator::Comma)) ||
      has_more_than_one(
          collection::split_static_scss_top_level(items, collection::ListSeparator::Slash)) ||
      has_more_than_one(collection::split_static_scss_top_level_whitespace(items))) {
    return "list";
  }
  if (color::static_scss_value_is_color(reduced)) return "color";
  if (zavel_value_lattice::number::parse_numeric_value_with_unit(reduced)) return "number";
  if (static_scss_value_is_calculation(reduced)) return "calculation";
  if (collection::static_scss_collection_member_is_static(reduced)) return "string";
  return std::nullopt;
}

bool static_scss_value_is_calculation(std::string_view text) {
  return calculation_name(text).has_value();
}

bool static_scss_bang_usage_is_comparison_only(std::string_view text) {
  for (std::size_t bang = text.find('!'); bang != std::string_view::npos;
       bang = text.find('!', bang + 1)) {
    if (bang + 1 == text.size() || text[bang + 1] != '=') return false;
  }
  return true;
}

std::optional<StaticScssListValue> parse_static_scss_list_value(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  const auto inside = strip_static_scss_outer_container(trimmed);
  StaticScssListValue list{.items = {}, .bracketed = inside && trimmed.starts_with('[')};
  const std::string_view items = inside ? *inside : trimmed;
  if (items.empty()) return list;
  if (auto parts = collection::split_static_scss_top_level(items, collection::ListSeparator::Comma);
      has_more_than_one(parts)) {
    list.items = std::move(*parts);
    list.separator = StaticScssListSeparator::Comma;
  } else if (parts =
                 collection::split_static_scss_top_level(items, collection::ListSeparator::Slash);
             has_more_than_one(parts)) {
    list.items = std::move(*parts);
    list.separator = StaticScssListSeparator::Slash;
  } else if (parts = collection::split_static_scss_top_level_whitespace(items); parts) {
    list.items = std::move(*parts);
  } else {
    return std::nullopt;
  }
  for (const std::string& item : list.items) {
    if (!is_static_list_item(item)) return std::nullopt;
  }
  return list;
}

std::string static_scss_render_list_value(const StaticScssListValue& list) {
  std::string joined;
  for (std::size_t at = 0; at < list.items.size(); ++at) {
    if (at != 0) joined += separator_text(list.separator);
    joined += list.items[at];
  }
  if (list.bracketed) return "[" + joined + "]";
  if (list.items.empty()) return "()";
  if (list.separator == StaticScssListSeparator::Comma) return "(" + joined + ")";
  return joined;
}

std::optional<std::string> static_scss_render_list_result(const StaticScssListValue& list) {
  if (!list.bracketed && list.items.size() == 1) {
    const std::string& item = list.items.front();
    const auto reread = parse_static_scss_list_value(item);
    if (strip_static_scss_outer_container(item) || !reread || reread->items.size() != 1 ||
        reread->items.front() != item) {
      return std::nullopt;
    }
  }
  return static_scss_render_list_value(list);
}

std::optional<std::string> static_scss_list_append_item_text(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  if (!is_static_list_item(trimmed)) return std::nullopt;
  if (strip_static_scss_outer_container(trimmed)) return std::string(trimmed);
  const auto list = parse_static_scss_list_value(trimmed);
  if (!list) return std::nullopt;
  if (list->items.size() > 1) return "(" + std::string(trimmed) + ")";
  return std::string(trimmed);
}

std::optional<double> parse_static_scss_percent_adjustment(std::string_view text) {
  std::string_view number = trim_white_space(text);
  if (number.ends_with('%')) number = trim_white_space(number.substr(0, number.size() - 1));
  if (number.find('%') != std::string_view::npos) return std::nullopt;
  const auto percent = zavel_value_lattice::number::parse_decimal(number);
  if (!percent || std::abs(*percent / 100) > 1) return std::nullopt;
  return *percent / 100;
}

std::optional<int64_t> parse_static_scss_list_index(std::string_view text) {
  const std::string reduced =
      numeric::reduce_static_numeric_value(std::string(trim_white_space(text)));
  std::string_view digits = trim_white_space(reduced);
  const bool signed_text = digits.starts_with('+') || digits.starts_with('-');
  if (digits.size() == (signed_text ? 1u : 0u) ||
      !std::all_of(digits.begin() + (signed_text ? 1 : 0), digits.end(),
                   [](char c) { return c >= '0' && c <= '9'; })) {
    return std::nullopt;
  }
  // from_chars reads a "-" but no "+".
  if (digits.starts_with('+')) digits.remove_prefix(1);
  int64_t index = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (error != std::errc() || end != digits.data() + digits.size() || index == 0) {
    return std::nullopt;
  }
  return index;
}

std::optional<StaticScssListSeparator>
parse_static_scss_list_separator_option(std::string_view text, StaticScssListSeparator fallback) {
  const std::string option = ascii_lower(unquoted_option(text));
  if (option == "space") return StaticScssListSeparator::Space;
  if (option == "comma") return StaticScssListSeparator::Comma;
  if (option == "slash") return StaticScssListSeparator::Slash;
  if (option == "auto") return fallback;
  return std::nullopt;
}

std::optional<bool> parse_static_scss_list_bracketed_option(std::string_view text, bool fallback) {
  const std::string_view option = unquoted_option(text);
  if (ascii_lower(option) == "auto") return fallback;
  return truthiness::static_scss_literal_truthiness(option);
}

std::optional<std::string> parse_static_scss_nth_value_with_name(std::string_view call,
                                                                 std::string_view function_name) {
  const auto arguments = exact_arguments(call, function_name, 2);
  if (!arguments) return std::nullopt;
  auto item = list_item((*arguments)[0], (*arguments)[1]);
  if (!item) return std::nullopt;
  return std::move(item->list.items[item->position]);
}

std::optional<std::string>
parse_static_scss_length_value_with_name(std::string_view call, std::string_view function_name) {
  const auto arguments = exact_arguments(call, function_name, 1);
  if (!arguments) return std::nullopt;
  if (const auto entries = collection::parse_static_scss_map_entries((*arguments)[0])) {
    return std::to_string(entries->size());
  }
  if (const auto list = list_argument((*arguments)[0])) {
    return std::to_string(list->items.size());
  }
  return std::nullopt;
}

std::optional<std::string> parse_static_scss_index_value_with_name(std::string_view call,
                                                                   std::string_view function_name) {
  const auto arguments = exact_arguments(call, function_name, 2);
  if (!arguments) return std::nullopt;
  const auto list = list_argument((*arguments)[0]);
  const auto value = collection::static_scss_comparable_collection_value((*arguments)[1]);
  if (!list || !value) return std::nullopt;
  for (std::size_t at = 0; at < list->items.size(); ++at) {
    const auto item = collection::static_scss_comparable_collection_value(list->items[at]);
    if (item &&
        (*item == *value || zavel_value_lattice::css_values_canonically_equal(*item, *value))) {
      return std::to_string(at + 1);
    }
  }
  return std::nullopt;
}

std::optional<std::string>
parse_static_scss_list_separator_value_with_name(std::string_view call,
                                                 std::string_view function_name) {
  const auto arguments = exact_arguments(call, function_name, 1);
  if (!arguments) return std::nullopt;
  // Sass names the separator with an unquoted string.
  const auto list = list_argument((*arguments)[0]);
  if (!list || list->items.empty()) return std::nullopt;
  switch (list->separator) {
  case StaticScssListSeparator::Space:
    return "space";
  case StaticScssListSeparator::Comma:
    return "comma";
  case StaticScssListSeparator::Slash:
    return "slash";
  }
  return std::nullopt;
}

std::optional<std::string>
parse_static_scss_list_is_bracketed_value_with_name(std::string_view call,
                                                    std::string_view function_name) {
  const auto arguments = exact_arguments(call, function_name, 1);
  if (!arguments) return std::nullopt;
  const std::string_view list = trim_white_space((*arguments)[0]);
  return list.starts_with('[') && strip_static_scss_outer_container(list) ? "true" : "false";
}

std::optional<std::string>
parse_static_scss_append_value_with_name(std::string_view call, std::string_view function_name) {
  const auto arguments = parse_whole_function_value_arguments(call, function_name);
  if (!arguments || arguments->size() < 2 || arguments->size() > 3) return std::nullopt;
  auto list = list_argument((*arguments)[0]);
  auto item = static_scss_list_append_item_text((*arguments)[1]);
  if (!list || !item) return std::nullopt;
  if (arguments->size() == 3) {
    const collection::StaticScssArgument option =
        collection::static_scss_named_argument((*arguments)[2]);
    std::string_view option_text = (*arguments)[2];
    switch (option.kind) {
    case collection::StaticScssArgument::Kind::Malformed:
      return std::nullopt;
    case collection::StaticScssArgument::Kind::Named:
      if (option.name != "separator") return std::nullopt;
      option_text = option.value;
      break;
    case collection::StaticScssArgument::Kind::Positional:
      break;
    }
    const auto separator = parse_static_scss_list_separator_option(option_text, list->separator);
    if (!separator) return std::nullopt;
    list->separator = *separator;
  }
  list->items.push_back(std::move(*item));
  return static_scss_render_list_result(*list);
}

std::optional<std::string> parse_static_scss_join_value_with_name(std::string_view call,
                                                                  std::string_view function_name) {
  const auto arguments = parse_whole_function_value_arguments(call, function_name);
  if (!arguments || arguments->size() < 2 || arguments->size() > 4) return std::nullopt;
  auto joined = list_argument((*arguments)[0]);
  auto second = list_argument((*arguments)[1]);
  if (!joined || !second) return std::nullopt;
  StaticScssListSeparator fallback = StaticScssListSeparator::Space;
  if (joined->items.size() > 1) {
    fallback = joined->separator;
  } else if (second->items.size() > 1) {
    fallback = second->separator;
  }
  joined->separator = fallback;
  for (std::size_t at = 2; at < arguments->size(); ++at) {
    const collection::StaticScssArgument option =
        collection::static_scss_named_argument((*arguments)[at]);
    std::string_view option_text = (*arguments)[at];
    bool is_separator = at == 2;
    switch (option.kind) {
    case collection::StaticScssArgument::Kind::Malformed:
      return std::nullopt;
    case collection::StaticScssArgument::Kind::Named:
      if (option.name != "separator" && option.name != "bracketed") return std::nullopt;
      is_separator = option.name == "separator";
      option_text = option.value;
      break;
    case collection::StaticScssArgument::Kind::Positional:
      break;
    }
    if (is_separator) {
      const auto separator = parse_static_scss_list_separator_option(option_text, fallback);
      if (!separator) return std::nullopt;
      joined->separator = *separator;
    } else {
      const auto bracketed =
          parse_static_scss_list_bracketed_option(option_text, joined->bracketed);
      if (!bracketed) return std::nullopt;
      joined->bracketed = *bracketed;
    }
  }
  for (std::string& item : second->items) joined->items.push_back(std::move(item));
  return static_scss_render_list_result(*joined);
}

std::optional<std::string>
parse_static_scss_set_nth_value_with_name(std::string_view call, std::string_view function_name) {
  const auto arguments = exact_arguments(call, function_name, 3);
  if (!arguments) return std::nullopt;
  auto item = list_item((*arguments)[0], (*arguments)[1]);
  auto value = static_scss_list_append_item_text((*arguments)[2]);
  if (!item || !value) return std::nullopt;
  item->list.items[item->position] = std::move(*value);
  return static_scss_render_list_result(item->list);
}

std::optional<std::string> parse_static_scss_zip_value_with_name(std::string_view call,
                                                                 std::string_view function_name) {
  const auto arguments = parse_whole_function_value_arguments(call, function_name);
  if (!arguments) return std::nullopt;
  std::vector<StaticScssListValue> lists;
  lists.reserve(arguments->size());
  std::size_t rows = SIZE_MAX;
  for (const std::string& argument : *arguments) {
    auto list = list_argument(argument);
    if (!list) return std::nullopt;
    rows = std::min(rows, list->items.size());
    lists.push_back(std::move(*list));
  }
  StaticScssListValue zipped{.items = std::vector<std::string>(rows),
                             .bracketed = false,
                             .separator = StaticScssListSeparator::Comma};
  for (std::size_t row = 0; row < rows; ++row) {
    for (const StaticScssListValue& list : lists) {
      if (!zipped.items[row].empty()) zipped.items[row] += ' ';
      zipped.items[row] += list.items[row];
    }
  }
  return static_scss_render_list_result(zipped);
}

std::optional<std::string> parse_static_scss_nth_value(std::string_view call) {
  return parse_static_scss_nth_value_with_name(call, "nth");
}
std::optional<std::string> parse_static_scss_list_nth_value(std::string_view call) {
  return parse_static_scss_nth_value_with_name(call, "list.nth");
}
std::optional<std::string> parse_static_scss_length_value(std::string_view call) {
  return parse_static_scss_length_value_with_name(call, "length");
}
std::optional<std::string> parse_static_scss_list_length_value(std::string_view call) {
  return parse_static_scss_length_value_with_name(call, "list.length");
}
std::optional<std::string> parse_static_scss_index_value(std::string_view call) {
  return parse_static_scss_index_value_with_name(call, "index");
}
std::optional<std::string> parse_static_scss_list_index_value(std::string_view call) {
  return parse_static_scss_index_value_with_name(call, "list.index");
}
std::optional<std::string> parse_static_scss_list_separator_legacy_value(std::string_view call) {
  return parse_static_scss_list_separator_value_with_name(call, "list-separator");
}
std::optional<std::string> parse_static_scss_list_separator_value(std::string_view call) {
  return parse_static_scss_list_separator_value_with_name(call, "list.separator");
}
std::optional<std::string> parse_static_scss_list_is_bracketed_legacy_value(std::string_view call) {
  return parse_static_scss_list_is_bracketed_value_with_name(call, "is-bracketed");
}
std::optional<std::string> parse_static_scss_list_is_bracketed_value(std::string_view call) {
  return parse_static_scss_list_is_bracketed_value_with_name(call, "list.is-bracketed");
}
std::optional<std::string> parse_static_scss_append_value(std::string_view call) {
  return parse_static_scss_append_value_with_name(call, "append");
}
std::optional<std::string> parse_static_scss_list_append_value(std::string_view call) {
  return parse_static_scss_append_value_with_name(call, "list.append");
}
std::optional<std::string> parse_static_scss_join_value(std::string_view call) {
  return parse_static_scss_join_value_with_name(call, "join");
}
std::optional<std::string> parse_static_scss_list_join_value(std::string_view call) {
  return parse_static_scss_join_value_with_name(call, "list.join");
}
std::optional<std::string> parse_static_scss_set_nth_value(std::string_view call) {
  return parse_static_scss_set_nth_value_with_name(call, "set-nth");
}
std::optional<std::string> parse_static_scss_list_set_nth_value(std::string_view call) {
  return parse_static_scss_set_nth_value_with_name(call, "list.set-nth");
}
std::optional<std::string> parse_static_scss_zip_value(std::string_view call) {
  return parse_static_scss_zip_value_with_name(call, "zip");
}
std::optional<std::string> parse_static_scss_list_zip_value(std::string_view call) {
  return parse_static_scss_zip_value_with_name(call, "list.zip");
}

std::optional<std::string> parse_static_scss_list_slash_value(std::string_view call) {
  const auto arguments = parse_whole_function_value_arguments(call, "list.slash");
  if (!arguments) return std::nullopt;
  StaticScssListValue slashed{
      .items = {}, .bracketed = false, .separator = StaticScssListSeparator::Slash};
  for (const std::string& argument : *arguments) {
    auto element = static_scss_list_append_item_text(argument);
    if (!element) return std::nullopt;
    slashed.items.push_back(std::move(*element));
  }
  return static_scss_render_list_result(slashed);
}

namespace number = zavel_value_lattice::number;

std::optional<std::string> parse_static_scss_ceil_value(std::string_view call) {
  return fold_as_css_call(call, "ceil", "ceil", number::parse_reducible_ceil_value);
}
std::optional<std::string> parse_static_scss_floor_value(std::string_view call) {
  return fold_as_css_call(call, "floor", "floor", number::parse_reducible_floor_value);
}
std::optional<std::string> parse_static_scss_round_value(std::string_view call) {
  return fold_as_css_call(call, "round", "round", number::parse_reducible_round_to_integer_value);
}
std::optional<std::string> parse_static_scss_math_min_value(std::string_view call) {
  return fold_as_css_call(call, "math.min", "min", number::parse_reducible_min_value);
}
std::optional<std::string> parse_static_scss_math_max_value(std::string_view call) {
  return fold_as_css_call(call, "math.max", "max", number::parse_reducible_max_value);
}
std::optional<std::string> parse_static_scss_math_abs_value(std::string_view call) {
  return fold_as_css_call(call, "math.abs", "abs", number::parse_reducible_abs_value);
}
std::optional<std::string> parse_static_scss_math_sign_value(std::string_view call) {
  return fold_as_css_call(call, "math.sign", "sign", number::parse_reducible_sign_value);
}
std::optional<std::string> parse_static_scss_math_ceil_value(std::string_view call) {
  return fold_as_css_call(call, "math.ceil", "ceil", number::parse_reducible_ceil_value);
}
std::optional<std::string> parse_static_scss_math_floor_value(std::string_view call) {
  return fold_as_css_call(call, "math.floor", "floor", number::parse_reducible_floor_value);
}
std::optional<std::string> parse_static_scss_math_round_value(std::string_view call) {
  return fold_as_css_call(call, "math.round", "round",
                          number::parse_reducible_round_to_integer_value);
}
std::optional<std::string> parse_static_scss_math_clamp_value(std::string_view call) {
  return fold_as_css_call(call, "math.clamp", "clamp", number::parse_reducible_clamp_value);
}
std::optional<std::string> parse_static_scss_math_mod_value(std::string_view call) {
  return fold_as_css_call(call, "math.mod", "mod", number::parse_reducible_mod_value);
}
std::optional<std::string> parse_static_scss_math_rem_value(std::string_view call) {
  return fold_as_css_call(call, "math.rem", "rem", number::parse_reducible_rem_value);
}
std::optional<std::string> parse_static_scss_math_hypot_value(std::string_view call) {
  return fold_as_css_call(call, "math.hypot", "hypot", number::parse_reducible_hypot_value);
}
std::optional<std::string> parse_static_scss_math_sqrt_value(std::string_view call) {
  return fold_as_css_call(call, "math.sqrt", "sqrt", number::parse_reducible_sqrt_value);
}
std::optional<std::string> parse_static_scss_math_pow_value(std::string_view call) {
  return fold_as_css_call(call, "math.pow", "pow", number::parse_reducible_pow_value);
}
std::optional<std::string> parse_static_scss_math_exp_value(std::string_view call) {
  return fold_as_css_call(call, "math.exp", "exp", number::parse_reducible_exp_value);
}
std::optional<std::string> parse_static_scss_math_log_value(std::string_view call) {
  return fold_as_css_call(call, "math.log", "log", number::parse_reducible_log_value);
}

std::optional<std::string> parse_static_scss_math_div_value(std::string_view call) {
  const auto arguments = exact_arguments(call, "math.div", 2);
  if (!arguments) return std::nullopt;
  const std::string quotient = "(" + (*arguments)[0] + ") / (" + (*arguments)[1] + ")";
  auto folded = number::reduce_static_numeric_expression(quotient);
  if (folded && !numeric::static_numeric_fold_has_sass_digits(quotient, *folded)) {
    return std::nullopt;
  }
  return folded;
}

std::optional<std::string> parse_static_scss_math_trig_value(std::string_view call,
                                                             std::string_view function_name,
                                                             StaticScssMathOperation operation) {
  const auto arguments = exact_arguments(call, function_name, 1);
  if (!arguments) return std::nullopt;
  const auto angle = argument_number((*arguments)[0]);
  if (!angle) return std::nullopt;
  const auto radians = angle_in_radians(angle->value, angle->unit);
  if (!radians || !std::isfinite(*radians)) return std::nullopt;
  return computed_number_text(operation(*radians), "");
}

std::optional<std::string>
parse_static_scss_math_inverse_trig_value(std::string_view call, std::string_view function_name,
                                          StaticScssMathOperation operation, bool test_domain) {
  const auto arguments = exact_arguments(call, function_name, 1);
  if (!arguments) return std::nullopt;
  const auto ratio = argument_number((*arguments)[0]);
  if (!ratio || !ratio->unit.empty()) return std::nullopt;
  if (test_domain && std::fabs(ratio->value) > 1) return std::nullopt;
  return computed_number_text(operation(ratio->value) * DEGREES_PER_RADIAN, "deg");
}

std::optional<std::string> parse_static_scss_math_sin_value(std::string_view call) {
  return parse_static_scss_math_trig_value(call, "math.sin", [](double x) { return std::sin(x); });
}
std::optional<std::string> parse_static_scss_math_cos_value(std::string_view call) {
  return parse_static_scss_math_trig_value(call, "math.cos", [](double x) { return std::cos(x); });
}
std::optional<std::string> parse_static_scss_math_tan_value(std::string_view call) {
  return parse_static_scss_math_trig_value(call, "math.tan", [](double x) { return std::tan(x); });
}
std::optional<std::string> parse_static_scss_math_asin_value(std::string_view call) {
  return parse_static_scss_math_inverse_trig_value(
      call, "math.asin", [](double x) { return std::asin(x); }, true);
}
std::optional<std::string> parse_static_scss_math_acos_value(std::string_view call) {
  return parse_static_scss_math_inverse_trig_value(
      call, "math.acos", [](double x) { return std::acos(x); }, true);
}
std::optional<std::string> parse_static_scss_math_atan_value(std::string_view call) {
  return parse_static_scss_math_inverse_trig_value(
      call, "math.atan", [](double x) { return std::atan(x); }, false);
}

std::optional<std::string> parse_static_scss_math_atan2_value(std::string_view call) {
  const auto arguments = exact_arguments(call, "math.atan2", 2);
  if (!arguments) return std::nullopt;
  const auto y = argument_number((*arguments)[0]);
  const auto x = argument_number((*arguments)[1]);
  if (!y || !x || ascii_lower(y->unit) != ascii_lower(x->unit)) return std::nullopt;
  return computed_number_text(std::atan2(y->value, x->value) * DEGREES_PER_RADIAN, "deg");
}

std::optional<std::string>
parse_static_scss_type_of_value_with_name(std::string_view call, std::string_view function_name) {
  const auto arguments = exact_arguments(call, function_name, 1);
  if (!arguments) return std::nullopt;
  const auto kind = static_scss_value_type((*arguments)[0]);
  if (!kind || !is_kind_as_sass_reads_it(*kind, (*arguments)[0])) return std::nullopt;
  return std::string(*kind);
}

std::optional<std::string>
parse_static_scss_inspect_value_with_name(std::string_view call, std::string_view function_name) {
  auto arguments = exact_arguments(call, function_name, 1);
  if (!arguments) return std::nullopt;
  std::string reduced = reduce_static_scss_value(std::move((*arguments)[0]));
  const auto kind = static_scss_value_type(reduced);
  // sass writes a map's keys and values in forms of its own; leave it.
  if (!kind || *kind == "map") return std::nullopt;
  return reduced;
}

std::optional<std::string>
parse_static_scss_feature_exists_value_with_name(std::string_view call,
                                                 std::string_view function_name) {
  const auto arguments = exact_arguments(call, function_name, 1);
  if (!arguments) return std::nullopt;
  const auto feature = string::parse_static_scss_string_argument((*arguments)[0]);
  if (!feature || feature->text == "units-level3") return std::nullopt;
  return std::ranges::find(KNOWN_SASS_FEATURES, feature->text) != std::end(KNOWN_SASS_FEATURES)
             ? "true"
             : "false";
}

std::optional<std::string> parse_static_scss_type_of_value(std::string_view call) {
  return parse_static_scss_type_of_value_with_name(call, "type-of");
}
std::optional<std::string> parse_static_scss_meta_type_of_value(std::string_view call) {
  return parse_static_scss_type_of_value_with_name(call, "meta.type-of");
}
std::optional<std::string> parse_static_scss_inspect_value(std::string_view call) {
  return parse_static_scss_inspect_value_with_name(call, "inspect");
}
std::optional<std::string> parse_static_scss_meta_inspect_value(std::string_view call) {
  return parse_static_scss_inspect_value_with_name(call, "meta.inspect");
}
std::optional<std::string> parse_static_scss_feature_exists_value(std::string_view call) {
  return parse_static_scss_feature_exists_value_with_name(call, "feature-exists");
}
std::optional<std::string> parse_static_scss_meta_feature_exists_value(std::string_view call) {
  return parse_static_scss_feature_exists_value_with_name(call, "meta.feature-exists");
}

std::optional<std::string> parse_static_scss_meta_calc_name_value(std::string_view call) {
  const auto arguments = exact_arguments(call, "meta.calc-name", 1);
  if (!arguments) return std::nullopt;
  const auto name = calculation_name((*arguments)[0]);
  if (!name) return std::nullopt;
  return string::static_scss_quote_string(*name);
}

std::optional<std::string> parse_static_scss_meta_calc_args_value(std::string_view call) {
  const auto arguments = exact_arguments(call, "meta.calc-args", 1);
  if (!arguments) return std::nullopt;
  const auto name = calculation_name((*arguments)[0]);
  // A calc() holds one expression, which sass hands out as a value of its
  // own kind; nothing here writes that.
  if (!name || *name == "calc") return std::nullopt;
  const auto inside = parse_whole_function_value_inner((*arguments)[0], *name);
  auto parts = collection::split_static_scss_top_level(*inside, collection::ListSeparator::Comma);
  // An argument with an operator ("50% + 1px") is handed out by sass as an
  // unquoted string; written back as text it would be computed again.
  const auto is_single_value = [](const std::string& part) {
    const auto components = collection::split_static_scss_top_level_whitespace(part);
    return collection::static_scss_collection_member_is_static(part) && components &&
           components->size() == 1;
  };
  if (!parts || parts->size() < 2 || !std::all_of(parts->begin(), parts->end(), is_single_value)) {
    return std::nullopt;
  }
  return static_scss_render_list_value({.items = std::move(*parts),
                                        .bracketed = false,
                                        .separator = StaticScssListSeparator::Comma});
}

}  // namespace zavel_scss_eval::value_eval
