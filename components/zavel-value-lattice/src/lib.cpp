#include "zavel-value-lattice/src/lib.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/color.hpp"
#include "zavel-value-lattice/src/color_names.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <cmath>

namespace zavel_value_lattice {
namespace {

// Whether a trimmed text that opens with a quote is one string: the first
// unescaped occurrence of that quote is its last character.
bool is_one_string(std::string_view text) {
  if (text.empty() || (text[0] != '"' && text[0] != '\'')) return false;
  for (std::size_t at = 1; at < text.size(); ++at) {
    if (text[at] == '\\') {
      ++at;
    } else if (text[at] == text[0]) {
      return at + 1 == text.size();
    }
  }
  return false;
}

// Whether a list's components are read as lists themselves: never, which
// bounds the recursion to one level whatever the input.
enum class Lists : uint8_t { Read, Refused };

std::optional<std::string> canonicalize(std::string_view text, Lists lists) {
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty()) return std::nullopt;
  if (is_one_string(trimmed)) return std::string(trimmed);
  if (functions::calls_substitution_function(trimmed)) return std::nullopt;
  if (auto color = canonicalize_static_color_value(trimmed)) return color;
  if (trimmed.find_first_of("()") != std::string_view::npos) return std::nullopt;
  if (lists == Lists::Read) {
    if (auto list = canonicalize_static_whitespace_list_value(trimmed)) return list;
  }
  if (is_css_keyword_like(trimmed)) return std::string(trimmed);
  const auto number = number::parse_numeric_value_with_unit(trimmed);
  if (!number) return std::nullopt;
  return canonicalize_numeric_value(*number);
}

}  // namespace

bool is_absolute_zero_collapsible_unit(std::string_view unit) {
  static constexpr std::array<std::string_view, 11> UNITS = {
      "q", "px", "cm", "mm", "in", "pc", "pt", "deg", "rad", "grad", "turn"};
  return std::find(UNITS.begin(), UNITS.end(), unit) != UNITS.end();
}

bool is_container_query_length_unit(std::string_view unit) {
  static constexpr std::array<std::string_view, 6> UNITS = {"cqw", "cqh",   "cqi",
                                                            "cqb", "cqmin", "cqmax"};
  const zavel_syntax::keyword::CssKeywordText text(unit);
  return std::any_of(UNITS.begin(), UNITS.end(),
                     [&](std::string_view known) { return text.equals(known); });
}

std::optional<std::string> canonicalize_css_value(std::string_view text) {
  return canonicalize(text, Lists::Read);
}

bool css_values_canonically_equal(std::string_view left, std::string_view right) {
  if (trim_white_space(left) == trim_white_space(right)) return true;
  const auto left_canonical = canonicalize_css_value(left);
  return left_canonical && left_canonical == canonicalize_css_value(right);
}

std::optional<std::string> canonicalize_static_color_value(std::string_view text) {
  // Every colour starts with "#" or a letter (a name or a function name), and
  // most of what is asked here, numbers above all, does not.
  const std::string_view trimmed = trim_white_space(text);
  if (trimmed.empty() || (trimmed[0] != '#' && !zavel_syntax::keyword::is_ascii_letter(trimmed[0])))
    return std::nullopt;
  if (auto color = color::parse_static_srgb_or_function_color_with_alpha(text)) {
    return color::shortest_static_srgb_color_with_alpha_text(*color);
  }
  using Lowering = std::optional<std::string> (*)(std::string_view);
  static constexpr Lowering LOWERINGS[] = {color::parse_color_function_value,
                                           color::parse_color_mix_value,
                                           color::parse_oklab_oklch_value};
  for (const Lowering lower : LOWERINGS) {
    const auto lowered = lower(text);
    if (!lowered) continue;
    // The lowered text is a plain rgb() call: read once more, never lowered again.
    const auto color = color::parse_static_srgb_or_function_color_with_alpha(*lowered);
    if (!color) return std::nullopt;
    return color::shortest_static_srgb_color_with_alpha_text(*color);
  }
  return std::nullopt;
}

std::optional<std::string> canonicalize_numeric_value(number::NumericValueWithUnit number) {
  if (!std::isfinite(number.value)) return std::nullopt;
  std::string unit(trim_white_space(number.unit));
  std::transform(unit.begin(), unit.end(), unit.begin(), zavel_syntax::keyword::fold_ascii);
  // The printed number decides what is zero: a value that prints as zero at
  // six fraction digits ("1e-8" prints "0") must get the zero spelling, or
  // its canonical text would have a different canonical text of its own. A
  // zero of either sign is written "0".
  std::string digits = number::format_css_number(number.value);
  const bool is_zero = digits == "0" || digits == "-0";
  if (is_zero) digits = "0";
  if (unit.empty() || is_absolute_zero_collapsible_unit(unit)) {
    return is_zero ? digits : digits + unit;
  }
  if (unit == "%" || unit == "s" || unit == "ms") return digits + unit;
  return std::nullopt;
}

std::optional<std::string> canonicalize_static_whitespace_list_value(std::string_view text) {
  const auto components = split_top_level_segments(text, 0, SplitMode::WhiteSpace);
  if (!components || components->size() < 2) return std::nullopt;
  std::string list;
  for (const ValueSegmentV0& component : *components) {
    const auto canonical = canonicalize(component.text, Lists::Refused);
    if (!canonical) return std::nullopt;
    if (!list.empty()) list += ' ';
    list += *canonical;
  }
  return list;
}

bool is_css_keyword_like(std::string_view text) {
  return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
    return zavel_syntax::keyword::is_ascii_letter(c) || c == '-' || c == '_';
  });
}

std::optional<color::SrgbColor> parse_basic_named_srgb_color(std::string_view text) {
  return color_names::parse_basic_named_srgb_color(text);
}

std::optional<std::string_view> shortest_named_srgb_color(color::SrgbColor color) {
  return color_names::shortest_named_srgb_color(color);
}

}  // namespace zavel_value_lattice
