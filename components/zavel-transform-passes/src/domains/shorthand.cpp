#include "zavel-transform-passes/src/domains/shorthand.hpp"

#include "zavel-cascade/src/proofs.hpp"
#include "zavel-cascade/src/properties.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/shorthand_logical.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <cmath>
#include <initializer_list>
#include <vector>

namespace zavel_transform_passes::domains::shorthand {
namespace {

using helpers::ascii::normalize_ascii_whitespace;
using helpers::collections::join_with_spaces;
using helpers::declarations::declaration_ranges_are_adjacent;
using shorthand_logical::compressed_two_axis_shorthand_value;
using shorthand_logical::importance_is_uniform;
using shorthand_logical::IMPORTANT_SUFFIX;
using shorthand_logical::merged_declaration;
using shorthand_logical::single_component_value_without_important;
using shorthand_logical::window_names_are;
using zavel_syntax::keyword::AsciiLowerCased;
using zavel_syntax::keyword::CssKeywordText;
using zavel_value_lattice::functions::split_top_level_value_arguments;
using zavel_value_lattice::functions::split_top_level_whitespace_value_components;

using Components = std::vector<std::string>;

// The box shorthands; the name of a window's first declaration must be the
// first of one's longhands, which the cascade model lists.
constexpr std::array<std::string_view, 7> BOX_SHORTHANDS{
    "margin",       "padding",       "border-color",  "border-style",
    "border-width", "scroll-margin", "scroll-padding"};

constexpr std::array<std::string_view, 4> INSET_LONGHANDS{"top", "right", "bottom", "left"};

constexpr std::array<std::string_view, 5> OVERFLOW_KEYWORDS{"auto", "clip", "hidden", "scroll",
                                                            "visible"};

struct PlacePair {
  std::string_view align;
  std::string_view justify;
  std::string_view shorthand;
};

constexpr std::array<PlacePair, 3> PLACE_PAIRS{{
    {"align-self", "justify-self", "place-self"},
    {"align-items", "justify-items", "place-items"},
    {"align-content", "justify-content", "place-content"},
}};

constexpr std::array<std::string_view, 16> PLACE_SINGLE_KEYWORDS{
    "auto",     "normal",        "stretch",      "start",       "end",        "center",
    "left",     "right",         "flex-start",   "flex-end",    "self-start", "self-end",
    "baseline", "space-between", "space-around", "space-evenly"};

constexpr std::array<std::string_view, 9> PLACE_OVERFLOW_POSITIONS{
    "start", "end", "center", "left", "right", "flex-start", "flex-end", "self-start", "self-end"};

constexpr std::array<std::string_view, 3> LEGACY_POSITIONS{"left", "right", "center"};

constexpr std::array<std::string_view, 3> FLEX_LONGHANDS{"flex-grow", "flex-shrink", "flex-basis"};

constexpr std::array<std::string_view, 4> FLEX_DIRECTIONS{"row", "row-reverse", "column",
                                                          "column-reverse"};

constexpr std::array<std::string_view, 3> FLEX_WRAPS{"wrap", "wrap-reverse", "nowrap"};

constexpr std::array<std::string_view, 4> CORNER_LONGHANDS{
    "border-top-left-radius", "border-top-right-radius", "border-bottom-right-radius",
    "border-bottom-left-radius"};

constexpr std::array<std::string_view, 5> BORDER_IMAGE_LONGHANDS{
    "border-image-source", "border-image-slice", "border-image-width", "border-image-outset",
    "border-image-repeat"};

constexpr std::array<std::string_view, 4> BORDER_IMAGE_REPEATS{"stretch", "repeat", "round",
                                                               "space"};

constexpr std::array<std::string_view, 3> BACKGROUND_LONGHANDS{
    "background-image", "background-repeat", "background-color"};

constexpr std::array<std::string_view, 4> BACKGROUND_PAIR_REPEATS{"repeat", "no-repeat", "space",
                                                                  "round"};

constexpr std::array<std::string_view, 6> BACKGROUND_SINGLE_REPEATS{
    "repeat", "no-repeat", "space", "round", "repeat-x", "repeat-y"};

// The longhands a shorthand resets besides those its merge families read.
struct ShorthandResets {
  std::string_view shorthand;
  std::span<const std::string_view> others;
};

constexpr std::array<std::string_view, 5> BACKGROUND_OTHER_RESETS{
    "background-position", "background-size", "background-origin", "background-clip",
    "background-attachment"};

constexpr std::array<ShorthandResets, 1> SHORTHAND_RESETS{{
    {"background", BACKGROUND_OTHER_RESETS},
}};

template <std::size_t N>
bool is_one_of(std::string_view text, const std::array<std::string_view, N>& set) {
  return std::find(set.begin(), set.end(), text) != set.end();
}

std::string lower(std::string_view text) { return std::string(AsciiLowerCased(text).view()); }

bool any_important(std::span<const SimpleDeclarationSlice> window) {
  return std::any_of(window.begin(), window.end(),
                     [](const SimpleDeclarationSlice& d) { return d.important; });
}

// The declaration of a two-declaration window named `name`, or null.
const SimpleDeclarationSlice* named(std::span<const SimpleDeclarationSlice> window,
                                    std::string_view name) {
  const auto found =
      std::find_if(window.begin(), window.end(),
                   [&](const SimpleDeclarationSlice& d) { return d.property == name; });
  return found == window.end() ? nullptr : &*found;
}

// Whether a window of two holds `first` and `second` in either order.
bool is_pair(std::span<const SimpleDeclarationSlice> window, std::string_view first,
             std::string_view second) {
  return window.size() == 2 && ((window[0].property == first && window[1].property == second) ||
                                (window[0].property == second && window[1].property == first));
}

// The single values of `first` and `second`, in that order, from a window
// of the two in either order that is adjacent and uniform in importance.
std::optional<std::pair<std::string, std::string>>
pair_single_values(const LexTokenList& tokens, std::span<const SimpleDeclarationSlice> window,
                   std::string_view first, std::string_view second) {
  if (!is_pair(window, first, second) || !importance_is_uniform(window) ||
      !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  const bool important = window.front().important;
  std::optional<std::string> a =
      single_component_value_without_important(named(window, first)->value, important);
  std::optional<std::string> b =
      single_component_value_without_important(named(window, second)->value, important);
  if (!a || !b) return std::nullopt;
  return std::pair{std::move(*a), std::move(*b)};
}

// One to four components expanded to (top, right, bottom, left).
std::optional<Components> expand_sides(Components components) {
  switch (components.size()) {
  case 1:
    return Components{components[0], components[0], components[0], components[0]};
  case 2:
    return Components{components[0], components[1], components[0], components[1]};
  case 3:
    return Components{components[0], components[1], components[2], components[1]};
  case 4:
    return components;
  default:
    return std::nullopt;
  }
}

// `parts` joined by "/"; an empty part leaves "//". None when a part starts
// with "/" or "*" or ends with "/": the join would then open a comment
// ("/*", or "//" in the dialects with line comments) and swallow the rest of
// the sheet.
std::optional<std::string> slash_joined(std::initializer_list<std::string_view> parts) {
  std::string joined;
  bool first = true;
  for (std::string_view part : parts) {
    if (!part.empty() && (part.front() == '/' || part.front() == '*' || part.back() == '/')) {
      return std::nullopt;
    }
    if (!first) joined += '/';
    joined.append(part);
    first = false;
  }
  return joined;
}

bool is_single_component_other_than_slash(std::string_view value) {
  const std::optional<Components> components = split_top_level_whitespace_value_components(value);
  return components && components->size() == 1 && components->front() != "/";
}

// The compressed box value of four side declarations. A side of more than
// one component is refused: the merged shorthand would read its parts as
// further sides.
std::optional<std::string>
compressed_single_component_sides(std::span<const SimpleDeclarationSlice> window) {
  Components values;
  for (const SimpleDeclarationSlice& declaration : window) {
    if (!is_single_component_other_than_slash(declaration.value)) return std::nullopt;
    values.push_back(declaration.value);
  }
  return compress_box_shorthand_values(values);
}

}  // namespace

std::string box_component_output(std::string_view value, std::span<const std::string> merged) {
  const std::optional<std::string> canonical = zavel_value_lattice::canonicalize_css_value(value);
  if (!canonical) return std::string(value);
  const std::string_view trimmed = zavel_syntax::utf8::trim_white_space(value);
  for (const std::string& other : merged) {
    if (trimmed != zavel_syntax::utf8::trim_white_space(other) &&
        zavel_value_lattice::css_values_canonically_equal(value, other)) {
      return *canonical;
    }
  }
  return std::string(value);
}

std::optional<std::string> compress_box_shorthand_values(std::span<const std::string> values) {
  if (values.size() != 4) return std::nullopt;
  const std::string& top = values[0];
  const std::string& right = values[1];
  const std::string& bottom = values[2];
  const std::string& left = values[3];
  using zavel_value_lattice::css_values_canonically_equal;
  const bool top_is_right = css_values_canonically_equal(top, right);
  const bool top_is_bottom = css_values_canonically_equal(top, bottom);
  const bool right_is_left = css_values_canonically_equal(right, left);
  Components parts;
  if (top_is_right && top_is_bottom && right_is_left) {
    parts.push_back(box_component_output(top, values.subspan(1)));
  } else if (top_is_bottom && right_is_left) {
    parts.push_back(box_component_output(top, std::span(&bottom, 1)));
    parts.push_back(box_component_output(right, std::span(&left, 1)));
  } else if (right_is_left) {
    parts.push_back(top);
    parts.push_back(box_component_output(right, std::span(&left, 1)));
    parts.push_back(bottom);
  } else {
    parts.assign(values.begin(), values.end());
  }
  return join_with_spaces(parts);
}

std::optional<std::string> compress_box_shorthand_value(std::string_view value) {
  std::optional<Components> components = split_top_level_whitespace_value_components(value);
  if (!components) return std::nullopt;
  const std::optional<Components> sides = expand_sides(std::move(*components));
  if (!sides) return std::nullopt;
  std::optional<std::string> compressed = compress_box_shorthand_values(*sides);
  if (!compressed || *compressed == normalize_ascii_whitespace(value)) return std::nullopt;
  return compressed;
}

std::optional<SourceReplacement>
box_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                           std::span<const SimpleDeclarationSlice> window) {
  if (window.empty()) return std::nullopt;
  const auto shorthand =
      std::find_if(BOX_SHORTHANDS.begin(), BOX_SHORTHANDS.end(), [&](std::string_view name) {
        const auto longhands = zavel_cascade::properties::box_shorthand_longhands_v0(name);
        return longhands && (*longhands)[0] == window.front().property;
      });
  if (shorthand == BOX_SHORTHANDS.end() || !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  const auto longhands = zavel_cascade::properties::box_shorthand_longhands_v0(*shorthand);
  if (!longhands) return std::nullopt;
  std::vector<zavel_cascade::proofs::BoxLonghandInputV0> inputs;
  inputs.reserve(window.size());
  for (const SimpleDeclarationSlice& declaration : window) {
    inputs.push_back({.property = declaration.property,
                      .value = declaration.value,
                      .source_order = declaration.index,
                      .important = declaration.important});
  }
  const std::span<const std::string_view> expected(*longhands);
  if (!zavel_cascade::proofs::prove_longhand_merge(*shorthand, expected, inputs).accepted) {
    return std::nullopt;
  }
  const std::optional<std::string> value = compressed_single_component_sides(window);
  if (!value) return std::nullopt;
  return merged_declaration(window, *shorthand, *value, false);
}

std::optional<SourceReplacement>
inset_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                             std::span<const SimpleDeclarationSlice> window) {
  if (!window_names_are(window, INSET_LONGHANDS) || any_important(window) ||
      !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  const std::optional<std::string> value = compressed_single_component_sides(window);
  if (!value) return std::nullopt;
  return merged_declaration(window, "inset", *value, false);
}

std::optional<SourceReplacement>
gap_axis_replacement_for_declarations(const LexTokenList& tokens,
                                      std::span<const SimpleDeclarationSlice> window) {
  const std::optional<std::pair<std::string, std::string>> values =
      pair_single_values(tokens, window, "row-gap", "column-gap");
  if (!values) return std::nullopt;
  const bool important = window.front().important;
  return merged_declaration(
      window, "gap", compressed_two_axis_shorthand_value(values->first, values->second), important);
}

std::optional<std::string> normalize_overflow_axis_keyword(std::string_view value) {
  std::string keyword = lower(value);
  if (!is_one_of(keyword, OVERFLOW_KEYWORDS)) return std::nullopt;
  return keyword;
}

std::optional<SourceReplacement>
overflow_axis_replacement_for_declarations(const LexTokenList& tokens,
                                           std::span<const SimpleDeclarationSlice> window) {
  if (!is_pair(window, "overflow-x", "overflow-y") || any_important(window) ||
      !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  const std::optional<std::string> x =
      normalize_overflow_axis_keyword(named(window, "overflow-x")->value);
  const std::optional<std::string> y =
      normalize_overflow_axis_keyword(named(window, "overflow-y")->value);
  if (!x || !y) return std::nullopt;
  return merged_declaration(window, "overflow", compressed_two_axis_shorthand_value(*x, *y), false);
}

bool place_axis_allows_multi_token_alignment(std::string_view shorthand) {
  return shorthand == "place-self" || shorthand == "place-items";
}

bool is_legacy_justify_items_position(std::string_view word) {
  return is_one_of(word, LEGACY_POSITIONS);
}

std::optional<std::string> normalize_place_axis_value(std::string_view shorthand, int axis,
                                                      std::string_view value, bool important) {
  std::optional<Components> components = split_top_level_whitespace_value_components(value);
  if (!components) return std::nullopt;
  shorthand_logical::strip_important_marker(*components, important);
  for (std::string& component : *components) component = lower(component);
  if (components->size() == 1) {
    if (!is_one_of(components->front(), PLACE_SINGLE_KEYWORDS)) return std::nullopt;
    return components->front();
  }
  if (components->size() != 2) return std::nullopt;
  const std::string& first = (*components)[0];
  const std::string& second = (*components)[1];
  const bool multi_token = place_axis_allows_multi_token_alignment(shorthand);
  if (multi_token && second == "baseline") {
    if (first == "last") return std::string("last baseline");
    if (first == "first") return std::string("baseline");
  }
  if (multi_token && (first == "safe" || first == "unsafe") &&
      is_one_of(second, PLACE_OVERFLOW_POSITIONS)) {
    return first + ' ' + second;
  }
  if (shorthand == "place-items" && axis == 1 && first == "legacy" &&
      is_legacy_justify_items_position(second)) {
    return "legacy " + second;
  }
  return std::nullopt;
}

std::string compressed_place_axis_value(std::string_view shorthand, std::string_view align,
                                        std::string_view justify) {
  if (align == justify &&
      !(align == "stretch" && place_axis_allows_multi_token_alignment(shorthand))) {
    return std::string(align);
  }
  std::string value(align);
  value += ' ';
  value.append(justify);
  return value;
}

std::optional<SourceReplacement>
place_axis_replacement_for_declarations(const LexTokenList& tokens,
                                        std::span<const SimpleDeclarationSlice> window) {
  const auto pair = std::find_if(PLACE_PAIRS.begin(), PLACE_PAIRS.end(), [&](const PlacePair& p) {
    return is_pair(window, p.align, p.justify);
  });
  if (pair == PLACE_PAIRS.end() || !importance_is_uniform(window) ||
      !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  const SimpleDeclarationSlice& align_declaration = *named(window, pair->align);
  const SimpleDeclarationSlice& justify_declaration = *named(window, pair->justify);
  const std::optional<std::string> align = normalize_place_axis_value(
      pair->shorthand, 0, align_declaration.value, align_declaration.important);
  const std::optional<std::string> justify = normalize_place_axis_value(
      pair->shorthand, 1, justify_declaration.value, justify_declaration.important);
  if (!align || !justify) return std::nullopt;
  return merged_declaration(window, pair->shorthand,
                            compressed_place_axis_value(pair->shorthand, *align, *justify),
                            window.front().important);
}

std::optional<std::string> normalize_flex_number(std::string_view text) {
  const std::optional<std::size_t> end = zavel_value_lattice::number::numeric_prefix_end(text);
  if (!end || *end != text.size()) return std::nullopt;
  const std::optional<double> number = zavel_value_lattice::number::parse_decimal(text);
  if (!number || !std::isfinite(*number) || *number < 0) return std::nullopt;
  return zavel_value_lattice::number::compress_number_prefix(
      zavel_value_lattice::number::format_css_number(*number));
}

std::optional<std::string> compress_flex_components(std::string_view grow, std::string_view shrink,
                                                    std::string_view basis) {
  const std::optional<std::string> g = normalize_flex_number(grow);
  const std::optional<std::string> s = normalize_flex_number(shrink);
  if (!g || !s) return std::nullopt;
  const std::string b = normalize_ascii_whitespace(basis);
  if (CssKeywordText(b).equals("auto")) {
    if (*g == "0") {
      if (*s == "1") return std::string("0 auto");
      if (*s == "0") return std::string("none");
      return std::nullopt;
    }
    if (*s != "1") return std::nullopt;
    if (*g == "1") return std::string("auto");
    return *g + " auto";
  }
  if (b.find('(') != std::string::npos) return std::nullopt;
  const std::optional<std::size_t> end = zavel_value_lattice::number::numeric_prefix_end(b);
  if (!end || *end == 0) return std::nullopt;
  const std::string unit = lower(std::string_view(b).substr(*end));
  const std::optional<double> number =
      zavel_value_lattice::number::parse_decimal(std::string_view(b).substr(0, *end));
  if (!number || !std::isfinite(*number) || *number < 0) return std::nullopt;
  const bool zero = *number == 0;
  if (!zero && unit.empty()) return std::nullopt;
  if (unit != "%" &&
      !std::all_of(unit.begin(), unit.end(), zavel_syntax::keyword::is_ascii_letter)) {
    return std::nullopt;
  }
  if (zero && unit == "%") {
    if (*s == "1") return *g;
    return *g + ' ' + *s;
  }
  if (zero) return *g + ' ' + *s + " 0";
  const std::string length = zavel_value_lattice::number::compress_number_prefix(
                                 zavel_value_lattice::number::format_css_number(*number)) +
                             unit;
  if (*s != "1") return std::nullopt;
  if (*g == "1") return length;
  return *g + ' ' + length;
}

std::optional<std::string> compressed_flex_flow_components(std::string_view direction,
                                                           std::string_view wrap) {
  const std::string d = lower(direction);
  const std::string w = lower(wrap);
  if (!is_one_of(d, FLEX_DIRECTIONS) || !is_one_of(w, FLEX_WRAPS)) return std::nullopt;
  if (d == "row") return w == "nowrap" ? d : w;
  if (w == "nowrap") return d;
  return d + ' ' + w;
}

std::optional<SourceReplacement>
flex_longhand_replacement_for_declarations(const LexTokenList& tokens,
                                           std::span<const SimpleDeclarationSlice> window) {
  const bool each_once =
      window.size() == FLEX_LONGHANDS.size() &&
      std::all_of(FLEX_LONGHANDS.begin(), FLEX_LONGHANDS.end(), [&](std::string_view name) {
        return std::count_if(window.begin(), window.end(), [&](const SimpleDeclarationSlice& d) {
                 return d.property == name;
               }) == 1;
      });
  if (!each_once || !importance_is_uniform(window) ||
      !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  const bool important = window.front().important;
  std::array<std::optional<std::string>, 3> values;
  for (std::size_t i = 0; i < FLEX_LONGHANDS.size(); ++i) {
    values[i] = single_component_value_without_important(named(window, FLEX_LONGHANDS[i])->value,
                                                         important);
    if (!values[i]) return std::nullopt;
  }
  const std::optional<std::string> value =
      compress_flex_components(*values[0], *values[1], *values[2]);
  if (!value) return std::nullopt;
  return merged_declaration(window, "flex", *value, important);
}

std::optional<SourceReplacement>
flex_flow_replacement_for_declarations(const LexTokenList& tokens,
                                       std::span<const SimpleDeclarationSlice> window) {
  const std::optional<std::pair<std::string, std::string>> values =
      pair_single_values(tokens, window, "flex-direction", "flex-wrap");
  if (!values) return std::nullopt;
  const std::optional<std::string> value =
      compressed_flex_flow_components(values->first, values->second);
  if (!value) return std::nullopt;
  return merged_declaration(window, "flex-flow", *value, window.front().important);
}

std::optional<std::pair<std::string, std::string>>
border_radius_corner_axes(std::string_view value) {
  const std::optional<Components> components = split_top_level_whitespace_value_components(value);
  if (!components) return std::nullopt;
  if (std::find(components->begin(), components->end(), "/") != components->end()) {
    return std::nullopt;
  }
  if (components->size() == 1) return std::pair{components->front(), components->front()};
  if (components->size() == 2) return std::pair{(*components)[0], (*components)[1]};
  return std::nullopt;
}

std::optional<std::string> compress_border_radius_axis_values(std::span<const std::string> radii) {
  if (radii.empty() || radii.size() > 4) return std::nullopt;
  if (!std::all_of(radii.begin(), radii.end(), [](const std::string& radius) {
        return is_single_component_other_than_slash(radius);
      })) {
    return std::nullopt;
  }
  const std::optional<Components> corners = expand_sides(Components(radii.begin(), radii.end()));
  if (!corners) return std::nullopt;
  return compress_box_shorthand_values(*corners);
}

std::optional<SourceReplacement> border_radius_shorthand_replacement_for_declarations(
    const LexTokenList& tokens, std::span<const SimpleDeclarationSlice> window) {
  if (!window_names_are(window, CORNER_LONGHANDS) || any_important(window) ||
      !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  Components horizontal;
  Components vertical;
  for (const SimpleDeclarationSlice& declaration : window) {
    std::optional<std::pair<std::string, std::string>> axes =
        border_radius_corner_axes(declaration.value);
    if (!axes) return std::nullopt;
    horizontal.push_back(std::move(axes->first));
    vertical.push_back(std::move(axes->second));
  }
  const std::optional<std::string> h = compress_box_shorthand_values(horizontal);
  const std::optional<std::string> v = compress_box_shorthand_values(vertical);
  if (!h || !v) return std::nullopt;
  const std::optional<std::string> value = *h == *v ? h : slash_joined({*h, *v});
  if (!value) return std::nullopt;
  return merged_declaration(window, "border-radius", *value, false);
}

std::optional<std::string> normalize_border_image_source_value(std::string_view value) {
  std::string normalized = normalize_ascii_whitespace(value);
  if (normalized.empty()) return std::nullopt;
  return normalized;
}

std::optional<std::string> normalize_border_image_axis_value(std::string_view value,
                                                             bool fill_allowed) {
  std::optional<Components> components = split_top_level_whitespace_value_components(value);
  if (!components || components->empty()) return std::nullopt;
  bool has_fill = false;
  for (std::string& component : *components) {
    // A lone "/" separates slice, width and outset in the shorthand (and
    // divides in the dialects with arithmetic), so it cannot move there.
    if (component == "/") return std::nullopt;
    if (!CssKeywordText(component).equals("fill")) continue;
    if (!fill_allowed) return std::nullopt;
    component = "fill";
    has_fill = true;
  }
  const std::string joined = join_with_spaces(*components);
  if (has_fill) return joined;
  if (components->size() > 4) return std::nullopt;
  std::optional<std::string> compressed = compress_box_shorthand_value(joined);
  return compressed ? *compressed : joined;
}

std::optional<std::string> normalize_border_image_repeat_value(std::string_view value) {
  std::optional<Components> components = split_top_level_whitespace_value_components(value);
  if (!components || components->empty() || components->size() > 2) return std::nullopt;
  for (std::string& component : *components) {
    component = lower(component);
    if (!is_one_of(component, BORDER_IMAGE_REPEATS)) return std::nullopt;
  }
  return compressed_two_axis_shorthand_value(components->front(), components->back());
}

std::optional<std::string>
compressed_border_image_value(std::string_view source, std::string_view slice,
                              std::string_view width, std::string_view outset,
                              std::string_view repeat, bool may_write_double_slash) {
  Components parts;
  if (!CssKeywordText(source).equals("none")) parts.emplace_back(source);
  const bool initial_width = width == "1";
  const bool initial_outset = outset == "0";
  std::optional<std::string> sizes;
  if (initial_width && initial_outset) {
    if (slice != "100%") sizes = std::string(slice);
  } else if (!initial_width && !initial_outset) {
    sizes = slash_joined({slice, width, outset});
    if (!sizes) return std::nullopt;
  } else if (initial_width) {
    sizes = slash_joined({slice, may_write_double_slash ? "" : "1", outset});
    if (!sizes) return std::nullopt;
  } else {
    sizes = slash_joined({slice, width});
    if (!sizes) return std::nullopt;
  }
  if (sizes) parts.push_back(std::move(*sizes));
  if (!CssKeywordText(repeat).equals("stretch")) parts.emplace_back(repeat);
  if (parts.empty()) return std::nullopt;
  return join_with_spaces(parts);
}

std::optional<SourceReplacement>
border_image_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                                    std::span<const SimpleDeclarationSlice> window,
                                                    zavel_syntax::StyleDialect dialect) {
  if (!window_names_are(window, BORDER_IMAGE_LONGHANDS) || !importance_is_uniform(window) ||
      !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  const bool important = window.front().important;
  std::array<std::string, 5> values;
  for (std::size_t i = 0; i < values.size(); ++i) {
    if (!important) {
      values[i] = window[i].value;
      continue;
    }
    std::optional<std::string> value = declaration_value_without_important(window[i].value);
    if (!value) return std::nullopt;
    values[i] = std::move(*value);
  }
  const std::optional<std::string> source = normalize_border_image_source_value(values[0]);
  const std::optional<std::string> slice = normalize_border_image_axis_value(values[1], true);
  const std::optional<std::string> width = normalize_border_image_axis_value(values[2], false);
  const std::optional<std::string> outset = normalize_border_image_axis_value(values[3], false);
  const std::optional<std::string> repeat = normalize_border_image_repeat_value(values[4]);
  if (!source || !slice || !width || !outset || !repeat) return std::nullopt;
  const std::optional<std::string> value = compressed_border_image_value(
      *source, *slice, *width, *outset, *repeat, dialect == zavel_syntax::StyleDialect::Css);
  if (!value) return std::nullopt;
  return merged_declaration(window, "border-image", *value, important);
}

std::optional<std::string> declaration_value_without_important(std::string_view value) {
  const std::string_view trimmed = zavel_syntax::utf8::trim_white_space(value);
  if (trimmed.size() < IMPORTANT_SUFFIX.size()) return std::nullopt;
  const std::string_view marker = trimmed.substr(trimmed.size() - IMPORTANT_SUFFIX.size());
  if (!CssKeywordText(marker).equals(IMPORTANT_SUFFIX)) return std::nullopt;
  return std::string(zavel_syntax::utf8::trim_white_space(
      trimmed.substr(0, trimmed.size() - IMPORTANT_SUFFIX.size())));
}

std::optional<std::string> single_background_component_value(std::string_view value,
                                                             bool important) {
  std::string text(value);
  if (important) {
    std::optional<std::string> without = declaration_value_without_important(value);
    if (!without) return std::nullopt;
    text = std::move(*without);
  }
  const std::optional<Components> layers = split_top_level_value_arguments(text);
  if (!layers || layers->size() != 1) return std::nullopt;
  return normalize_ascii_whitespace(layers->front());
}

std::optional<std::string> compress_background_repeat_value(std::string_view value) {
  std::optional<Components> components = split_top_level_whitespace_value_components(value);
  if (!components || components->size() != 2) return std::nullopt;
  const std::string first = lower((*components)[0]);
  const std::string second = lower((*components)[1]);
  if (!is_one_of(first, BACKGROUND_PAIR_REPEATS) || !is_one_of(second, BACKGROUND_PAIR_REPEATS)) {
    return std::nullopt;
  }
  std::string compressed;
  if (first == "repeat" && second == "no-repeat") {
    compressed = "repeat-x";
  } else if (first == "no-repeat" && second == "repeat") {
    compressed = "repeat-y";
  } else if (first == second) {
    compressed = first;
  } else {
    return std::nullopt;
  }
  if (compressed == normalize_ascii_whitespace(value)) return std::nullopt;
  return compressed;
}

bool block_has_other_background_reset_sensitive_declarations(
    std::span<const SimpleDeclarationSlice> block, std::span<const SimpleDeclarationSlice> window) {
  return std::any_of(block.begin(), block.end(), [&](const SimpleDeclarationSlice& declaration) {
    const bool in_window =
        std::any_of(window.begin(), window.end(),
                    [&](const SimpleDeclarationSlice& w) { return w.start == declaration.start; });
    return !in_window && (declaration.property == "background" ||
                          declaration.property.starts_with("background-"));
  });
}

bool shorthand_resets_are_redeclared_later(std::string_view shorthand,
                                           std::span<const SimpleDeclarationSlice> block,
                                           std::span<const SimpleDeclarationSlice> window) {
  const auto resets =
      std::find_if(SHORTHAND_RESETS.begin(), SHORTHAND_RESETS.end(),
                   [&](const ShorthandResets& row) { return row.shorthand == shorthand; });
  if (resets == SHORTHAND_RESETS.end() || window.empty()) return false;
  const bool important = any_important(window);
  return std::all_of(resets->others.begin(), resets->others.end(), [&](std::string_view longhand) {
    return std::any_of(block.begin(), block.end(), [&](const SimpleDeclarationSlice& d) {
      return d.start >= window.back().end && d.property == longhand && (d.important || !important);
    });
  });
}

namespace {

// The repeat value a merged `background` writes for one layer.
std::optional<std::string> written_background_repeat(std::string_view repeat) {
  if (std::optional<std::string> compressed = compress_background_repeat_value(repeat)) {
    return compressed;
  }
  std::optional<Components> components = split_top_level_whitespace_value_components(repeat);
  if (!components) return std::nullopt;
  for (std::string& component : *components) component = lower(component);
  if (components->size() == 1 && is_one_of(components->front(), BACKGROUND_SINGLE_REPEATS)) {
    return components->front();
  }
  if (components->size() == 2 && is_one_of((*components)[0], BACKGROUND_PAIR_REPEATS) &&
      is_one_of((*components)[1], BACKGROUND_PAIR_REPEATS)) {
    return join_with_spaces(*components);
  }
  return std::nullopt;
}

}  // namespace

std::optional<SourceReplacement> background_component_shorthand_replacement_for_declarations(
    const LexTokenList& tokens, std::span<const SimpleDeclarationSlice> block,
    std::span<const SimpleDeclarationSlice> window) {
  if (!window_names_are(window, BACKGROUND_LONGHANDS) || !importance_is_uniform(window) ||
      !declaration_ranges_are_adjacent(tokens, window) ||
      block_has_other_background_reset_sensitive_declarations(block, window) ||
      !shorthand_resets_are_redeclared_later("background", block, window)) {
    return std::nullopt;
  }
  const bool important = window.front().important;
  const std::optional<std::string> image =
      single_background_component_value(window[0].value, important);
  const std::optional<std::string> repeat_layer =
      single_background_component_value(window[1].value, important);
  const std::optional<std::string> color =
      single_background_component_value(window[2].value, important);
  if (!image || !repeat_layer || !color) return std::nullopt;
  const std::optional<std::string> repeat = written_background_repeat(*repeat_layer);
  if (!repeat) return std::nullopt;
  return merged_declaration(window, "background", *image + ' ' + *repeat + ' ' + *color, important);
}

}  // namespace zavel_transform_passes::domains::shorthand
