// Whether a value text still calls a function: lexical tests on the value's
// SCSS tokens, where a call is an identifier whose next significant token is
// "(". Names are compared canonically ("_" read as "-", case kept).
//
// Invariant: the tests never fail; every text lexes, and a text without a
// call gives false or an empty list. Pure functions, any thread.
#pragma once

#include <string>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_callable_dependencies {

/// The canonical names of the calls in `value` that are in `known`, in
/// order of appearance, repeats kept; "if" (the native conditional, any
/// case) is never one.
std::vector<std::string>
static_scss_callable_names_in_value(std::string_view value,
                                    const std::unordered_set<std::string>& known);

/// Whether `value` calls `function`.
bool static_scss_function_value_contains_callable_to(std::string_view value,
                                                     std::string_view function);

/// Whether `value` calls any function other than "if", CSS functions
/// included.
bool static_scss_function_value_contains_any_callable(std::string_view value);

}  // namespace zavel_scss_eval::static_stylesheet::scss_callable_dependencies
