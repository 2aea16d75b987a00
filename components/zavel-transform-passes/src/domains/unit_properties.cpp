/*
 * Answers which unit names count as lengths, angles or known units, and on which properties a zero
 * may lose its unit, from tables fixed at compile time. Look-ups are binary searches under one
 * ordering, and a static_assert checks that the tables follow it, because a misplaced entry could
 * be missed without any other sign. The length and angle predicates fold their argument to lower
 * case first; property names and the remaining units are compared as given. The text helpers split
 * a number from its unit and pass that unit to a predicate chosen by the caller.
 */
#include "zavel-transform-passes/src/domains/unit_properties.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/lib.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

namespace zavel_transform_passes::domains::unit_properties {
namespace {

// Every table is sorted by length and then by bytes, so a look-up compares
// only texts of the probe's length.
constexpr std::array<std::string_view, 21> LENGTH_UNITS{
    "q",  "ch", "cm", "em", "ex", "ic",  "in",  "lh",  "mm",   "pc",   "pt",
    "px", "vb", "vh", "vi", "vw", "cap", "rem", "rlh", "vmax", "vmin",
};

// These four units stand in OTHER_KNOWN_UNITS as well, since is_known_css_unit does not search
// this table. A unit added here is not known there until it is added to both.
constexpr std::array<std::string_view, 4> ANGLE_UNITS{
    "deg",
    "rad",
    "grad",
    "turn",
};

constexpr std::array<std::string_view, 13> OTHER_KNOWN_UNITS{
    "s", "x", "fr", "hz", "ms", "deg", "dpi", "khz", "rad", "dpcm", "dppx", "grad", "turn",
};

// "flex" is absent although "flex-basis" is present: in the shorthand a bare 0 can be read as a
// flex factor instead of the basis.
constexpr std::array<std::string_view, 126> ZERO_LENGTH_UNIT_PROPERTIES{
    "gap",
    "top",
    "left",
    "inset",
    "right",
    "width",
    "border",
    "bottom",
    "height",
    "margin",
    "outline",
    "padding",
    "row-gap",
    "tab-size",
    "font-size",
    "max-width",
    "min-width",
    "translate",
    "block-size",
    "border-top",
    "box-shadow",
    "column-gap",
    "flex-basis",
    "margin-top",
    "max-height",
    "min-height",
    "border-left",
    "inline-size",
    "inset-block",
    "line-height",
    "margin-left",
    "padding-top",
    "perspective",
    "text-indent",
    "text-shadow",
    "border-block",
    "border-right",
    "border-width",
    "inset-inline",
    "margin-block",
    "margin-right",
    "padding-left",
    "stroke-width",
    "word-spacing",
    "border-bottom",
    "border-inline",
    "border-radius",
    "margin-bottom",
    "margin-inline",
    "outline-width",
    "padding-block",
    "padding-right",
    "scroll-margin",
    "border-spacing",
    "grid-auto-rows",
    "letter-spacing",
    "max-block-size",
    "min-block-size",
    "padding-bottom",
    "padding-inline",
    "scroll-padding",
    "vertical-align",
    "inset-block-end",
    "max-inline-size",
    "min-inline-size",
    "text-decoration",
    "border-block-end",
    "border-top-width",
    "inset-inline-end",
    "margin-block-end",
    "stroke-dasharray",
    "border-inline-end",
    "border-left-width",
    "grid-auto-columns",
    "inset-block-start",
    "margin-inline-end",
    "padding-block-end",
    "scroll-margin-top",
    "stroke-dashoffset",
    "border-block-start",
    "border-block-width",
    "border-image-width",
    "border-right-width",
    "grid-template-rows",
    "inset-inline-start",
    "margin-block-start",
    "padding-inline-end",
    "scroll-margin-left",
    "scroll-padding-top",
    "border-bottom-width",
    "border-inline-start",
    "border-inline-width",
    "margin-inline-start",
    "padding-block-start",
    "scroll-margin-block",
    "scroll-margin-right",
    "scroll-padding-left",
    "padding-inline-start",
    "scroll-margin-bottom",
    "scroll-margin-inline",
    "scroll-padding-block",
    "scroll-padding-right",
    "border-end-end-radius",
    "grid-template-columns",
    "scroll-padding-bottom",
    "scroll-padding-inline",
    "border-block-end-width",
    "border-top-left-radius",
    "border-end-start-radius",
    "border-inline-end-width",
    "border-start-end-radius",
    "border-top-right-radius",
    "scroll-margin-block-end",
    "border-block-start-width",
    "scroll-margin-inline-end",
    "scroll-padding-block-end",
    "border-bottom-left-radius",
    "border-inline-start-width",
    "border-start-start-radius",
    "scroll-margin-block-start",
    "scroll-padding-inline-end",
    "text-decoration-thickness",
    "border-bottom-right-radius",
    "scroll-margin-inline-start",
    "scroll-padding-block-start",
    "scroll-padding-inline-start",
};

// Being in the length table is not enough for a percentage. "height:0%" may behave as auto where
// "height:0" is zero, so "height" is only in the other table; "translate" is in both.
constexpr std::array<std::string_view, 6> ZERO_PERCENTAGE_UNIT_PROPERTIES{
    "translate",          "mask-position",       "transform-origin",
    "perspective-origin", "background-position", "-webkit-mask-position",
};

// Length decides before bytes, so "vh" comes before "cap" although "c" is the smaller letter.
// Sorting check and search must both use this order.
constexpr bool shorter_then_smaller(std::string_view left, std::string_view right) {
  return left.size() != right.size() ? left.size() < right.size() : left < right;
}

template <std::size_t N>
constexpr bool is_sorted_table(const std::array<std::string_view, N>& table) {
  for (std::size_t i = 1; i < N; ++i) {
    // The comparison is strict, so a duplicate fails as well as a misplaced entry. An array
    // declared larger than its list also fails, because the empty texts that fill it up sort
    // before everything else.
    if (!shorter_then_smaller(table[i - 1], table[i])) return false;
  }
  return true;
}
static_assert(is_sorted_table(LENGTH_UNITS) && is_sorted_table(ANGLE_UNITS) &&
              is_sorted_table(OTHER_KNOWN_UNITS) && is_sorted_table(ZERO_LENGTH_UNIT_PROPERTIES) &&
              is_sorted_table(ZERO_PERCENTAGE_UNIT_PROPERTIES));

template <std::size_t N>
bool table_contains(const std::array<std::string_view, N>& table, std::string_view text) {
  const auto found = std::lower_bound(table.begin(), table.end(), text, shorter_then_smaller);
  // The end test must come first: "zzzz" sorts after every length unit and gives no element to
  // read. "zz" stops at "cap", which differs, so it is not found either.
  return found != table.end() && *found == text;
}

// The longest unit of the unit tables: a longer text is in none of them and
// is never lower-cased.
constexpr std::size_t LONGEST_UNIT = 4;

template <std::size_t N>
bool table_contains_folded(const std::array<std::string_view, N>& table, std::string_view unit) {
  // A unit of five bytes added to a folded table would never be found until LONGEST_UNIT grows
  // with it; the static_assert does not check this.
  if (unit.empty() || unit.size() > LONGEST_UNIT) return false;
  const zavel_syntax::keyword::AsciiLowerCased lower(unit);
  return table_contains(table, lower.view());
}

}  // namespace

bool is_css_length_unit(std::string_view unit) { return table_contains_folded(LENGTH_UNITS, unit); }

bool is_css_angle_unit(std::string_view unit) { return table_contains_folded(ANGLE_UNITS, unit); }

bool is_known_css_unit(std::string_view unit) {
  // Folding applies to the first half only: "PX" is known, "MS" is not.
  return is_css_length_unit(unit) || table_contains(OTHER_KNOWN_UNITS, unit);
}

bool is_zero_length_unit_property(std::string_view property) {
  return table_contains(ZERO_LENGTH_UNIT_PROPERTIES, property);
}

bool is_zero_percentage_unit_property(std::string_view property) {
  return table_contains(ZERO_PERCENTAGE_UNIT_PROPERTIES, property);
}

std::optional<NumberAndUnit> split_number_and_unit(std::string_view text) {
  const std::string_view trimmed = zavel_syntax::utf8::trim_white_space(text);
  const std::optional<std::size_t> end = zavel_value_lattice::number::numeric_prefix_end(trimmed);
  if (!end) return std::nullopt;
  // The unit is not trimmed on its left: "0 5px" splits into "0" and " 5px", which is in no unit
  // table, so a list of two values is not taken for a single zero.
  return NumberAndUnit{.number = trimmed.substr(0, *end), .unit = trimmed.substr(*end)};
}

bool is_zero_with_unit(std::string_view text, bool (*accepts_unit)(std::string_view),
                       bool unitless) {
  const std::optional<NumberAndUnit> split = split_number_and_unit(text);
  if (!split || !zavel_value_lattice::css_number_is_zero(split->number)) return false;
  // `accepts_unit` is never asked about an empty unit; `unitless` alone decides for a bare "0".
  return split->unit.empty() ? unitless : accepts_unit(split->unit);
}

bool is_untyped_value_component(std::string_view component) {
  // Searched from front to back, so the order is free. A colour function not listed counts as
  // untyped, which makes a caller such as the drop-shadow rule leave the value alone.
  static constexpr std::array<std::string_view, 13> COLOUR_FUNCTIONS{
      "rgb",   "rgba",  "hsl",   "hsla",      "hwb",        "lab",        "lch",
      "oklab", "oklch", "color", "color-mix", "light-dark", "device-cmyk"};
  const std::size_t open = component.find('(');
  if (open == std::string_view::npos) return false;
  // Only the outermost name counts: "rgb(var(--r) 0 0)" is a colour whatever the variable holds.
  // Plain words and numbers have no "(" and have already left as typed.
  const zavel_syntax::keyword::AsciiLowerCased name(component.substr(0, open));
  return std::find(COLOUR_FUNCTIONS.begin(), COLOUR_FUNCTIONS.end(), name.view()) ==
         COLOUR_FUNCTIONS.end();
}

// The spans view arrays of static storage, so they stay valid for the whole program and own
// nothing.
std::span<const std::string_view> css_length_units() { return LENGTH_UNITS; }

std::span<const std::string_view> zero_length_unit_properties() {
  return ZERO_LENGTH_UNIT_PROPERTIES;
}

std::span<const std::string_view> zero_percentage_unit_properties() {
  return ZERO_PERCENTAGE_UNIT_PROPERTIES;
}

}  // namespace zavel_transform_passes::domains::unit_properties
