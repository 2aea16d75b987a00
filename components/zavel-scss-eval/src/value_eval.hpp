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

/// `text` as one element of a list: wrapped in "()" when it is a list of two
/// or more items, as it is when already wrapped or a single item. None when
/// it is empty, holds "$" or a top-level ":", or does not balance.
std::optional<std::string> static_scss_list_append_item_text(std::string_view text);

/// An index argument of the list and string built-ins: the trimmed text
/// folded numerically, then read as a decimal integer with an optional sign.
/// Nothing for 0, for anything that is no integer, and on overflow.
std::optional<int64_t> parse_static_scss_list_index(std::string_view text);

}  // namespace zavel_scss_eval::value_eval
