// Shorter spellings of transform functions ("translate3d(0, 5px, 0)" becomes
// "translateY(5px)") and of the individual transform properties "scale",
// "rotate" and "translate".
//
// Invariant: every rewrite means the same transform as its input; a call or
// value that is not plain numbers, lengths and angles is left alone ("none").
// Pure, any thread.
#pragma once

#include "zavel-value-lattice/src/functions.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::unit_transform {

/// The trimmed `text` as one number in its shortest form ("1.0" is "1",
/// "0.50" is ".5"); none for anything else.
std::optional<std::string> normalize_transform_number(std::string_view text);

/// A zero whose unit is empty or an angle unit.
bool is_zero_transform_angle_argument(std::string_view text);

/// A zero whose unit is empty, "%" or a length unit.
bool is_zero_transform_length_percentage_argument(std::string_view text);

/// "%" or a length unit.
bool is_css_transform_length_percentage_unit(std::string_view unit);

/// The name of `call` as written when its one argument (no ",") is a zero
/// whose unit is empty or passes `accepts_unit`.
std::optional<std::string_view>
zero_unary_transform_function_name(std::string_view call, bool (*accepts_unit)(std::string_view));

/// `call` as "name(0)" when `zero_unary_transform_function_name` gives its
/// name and that differs from the call.
std::optional<std::string>
normalize_unary_zero_transform_function(std::string_view call,
                                        bool (*accepts_unit)(std::string_view));

// The call handlers of the table. Each takes a whole call (name through its
// closing ")") and gives a shorter call meaning the same, or none.
std::optional<std::string> normalize_zero_angle_transform_function(std::string_view call);
std::optional<std::string> normalize_unary_zero_length_transform_function(std::string_view call);
std::optional<std::string>
normalize_unary_zero_length_percentage_transform_function(std::string_view call);
std::optional<std::string> normalize_skew_x_zero_transform_function(std::string_view call);
std::optional<std::string> normalize_translate_x_zero_transform_function(std::string_view call);
std::optional<std::string> normalize_skew_transform_function(std::string_view call);
std::optional<std::string> normalize_scale_transform_function(std::string_view call);
std::optional<std::string> normalize_scale3d_transform_function(std::string_view call);
std::optional<std::string> normalize_rotate3d_transform_function(std::string_view call);
std::optional<std::string> normalize_translate_transform_function(std::string_view call);
std::optional<std::string> normalize_translate3d_transform_function(std::string_view call);

/// The transform functions and their handlers, sixteen rows (rotate,
/// rotateX, rotateY, rotateZ, rotate3d, scale, scale3d, skew, skewX, skewY,
/// translate, translate3d, translateX, translateY, translateZ, perspective);
/// scaleX, scaleY, scaleZ, matrix and matrix3d have none. Lives as long as
/// the program.
const zavel_value_lattice::functions::StaticFunctionTable& transform_function_table();

/// One component of "scale": a percentage as its fraction, a number in its
/// shortest form; none for anything else.
std::optional<std::string> normalize_individual_scale_component(std::string_view text);

/// A "scale" value with equal axes merged and a trailing z of 1 dropped,
/// when shorter.
std::optional<std::string> normalize_individual_scale_value(std::string_view value);

/// A number with an angle unit in its shortest form and lower case; a zero
/// in "deg" or "rad" is "0deg". None for a bare number and anything else.
std::optional<std::string> normalize_individual_rotate_angle(std::string_view text);

/// A "rotate" value with its axis named by a letter, or left out for z,
/// when that differs and is not longer.
std::optional<std::string> normalize_individual_rotate_value(std::string_view value);

/// A zero length or percentage as "0", anything else trimmed.
std::string normalize_translate_component(std::string_view text);

/// A "translate" value without trailing zero axes, when shorter.
std::optional<std::string> normalize_individual_translate_value(std::string_view value);

}  // namespace zavel_transform_passes::domains::unit_transform
