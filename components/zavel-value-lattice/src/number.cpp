#include "zavel-value-lattice/src/number.hpp"

#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/lib.hpp"

#include <array>
#include <charconv>
#include <cmath>

namespace zavel_value_lattice::number {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

bool is_ascii_letter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

std::size_t skip_digits(std::string_view text, std::size_t at) {
  while (at < text.size() && is_digit(text[at])) ++at;
  return at;
}

// For a literal that the float conversion found out of range: whether its
// magnitude is tiny rather than huge, from the decimal exponent of its first
// significant digit.
bool underflows(std::string_view literal) {
  const std::size_t exponent_at = literal.find_first_of("eE");
  const std::string_view mantissa = literal.substr(0, exponent_at);
  long long exponent = 0;
  if (exponent_at != std::string_view::npos) {
    std::string_view digits = literal.substr(exponent_at + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+')) digits.remove_prefix(1);
    // An exponent too long to hold is far beyond either limit; its sign decides.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec != std::errc{}) {
      return negative;
    }
    if (negative) exponent = -exponent;
  }
  const std::size_t point = mantissa.find('.');
  const std::size_t integer_end = point == std::string_view::npos ? mantissa.size() : point;
  const std::size_t first_significant = mantissa.find_first_of("123456789");
  if (first_significant == std::string_view::npos) return true;
  const long long position = first_significant < integer_end
                                 ? static_cast<long long>(integer_end - first_significant)
                                 : -static_cast<long long>(first_significant - integer_end - 1);
  return exponent + position <= 0;
}

}  // namespace

std::optional<std::size_t> numeric_prefix_end(std::string_view text) {
  std::size_t at = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++at;
  if (at == text.size()) return std::nullopt;
  const std::size_t integer_start = at;
  at = skip_digits(text, at);
  bool has_digits = at > integer_start;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fraction_end = skip_digits(text, at + 1);
    if (has_digits || fraction_end > at + 1) {
      has_digits = true;
      at = fraction_end;
    }
  }
  if (!has_digits) return std::nullopt;
  if (at < text.size() && (text[at] == 'e' || text[at] == 'E')) {
    std::size_t exponent = at + 1;
    if (exponent < text.size() && (text[exponent] == '+' || text[exponent] == '-')) ++exponent;
    const std::size_t exponent_end = skip_digits(text, exponent);
    if (exponent_end > exponent) at = exponent_end;
  }
  return at;
}

std::optional<double> parse_decimal(std::string_view text) {
  if (numeric_prefix_end(text) != text.size()) return std::nullopt;
  std::string_view literal = text;
  if (literal.front() == '+') literal.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
  if (error == std::errc::result_out_of_range) {
    if (!underflows(literal)) return std::nullopt;
    return literal.front() == '-' ? -0.0 : 0.0;
  }
  if (error != std::errc{} || end != literal.data() + literal.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

bool NumericExpressionParser::at_end() {
  skip_whitespace();
  return position_ == text_.size();
}

void NumericExpressionParser::skip_whitespace() {
  while (position_ < text_.size()) {
    const auto code_point = zavel_syntax::utf8::decode(text_, position_);
    if (!is_white_space(code_point.value)) return;
    position_ += code_point.length;
  }
}

std::optional<NumericValueWithUnit> NumericExpressionParser::parse_number() {
  skip_whitespace();
  const std::string_view rest = text_.substr(position_);
  const auto literal_end = numeric_prefix_end(rest);
  if (!literal_end) return std::nullopt;
  std::size_t unit_end = *literal_end;
  if (unit_end < rest.size() && rest[unit_end] == '%') {
    ++unit_end;
  } else {
    while (unit_end < rest.size() && is_ascii_letter(rest[unit_end])) ++unit_end;
  }
  const auto value = parse_decimal(rest.substr(0, *literal_end));
  if (!value) return std::nullopt;
  position_ += unit_end;
  return NumericValueWithUnit{.value = *value,
                              .unit = rest.substr(*literal_end, unit_end - *literal_end)};
}

std::optional<NumericValueWithUnit> NumericExpressionParser::parse_expression() {
  auto result = parse_term();
  if (!result) return std::nullopt;
  for (;;) {
    skip_whitespace();
    if (position_ == text_.size()) break;
    const char op = text_[position_];
    if (op != '+' && op != '-') break;
    ++position_;
    const auto right = parse_term();
    if (!right || right->unit != result->unit) return std::nullopt;
    result->value = op == '+' ? result->value + right->value : result->value - right->value;
    if (!std::isfinite(result->value)) return std::nullopt;
  }
  return result;
}

std::optional<NumericValueWithUnit> NumericExpressionParser::parse_term() {
  auto result = parse_factor();
  if (!result) return std::nullopt;
  for (;;) {
    skip_whitespace();
    if (position_ == text_.size()) break;
    const char op = text_[position_];
    if (op != '*' && op != '/') break;
    ++position_;
    const auto right = parse_factor();
    if (!right) return std::nullopt;
    if (op == '*') {
      if (!result->unit.empty() && !right->unit.empty()) return std::nullopt;
      if (result->unit.empty()) result->unit = right->unit;
      result->value *= right->value;
    } else {
      if (!right->unit.empty() || right->value == 0) return std::nullopt;
      result->value /= right->value;
    }
    if (!std::isfinite(result->value)) return std::nullopt;
  }
  return result;
}

std::optional<NumericValueWithUnit> NumericExpressionParser::parse_factor() {
  skip_whitespace();
  if (position_ < text_.size() && text_[position_] == '(') {
    if (depth_ == MAX_NESTING_DEPTH) return std::nullopt;
    ++position_;
    ++depth_;
    auto inner = parse_expression();
    --depth_;
    skip_whitespace();
    if (!inner || position_ == text_.size() || text_[position_] != ')') return std::nullopt;
    ++position_;
    return inner;
  }
  return parse_number();
}

std::optional<NumericValueWithUnit> parse_numeric_value_with_unit(std::string_view text) {
  NumericExpressionParser parser(trim_white_space(text));
  auto number = parser.parse_number();
  if (!number || !parser.at_end()) return std::nullopt;
  return number;
}

std::string format_css_number(double value) {
  // Six fraction digits of the largest double still fit with room to spare:
  // its integer part has 309 digits.
  std::array<char, 400> buffer;
  const bool integral = value - std::trunc(value) == 0;
  const auto [end, error] =
      std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                    std::chars_format::fixed, integral ? 0 : 6);
  (void)error;
  std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  if (!integral) {
    text.remove_suffix(text.size() - 1 - text.find_last_not_of('0'));
    if (text.back() == '.') text.remove_suffix(1);
  }
  return std::string(text);
}

std::string format_numeric_value_with_unit(NumericValueWithUnit number) {
  std::string text = format_css_number(number.value);
  text += number.unit;
  return text;
}

std::string compress_integer_digits(std::string_view digits) {
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return "0";
  return std::string(digits.substr(first));
}

std::string compress_number_prefix(std::string_view literal) {
  std::string_view rest = literal;
  std::string text;
  if (!rest.empty() && rest.front() == '+') {
    rest.remove_prefix(1);
  } else if (!rest.empty() && rest.front() == '-') {
    rest.remove_prefix(1);
    const auto magnitude = parse_numeric_value_with_unit(rest);
    if (!(magnitude && magnitude->unit.empty() && magnitude->value == 0)) text.push_back('-');
  }

  const std::size_t exponent_at = rest.find_first_of("eE");
  const std::string_view mantissa = rest.substr(0, exponent_at);
  const std::size_t point = mantissa.find('.');
  if (point == std::string_view::npos) {
    text += compress_integer_digits(mantissa);
  } else {
    std::string_view fraction = mantissa.substr(point + 1);
    fraction.remove_suffix(fraction.size() - (fraction.find_last_not_of('0') + 1));
    std::string shortened = compress_integer_digits(mantissa.substr(0, point));
    if (!fraction.empty()) {
      if (shortened == "0") shortened.clear();
      shortened += '.';
      shortened += fraction;
    }
    text += shortened;
  }

  if (exponent_at == std::string_view::npos) return text;
  std::string_view exponent = rest.substr(exponent_at + 1);
  const bool negative = !exponent.empty() && exponent.front() == '-';
  if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) {
    exponent.remove_prefix(1);
  }
  const std::size_t first = exponent.find_first_not_of('0');
  if (first == std::string_view::npos || css_number_is_zero(text)) return text;
  text += negative ? "e-" : "e";
  text += exponent.substr(first);
  return text;
}

std::optional<std::string> compress_numeric_token_text(std::string_view token) {
  const auto literal_end = numeric_prefix_end(token);
  if (!literal_end) return std::nullopt;
  std::string text = compress_number_prefix(token.substr(0, *literal_end));
  text += token.substr(*literal_end);
  if (text == token) return std::nullopt;
  return text;
}

}  // namespace zavel_value_lattice::number
