// The SCSS built-ins that compute a new colour from a colour: lighten,
// darken, saturate, desaturate, adjust-hue, complement, grayscale, invert,
// mix, opacify/fade-in, transparentize/fade-out, and adjust, change and
// scale under their global and "color." names.
//
// Invariants: arguments bind as sass binds them ("$name: value" by name,
// the rest by position, an unknown name or one positional argument too many
// refuses the call); the colour argument is reduced and read by the colour
// model, amounts are read as written. Each result is printed by the colour
// model's printer. A handler takes the text of one whole call and gives its
// replacement, or nothing, and the call stays as written; an argument sass
// would reject is simply not folded. Pure functions, any thread.
#pragma once

#include "zavel-scss-eval/src/value_eval/color.hpp"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::value_eval::color_adjust {

/// The arguments of adjust, change and scale: the colour and the channels
/// that were named; texts as written (trimmed).
struct StaticScssColorChannelArguments {
  std::string color;
  std::optional<std::string> hue;
  std::optional<std::string> saturation;
  std::optional<std::string> lightness;
  std::optional<std::string> alpha;
  bool operator==(const StaticScssColorChannelArguments&) const = default;
};

/// The arguments of the colour-and-amount built-ins.
struct StaticScssColorAmountArguments {
  std::string color;
  std::string amount;
  bool operator==(const StaticScssColorAmountArguments&) const = default;
};

/// `arguments` bound to $color (the only positional parameter) and the
/// named $hue, $saturation, $lightness and $alpha.
std::optional<StaticScssColorChannelArguments>
parse_static_scss_color_named_channel_arguments(const std::vector<std::string>& arguments);

/// `arguments` bound to $color and $amount, both required.
std::optional<StaticScssColorAmountArguments>
parse_static_scss_color_alpha_amount_arguments(const std::vector<std::string>& arguments);

/// The one $color argument of a whole call of `name`, reduced and read.
std::optional<color::StaticScssSrgbColorValue>
parse_static_scss_single_color_function_argument(std::string_view call, std::string_view name);

/// An alpha change, trimmed: a finite number from -1 to 1, no "%".
std::optional<double> parse_static_scss_alpha_adjustment(std::string_view text);

/// An alpha scale, trimmed: a number followed by "%", from -100% to 100%,
/// as a fraction.
std::optional<double> parse_static_scss_alpha_scale_percent(std::string_view text);

// The operations; `name` is the function name the call must have, `sign`
// +1 or -1.

/// lighten ($sign +1) and darken: lightness moved by an amount from 0% to
/// 100% and clamped.
std::optional<std::string> parse_static_scss_lightness_delta_value(std::string_view call,
                                                                   std::string_view name, int sign);

/// saturate ($sign +1) and desaturate: saturation moved likewise.
std::optional<std::string>
parse_static_scss_saturation_delta_value(std::string_view call, std::string_view name, int sign);

/// opacify and fade-in ($sign +1), transparentize and fade-out: alpha moved
/// by a plain number from 0 to 1 and clamped.
std::optional<std::string>
parse_static_scss_color_alpha_delta_value(std::string_view call, std::string_view name, int sign);

/// adjust-hue($color, $degrees).
std::optional<std::string> parse_static_scss_adjust_hue_value(std::string_view call);

/// complement($color): the hue turned half way round; greys stay.
std::optional<std::string> parse_static_scss_complement_value_with_name(std::string_view call,
                                                                        std::string_view name);

/// grayscale($color): saturation 0.
std::optional<std::string> parse_static_scss_grayscale_value_with_name(std::string_view call,
                                                                       std::string_view name);

/// invert($color, $weight: 100%).
std::optional<std::string> parse_static_scss_invert_value_with_name(std::string_view call,
                                                                    std::string_view name);

/// mix($color1, $color2, $weight: 50%), weighted by the alphas as sass
/// weighs them.
std::optional<std::string> parse_static_scss_color_mix_value_with_name(std::string_view call,
                                                                       std::string_view name);

/// adjust: the named channels moved by their amounts.
std::optional<std::string> parse_static_scss_color_adjust_value(std::string_view call,
                                                                std::string_view name);

/// change: the named channels set.
std::optional<std::string> parse_static_scss_color_change_value(std::string_view call,
                                                                std::string_view name);

/// scale: saturation, lightness and alpha moved a fraction of the way to
/// their bound; a $hue refuses the call.
std::optional<std::string> parse_static_scss_color_scale_value(std::string_view call,
                                                               std::string_view name);

// The handlers of the built-in function table, one per name.

std::optional<std::string> parse_static_scss_global_mix_value(std::string_view call);
std::optional<std::string> parse_static_scss_color_mix_value(std::string_view call);
std::optional<std::string> parse_static_scss_transparentize_value(std::string_view call);
std::optional<std::string> parse_static_scss_fade_out_value(std::string_view call);
std::optional<std::string> parse_static_scss_opacify_value(std::string_view call);
std::optional<std::string> parse_static_scss_fade_in_value(std::string_view call);
std::optional<std::string> parse_static_scss_color_adjust_alias_value(std::string_view call);
std::optional<std::string> parse_static_scss_adjust_color_value(std::string_view call);
std::optional<std::string> parse_static_scss_color_change_alias_value(std::string_view call);
std::optional<std::string> parse_static_scss_change_color_value(std::string_view call);
std::optional<std::string> parse_static_scss_color_scale_alias_value(std::string_view call);
std::optional<std::string> parse_static_scss_scale_color_value(std::string_view call);
std::optional<std::string> parse_static_scss_complement_value(std::string_view call);
std::optional<std::string> parse_static_scss_color_complement_value(std::string_view call);
std::optional<std::string> parse_static_scss_lighten_value(std::string_view call);
std::optional<std::string> parse_static_scss_darken_value(std::string_view call);
std::optional<std::string> parse_static_scss_saturate_value(std::string_view call);
std::optional<std::string> parse_static_scss_desaturate_value(std::string_view call);
std::optional<std::string> parse_static_scss_grayscale_value(std::string_view call);
std::optional<std::string> parse_static_scss_color_grayscale_value(std::string_view call);
std::optional<std::string> parse_static_scss_invert_value(std::string_view call);
std::optional<std::string> parse_static_scss_color_invert_value(std::string_view call);

}  // namespace zavel_scss_eval::value_eval::color_adjust
