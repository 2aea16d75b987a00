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

using zavel_syntax::utf8::CodePoint;
using zavel_syntax::utf8::decode;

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

bool push_trimmed_segment(std::string_view value, std::size_t start, std::size_t end,
                          uint64_t base_offset, std::vector<ValueSegmentV0>& segments) {
  const std::string_view untrimmed = value.substr(start, end - start);
  const std::string_view text = trim_white_space(untrimmed);
  if (text.empty()) return true;
  const uint64_t text_start =
      base_offset + start + static_cast<uint64_t>(text.data() - untrimmed.data());
  segments.push_back({.text = text, .start = text_start, .end = text_start + text.size()});
  return false;
}

std::optional<std::vector<ValueSegmentV0>>
split_top_level_segments(std::string_view value, uint64_t base_offset, SplitMode mode) {
  std::vector<ValueSegmentV0> segments;
  std::size_t segment_start = 0;
  char quote = 0;  // the quote that opened the current string, or 0 outside strings
  bool escaped = false;
  std::size_t parens = 0;
  std::size_t brackets = 0;
  std::size_t braces = 0;
  // Closes a bracket kind; false when none of that kind is open.
  const auto close = [](std::size_t& depth) {
    if (depth == 0) return false;
    --depth;
    return true;
  };

  std::size_t at = 0;
  while (at < value.size()) {
    const CodePoint code_point = decode(value, at);
    const std::size_t next = at + code_point.length;
    const uint32_t c = code_point.value;
    if (quote != 0) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == static_cast<unsigned char>(quote)) {
        quote = 0;
      }
      at = next;
      continue;
    }
    switch (c) {
    case '"':
    case '\'':
      quote = static_cast<char>(c);
      break;
    case '(':
      ++parens;
      break;
    case '[':
      ++brackets;
      break;
    case '{':
      ++braces;
      break;
    case ')':
      if (!close(parens)) return std::nullopt;
      break;
    case ']':
      if (!close(brackets)) return std::nullopt;
      break;
    case '}':
      if (!close(braces)) return std::nullopt;
      break;
    default:
      if (parens != 0 || brackets != 0 || braces != 0) break;
      if (mode == SplitMode::Comma && c == ',') {
        if (push_trimmed_segment(value, segment_start, at, base_offset, segments)) {
          return std::nullopt;
        }
        segment_start = next;
      } else if (mode == SplitMode::WhiteSpace && is_white_space(c)) {
        push_trimmed_segment(value, segment_start, at, base_offset, segments);
        segment_start = next;
      }
      break;
    }
    at = next;
  }
  if (quote != 0 || parens != 0 || brackets != 0 || braces != 0) return std::nullopt;
  const bool last_empty =
      push_trimmed_segment(value, segment_start, value.size(), base_offset, segments);
  if (mode == SplitMode::Comma && last_empty) return std::nullopt;
  if (segments.empty()) return std::nullopt;
  return segments;
}

std::optional<std::vector<ValueSegmentV0>> split_top_level_value_arguments(std::string_view value,
                                                                           uint64_t base_offset) {
  return split_top_level_segments(value, base_offset, SplitMode::Comma);
}

namespace {

// Whether `text` is zero, told from its bytes when it is a plain decimal
// literal (no exponent, white space or unit) short enough that no digit
// string underflows a double; none for any other text.
std::optional<bool> short_plain_literal_is_zero(std::string_view text) {
  if (text.empty() || text.size() > number::MAX_IN_RANGE_LITERAL_LENGTH) return std::nullopt;
  bool nonzero = false;
  for (const char c : text) {
    if (c >= '1' && c <= '9') {
      nonzero = true;
    } else if (c != '0' && c != '.' && c != '+' && c != '-') {
      return std::nullopt;
    }
  }
  if (number::numeric_prefix_end(text) != text.size()) return std::nullopt;
  return !nonzero;
}

}  // namespace

bool css_number_is_zero(std::string_view text) {
  if (const std::optional<bool> zero = short_plain_literal_is_zero(text)) return *zero;
  const auto number = number::parse_numeric_value_with_unit(text);
  return number && number->unit.empty() && number->value == 0;
}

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
