// The Less type tests and conditionals whose answer is statically known:
// if(), boolean() and the is-functions (isnumber, iscolor, isstring,
// iskeyword, isurl, isdefined, isruleset, ispixel, ispercentage, isem,
// isunit). Thirteen are handlers of the Less built-in table: each takes one
// whole call and answers its replacement. isdefined() and isruleset() of a
// name need to know what the module declares, so each also has a form that
// the variable resolver asks with the lexical context of the value.
//
// Invariants: answers are "true", "false", a branch of if(), or none; none
// leaves the call as written. A table handler never looks a name up, so a
// test of a name through the table is always none. Pure functions, any
// thread.
#pragma once

#include "zavel-scss-eval/src/less/less_variables.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::less_predicates {

/// Table handlers: `call` is one whole call, its arguments split at
/// top-level commas, trimmed, empty ones dropped. A wrong argument count is
/// none. if() takes a condition decided without variables and two
/// branches; boolean() a condition; isunit() a value and a unit (a name,
/// "%" or a quoted name); the others one value. isdefined() of "@" or "$"
/// and isruleset() of "@" or of a value that is no safe literal are none.
std::optional<std::string> parse_static_less_if_value(std::string_view call);
std::optional<std::string> parse_static_less_boolean_value(std::string_view call);
std::optional<std::string> parse_static_less_isnumber_value(std::string_view call);
std::optional<std::string> parse_static_less_iscolor_value(std::string_view call);
std::optional<std::string> parse_static_less_isstring_value(std::string_view call);
std::optional<std::string> parse_static_less_iskeyword_value(std::string_view call);
std::optional<std::string> parse_static_less_isurl_value(std::string_view call);
std::optional<std::string> parse_static_less_isdefined_value(std::string_view call);
std::optional<std::string> parse_static_less_isruleset_value(std::string_view call);
std::optional<std::string> parse_static_less_ispixel_value(std::string_view call);
std::optional<std::string> parse_static_less_ispercentage_value(std::string_view call);
std::optional<std::string> parse_static_less_isem_value(std::string_view call);
std::optional<std::string> parse_static_less_isunit_value(std::string_view call);

/// The value test `function` (isnumber, iscolor, isstring, iskeyword,
/// isurl, ispixel, ispercentage, isem or isunit) of `arguments`, already
/// resolved: numbers with any unit, with "px", "em" or "%" (any case), or
/// with the unit isunit's second argument names; a colour, a keyword, one
/// whole quoted string, one whole url() call. None for another function, a
/// wrong count, or a unit isunit cannot read. The guards test with it too.
std::optional<bool> static_less_value_type_test_matches(std::string_view function,
                                                        std::span<const std::string> arguments);

/// `value`, when it is one whole isdefined() call, answered from `scope`:
/// "@name" is defined when a variable or a detached ruleset of that name is
/// visible; "$name" when its property is, unless that property's value
/// reads the variable declared by `holder` (the declaration whose value
/// holds the call), which is then not yet defined; any literal is defined.
/// None for another value, "@@", an unsafe name or an undeclared property.
std::optional<std::string> parse_static_less_isdefined_value_with_context(
    std::string_view value, std::size_t scope,
    const declarations::StaticStylesheetVariableDeclaration* holder,
    const less_variables::StaticLessLookupContext& context);

/// `value`, when it is one whole isruleset() call, answered from `scope`:
/// "true" for the name of a visible detached ruleset, else the table's
/// answer.
std::optional<std::string> parse_static_less_isruleset_value_with_context(
    std::string_view value, std::size_t scope,
    const less_variables::StaticLessLookupContext& context);

}  // namespace zavel_scss_eval::static_stylesheet::less_predicates
