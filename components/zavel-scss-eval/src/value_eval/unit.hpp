// The unit built-ins of SCSS on text: "unit", "unitless", "comparable" and
// "percentage", each also under its "math." module name. A handler takes the
// whole text of one call and gives the text sass prints for it, or nothing,
// and the call stays as written.
//
// Invariants: an argument counts only when it reduces to one number with its
// unit; units compare byte for byte, as sass compares them ("PX" is not
// "px"), and convert only within sass's families of absolute lengths,
// angles, times, frequencies and resolutions. Pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::value_eval::unit {

// The workers: `call` must be one whole call of `function_name` (ASCII case
// folded) with the right number of arguments, each of which is reduced with
// the value reducer before it is read.

/// unit(number): the unit in double quotes; `""` for a plain number.
std::optional<std::string> parse_static_scss_unit_value_with_name(std::string_view call,
                                                                  std::string_view function_name);

/// unitless(number): "true" for a plain number, "false" for one with a unit.
std::optional<std::string>
parse_static_scss_unitless_value_with_name(std::string_view call, std::string_view function_name);

/// comparable(number, number): "true" when either is a plain number, the
/// units are equal, or they convert into each other; "false" otherwise.
std::optional<std::string>
parse_static_scss_compatible_value_with_name(std::string_view call, std::string_view function_name);

/// percentage(number): the plain number times 100 followed by "%". Nothing
/// for a number with a unit, for an argument that is no exact numeric
/// expression, and for a result that sass would print with more digits than
/// the value lattice's six fraction digits.
std::optional<std::string>
parse_static_scss_percentage_value_with_name(std::string_view call, std::string_view function_name);

// The handlers of the built-in function table, one per name.

std::optional<std::string> parse_static_scss_percentage_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_percentage_value(std::string_view call);
std::optional<std::string> parse_static_scss_unit_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_unit_value(std::string_view call);
std::optional<std::string> parse_static_scss_unitless_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_is_unitless_value(std::string_view call);
std::optional<std::string> parse_static_scss_comparable_value(std::string_view call);
std::optional<std::string> parse_static_scss_math_compatible_value(std::string_view call);

}  // namespace zavel_scss_eval::value_eval::unit
