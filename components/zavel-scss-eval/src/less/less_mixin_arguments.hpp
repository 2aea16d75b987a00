// The text between a Less mixin's parentheses read as arguments (at a call
// or an accessor) or parameters (at a declaration), whether a declaration's
// literal patterns accept a call, and the binding of a call's arguments.
//
// Arguments are separated by ";" as soon as one stands at the top level,
// else by ",": `.m(1, 2; 3)` passes "1, 2" and "3". Quotes, parentheses and
// brackets nest; braces do not count.
//
// Invariants: nothing is evaluated; values stay trimmed texts. Every answer
// is whole or absent: a list outside the supported shape gives none, and
// the caller leaves the construct as written. Names keep their "@". Pure
// functions, any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_argument_binding.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_arguments.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_mixin_arguments {

using scss_arguments::StaticScssFunctionArgument;
using scss_arguments::StaticScssFunctionParameter;

/// The arguments of `text`, split at ";" when one stands outside quotes and
/// brackets, else at ",". Blank text gives an empty list. None for an empty
/// piece (a doubled or trailing separator), a piece that does not parse, a
/// closer without opener, or a quote or bracket left open. With
/// `allow_rest`, "@name..." is admitted as a rest parameter.
std::optional<std::vector<StaticScssFunctionArgument>>
split_static_less_mixin_arguments_with_options(std::string_view text, bool allow_rest);

/// `text` split at every top-level `separator` (";" or ",").
std::optional<std::vector<StaticScssFunctionArgument>>
split_static_less_mixin_arguments_with_separator(std::string_view text, char separator,
                                                 bool allow_rest);

/// One piece: "@name: value" is named, anything else positional. None for
/// blank text, a label that is no variable name ("color: red"), an empty
/// named value, or a value holding ";", a brace or "..." (unless it is an
/// admitted rest parameter).
std::optional<StaticScssFunctionArgument> parse_static_less_mixin_argument(std::string_view text,
                                                                           bool allow_rest);

/// The parameters written between the tokens `first` (the first one inside
/// the parentheses) and `close` (the ")"): "@a", "@a: default", "@rest..."
/// (variadic) and literal patterns ("dark"). None when the list does not
/// split, a rest name is no variable name, a variadic parameter is not
/// last, a parameter without default follows one with a default, or two
/// parameters share a name.
std::optional<std::vector<StaticScssFunctionParameter>>
collect_static_less_mixin_parameters(std::string_view source,
                                     std::span<const zavel_parser::lex::Token> tokens,
                                     std::size_t first, std::size_t close);

/// Whether the pattern parameters accept `arguments`: each positional
/// argument that reaches a pattern equals it (trimmed bytes), and no pattern
/// is left unreached. A named argument followed later by a positional one
/// leaves the decision to the binding.
bool static_less_mixin_parameter_patterns_match(
    std::span<const StaticScssFunctionParameter> parameters,
    std::span<const StaticScssFunctionArgument> arguments);

/// The call's arguments bound to `parameters` as the shared binder binds
/// them, except that a rest parameter joins what it takes with one space,
/// as Less prints it. None when the binder refuses.
std::optional<scss_argument_binding::StaticScssBoundArguments>
bind_static_less_mixin_arguments(std::span<const StaticScssFunctionParameter> parameters,
                                 std::span<const StaticScssFunctionArgument> arguments);

}  // namespace zavel_scss_eval::static_stylesheet::less_mixin_arguments
