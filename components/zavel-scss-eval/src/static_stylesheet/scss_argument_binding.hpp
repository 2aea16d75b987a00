// Pairing the arguments of one call with the parameters of its callable:
// positional arguments in order, keyword arguments by name, defaults for
// the rest. Shared by SCSS functions and mixins and by Less mixin calls,
// whose parameter lists may hold literal patterns and a variadic rest.
//
// Invariants: nothing is evaluated; a binding pairs names with texts. A
// call that cannot bind gives none, never a partial binding. Pure function,
// any thread.
#pragma once

#include "zavel-scss-eval/src/static_stylesheet/scss_arguments.hpp"

#include <optional>
#include <span>
#include <string>
#include <utility>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_argument_binding {

/// (parameter name, bound value text) in parameter order.
using StaticScssBoundArguments = std::vector<std::pair<std::string, std::string>>;

/// One pair per named parameter (pattern parameters give none), each bound
/// to its argument, to every remaining positional argument joined with ", "
/// for a variadic one, or to its default. None when a keyword names no
/// parameter or one already bound, a positional argument follows a keyword
/// one or has no parameter left, a pattern is not matched, or a parameter
/// without default (a variadic one included) receives nothing.
std::optional<StaticScssBoundArguments> bind_static_scss_callable_arguments(
    std::span<const scss_arguments::StaticScssFunctionParameter> parameters,
    std::span<const scss_arguments::StaticScssFunctionArgument> arguments);

}  // namespace zavel_scss_eval::static_stylesheet::scss_argument_binding
