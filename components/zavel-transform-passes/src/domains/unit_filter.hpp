// Shorter spellings of filter functions: a call at its default shows it with
// empty arguments ("opacity(1)" becomes "opacity()"), an identity call is
// dropped from a list that keeps another call, and a drop shadow loses a zero
// blur and puts its lengths first.
//
// Invariant: a filter list never ends up empty or as "none": any filter but
// "none" makes a stacking context and a containing block for fixed
// descendants, so an all-identity list keeps its first call as written.
// Pure, any thread.
#pragma once

#include "zavel-value-lattice/src/functions.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::unit_filter {

/// A call whose argument (one trailing "%" allowed) is zero: the empty text,
/// which drops the call. None otherwise.
std::optional<std::string> normalize_identity_zero_filter_function(std::string_view call);

/// A call whose argument is 1, or 100 with "%": `name` followed by "()".
std::optional<std::string> normalize_default_one_filter_function(std::string_view call,
                                                                 std::string_view name);

// The call handlers of the table, each taking a whole call.
std::optional<std::string> normalize_opacity_filter_function(std::string_view call);
std::optional<std::string> normalize_brightness_filter_function(std::string_view call);
std::optional<std::string> normalize_sepia_filter_function(std::string_view call);
std::optional<std::string> normalize_contrast_filter_function(std::string_view call);
std::optional<std::string> normalize_saturate_filter_function(std::string_view call);
/// A zero radius, unitless or a length (not a percentage): "blur()".
std::optional<std::string> normalize_blur_filter_function(std::string_view call);
/// A zero with an angle unit (not a bare "0"): "hue-rotate()".
std::optional<std::string> normalize_hue_rotate_filter_function(std::string_view call);
/// With two or three lengths: the offsets, the blur unless zero, then the
/// rest in order ("drop-shadow(red 1px 1px 0)" is "drop-shadow(1px 1px red)").
std::optional<std::string> normalize_drop_shadow_filter_function(std::string_view call);

/// The filter functions and their handlers, ten rows. Lives as long as the
/// program.
const zavel_value_lattice::functions::StaticFunctionTable& filter_function_table();

/// The value of a "filter", "-webkit-filter", "backdrop-filter" or
/// "-webkit-backdrop-filter" declaration (trimmed, "!important" included)
/// with its calls shortened, white space collapsed and the space between
/// adjacent calls dropped; none when that is the value as written.
std::optional<std::string> normalize_filter_value(std::string_view value);

}  // namespace zavel_transform_passes::domains::unit_filter
