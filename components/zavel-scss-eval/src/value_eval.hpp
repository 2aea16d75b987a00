// The SCSS value reducer: the one operation through which a value text whose
// variables are already replaced is folded to what sass would print, as far
// as that is known from the text alone. Built-in handlers, truthiness and the
// control-flow values all reduce through it, so they agree on what a text
// means. Beside it live what the built-ins share about values: the Sass
// if() function, the kind a value has, the list model, and the test that a
// text uses "!" only to compare.
//
// Invariants: text in, text out; nothing fails, and what cannot be reduced
// stays as written. The built-in functions are one ordered table of rows
// (name, handler), dispatched by the value lattice's substitution. Pure
// functions, any thread.
#pragma once

#include "zavel-value-lattice/src/functions.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::value_eval {

/// `text` folded as far as it statically can be: trimmed; one of the math
/// module's exact constants ("math.$pi", "math.$e", the safe-integer bounds)
/// written alone becomes its number; built-in calls are evaluated innermost
/// first, each call's text handed to its row's handler and the handler's
/// text put in its place; then static CSS math folds. Literal numbers
/// joined by "/" alone ("16 / 9") are a slash-separated list, as sass
/// prints them, and stay; in parentheses they divide. What cannot be
/// reduced stays as written; never fails. "math.$epsilon" and
/// "math.$min-number" stay as written: they are not zero, and no six-decimal
/// text of theirs survives arithmetic.
std::string reduce_static_scss_value(std::string text);

/// The built-in function rows the reducer dispatches, in sass's order of
/// precedence: "if", meta, list, string, map, math, colour, then the unit
/// functions. A row whose folding is not built yet declines every call; it
/// is listed all the same, so that a call around it waits for it as it waits
/// for any inner call that stays. Lives as long as the program.
const zavel_value_lattice::functions::StaticFunctionTable& static_scss_builtin_function_table();

/// The handler of "if": exactly three arguments, the first of decided
/// truthiness; the chosen branch, trimmed and not reduced. None otherwise.
std::optional<std::string> parse_static_scss_if_value(std::string_view call);

/// The kind of value `text` is after reduction, as type-of names it: "bool",
/// "null", "string", "map", "list", "color", "number" or "calculation". None
/// for an empty text, one holding "$", and one that is not a static value.
std::optional<std::string_view> static_scss_value_type(std::string_view text);

/// True for one whole call of calc, clamp, min or max (ASCII case folded).
bool static_scss_value_is_calculation(std::string_view text);

/// True when every "!" in `text` is followed by "=": the text compares with
/// "!=" but carries no flag ("!important", "!default", "!global").
bool static_scss_bang_usage_is_comparison_only(std::string_view text);

/// A percentage amount of the colour built-ins, trimmed: a finite number
/// with an optional "%" after it (white space allowed between), from -100
/// to 100, as a fraction: "10%", "10 %" and "10" all give 0.1.
std::optional<double> parse_static_scss_percent_adjustment(std::string_view text);

enum class StaticScssListSeparator : uint8_t {
  Space = 0,
  Comma = 1,
  Slash = 2,
};

/// A static SCSS list. Items are trimmed texts; none holds "$" or a
/// top-level ":", so a map never reads as a list.
struct StaticScssListValue {
  std::vector<std::string> items;
  bool bracketed = false;
  StaticScssListSeparator separator = StaticScssListSeparator::Space;
  bool operator==(const StaticScssListValue&) const = default;
};

/// `text` read as a list: split at top-level "," when that gives two or more
/// items, else at "/", else at white space; the inside of one wrapping "()"
/// or "[]" is read. "()" and "[]" are empty lists. None for unbalanced
/// brackets, an unclosed quote, or an item with "$" or a top-level ":".
std::optional<StaticScssListValue> parse_static_scss_list_value(std::string_view text);

/// The text of `list`: brackets when bracketed, a comma list unbracketed in
/// "()", an empty unbracketed list as "()".
std::string static_scss_render_list_value(const StaticScssListValue& list);

/// The text of a list that a built-in gives: `static_scss_render_list_value`,
/// except absent for an unbracketed list of one item that is itself a list,
/// a group or a map ("(x y)", "((a: 1))"): that text would read back as the
/// item, not as a list holding it.
std::optional<std::string> static_scss_render_list_result(const StaticScssListValue& list);

/// `text` as one element of a list: wrapped in "()" when it is a list of two
/// or more items, as it is when already wrapped or a single item. None when
/// it is empty, holds "$" or a top-level ":", or does not balance.
std::optional<std::string> static_scss_list_append_item_text(std::string_view text);

/// An index argument of the list and string built-ins: the trimmed text
/// folded numerically, then read as a decimal integer with an optional sign.
/// Nothing for 0, for anything that is no integer, and on overflow.
std::optional<int64_t> parse_static_scss_list_index(std::string_view text);

// The list built-ins. Each operation takes one whole call of `function_name`
// and gives the text that replaces it, or absent to leave it as written; the
// handlers registered in the table pass their own name. Arguments are
// positional; only append and join read "$separator" and "$bracketed".

/// A separator argument of join and append: "space", "comma", "slash" (quotes
/// and ASCII case ignored) or "auto", which gives `fallback`. Absent for any
/// other text.
std::optional<StaticScssListSeparator>
parse_static_scss_list_separator_option(std::string_view text, StaticScssListSeparator fallback);

/// A bracketed argument of join: "auto" (quotes and ASCII case ignored)
/// gives `fallback`, a value of decided truthiness gives it; absent otherwise.
std::optional<bool> parse_static_scss_list_bracketed_option(std::string_view text, bool fallback);

/// nth: the item at a 1-based index, counted from the end when negative.
std::optional<std::string> parse_static_scss_nth_value_with_name(std::string_view call,
                                                                 std::string_view function_name);
/// length: the number of map entries, else of list items.
std::optional<std::string> parse_static_scss_length_value_with_name(std::string_view call,
                                                                    std::string_view function_name);
/// index: the 1-based position of the first item equal to the value.
std::optional<std::string> parse_static_scss_index_value_with_name(std::string_view call,
                                                                   std::string_view function_name);
/// list-separator: "comma", "slash" or "space" as a quoted string.
std::optional<std::string>
parse_static_scss_list_separator_value_with_name(std::string_view call,
                                                 std::string_view function_name);
/// is-bracketed: "true" when the argument is one "[]" group.
std::optional<std::string>
parse_static_scss_list_is_bracketed_value_with_name(std::string_view call,
                                                    std::string_view function_name);
/// append: the list with the value added as one element.
std::optional<std::string> parse_static_scss_append_value_with_name(std::string_view call,
                                                                    std::string_view function_name);
/// join: the items of both lists; the separator and brackets default to the
/// first list's (the second's separator when the first has fewer than two
/// items).
std::optional<std::string> parse_static_scss_join_value_with_name(std::string_view call,
                                                                  std::string_view function_name);
/// set-nth: the list with the item at the index replaced.
std::optional<std::string>
parse_static_scss_set_nth_value_with_name(std::string_view call, std::string_view function_name);
/// zip: a comma list whose i-th element is the i-th items of every list,
/// joined by spaces, as long as the shortest list.
std::optional<std::string> parse_static_scss_zip_value_with_name(std::string_view call,
                                                                 std::string_view function_name);

std::optional<std::string> parse_static_scss_nth_value(std::string_view call);
std::optional<std::string> parse_static_scss_list_nth_value(std::string_view call);
std::optional<std::string> parse_static_scss_length_value(std::string_view call);
std::optional<std::string> parse_static_scss_list_length_value(std::string_view call);
std::optional<std::string> parse_static_scss_index_value(std::string_view call);
std::optional<std::string> parse_static_scss_list_index_value(std::string_view call);
std::optional<std::string> parse_static_scss_list_separator_legacy_value(std::string_view call);
std::optional<std::string> parse_static_scss_list_separator_value(std::string_view call);
std::optional<std::string> parse_static_scss_list_is_bracketed_legacy_value(std::string_view call);
std::optional<std::string> parse_static_scss_list_is_bracketed_value(std::string_view call);
std::optional<std::string> parse_static_scss_append_value(std::string_view call);
std::optional<std::string> parse_static_scss_list_append_value(std::string_view call);
std::optional<std::string> parse_static_scss_join_value(std::string_view call);
std::optional<std::string> parse_static_scss_list_join_value(std::string_view call);
std::optional<std::string> parse_static_scss_set_nth_value(std::string_view call);
std::optional<std::string> parse_static_scss_list_set_nth_value(std::string_view call);
std::optional<std::string> parse_static_scss_zip_value(std::string_view call);
std::optional<std::string> parse_static_scss_list_zip_value(std::string_view call);
/// list.slash: the arguments as the elements of a "/" list.
std::optional<std::string> parse_static_scss_list_slash_value(std::string_view call);

// The number built-ins. ceil, floor, round, abs, sign, min, max, clamp, mod,
// rem, hypot, sqrt, pow, exp and log are their CSS functions under another
// name: the call is rewritten as that CSS call and folded by its reducer, so
// both spellings give one result. Units are never converted.
std::optional<std::string> parse_static_scss_ceil_value(std::string_view call);
std::optional<std::string> parse_static_scss_floor_value(std::string_view call);
std::optional<std::string> parse_static_scss_round_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_min_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_max_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_abs_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_sign_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_ceil_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_floor_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_round_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_clamp_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_mod_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_rem_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_hypot_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_sqrt_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_pow_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_exp_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_log_value(std::string_view call);

/// math.div: the first argument divided by the second, each read as one
/// whole expression; the divisor must be unitless and not zero.
std::optional<std::string> parse_static_scss_math_div_value(std::string_view call);

/// A function of one angle in radians, or of one unitless ratio.
using StaticScssMathOperation = double (*)(double);

/// sin, cos, tan: one reduced number, unitless (radians) or in rad, deg,
/// grad or turn (ASCII case folded), through `operation`; the unitless
/// result, magnitudes below 1e-10 written as 0.
std::optional<std::string> parse_static_scss_math_trig_value(std::string_view call,
                                                             std::string_view function_name,
                                                             StaticScssMathOperation operation);

/// asin, acos, atan: one reduced unitless number through `operation`, in
/// degrees. With `test_domain`, a magnitude above 1 is refused.
std::optional<std::string>
parse_static_scss_math_inverse_trig_value(std::string_view call, std::string_view function_name,
                                          StaticScssMathOperation operation, bool test_domain);

std::optional<std::string> parse_static_scss_math_sin_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_cos_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_tan_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_asin_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_acos_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_atan_value(std::string_view call);
/// math.atan2(y, x) in degrees; the two units must agree, ASCII case folded.
std::optional<std::string> parse_static_scss_math_atan2_value(std::string_view call);

// The meta built-ins.

/// type-of: the kind name of the one argument, unquoted.
std::optional<std::string>
parse_static_scss_type_of_value_with_name(std::string_view call, std::string_view function_name);
/// inspect: the reduced argument as sass writes it; a map stays as written.
std::optional<std::string>
parse_static_scss_inspect_value_with_name(std::string_view call, std::string_view function_name);
/// feature-exists: "true" for the five features every sass supports, named
/// exactly; "false" for any other name.
std::optional<std::string>
parse_static_scss_feature_exists_value_with_name(std::string_view call,
                                                 std::string_view function_name);

std::optional<std::string> parse_static_scss_type_of_value(std::string_view call);
std::optional<std::string> parse_static_scss_meta_type_of_value(std::string_view call);
std::optional<std::string> parse_static_scss_inspect_value(std::string_view call);
std::optional<std::string> parse_static_scss_meta_inspect_value(std::string_view call);
std::optional<std::string> parse_static_scss_feature_exists_value(std::string_view call);
std::optional<std::string> parse_static_scss_meta_feature_exists_value(std::string_view call);
/// meta.calc-name: "calc", "clamp", "min" or "max" as a quoted string, for
/// an argument that is one whole call of it.
std::optional<std::string> parse_static_scss_meta_calc_name_value(std::string_view call);
/// meta.calc-args: the arguments of a clamp, min or max call (two or more)
/// as a comma list; a calc call's expression has none to give.
std::optional<std::string> parse_static_scss_meta_calc_args_value(std::string_view call);

}  // namespace zavel_scss_eval::value_eval
