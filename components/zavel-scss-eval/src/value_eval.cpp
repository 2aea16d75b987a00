#include "zavel-scss-eval/src/value_eval.hpp"

#include "zavel-scss-eval/src/value_eval/collection.hpp"
#include "zavel-scss-eval/src/value_eval/color.hpp"
#include "zavel-scss-eval/src/value_eval/color_adjust.hpp"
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

// The handler of a built-in whose folding is not built yet: the call stays as
// written, and so does every call around it.
std::optional<std::string> decline_unbuilt_call(std::string_view) { return std::nullopt; }

constexpr StaticFunctionRow STATIC_SCSS_BUILTIN_FUNCTIONS[] = {
    {"if", parse_static_scss_if_value},
    {"type-of", decline_unbuilt_call},
    {"meta.type-of", decline_unbuilt_call},
    {"inspect", decline_unbuilt_call},
    {"meta.inspect", decline_unbuilt_call},
    {"meta.calc-args", decline_unbuilt_call},
    {"meta.calc-name", decline_unbuilt_call},
    {"feature-exists", decline_unbuilt_call},
    {"meta.feature-exists", decline_unbuilt_call},
    {"nth", decline_unbuilt_call},
    {"list.nth", decline_unbuilt_call},
    {"length", decline_unbuilt_call},
    {"list.length", decline_unbuilt_call},
    {"index", decline_unbuilt_call},
    {"list.index", decline_unbuilt_call},
    {"list-separator", decline_unbuilt_call},
    {"list.separator", decline_unbuilt_call},
    {"is-bracketed", decline_unbuilt_call},
    {"list.is-bracketed", decline_unbuilt_call},
    {"append", decline_unbuilt_call},
    {"list.append", decline_unbuilt_call},
    {"join", decline_unbuilt_call},
    {"list.join", decline_unbuilt_call},
    {"set-nth", decline_unbuilt_call},
    {"list.set-nth", decline_unbuilt_call},
    {"zip", decline_unbuilt_call},
    {"list.zip", decline_unbuilt_call},
    {"list.slash", decline_unbuilt_call},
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
    {"map-get", decline_unbuilt_call},
    {"map.get", decline_unbuilt_call},
    {"map-has-key", decline_unbuilt_call},
    {"map.has-key", decline_unbuilt_call},
    {"map-keys", decline_unbuilt_call},
    {"map.keys", decline_unbuilt_call},
    {"map-values", decline_unbuilt_call},
    {"map.values", decline_unbuilt_call},
    {"map-merge", decline_unbuilt_call},
    {"map.merge", decline_unbuilt_call},
    {"map.deep-merge", decline_unbuilt_call},
    {"map-remove", decline_unbuilt_call},
    {"map.remove", decline_unbuilt_call},
    {"map.deep-remove", decline_unbuilt_call},
    {"map.set", decline_unbuilt_call},
    {"ceil", decline_unbuilt_call},
    {"floor", decline_unbuilt_call},
    {"round", decline_unbuilt_call},
    {"math.div", decline_unbuilt_call},
    {"math.min", decline_unbuilt_call},
    {"math.max", decline_unbuilt_call},
    {"math.abs", decline_unbuilt_call},
    {"math.sign", decline_unbuilt_call},
    {"math.ceil", decline_unbuilt_call},
    {"math.floor", decline_unbuilt_call},
    {"math.round", decline_unbuilt_call},
    {"math.clamp", decline_unbuilt_call},
    {"math.mod", decline_unbuilt_call},
    {"math.rem", decline_unbuilt_call},
    {"math.hypot", decline_unbuilt_call},
    {"math.sqrt", decline_unbuilt_call},
    {"math.pow", decline_unbuilt_call},
    {"math.exp", decline_unbuilt_call},
    {"math.log", decline_unbuilt_call},
    {"math.sin", decline_unbuilt_call},
    {"math.cos", decline_unbuilt_call},
    {"math.tan", decline_unbuilt_call},
    {"math.asin", decline_unbuilt_call},
    {"math.acos", decline_unbuilt_call},
    {"math.atan", decline_unbuilt_call},
    {"math.atan2", decline_unbuilt_call},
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
    {"ie-hex-str", color::parse_static_scss_ie_hex_str_value},
    {"percentage", unit::parse_static_scss_percentage_value},
    {"math.percentage", unit::parse_static_scss_math_percentage_value},
    {"unit", unit::parse_static_scss_unit_value},
    {"math.unit", unit::parse_static_scss_math_unit_value},
    {"unitless", unit::parse_static_scss_unitless_value},
    {"math.is-unitless", unit::parse_static_scss_math_is_unitless_value},
    {"comparable", unit::parse_static_scss_comparable_value},
    {"math.compatible", unit::parse_static_scss_math_compatible_value},
};
static_assert(std::size(STATIC_SCSS_BUILTIN_FUNCTIONS) == 134);

// The colour forms the reducer offers the whole value once the built-in
// pass is done, in groups: within a group the first form that reads the
// value replaces it. The rgb() and hsl() constructors are no rows of the
// built-in table, since inside another call they are colours already.
using zavel_value_lattice::functions::StaticFunctionHandler;

constexpr StaticFunctionHandler WHOLE_VALUE_CONSTRUCTORS[] = {
    [](std::string_view value) {
      return color::parse_static_scss_sass_color_constructor_value_with_name(value, "rgb");
    },
    [](std::string_view value) {
      return color::parse_static_scss_sass_color_constructor_value_with_name(value, "rgba");
    },
    [](std::string_view value) {
      return color::parse_static_scss_sass_hsl_color_constructor_value_with_name(value, "hsl");
    },
    [](std::string_view value) {
      return color::parse_static_scss_sass_hsl_color_constructor_value_with_name(value, "hsla");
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
  const auto parts = collection::split_static_scss_top_level(text, '/');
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
  const std::string lower = ascii_lower(reduced);
  if (lower == "true" || lower == "false") return "bool";
  if (lower == "null") return "null";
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
  if (has_more_than_one(collection::split_static_scss_top_level(items, ',')) ||
      has_more_than_one(collection::split_static_scss_top_level(items, '/')) ||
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
  for (const std::string_view name : {"calc", "clamp", "min", "max"}) {
    if (zavel_value_lattice::functions::parse_whole_function_value_inner(text, name)) return true;
  }
  return false;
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
  if (auto parts = collection::split_static_scss_top_level(items, ','); has_more_than_one(parts)) {
    list.items = std::move(*parts);
    list.separator = StaticScssListSeparator::Comma;
  } else if (parts = collection::split_static_scss_top_level(items, '/');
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

}  // namespace zavel_scss_eval::value_eval
