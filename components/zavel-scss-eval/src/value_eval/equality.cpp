#include "zavel-scss-eval/src/value_eval/equality.hpp"

#include "zavel-scss-eval/src/value_eval/unit_conversion.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/color.hpp"
#include "zavel-value-lattice/src/lib.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <cmath>
#include <variant>

namespace zavel_scss_eval::value_eval::equality {
namespace {

using zavel_syntax::keyword::is_ascii_letter;
using zavel_value_lattice::color::SrgbColorWithAlpha;
using zavel_value_lattice::number::NumericValueWithUnit;

// Sass finds two numbers equal when they differ by at most this and round to
// the same multiple of it.
constexpr double SASS_EPSILON = 1e-11;
// A bound on how far a converted value of ours may lie from sass's, relative
// to the values compared: a few rounding steps of a double each.
constexpr double CONVERSION_ERROR = 4e-15;
// How far scaling a value by the tolerance may move it, relative to it.
constexpr double SCALING_ERROR = 1e-15;

struct StringValue {
  std::string_view characters;  // without quotes
  bool quoted = false;
};
enum class Keyword : uint8_t { True, False, Null };
using StaticValue = std::variant<NumericValueWithUnit, StringValue, SrgbColorWithAlpha, Keyword>;

bool is_ascii_digit(char byte) { return byte >= '0' && byte <= '9'; }

// A number as sass writes one: `parse_numeric_value_with_unit` reads "1."
// too, which sass refuses.
std::optional<NumericValueWithUnit> read_number(std::string_view text) {
  if (unit_conversion::has_point_without_digit_after(text)) return std::nullopt;
  return zavel_value_lattice::number::parse_numeric_value_with_unit(text);
}

// A quoted string whose characters are its bytes: no escape, no NUL (which
// CSS reads as U+FFFD), no interpolation, no quote of its kind inside.
std::optional<StringValue> read_quoted_string(std::string_view text) {
  if (text.size() < 2 || (text.front() != '"' && text.front() != '\'') ||
      text.back() != text.front())
    return std::nullopt;
  const std::string_view inside = text.substr(1, text.size() - 2);
  if (inside.find_first_of(std::string_view("\\\0", 2)) != std::string_view::npos ||
      inside.find(text.front()) != std::string_view::npos ||
      inside.find("#{") != std::string_view::npos)
    return std::nullopt;
  return StringValue{.characters = inside, .quoted = true};
}

bool is_name_character(char byte) {
  return is_ascii_letter(byte) || is_ascii_digit(byte) || byte == '-' || byte == '_';
}

// An ASCII identifier: up to two "-", then a letter or "_", then name
// characters. Sass reads one as an unquoted string unless it names a colour
// or is one of its keywords, which `read_static_value` tries first.
std::optional<StringValue> read_identifier(std::string_view text) {
  std::size_t start = 0;
  while (start < 2 && start < text.size() && text[start] == '-') ++start;
  if (start == text.size() || !(is_ascii_letter(text[start]) || text[start] == '_'))
    return std::nullopt;
  for (char byte : text) {
    if (!is_name_character(byte)) return std::nullopt;
  }
  return StringValue{.characters = text};
}

std::optional<StaticValue> read_static_value(std::string_view text) {
  // "not" is an operator to sass, never a value.
  if (text == "not") return std::nullopt;
  if (text == "true") return Keyword::True;
  if (text == "false") return Keyword::False;
  if (text == "null") return Keyword::Null;
  if (auto number = read_number(text)) return *number;
  if (auto string = read_quoted_string(text)) return *string;
  // Hexadecimal colours and colour keywords (ASCII case folded, as sass
  // reads them; "transparent" included).
  if (auto color = zavel_value_lattice::color::parse_static_srgb_color_with_alpha(text)) {
    return *color;
  }
  if (auto identifier = read_identifier(text)) return *identifier;
  return std::nullopt;
}

// Whether sass finds two numbers of one unit equal, each of which may lie up
// to `error` from the value sass holds; none when that error could tip it.
std::optional<bool> fuzzy_equal(double left, double right, double error) {
  if (left == right && error == 0) return true;
  const double difference = std::abs(left - right);
  if (difference - 2 * error > SASS_EPSILON) return false;
  // Equal when even the widest reading of the two stays within the
  // tolerance and rounds to one multiple of it.
  const double slack = error + std::max(std::abs(left), std::abs(right)) * SCALING_ERROR;
  const double low = (std::min(left, right) - slack) / SASS_EPSILON;
  const double high = (std::max(left, right) + slack) / SASS_EPSILON;
  if (difference + 2 * slack <= SASS_EPSILON && std::floor(low + 0.5) == std::floor(high + 0.5)) {
    return true;
  }
  return std::nullopt;
}

// Sass's order of two numbers of one unit: equivalent when it finds them
// equal, else by value.
std::optional<std::weak_ordering> order_numbers(double left, double right, double error) {
  const auto equal = fuzzy_equal(left, right, error);
  if (!equal) return std::nullopt;
  if (*equal) return std::weak_ordering::equivalent;
  return left < right ? std::weak_ordering::less : std::weak_ordering::greater;
}

// Two numbers in one unit, the right one's, with a bound on how far their
// difference may lie from the one sass computes.
struct NumbersInOneUnit {
  double left = 0;
  double right = 0;
  double error = 0;
};

// None when the units do not convert into one another (an empty unit
// converts only into itself).
std::optional<NumbersInOneUnit> in_right_unit(NumericValueWithUnit left,
                                              NumericValueWithUnit right) {
  const auto converted = unit_conversion::convert_unit_value(left.value, left.unit, right.unit);
  if (!converted) return std::nullopt;
  const double error = left.unit == right.unit
                           ? 0
                           : (std::abs(*converted) + std::abs(right.value)) * CONVERSION_ERROR;
  return NumbersInOneUnit{.left = *converted, .right = right.value, .error = error};
}

std::optional<bool> numbers_equal(NumericValueWithUnit left, NumericValueWithUnit right) {
  const auto numbers = in_right_unit(left, right);
  // Sass finds numbers of incompatible units unequal rather than refusing.
  if (!numbers) return false;
  return fuzzy_equal(numbers->left, numbers->right, numbers->error);
}

struct EqualValues {
  std::optional<bool> operator()(NumericValueWithUnit left, NumericValueWithUnit right) const {
    return numbers_equal(left, right);
  }
  std::optional<bool> operator()(StringValue left, StringValue right) const {
    return left.characters == right.characters;
  }
  std::optional<bool> operator()(const SrgbColorWithAlpha& left,
                                 const SrgbColorWithAlpha& right) const {
    return left == right;
  }
  std::optional<bool> operator()(Keyword left, Keyword right) const { return left == right; }
  // Values of different types.
  template <class Left, class Right>
  std::optional<bool> operator()(const Left&, const Right&) const {
    return false;
  }
};

}  // namespace

std::optional<bool> static_scss_values_equal(std::string_view left, std::string_view right) {
  const auto left_value = read_static_value(zavel_value_lattice::trim_white_space(left));
  const auto right_value = read_static_value(zavel_value_lattice::trim_white_space(right));
  if (!left_value || !right_value) return std::nullopt;
  return std::visit(EqualValues{}, *left_value, *right_value);
}

std::optional<std::weak_ordering> static_scss_number_order(std::string_view left,
                                                           std::string_view right) {
  auto left_number = read_number(zavel_value_lattice::trim_white_space(left));
  auto right_number = read_number(zavel_value_lattice::trim_white_space(right));
  if (!left_number || !right_number) return std::nullopt;
  // A unitless number compares with any other as a plain number.
  if (left_number->unit.empty() || right_number->unit.empty()) {
    left_number->unit = right_number->unit = {};
  }
  const auto numbers = in_right_unit(*left_number, *right_number);
  if (!numbers) return std::nullopt;
  return order_numbers(numbers->left, numbers->right, numbers->error);
}

bool static_scss_text_is_unquoted_string(std::string_view text) {
  const auto value = read_static_value(zavel_value_lattice::trim_white_space(text));
  const auto* string = value ? std::get_if<StringValue>(&*value) : nullptr;
  return string != nullptr && !string->quoted;
}

}  // namespace zavel_scss_eval::value_eval::equality
