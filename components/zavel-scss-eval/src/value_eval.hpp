// The SCSS value reducer: the one operation through which a value text whose
// variables are already replaced is folded to what sass would print, as far
// as that is known from the text alone. Built-in handlers, truthiness and the
// control-flow values all reduce through it, so they agree on what a text
// means.
//
// Invariants: text in, text out; nothing fails, and what cannot be reduced
// stays as written. The built-in functions are one ordered table of rows
// (name, handler), dispatched by the value lattice's substitution. Pure
// functions, any thread.
#pragma once

#include "zavel-value-lattice/src/functions.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zavel_scss_eval::value_eval {

/// `text` folded as far as it statically can be: trimmed, the string and
/// unit built-in calls evaluated (innermost first, each call's text handed
/// to its row's handler and the handler's text put in its place), numeric
/// expressions folded. What cannot be reduced stays as written; never fails.
std::string reduce_static_scss_value(std::string text);

/// The built-in function rows the reducer dispatches, in order: the string
/// functions from "quote" to "string.to-lower-case", then the unit functions
/// from "percentage" to "math.compatible". Lives as long as the program.
std::span<const zavel_value_lattice::functions::StaticFunctionRow>
static_scss_builtin_function_table();

/// An index argument of the list and string built-ins: the trimmed text
/// folded numerically, then read as a decimal integer with an optional sign.
/// Nothing for 0, for anything that is no integer, and on overflow.
std::optional<int64_t> parse_static_scss_list_index(std::string_view text);

}  // namespace zavel_scss_eval::value_eval
