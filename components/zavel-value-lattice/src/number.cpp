/*
 * Turns CSS numeric text into doubles with units, evaluates constant math calls on them, and
 * prints or shortens the result. A call is cut down to its inner text or arguments, these are read
 * by NumericExpressionParser, which finds literals with numeric_prefix_end and converts them with
 * parse_decimal, and the computed double leaves through format_result. The dispatcher in
 * `functions` reaches these reducers through static_math_function_table, so nested calls fold from
 * the inside out over several passes. A second path, compress_numeric_token_text, edits the
 * spelling of a literal and does not print it back from a double. Refusal is an absent result
 * throughout, and a parsed unit is a view into the input, which must outlive it.
 */
#include "zavel-value-lattice/src/number.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/segments.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <limits>
#include <vector>

namespace zavel_value_lattice::number {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

// Returns `at` unchanged when no digit is there; callers compare the two positions to learn
// whether any digit was read.
std::size_t skip_digits(std::string_view text, std::size_t at) {
  while (at < text.size() && is_digit(text[at])) ++at;
  return at;
}

// For a literal that the float conversion found out of range: whether its
// magnitude is tiny rather than huge, from the decimal exponent of its first
// significant digit.
bool underflows(std::string_view literal) {
  const std::size_t exponent_at = literal.find_first_of("eE");
  // When there is no exponent, `exponent_at` is npos and the substring is the whole literal.
  const std::string_view mantissa = literal.substr(0, exponent_at);
  long long exponent = 0;
  if (exponent_at != std::string_view::npos) {
    std::string_view digits = literal.substr(exponent_at + 1);
    const bool negative = !digits.empty() && digits.front() == '-';
    // from_chars reads no "+" for integers, so the sign is taken off here and applied by hand
    // below.
    if (!digits.empty() && (digits.front() == '-' || digits.front() == '+'))
      digits.remove_prefix(1);
    // An exponent too long to hold is far beyond either limit; its sign decides.
    if (std::from_chars(digits.data(), digits.data() + digits.size(), exponent).ec != std::errc{}) {
      return negative;
    }
    if (negative) exponent = -exponent;
  }
  const std::size_t point = mantissa.find('.');
  const std::size_t integer_end = point == std::string_view::npos ? mantissa.size() : point;
  const std::size_t first_significant = mantissa.find_first_of("123456789");
  // A mantissa without a nonzero digit is zero whatever its exponent, which counts as tiny.
  if (first_significant == std::string_view::npos) return true;
  // The power of ten just above the mantissa: "123" gives 3 (below 10^3), "0.001" gives -2 (below
  // 10^-2). The extra -1 in the fraction case steps over the point itself.
  const long long position = first_significant < integer_end
                                 ? static_cast<long long>(integer_end - first_significant)
                                 : -static_cast<long long>(first_significant - integer_end - 1);
  // For "1e-400" this is -400 + 1, so tiny; for "1e400" it is 400 + 1, so huge. The test may be
  // this coarse because the literal is already known to lie outside the range of a double.
  return exponent + position <= 0;
}

// `text` read in full as one expression.
std::optional<NumericValueWithUnit> read_whole_expression(std::string_view text) {
  NumericExpressionParser parser(text);
  auto value = parser.parse_expression();
  // parse_expression stops at the first byte it cannot use and still succeeds, so the at_end check
  // is what refuses leftovers such as the second value of "1px 2px" or a top-level comma.
  if (!value || !parser.at_end()) return std::nullopt;
  return value;
}

// `value` printed with `unit`; absent when the value is not finite, which is
// also how a domain error of the C library (a NaN) refuses a call.
std::optional<std::string> format_result(double value, std::string_view unit) {
  if (!std::isfinite(value)) return std::nullopt;
  return format_numeric_value_with_unit({.value = value, .unit = unit});
}

// What a one-argument function does with the unit of its argument.
enum class UnitRule : uint8_t {
  Kept,     // any unit, carried to the result
  Dropped,  // any unit, the result is unitless
  Refused,  // the argument must be unitless
};

// Shared path of the functions with one argument: "abs(2px - 5px)" has the inner text "2px - 5px",
// which evaluates to -3px, and `apply` makes it 3, printed as "3px". An empty argument or a second
// one fails in read_whole_expression. `apply` may return NaN or infinity to refuse its input.
std::optional<std::string> reduce_single_argument(std::string_view text,
                                                  std::string_view function_name,
                                                  double (*apply)(double), UnitRule rule) {
  const auto inner = functions::parse_whole_function_value_inner(text, function_name);
  if (!inner) return std::nullopt;
  const auto argument = read_whole_expression(*inner);
  if (!argument || (rule == UnitRule::Refused && !argument->unit.empty())) return std::nullopt;
  return format_result(apply(argument->value), rule == UnitRule::Kept ? argument->unit : "");
}

std::optional<std::vector<ValueSegmentV0>> split_call_arguments(std::string_view text,
                                                                std::string_view function_name) {
  const auto inner = functions::parse_whole_function_value_inner(text, function_name);
  if (!inner) return std::nullopt;
  return split_top_level_value_arguments(*inner, 0);
}

// As an upper bound this can never be exceeded, so the count check in read_call_arguments tests
// only the minimum.
constexpr std::size_t ANY_COUNT = std::numeric_limits<std::size_t>::max();

// The arguments of a call of `function_name`, between `min_count` and
// `max_count` of them, each read in full by `read`.
std::optional<std::vector<NumericValueWithUnit>>
read_call_arguments(std::string_view text, std::string_view function_name,
                    std::optional<NumericValueWithUnit> (*read)(std::string_view),
                    std::size_t min_count, std::size_t max_count) {
  // `read` decides what an argument may be: with read_whole_expression "hypot(1px + 2px, 4px)"
  // folds to "5px", while with parse_numeric_value_with_unit, as min(), max() and clamp() use it,
  // "min(1px + 1px, 3px)" is refused.
  const auto segments = split_call_arguments(text, function_name);
  if (!segments || segments->size() < min_count || segments->size() > max_count) {
    return std::nullopt;
  }
  std::vector<NumericValueWithUnit> values;
  values.reserve(segments->size());
  for (const ValueSegmentV0& segment : *segments) {
    const auto value = read(segment.text);
    // One unreadable argument refuses the whole call; a result computed from the others would be
    // wrong.
    if (!value) return std::nullopt;
    values.push_back(*value);
  }
  return values;
}

// Units compare byte for byte without conversion, so "px" differs from "PX", and a unitless 0 does
// not match "1px". An empty list passes, but callers ask read_call_arguments for at least one
// value before they use front().
bool share_one_unit(const std::vector<NumericValueWithUnit>& values) {
  return std::all_of(values.begin(), values.end(), [&](const NumericValueWithUnit& value) {
    return value.unit == values.front().unit;
  });
}

bool are_unitless(const std::vector<NumericValueWithUnit>& values) {
  return std::all_of(values.begin(), values.end(),
                     [](const NumericValueWithUnit& value) { return value.unit.empty(); });
}

// 1, -1 or 0; negative zero has no sign here.
double sign_of(double value) {
  if (value > 0) return 1;
  if (value < 0) return -1;
  return 0;
}

// Rounds to the nearest integer; a tie has no nearest integer, and the NaN it
// gives makes the caller refuse the call rather than pick a side.
double round_to_nearest_unless_tie(double quotient) {
  // Working on the magnitude treats both signs alike: 2.5 and -2.5 have the fraction 0.5 and are
  // ties, 2.4 has not and rounds to 2.
  const double magnitude = std::fabs(quotient);
  const double fraction = magnitude - std::floor(magnitude);
  // The tolerance catches quotients a division left one bit away from a half. It matters below 1;
  // from 1 upwards neighbouring doubles lie at least one epsilon apart, so only the exact half
  // matches.
  if (std::fabs(fraction - 0.5) < std::numeric_limits<double>::epsilon()) {
    return std::numeric_limits<double>::quiet_NaN();
  }
  return std::round(quotient);
}

// `apply` receives the quotient of value and step, not the value, and returns a whole number of
// steps that the caller multiplies by the step again.
struct RoundingStrategy {
  std::string_view keyword;
  double (*apply)(double) = nullptr;
};

// The lambdas give each overloaded library function one plain signature that fits the function
// pointer.
constexpr std::array<RoundingStrategy, 4> ROUNDING_STRATEGIES = {{
    {"nearest", round_to_nearest_unless_tie},
    {"up", [](double quotient) { return std::ceil(quotient); }},
    {"down", [](double quotient) { return std::floor(quotient); }},
    {"to-zero", [](double quotient) { return std::trunc(quotient); }},
}};

std::optional<RoundingStrategy> rounding_strategy(std::string_view keyword) {
  const zavel_syntax::keyword::CssKeywordText text(keyword);
  for (const RoundingStrategy& strategy : ROUNDING_STRATEGIES) {
    // The keyword is matched with ASCII case folded; an unknown one is absent and makes the
    // round() call stay as written.
    if (text.equals(strategy.keyword)) return strategy;
  }
  return std::nullopt;
}

// "round" in the math table: the integer reducer refuses every call with a
// top-level comma and the stepped reducer every call without one, so trying
// them in turn gives each call to the one reducer of its form.
std::optional<std::string> reduce_round_call(std::string_view text) {
  if (auto reduced = parse_reducible_round_to_integer_value(text)) return reduced;
  return parse_reducible_round_value(text);
}

}  // namespace

// The length of the numeric literal that `text` starts with, leaving any unit behind: 3 for
// "1e3px", 1 for "1em", 2 for "5.". Absent when no digit is found, as in "", "-" or ".". The
// parser, the zero test and the compressor all cut literals here, so a change moves the border
// between number and unit for all of them.
std::optional<std::size_t> numeric_prefix_end(std::string_view text) {
  std::size_t at = 0;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) ++at;
  if (at == text.size()) return std::nullopt;
  const std::size_t integer_start = at;
  at = skip_digits(text, at);
  bool has_digits = at > integer_start;
  if (at < text.size() && text[at] == '.') {
    const std::size_t fraction_end = skip_digits(text, at + 1);
    // A point needs a digit on at least one side: ".5" and "5." pass, a lone "." does not.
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
    // The "e" is taken only when digits follow it. Otherwise `at` stays before it and the letter
    // begins the unit, as in "1em" or "2e+x".
    if (exponent_end > exponent) at = exponent_end;
  }
  return at;
}

std::optional<double> parse_decimal(std::string_view text) {
  // Also true when no literal is found, since an absent optional differs from any size. Past this
  // line the text is not empty, which front() below relies on.
  if (numeric_prefix_end(text) != text.size()) return std::nullopt;
  std::string_view literal = text;
  // from_chars accepts a leading "-" but no "+".
  if (literal.front() == '+') literal.remove_prefix(1);
  double value = 0;
  const auto [end, error] = std::from_chars(literal.data(), literal.data() + literal.size(), value);
  // from_chars reports the same error for too large and too small and leaves `value` unset, so the
  // text itself has to tell them apart: "1e400" is refused, "1e-400" becomes 0 and "-1e-400"
  // becomes -0.
  if (error == std::errc::result_out_of_range) {
    if (!underflows(literal)) return std::nullopt;
    return literal.front() == '-' ? -0.0 : 0.0;
  }
  if (error != std::errc{} || end != literal.data() + literal.size() || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Moves past trailing white space first, so blanks after the last operand are not leftovers.
bool NumericExpressionParser::at_end() {
  skip_whitespace();
  return position_ == text_.size();
}

void NumericExpressionParser::skip_whitespace() {
  while (position_ < text_.size()) {
    // Steps by whole code points because is_white_space judges a code point, not a byte.
    const auto code_point = zavel_syntax::utf8::decode(text_, position_);
    if (!is_white_space(code_point.value)) return;
    position_ += code_point.length;
  }
}

// Reads one literal with its sign and unit. Apart from leading white space the position moves only
// on success.
std::optional<NumericValueWithUnit> NumericExpressionParser::parse_number() {
  skip_whitespace();
  const std::string_view rest = text_.substr(position_);
  const auto literal_end = numeric_prefix_end(rest);
  if (!literal_end) return std::nullopt;
  std::size_t unit_end = *literal_end;
  // A "%" is a whole unit by itself, and other units are ASCII letters only. Anything after that,
  // such as the "2" of "1x2", is left for the caller to refuse.
  if (unit_end < rest.size() && rest[unit_end] == '%') {
    ++unit_end;
  } else {
    while (unit_end < rest.size() && zavel_syntax::keyword::is_ascii_letter(rest[unit_end]))
      ++unit_end;
  }
  const auto value = parse_decimal(rest.substr(0, *literal_end));
  if (!value) return std::nullopt;
  position_ += unit_end;
  // `unit` is cut from the parsed text, not copied, and is empty for a plain number.
  return NumericValueWithUnit{.value = *value,
                              .unit = rest.substr(*literal_end, unit_end - *literal_end)};
}

// Sums and differences, from left to right. Operands come from parse_term, so "*" and "/" bind
// tighter: "1 + 2 * 3" is 7. An end of text or an unknown byte ends the expression without failure
// and stays unread, which lets parse_factor find its ")".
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
    // Both sides need the same unit, byte for byte: "1px + 1em" has no constant value here, and
    // "1px + 0" is refused as well.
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
      // A product may have one unit at most: "2 * 3px" is 6px, while "2px * 3px" would be an area.
      if (!result->unit.empty() && !right->unit.empty()) return std::nullopt;
      // Takes the unit from the right side when the left has none, so the operand order does not
      // matter.
      if (result->unit.empty()) result->unit = right->unit;
      result->value *= right->value;
    } else {
      // The divisor must be a plain nonzero number, so the result keeps the unit of the left side:
      // "6px / 2" is 3px, "6px / 2px" is refused.
      if (!right->unit.empty() || right->value == 0) return std::nullopt;
      result->value /= right->value;
    }
    // Checked at each step and not just at the end, because an infinity can vanish again: "1 /
    // (1e308 * 10)" would otherwise come out as a finite 0.
    if (!std::isfinite(result->value)) return std::nullopt;
  }
  return result;
}

// A parenthesised expression or a number. Function names are not read here, so an inner call must
// have been folded to a number beforehand, and a sign directly before "(" is refused because
// parse_number finds no digit after it.
std::optional<NumericValueWithUnit> NumericExpressionParser::parse_factor() {
  skip_whitespace();
  if (position_ < text_.size() && text_[position_] == '(') {
    // Parentheses are the one way this grammar recurses, so the limit bounds the stack whatever
    // the input.
    if (depth_ == MAX_NESTING_DEPTH) return std::nullopt;
    ++position_;
    ++depth_;
    auto inner = parse_expression();
    // Lowered before the failure check below, so the count stays balanced on both outcomes.
    --depth_;
    skip_whitespace();
    if (!inner || position_ == text_.size() || text_[position_] != ')') return std::nullopt;
    ++position_;
    return inner;
  }
  return parse_number();
}

// One literal and nothing else: white space around it is fine, but arithmetic such as "1px + 2px"
// leaves text over and is refused.
std::optional<NumericValueWithUnit> parse_numeric_value_with_unit(std::string_view text) {
  NumericExpressionParser parser(trim_white_space(text));
  auto number = parser.parse_number();
  if (!number || !parser.at_end()) return std::nullopt;
  return number;
}

// Six fraction digits, rounded: 0.1234567 prints as "0.123457", and 1e-8 prints as "0".
std::string format_css_number(double value) {
  return format_css_number_with_fraction_digits(value, 6);
}

std::string format_css_number_with_fraction_digits(double value, int fraction_digits) {
  assert(fraction_digits >= 0 && fraction_digits <= 17 && "fraction digits out of range");
  // Seventeen fraction digits of the largest double still fit with room to
  // spare: its integer part has 309 digits.
  std::array<char, 400> buffer;
  // Whole values print without a point and skip the trimming below, which would otherwise turn
  // "100" into "1".
  const bool integral = value - std::trunc(value) == 0;
  const auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                                          std::chars_format::fixed, integral ? 0 : fraction_digits);
  (void)error;
  std::string_view text(buffer.data(), static_cast<std::size_t>(end - buffer.data()));
  if (!integral) {
    // Cuts the zeros that fixed notation pads with: "1.500000" becomes "1.5". A value that rounds
    // to a whole number, such as 3.0000001, becomes "3." first and loses the point on the next
    // line.
    text.remove_suffix(text.size() - 1 - text.find_last_not_of('0'));
    if (text.back() == '.') text.remove_suffix(1);
  }
  return std::string(text);
}

// The unit is appended as written and a zero keeps it: 0 with "px" prints "0px". Dropping zero
// units and folding case is left to canonicalize_numeric_value.
std::string format_numeric_value_with_unit(NumericValueWithUnit number) {
  std::string text = format_css_number(number.value);
  text += number.unit;
  return text;
}

std::string compress_integer_digits(std::string_view digits) {
  // "007" gives "7". Both "000" and an empty text, the integer part of ".5", have no such digit
  // and give "0".
  const std::size_t first = digits.find_first_not_of('0');
  if (first == std::string_view::npos) return "0";
  return std::string(digits.substr(first));
}

// Rewrites a literal without changing its value and without going through a printed double, so no
// digit is lost to rounding. Expects a prefix as numeric_prefix_end cuts it. "-00.50e+03" becomes
// "-.5e3": the sign stays, the integer part shrinks to "0" and is dropped, the fraction loses its
// last zero, and the exponent loses its "+" and leading zero.
std::string compress_number_prefix(std::string_view literal) {
  std::string_view rest = literal;
  std::string text;
  text.reserve(literal.size());
  if (!rest.empty() && rest.front() == '+') {
    rest.remove_prefix(1);
  } else if (!rest.empty() && rest.front() == '-') {
    rest.remove_prefix(1);
    const auto magnitude = parse_numeric_value_with_unit(rest);
    // The "-" is dropped when the rest reads as zero, so "-0.0" becomes "0".
    if (!(magnitude && magnitude->unit.empty() && magnitude->value == 0)) text.push_back('-');
  }

  // A loop, where `find_first_of` would call memchr on the set for each byte.
  std::size_t exponent_at = 0;
  while (exponent_at < rest.size() && rest[exponent_at] != 'e' && rest[exponent_at] != 'E') {
    ++exponent_at;
  }
  const std::string_view mantissa = rest.substr(0, exponent_at);
  // Without a point this is the mantissa's size, so all of it is the integer part.
  const std::size_t point = std::min(mantissa.find('.'), mantissa.size());
  const std::string integer = compress_integer_digits(mantissa.substr(0, point));
  // The clamp is needed when there is no point: substr throws for a start beyond the end.
  std::string_view fraction = mantissa.substr(std::min(point + 1, mantissa.size()));
  // For an empty or all-zero fraction the search gives npos, and npos + 1 wraps to 0, so the whole
  // fraction goes.
  fraction.remove_suffix(fraction.size() - (fraction.find_last_not_of('0') + 1));
  if (fraction.empty()) {
    text += integer;
  } else {
    // A zero integer part is left out before a fraction: "0.5" becomes ".5".
    if (integer != "0") text += integer;
    text.push_back('.');
    text += fraction;
  }

  if (exponent_at == rest.size()) return text;
  std::string_view exponent = rest.substr(exponent_at + 1);
  const bool negative = !exponent.empty() && exponent.front() == '-';
  if (!exponent.empty() && (exponent.front() == '-' || exponent.front() == '+')) {
    exponent.remove_prefix(1);
  }
  const std::size_t first = exponent.find_first_not_of('0');
  // `text` holds just the sign and mantissa here. A zero exponent multiplies by one and a zero
  // mantissa stays zero under any exponent, so "1e0" becomes "1" and "0e5" becomes "0".
  if (first == std::string_view::npos || css_number_is_zero(text)) return text;
  text += negative ? "e-" : "e";
  text += exponent.substr(first);
  return text;
}

// A shortcut that answers true when compress_number_prefix would return the literal unchanged.
// False does not promise a shorter form; it sends the literal through the full rewrite.
bool is_short_compressed_number_prefix(std::string_view literal) {
  // A short literal with a nonzero digit has a nonzero value and keeps its "-".
  if (literal.empty() || literal.size() > MAX_IN_RANGE_LITERAL_LENGTH) return false;
  const std::size_t body = literal.front() == '-' ? 1 : 0;
  std::size_t point = std::string_view::npos;
  bool nonzero = false;
  // One read of the bytes: a "+" or an exponent takes the full rewrite.
  for (std::size_t at = body; at < literal.size(); ++at) {
    const char c = literal[at];
    if (c == '.') {
      point = at;
    } else if (!is_digit(c)) {
      return false;
    } else if (c != '0') {
      nonzero = true;
    }
  }
  // "-0" has a sign to lose. This also stops a lone "-", for which the `literal[body]` reads below
  // would be past the end.
  if (body == 1 && !nonzero) return false;
  // An integer is shortest without a leading zero, except "0" itself: "10" passes, "05" does not.
  if (point == std::string_view::npos) return literal[body] != '0' || literal.size() == body + 1;
  const bool fraction_ends_nonzero = point + 1 < literal.size() && literal.back() != '0';
  // ".5" and "10.5" pass; "0.5" has a removable integer part, "1.50" a trailing zero and "5." a
  // bare point.
  return fraction_ends_nonzero && (point == body || literal[body] != '0');
}

// A byte filter that knows no token borders, so true means only that a closer look is worthwhile:
// the name "a-0" gives true as well. It jumps between zeros, plus signs and "E" letters instead of
// parsing the text.
bool may_hold_compressible_numeric_token(std::string_view text) {
  // Past the end it reads as a space, so a zero that ends the text is treated like one before a
  // blank.
  const auto byte_at = [&](std::size_t at) { return at < text.size() ? text[at] : ' '; };
  const auto is_exponent_letter = [](char c) { return c == 'e' || c == 'E'; };
  for (std::size_t zero = text.find('0'); zero != std::string_view::npos;
       zero = text.find('0', zero + 1)) {
    const char before = zero > 0 ? text[zero - 1] : ' ';
    const char after = byte_at(zero + 1);
    if (!is_digit(before)) {
      // The first digit of a literal or of its exponent, unless it ends a
      // unicode range: a leading zero ("05", "0.5", "e05"), a zero
      // mantissa ("0e5"), a sign on a zero ("-0"), a zero exponent ("e0"), or
      // a fraction's first digit (".0").
      if (is_digit(after) || after == '.' || is_exponent_letter(after) || before == '-' ||
          before == '.' || is_exponent_letter(before)) {
        return true;
      }
    } else if (!is_digit(after)) {
      // The last digit of a run, which is a fraction when a point opens it.
      std::size_t run = zero;
      while (run > 0 && is_digit(text[run - 1])) --run;
      // In "1.50px" the run "50" follows a point, so its last zero can go; in "100px" no point
      // comes before the run and the zeros count. Only the last digit of a run walks back, so no
      // run is walked twice.
      if (run > 0 && text[run - 1] == '.') return true;
    }
  }
  // A sign ("+1", "1e+3") or the "+" of a unicode range.
  for (std::size_t plus = text.find('+'); plus != std::string_view::npos;
       plus = text.find('+', plus + 1)) {
    const char after = byte_at(plus + 1);
    if (is_digit(after) || after == '.' || after == '?' ||
        zavel_syntax::keyword::is_ascii_letter(after)) {
      return true;
    }
  }
  // Any other exponent is shortest as written unless its letter is upper
  // case: one after a nonzero mantissa, with no "+" and a nonzero first digit.
  for (std::size_t letter = text.find('E', 1); letter != std::string_view::npos;
       letter = text.find('E', letter + 1)) {
    // The search starts at index 1, so there is a byte before the letter. The digit test passes
    // over capital letters in names.
    if (is_digit(text[letter - 1])) return true;
  }
  return false;
}

// Shortens the number at the start of `token` and keeps what follows: "+0.50px" becomes ".5px".
// Absent when no number is there or nothing gets shorter, so the caller can keep its own text.
std::optional<std::string> compress_numeric_token_text(std::string_view token) {
  const auto literal_end = numeric_prefix_end(token);
  if (!literal_end) return std::nullopt;
  // Most literals are already shortest: said without building the rewrite.
  if (is_short_compressed_number_prefix(token.substr(0, *literal_end))) return std::nullopt;
  std::string text = compress_number_prefix(token.substr(0, *literal_end));
  // Remembered before the unit is appended, for the check below that the number still ends at this
  // point.
  const std::size_t compressed_end = text.size();
  text += token.substr(*literal_end);
  if (text == token) return std::nullopt;
  // A unit that starts like an exponent ("e5" of "1e0e5") would join a
  // literal that lost its own exponent: "1e5" is another number.
  if (numeric_prefix_end(text) != compressed_end) return std::nullopt;
  return text;
}

// The same evaluation as calc() but for a bare expression without a function name: "2px * 3" gives
// "6px".
std::optional<std::string> reduce_static_numeric_expression(std::string_view text) {
  const auto value = read_whole_expression(text);
  if (!value) return std::nullopt;
  return format_result(value->value, value->unit);
}

// The parser does all the arithmetic, so the function applied is the identity: "calc(1px + 2px *
// 3)" gives "7px".
std::optional<std::string> parse_reducible_calc_value(std::string_view text) {
  return reduce_single_argument(
      text, "calc", [](double value) { return value; }, UnitRule::Kept);
}

std::optional<std::string> parse_reducible_abs_value(std::string_view text) {
  return reduce_single_argument(
      text, "abs", [](double value) { return std::fabs(value); }, UnitRule::Kept);
}

std::optional<std::string> parse_reducible_sign_value(std::string_view text) {
  // The sign is a plain number whatever the unit: "sign(-3px)" gives "-1".
  return reduce_single_argument(text, "sign", sign_of, UnitRule::Dropped);
}

std::optional<std::string> parse_reducible_sqrt_value(std::string_view text) {
  // The square root of a negative value is NaN, which refuses the call.
  return reduce_single_argument(
      text, "sqrt", [](double value) { return std::sqrt(value); }, UnitRule::Refused);
}

std::optional<std::string> parse_reducible_exp_value(std::string_view text) {
  // A large argument overflows to infinity, as "exp(1000)" does, and format_result then refuses
  // the call.
  return reduce_single_argument(
      text, "exp", [](double value) { return std::exp(value); }, UnitRule::Refused);
}

// The natural logarithm, or with a second argument the logarithm to that base by division: "log(8,
// 2)" is ln 8 / ln 2, printed as "3".
std::optional<std::string> parse_reducible_log_value(std::string_view text) {
  const auto arguments = read_call_arguments(text, "log", read_whole_expression, 1, 2);
  if (!arguments || !are_unitless(*arguments) || !(arguments->front().value > 0)) {
    return std::nullopt;
  }
  const double logarithm = std::log(arguments->front().value);
  if (arguments->size() == 1) return format_result(logarithm, "");
  const double base = arguments->back().value;
  // A base of 1 has the logarithm 0 and would divide by zero; bases of zero or less have no real
  // logarithm.
  if (!(base > 0) || base == 1) return std::nullopt;
  return format_result(logarithm / std::log(base), "");
}

std::optional<std::string> parse_reducible_pow_value(std::string_view text) {
  const auto arguments = read_call_arguments(text, "pow", read_whole_expression, 2, 2);
  if (!arguments || !are_unitless(*arguments)) return std::nullopt;
  // Domain errors need no check of their own: "pow(-8, 0.5)" is NaN and "pow(0, -1)" is infinite,
  // and format_result refuses both.
  return format_result(std::pow(arguments->front().value, arguments->back().value), "");
}

std::optional<std::string> parse_reducible_hypot_value(std::string_view text) {
  const auto arguments = read_call_arguments(text, "hypot", read_whole_expression, 1, ANY_COUNT);
  if (!arguments || !share_one_unit(*arguments)) return std::nullopt;
  // Folding with hypot scales as it goes: a sum of squares of large arguments
  // would overflow although their hypotenuse is finite.
  double hypotenuse = 0;
  for (const NumericValueWithUnit& argument : *arguments) {
    // For "hypot(3px, 4px)" the running value goes 0, 3, 5. A single argument comes out as its
    // magnitude.
    hypotenuse = std::hypot(hypotenuse, argument.value);
  }
  return format_result(hypotenuse, arguments->front().unit);
}

// Shared fold of min() and max() over literals of one unit. The first value seeds the result and
// is then combined again with itself, so `combine` must return x for (x, x).
std::optional<std::string> parse_reducible_extreme_value(std::string_view text,
                                                         std::string_view function_name,
                                                         double (*combine)(double, double)) {
  const auto arguments =
      read_call_arguments(text, function_name, parse_numeric_value_with_unit, 1, ANY_COUNT);
  if (!arguments || !share_one_unit(*arguments)) return std::nullopt;
  double extreme = arguments->front().value;
  for (const NumericValueWithUnit& argument : *arguments) {
    extreme = combine(extreme, argument.value);
  }
  return format_result(extreme, arguments->front().unit);
}

std::optional<std::string> parse_reducible_min_value(std::string_view text) {
  // std::min takes and returns references, so a lambda supplies the by-value signature.
  return parse_reducible_extreme_value(text, "min",
                                       [](double a, double b) { return std::min(a, b); });
}

std::optional<std::string> parse_reducible_max_value(std::string_view text) {
  return parse_reducible_extreme_value(text, "max",
                                       [](double a, double b) { return std::max(a, b); });
}

std::optional<std::string> parse_reducible_clamp_value(std::string_view text) {
  const auto arguments = read_call_arguments(text, "clamp", parse_numeric_value_with_unit, 3, 3);
  if (!arguments || !share_one_unit(*arguments)) return std::nullopt;
  const double minimum = (*arguments)[0].value;
  const double value = (*arguments)[1].value;
  const double maximum = (*arguments)[2].value;
  // The minimum is applied last and so wins when the bounds cross: "clamp(10px, 5px, 3px)" takes
  // min(5, 3) = 3, then max(10, 3) = 10, and gives "10px".
  return format_result(std::max(minimum, std::min(value, maximum)), arguments->front().unit);
}

// The form with a step: "round(up, 13px, 5px)" divides to 2.6, rounds up to 3 steps and gives
// "15px". Without a keyword the strategy is "nearest", whose NaN on a tie makes format_result
// refuse, as for "round(2.5, 1)".
std::optional<std::string> parse_reducible_round_value(std::string_view text) {
  const auto arguments = split_call_arguments(text, "round");
  if (!arguments || arguments->size() < 2 || arguments->size() > 3) return std::nullopt;
  const auto strategy =
      rounding_strategy(arguments->size() == 3 ? arguments->front().text : "nearest");
  if (!strategy) return std::nullopt;
  // Counted from the end because the keyword is optional: the value is second to last and the step
  // last with either two or three arguments.
  const auto value = read_whole_expression((*arguments)[arguments->size() - 2].text);
  const auto step = read_whole_expression(arguments->back().text);
  // A step of zero or less is refused before the division below uses it.
  if (!value || !step || value->unit != step->unit || !(step->value > 0)) return std::nullopt;
  return format_result(step->value * strategy->apply(value->value / step->value), value->unit);
}

// The form without a step. Halves go away from zero, so "round(2.5)" gives "3" and "round(-2.5)"
// gives "-3", where the stepped form refuses a tie.
std::optional<std::string> parse_reducible_round_to_integer_value(std::string_view text) {
  return reduce_single_argument(
      text, "round", [](double value) { return std::round(value); }, UnitRule::Kept);
}

std::optional<std::string> parse_reducible_ceil_value(std::string_view text) {
  return reduce_single_argument(
      text, "ceil", [](double value) { return std::ceil(value); }, UnitRule::Kept);
}

std::optional<std::string> parse_reducible_floor_value(std::string_view text) {
  return reduce_single_argument(
      text, "floor", [](double value) { return std::floor(value); }, UnitRule::Kept);
}

std::optional<std::string>
parse_reducible_positive_remainder_value(std::string_view text, std::string_view function_name) {
  const auto arguments = read_call_arguments(text, function_name, read_whole_expression, 2, 2);
  if (!arguments || !share_one_unit(*arguments)) return std::nullopt;
  const double dividend = arguments->front().value;
  const double divisor = arguments->back().value;
  // mod() takes its sign from the divisor and rem() from the dividend, so the two agree when
  // neither operand is negative. Refusing other signs lets one fmod serve both: 18px and 5px give
  // "3px" either way.
  if (dividend < 0 || !(divisor > 0)) return std::nullopt;
  return format_result(std::fmod(dividend, divisor), arguments->front().unit);
}

std::optional<std::string> parse_reducible_mod_value(std::string_view text) {
  return parse_reducible_positive_remainder_value(text, "mod");
}

std::optional<std::string> parse_reducible_rem_value(std::string_view text) {
  return parse_reducible_positive_remainder_value(text, "rem");
}

// The table to pass to the dispatcher for folding math calls. A handler receives the whole call
// and matches the function name again, so a row's name must agree with the one its reducer looks
// for, or the reducer declines every call.
const functions::StaticFunctionTable& static_math_function_table() {
  // Static because the table borrows these rows through a span and needs them as long as it lives
  // itself.
  static constexpr std::array<functions::StaticFunctionRow, 14> ROWS = {{
      {"calc", parse_reducible_calc_value},
      {"min", parse_reducible_min_value},
      {"max", parse_reducible_max_value},
      {"clamp", parse_reducible_clamp_value},
      {"abs", parse_reducible_abs_value},
      {"sign", parse_reducible_sign_value},
      {"round", reduce_round_call},
      {"mod", parse_reducible_mod_value},
      {"rem", parse_reducible_rem_value},
      {"hypot", parse_reducible_hypot_value},
      {"sqrt", parse_reducible_sqrt_value},
      {"pow", parse_reducible_pow_value},
      {"exp", parse_reducible_exp_value},
      {"log", parse_reducible_log_value},
  }};
  // Built once, on the first call, and shared afterwards; initialisation of a local static is
  // thread-safe.
  static const functions::StaticFunctionTable TABLE(ROWS);
  return TABLE;
}

}  // namespace zavel_value_lattice::number

namespace zavel_value_lattice {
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
  // The byte check above also lets through texts such as "+", "." or "1-2", which are not one
  // literal; those go to the full parser.
  if (number::numeric_prefix_end(text) != text.size()) return std::nullopt;
  return !nonzero;
}

}  // namespace

// A unit makes the answer false, even in "0px", and so does unreadable text. Texts the short check
// cannot settle are parsed: "0e5" is zero, and so is "1e-400", which parse_decimal reads as 0.
bool css_number_is_zero(std::string_view text) {
  if (const std::optional<bool> zero = short_plain_literal_is_zero(text)) return *zero;
  const auto number = number::parse_numeric_value_with_unit(text);
  return number && number->unit.empty() && number->value == 0;
}

}  // namespace zavel_value_lattice
