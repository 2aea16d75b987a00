// The final reduction of a resolved Less value: escapes unwrapped, numbers
// folded, and every call of a Less built-in whose result is statically known
// replaced by that result; plus the two number writers every Less built-in
// prints with.
//
// Invariants: what cannot be decided stays exactly as written and nothing
// fails: a value always comes back. Text that came out of an escape is marked
// and is final; callers never reduce it again. The built-in table is constant
// data. Pure functions, any thread.
#pragma once

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zavel_value_lattice::functions {
struct StaticFunctionRow;
class StaticFunctionTable;
}  // namespace zavel_value_lattice::functions

namespace zavel_scss_eval::static_stylesheet::less_values {

/// A reduced Less value.
struct StaticLessValueText {
  std::string text;
  bool escaped = false;  // came out of e() or "~" and a quoted string: final
  bool operator==(const StaticLessValueText&) const = default;
};

/// The Less built-ins, one row each in their fixed order; constant data.
std::span<const zavel_value_lattice::functions::StaticFunctionRow> static_less_function_rows();

/// The rows of `static_less_function_rows` with their name index, built once.
const zavel_value_lattice::functions::StaticFunctionTable& static_less_functions();

/// `value` reduced, first rule that applies: a whole e() call (escaped); "~"
/// and a quoted string, its content (escaped); a whole escape() call, its
/// percent-encoded text; else the numbers folded, the built-in calls replaced
/// innermost first (an escape whose argument was a call applies to the
/// folded text), and a whole static rgb()/rgba() written as a Less colour.
/// A value that reads as a list of numbers ("-15px -15px", a sign after white
/// space directly before a number) or holds a "/" outside parentheses is not
/// folded as arithmetic, as Less keeps both.
StaticLessValueText reduce_static_less_value_with_escape_flag(std::string value);

/// A finite `value` with at most 6 fraction digits, correctly rounded, trailing
/// zeros and point dropped; an integral value in plain decimal (1e21 is a 1
/// and 21 zeros).
std::string format_static_less_number(double value);

/// As `format_static_less_number` with at most 8 fraction digits: channels,
/// angles, alpha, percentages inside colours and trigonometric results.
std::string format_static_less_channel_number(double value);

/// As `format_static_less_number` with at most `places` fraction digits, and
/// never more than the compiler's own 8: a number rounded to that many places
/// prints as the compiler prints it. A negative `places` writes an integer.
std::string format_static_less_number_to_places(double value, int places);

}  // namespace zavel_scss_eval::static_stylesheet::less_values
