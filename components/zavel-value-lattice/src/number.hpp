// CSS numbers: where a numeric literal ends inside a token, how a number with
// its unit is read, how a 64-bit float is printed as CSS text, how a literal
// is shortened without changing its value, the small arithmetic of sums and
// products of numbers with units, and the static math reducers built on it
// that replace a CSS math call with plain arguments by its result.
//
// Invariants: every value read or produced is finite; units are texts
// compared byte for byte ("PX" and "px" differ), with no unit algebra; printing
// never depends on the process locale; a reducer either gives one complete
// replacement text or nothing, never a partly reduced call. Pure functions,
// any thread.
#pragma once

#include "zavel-value-lattice/src/functions.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zavel_value_lattice::number {

/// One number with its unit: `unit` is "%", a run of ASCII letters in the case
/// it was written, or empty; a view into the text that was read.
struct NumericValueWithUnit {
  double value = 0;  // always finite
  std::string_view unit;
  bool operator==(const NumericValueWithUnit&) const = default;
};

/// The byte length of the numeric literal at the start of `text`: an
/// optional sign, digits with an optional fraction (a point needs a digit on
/// one side: "5." and ".5" are literals, "." is not), and an exponent only
/// when a digit follows its "e" and optional sign ("1e3px" gives 3, "1em" 1).
/// None when the text starts with no literal.
std::optional<std::size_t> numeric_prefix_end(std::string_view text);

/// The value of `text` read in full as one decimal literal (as
/// `numeric_prefix_end` delimits it: no unit, no white space), correctly
/// rounded; a value that underflows reads as zero, one that overflows is
/// refused.
std::optional<double> parse_decimal(std::string_view text);

/// A cursor over one text that reads numbers with units and the sums and
/// products of them. Borrows the text: the units it returns point into it.
/// One cursor is used by one thread at a time.
class NumericExpressionParser {
public:
  explicit NumericExpressionParser(std::string_view text) : text_(text) {}

  std::size_t position() const { return position_; }

  /// Whether only white space is left.
  bool at_end();

  /// Advances over white space (the Unicode White_Space set).
  void skip_whitespace();

  /// Skips white space and reads one number with its unit: "%" or the
  /// longest run of ASCII letters after the literal. Absent, with the
  /// position left after the white space, when there is no literal or its
  /// value is not finite.
  std::optional<NumericValueWithUnit> parse_number();

  /// term (("+" | "-") term)*, left to right; both sides need byte-identical
  /// units. Absent when an operand is missing or invalid, units clash, or the
  /// parentheses nest deeper than `MAX_NESTING_DEPTH`. Stops at the first
  /// character it cannot use; callers check `at_end`.
  std::optional<NumericValueWithUnit> parse_expression();

  /// factor (("*" | "/") factor)*: at most one side of a product has a unit,
  /// a divisor is unitless and not zero.
  std::optional<NumericValueWithUnit> parse_term();

  /// "(" expression ")" or one number with its unit. A sign belongs to a
  /// literal only ("-2", not "-(2)").
  std::optional<NumericValueWithUnit> parse_factor();

  /// How deep parentheses may nest in one expression: deeper input is not
  /// reduced rather than allowed to exhaust the stack.
  static constexpr std::size_t MAX_NESTING_DEPTH = 256;

private:
  std::string_view text_;
  std::size_t position_ = 0;
  std::size_t depth_ = 0;
};

/// The whole trimmed `text` as exactly one number with its unit.
std::optional<NumericValueWithUnit> parse_numeric_value_with_unit(std::string_view text);

/// `value` as CSS text: an integral value as its exact decimal integer ("-0"
/// for negative zero, no exponent however large), any other value with six
/// correctly rounded fraction digits, trailing zeros and point removed
/// (1/3 is "0.333333", 0.1 + 0.2 is "0.3"). Requires a finite value.
std::string format_css_number(double value);

/// As `format_css_number` with `fraction_digits` (0 to 17) in place of six.
std::string format_css_number_with_fraction_digits(double value, int fraction_digits);

/// `format_css_number` of the value followed by the unit as written.
std::string format_numeric_value_with_unit(NumericValueWithUnit number);

/// `digits` without leading zeros; "0" when nothing is left.
std::string compress_integer_digits(std::string_view digits);

/// The shortest spelling of the numeric literal `literal` (as
/// `numeric_prefix_end` delimits it) with the same value: no "+", no sign on
/// a zero, no leading zeros, no trailing fraction zeros, ".5" for "0.5", a
/// lower-case exponent without "+" or leading zeros, and no exponent where it
/// adds nothing ("+007.500E+03" is "7.5e3", "0.0e10" is "0").
std::string compress_number_prefix(std::string_view literal);

/// The longest decimal literal without an exponent that can be judged from
/// its bytes: no digit string this short leaves a double's range (1e300 and
/// 1e-299 are within it), so one with a nonzero digit has a nonzero value.
inline constexpr std::size_t MAX_IN_RANGE_LITERAL_LENGTH = 300;

/// Whether `literal` (as `numeric_prefix_end` delimits it) is one that
/// `compress_number_prefix` gives back unchanged, told from its bytes alone;
/// false also for every literal too long or with an exponent, which only the
/// full rewrite judges.
bool is_short_compressed_number_prefix(std::string_view literal);

/// Whether `text` may hold a numeric token that `compress_numeric_token_text`
/// shortens, told from a search for a few bytes rather than from its tokens.
/// A literal loses bytes only for a "+", a zero where it or its exponent
/// starts or where its fraction ends, a zero mantissa, a sign on a zero, or
/// an upper-case exponent letter; a text with no "+", no "E" after a digit
/// and no "0" in such a place holds none, however a lexer cuts it. True may
/// be said of a text without one (a "0.5" in a string). A literal starts
/// right after a digit only past a unicode range ("U+12345605" ends in the
/// number "05"), whose "+" is taken for a sign.
bool may_hold_compressible_numeric_token(std::string_view text);

/// `token` with its leading numeric literal shortened and the rest (the unit,
/// in its case) kept; absent when the token starts with no literal, is
/// already shortest, or would read as another literal once shortened (a
/// unit such as "e5" after a literal that loses its exponent: "1e0e5").
std::optional<std::string> compress_numeric_token_text(std::string_view token);

/// The whole `text` (white space around it allowed, no call around it) read
/// as one expression and printed with its unit ("1px + 2px * 3" is "7px");
/// absent when it does not read in full or its value is not finite.
std::optional<std::string> reduce_static_numeric_expression(std::string_view text);

// The reducers. Each takes the whole call text and gives the result printed
// with `format_css_number` and its unit, or absent when the call is not
// statically reducible and stays as written. The trimmed text must be one
// call of the reducer's function: its name (ASCII case folded), "(" right
// after it, ")" as the last byte. One-argument reducers read the argument
// text in full as one expression; the others split it on top-level commas
// (an empty argument or unbalanced brackets refuse the call) and read each
// argument in full. "Same unit" means byte-identical unit texts. A result
// that is not finite refuses the call.

/// "calc": one expression, its value and unit.
std::optional<std::string> parse_reducible_calc_value(std::string_view text);

/// "abs": one expression, its magnitude and unit.
std::optional<std::string> parse_reducible_abs_value(std::string_view text);

/// "sign": one expression of any unit; "1", "-1" or "0" (also for -0).
std::optional<std::string> parse_reducible_sign_value(std::string_view text);

/// "sqrt": one unitless expression, not negative; its square root.
std::optional<std::string> parse_reducible_sqrt_value(std::string_view text);

/// "exp": one unitless expression; e to its power.
std::optional<std::string> parse_reducible_exp_value(std::string_view text);

/// "log": a unitless value above 0 and an optional unitless base above 0 and
/// not 1; the natural logarithm, or the logarithm in that base.
std::optional<std::string> parse_reducible_log_value(std::string_view text);

/// "pow": exactly two unitless expressions, base and exponent.
std::optional<std::string> parse_reducible_pow_value(std::string_view text);

/// "hypot": one or more expressions of the same unit; the square root of the
/// sum of their squares (computed without overflowing on the way), first
/// unit.
std::optional<std::string> parse_reducible_hypot_value(std::string_view text);

/// The engine of "min" and "max": a call of `function_name` with one or more
/// arguments, each one number with its unit (no arithmetic: "min(1px, 2px +
/// 1px)" is refused), all of the same unit; `combine` folds the values left
/// to right. The first unit.
std::optional<std::string> parse_reducible_extreme_value(std::string_view text,
                                                         std::string_view function_name,
                                                         double (*combine)(double, double));

/// "min": the smallest argument (see `parse_reducible_extreme_value`).
std::optional<std::string> parse_reducible_min_value(std::string_view text);

/// "max": the largest argument (see `parse_reducible_extreme_value`).
std::optional<std::string> parse_reducible_max_value(std::string_view text);

/// "clamp": exactly three numbers with the same unit, no arithmetic (minimum,
/// value, maximum); the larger of the minimum and the smaller of the value
/// and the maximum, so the minimum wins when the bounds cross.
std::optional<std::string> parse_reducible_clamp_value(std::string_view text);

/// "round" with a step: an optional strategy ("nearest", "up", "down",
/// "to-zero", ASCII case folded; "nearest" when left out), a value and a step
/// above 0, both expressions of the same unit. The value divided by the step
/// is rounded by the strategy and multiplied back, in the value's unit. A
/// "nearest" tie (a quotient whose fraction lies within 2^-52 of one half)
/// is refused, not guessed. The one-argument form is refused: see
/// `parse_reducible_round_to_integer_value`.
std::optional<std::string> parse_reducible_round_value(std::string_view text);

/// "round" with one expression: the nearest integer, ties away from zero
/// ("round(-2.5)" is "-3"), its unit. Every other form is refused.
std::optional<std::string> parse_reducible_round_to_integer_value(std::string_view text);

/// "ceil": one expression rounded up, its unit.
std::optional<std::string> parse_reducible_ceil_value(std::string_view text);

/// "floor": one expression rounded down, its unit.
std::optional<std::string> parse_reducible_floor_value(std::string_view text);

/// The engine of "mod" and "rem": a call of `function_name` with exactly a
/// dividend that is not negative and a divisor above 0, both expressions of
/// the same unit; the remainder of their truncated division, in that unit.
/// For these signs the two functions agree, so one engine serves both.
std::optional<std::string> parse_reducible_positive_remainder_value(std::string_view text,
                                                                    std::string_view function_name);

/// "mod" (see `parse_reducible_positive_remainder_value`).
std::optional<std::string> parse_reducible_mod_value(std::string_view text);

/// "rem" (see `parse_reducible_positive_remainder_value`).
std::optional<std::string> parse_reducible_rem_value(std::string_view text);

/// The CSS math functions as a substitution table, in this order: calc, min,
/// max, clamp, abs, sign, round, mod, rem, hypot, sqrt, pow, exp, log. "round"
/// serves both of its forms: a call with one argument goes to
/// `parse_reducible_round_to_integer_value`, one with two or three to
/// `parse_reducible_round_value`. The table lives as long as the program.
const functions::StaticFunctionTable& static_math_function_table();

}  // namespace zavel_value_lattice::number

namespace zavel_value_lattice {

/// Whether the whole trimmed `text` is one unitless number equal to zero
/// ("0", "-0", "+0.0", ".0e5"; not "0px", "0%" or "0 0").
bool css_number_is_zero(std::string_view text);

}  // namespace zavel_value_lattice
