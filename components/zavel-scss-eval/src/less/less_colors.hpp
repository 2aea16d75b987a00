// The Less colour built-ins folded statically: channel and property readers,
// constructors and converters, alpha and HSL operations, mixing, contrast and
// the nine blending modes; with the colour reader, the colour writers and the
// mixing formula they share.
//
// Invariants: arithmetic is on doubles; channels stay unrounded between
// calls and are rounded half away from zero and clamped to 0..255 when
// printed. An argument that is not a static colour, an
// amount or angle in another unit, or a value out of a function's domain
// makes the handler decline, and the call stays as written. Every handler
// takes the whole call text (name to closing ")"). Pure functions, any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::less_colors {

/// A colour as the compiler carries it from one call to the next: channels
/// from 0 to 255 not rounded (darkening #808080 by 10% gives 102.5), alpha
/// from 0 to 1. Only the printed colour rounds its channels.
struct StaticLessColor {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const StaticLessColor&) const = default;
};

/// A hexadecimal or named colour, an rgb() or rgba() call whose channels
/// are integral or plain numbers from 0 to 255 (the unrounded form a folded
/// call writes), or a comma-separated hsl() or hsla() call with its channels
/// unrounded, as the compiler computes them; none for anything else. The
/// compiler reads percentage rgb() channels as fractional bytes, which are
/// left to it, and knows no hwb(), color(), color-mix(), oklab() or oklch().
std::optional<StaticLessColor> parse_static_less_color_argument(std::string_view text);

/// The printed colour: channels rounded half away from zero and clamped;
/// "#rrggbb" (lower case, never shortened) when the alpha (clamped to 0..1)
/// is within 2^-52 of 1, else "rgba(r, g, b, alpha)" with the alpha as
/// channel text.
std::string format_static_less_color(StaticLessColor color);

/// The colour a handler answers: as printed when every channel is integral,
/// else "rgb(r, g, b)" or "rgba(r, g, b, alpha)" with the channels unrounded,
/// so that a call around this one reads the colour the compiler would. The
/// reduction prints what is left of this form with `format_static_less_color`.
std::string format_static_less_unrounded_color(StaticLessColor color);

/// An rgb() or rgba() call with a fractional channel, as printed; none for
/// any other text. Rounds what the handlers leave unrounded.
std::optional<std::string> round_static_less_unrounded_color(std::string_view call);

/// The colour of hue `hue` (degrees, any finite value), saturation and
/// lightness (fractions, clamped to 0..1), written unrounded with `alpha`;
/// none when the channels are not finite.
std::optional<std::string> format_static_less_color_from_hsl_channels(double hue, double saturation,
                                                                      double lightness,
                                                                      double alpha);

/// `first` and `second` mixed with `weight` percent of the first, the weight
/// shifted by the difference of their alphas, written unrounded. A weight
/// outside 0..100 extrapolates, as the compiler does; channels and alpha are
/// clamped.
std::string format_static_less_mixed_color(StaticLessColor first, StaticLessColor second,
                                           double weight);

/// A finite angle in degrees: unitless or "deg" (ASCII case folded); none
/// for any other unit, since the compiler would add the bare number.
std::optional<double> parse_static_less_angle_degrees(std::string_view text);

/// The arguments of an alpha or HSL operation.
struct StaticLessColorTransformArguments {
  std::string color;
  std::string amount;
  bool relative = false;
  bool operator==(const StaticLessColorTransformArguments&) const = default;
};

/// A call of `function_name` with a colour and an amount, and optionally
/// "relative" (ASCII case folded) third; none for any other shape.
std::optional<StaticLessColorTransformArguments>
parse_static_less_color_transform_arguments(std::string_view call, std::string_view function_name);

/// The colour of an HSV hue (an angle of at least 0), saturation, value and
/// alpha (each a number or percentage within 0..1); none otherwise.
std::optional<std::string> parse_static_less_hsv_color(std::string_view hue,
                                                       std::string_view saturation,
                                                       std::string_view value,
                                                       std::string_view alpha);

/// A call of `function_name` with a colour and a weight, mixed with the named
/// `base_color` first ("white" for tint, "black" for shade).
std::optional<std::string> parse_static_less_tone_mix_value(std::string_view call,
                                                            std::string_view function_name,
                                                            std::string_view base_color);

// Channel and property readers: one colour argument.
std::optional<std::string> parse_static_less_red_value(std::string_view call);
std::optional<std::string> parse_static_less_green_value(std::string_view call);
std::optional<std::string> parse_static_less_blue_value(std::string_view call);
std::optional<std::string> parse_static_less_alpha_value(std::string_view call);
std::optional<std::string> parse_static_less_hue_value(std::string_view call);
std::optional<std::string> parse_static_less_saturation_value(std::string_view call);
std::optional<std::string> parse_static_less_lightness_value(std::string_view call);
std::optional<std::string> parse_static_less_hsvhue_value(std::string_view call);
std::optional<std::string> parse_static_less_hsvsaturation_value(std::string_view call);
std::optional<std::string> parse_static_less_hsvvalue_value(std::string_view call);
/// Alpha times the relative luminance of the linearised channels, in percent.
std::optional<std::string> parse_static_less_luma_value(std::string_view call);
/// Alpha times the weighted sum of the bytes (not linearised), in percent.
std::optional<std::string> parse_static_less_luminance_value(std::string_view call);

// Constructors and converters.
std::optional<std::string> parse_static_less_hsv_value(std::string_view call);
std::optional<std::string> parse_static_less_hsva_value(std::string_view call);
/// "#aarrggbb". The compiler answers a string, which its colour functions do
/// not read; the reducer keeps a value that gives argb() to one as written.
std::optional<std::string> parse_static_less_argb_value(std::string_view call);
/// A quoted hexadecimal colour as written, a quoted colour name as "#rrggbb",
/// or a colour argument written as a Less colour.
std::optional<std::string> parse_static_less_color_value(std::string_view call);

// Alpha operations, amounts in percent ("10" and "10%" alike).
std::optional<std::string> parse_static_less_fade_value(std::string_view call);
std::optional<std::string> parse_static_less_fadein_value(std::string_view call);
std::optional<std::string> parse_static_less_fadeout_value(std::string_view call);

// HSL operations.
std::optional<std::string> parse_static_less_lighten_value(std::string_view call);
std::optional<std::string> parse_static_less_darken_value(std::string_view call);
std::optional<std::string> parse_static_less_saturate_value(std::string_view call);
std::optional<std::string> parse_static_less_desaturate_value(std::string_view call);
std::optional<std::string> parse_static_less_spin_value(std::string_view call);
std::optional<std::string> parse_static_less_greyscale_value(std::string_view call);

// Mixing and contrast.
std::optional<std::string> parse_static_less_mix_value(std::string_view call);
std::optional<std::string> parse_static_less_tint_value(std::string_view call);
std::optional<std::string> parse_static_less_shade_value(std::string_view call);
/// Colour [, dark [, light [, threshold]]]: the lighter of dark and light
/// (by luma) when the colour's luma is below the threshold, else the other,
/// as the argument is written.
std::optional<std::string> parse_static_less_contrast_value(std::string_view call);

// Blending of a backdrop and a source colour, composited with both alphas.
std::optional<std::string> parse_static_less_multiply_value(std::string_view call);
std::optional<std::string> parse_static_less_screen_value(std::string_view call);
std::optional<std::string> parse_static_less_overlay_value(std::string_view call);
std::optional<std::string> parse_static_less_softlight_value(std::string_view call);
std::optional<std::string> parse_static_less_hardlight_value(std::string_view call);
std::optional<std::string> parse_static_less_difference_value(std::string_view call);
std::optional<std::string> parse_static_less_exclusion_value(std::string_view call);
std::optional<std::string> parse_static_less_average_value(std::string_view call);
std::optional<std::string> parse_static_less_negation_value(std::string_view call);

}  // namespace zavel_scss_eval::static_stylesheet::less_colors
