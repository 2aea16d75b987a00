// Colours as CSS writes them, read statically into 8-bit sRGB: hexadecimal
// and named colours, rgb(), hsl() and hwb(), and the modern forms that lower
// to plain sRGB (oklab(), oklch(), color(), color-mix() and relative rgb());
// the conversions behind them, and the writers of the rgb() text and of the
// shortest text of a colour.
//
// Invariants: everything is static. A channel that is a variable, a keyword
// such as "none", a math function or a value out of range makes the read
// absent, and a colour outside the sRGB gamut is never clamped into it: the
// caller keeps the text as written. Channels are rounded half away from zero
// and clamped to 0..255; an alpha is stored only when it differs from 1 by
// more than 2^-52. Nothing is partially read. Pure functions, any thread.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zavel_value_lattice::color {

/// A colour in 8-bit sRGB.
struct SrgbColor {
  uint8_t red = 0;
  uint8_t green = 0;
  uint8_t blue = 0;

  /// "rgb(1 2 3)", or with an alpha "rgb(1 2 3 / .25)": the channels in
  /// decimal, the alpha printed as a CSS number and shortened (".5", "0").
  /// Requires a finite alpha.
  std::string to_css_rgb_with_alpha(std::optional<double> alpha) const;

  bool operator==(const SrgbColor&) const = default;
};

/// A colour with its opacity.
struct SrgbColorWithAlpha {
  SrgbColor color;
  std::optional<double> alpha;  // 0 to 1; absent means opaque, never within 2^-52 of 1
  bool operator==(const SrgbColorWithAlpha&) const = default;
};

/// The arguments of rgb(), hsl(), hwb(), oklab() or oklch(): three channel
/// texts (views into the inner text that was split) and the alpha, already
/// read. A list whose alpha cannot be read is no list at all.
struct ColorChannelList {
  std::array<std::string_view, 3> channels;
  std::optional<double> alpha;  // absent means opaque
  bool operator==(const ColorChannelList&) const = default;
};

/// One colour argument of color-mix().
struct ColorMixStop {
  SrgbColorWithAlpha color;
  std::optional<double> percentage;  // a fraction from 0 to 1
  bool operator==(const ColorMixStop&) const = default;
};

/// Where color-mix() interpolates.
enum class ColorMixSpace : uint8_t {
  Srgb,        // the gamma-encoded channels
  SrgbLinear,  // the linear-light channels
};

// ---- Scalars ---------------------------------------------------------------

/// An rgb() channel: after trimming, a percentage from 0% to 100% scaled to
/// 0..255, or a number from 0 to 255; rounded to a channel ("127.5" is 128).
std::optional<uint8_t> parse_rgb_component_byte(std::string_view text);

/// Whether `text` (trimmed) is an rgb() or rgba() call with a channel a
/// hair from the half between two bytes but not on it ("66.862745098%" is
/// 170.4999999999 of 255): an engine that reads it in single precision
/// rounds it up, one that reads it in double rounds it down, so no one
/// byte keeps the colour each engine shows and a rewrite keeps the call.
bool has_rgb_channel_rounded_apart(std::string_view text);

/// After trimming, a percentage from 0% to 100% as a fraction; a plain
/// number is refused.
std::optional<double> parse_bounded_percentage(std::string_view text);

/// A number or a percentage (divided by 100), untrimmed, that lies from 0 to
/// 1 inclusive; the alpha of every colour form and the channels of color().
std::optional<double> parse_unit_interval_component(std::string_view text);

/// An angle in degrees, untrimmed: a number followed by "deg", "turn",
/// "grad" or "rad" (ASCII case folded), or a bare number read in degrees.
/// Absent for a percentage, any other unit or a result that is not finite.
std::optional<double> parse_hue_degrees(std::string_view text);

// ---- Channel lists ---------------------------------------------------------

/// The inner text of rgb(), hsl() or hwb(): either three or four
/// comma-separated arguments (the fourth is the alpha; no "/" allowed), or,
/// without any comma, three white-space separated words, or five whose
/// fourth is exactly "/" and whose fifth is the alpha. Absent for any other
/// shape or an alpha that `parse_unit_interval_component` refuses.
std::optional<ColorChannelList>
split_static_color_channels_with_optional_alpha(std::string_view inner);

/// The inner text of oklab() or oklch(): the white-space form above only; any
/// comma makes it absent.
std::optional<ColorChannelList>
split_ascii_space_separated_color_args_with_optional_alpha(std::string_view inner);

// ---- sRGB readers ----------------------------------------------------------

/// "#rgb" or "#rrggbb" (digits in either case, no trimming).
std::optional<SrgbColor> parse_static_hex_color(std::string_view text);

/// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa" (no trimming); any other text
/// goes to `parse_basic_named_static_color_with_alpha`.
std::optional<SrgbColorWithAlpha> parse_static_srgb_color_with_alpha(std::string_view text);

/// "transparent" (ASCII case folded, no trimming) as black with alpha 0, or a
/// colour keyword without alpha.
std::optional<SrgbColorWithAlpha> parse_basic_named_static_color_with_alpha(std::string_view text);

/// A whole rgb() or rgba() call of three `parse_rgb_component_byte` channels.
std::optional<SrgbColorWithAlpha> parse_static_rgb_function_color_with_alpha(std::string_view text);

/// A whole hsl() or hsla() call: a hue, then saturation and lightness as
/// percentages (plain numbers are refused).
std::optional<SrgbColorWithAlpha> parse_static_hsl_function_color_with_alpha(std::string_view text);

/// A whole hwb() call: a hue, then whiteness and blackness as percentages.
std::optional<SrgbColorWithAlpha> parse_static_hwb_function_color_with_alpha(std::string_view text);

/// `parse_static_srgb_color_with_alpha`, then the rgb(), hsl() and hwb()
/// readers; the first that reads `text` wins.
std::optional<SrgbColorWithAlpha>
parse_static_srgb_or_function_color_with_alpha(std::string_view text);

// ---- Conversions -----------------------------------------------------------

/// HSL to sRGB channels on the 0..255 scale, unrounded: `sixths` is the hue
/// in sixths of a turn, already reduced into [0, 6] (6, or a hue that is not
/// finite, reads as the end of the last sector); saturation and lightness are
/// fractions, taken as they are. Callers reduce the hue and clamp and round
/// the channels each their own way: a channel on the edge of a byte or of a
/// printed digit goes where that arithmetic sends it.
std::array<double, 3> hsl_sixths_to_srgb_channels(double sixths, double saturation,
                                                  double lightness);

/// HSL (hue in degrees, any finite value; saturation and lightness as
/// fractions) to sRGB; absent when an input is not finite.
std::optional<SrgbColor> hsl_to_srgb(double hue, double saturation, double lightness);

/// HWB (hue in degrees; whiteness and blackness as fractions) to sRGB; a grey
/// when whiteness and blackness add up to 1 or more. Absent when an input is
/// not finite.
std::optional<SrgbColor> hwb_to_srgb(double hue, double whiteness, double blackness);

/// A linear-light value, clamped to 0..1, gamma-encoded with the sRGB curve
/// and rounded to a channel (0.5 gives 188).
uint8_t encode_srgb_channel(double linear);

/// OKLab to sRGB; absent when a linear channel falls outside -0.000001 to
/// 1.000001 (outside the gamut) or an input is not finite.
std::optional<SrgbColor> oklab_to_srgb(double lightness, double a, double b);

/// Gamma-encoded Display P3 channels (0 to 1) to sRGB; absent outside the
/// sRGB gamut, with the same tolerance as `oklab_to_srgb`.
std::optional<SrgbColor> display_p3_to_srgb(double red, double green, double blue);

// ---- Modern forms, lowered to rgb() text -----------------------------------

/// The lightness of oklab() and oklch(): as `parse_unit_interval_component`.
std::optional<double> parse_ok_lightness(std::string_view text);

/// A whole oklab(L a b) or oklch(L C h) call, with an optional "/ alpha", as
/// rgb() text; absent outside the sRGB gamut.
std::optional<std::string> parse_oklab_oklch_value(std::string_view text);

/// A whole color(<space> c1 c2 c3 [/ alpha]) call in "srgb", "srgb-linear" or
/// "display-p3" (ASCII case folded) as rgb() text; absent for any other
/// space, a comma, or a colour outside the sRGB gamut.
std::optional<std::string> parse_color_function_value(std::string_view text);

/// A whole color-mix(in srgb|srgb-linear, <stop>, <stop>) call as rgb()
/// text. The interpolation space is case-sensitive; stops are hexadecimal,
/// named, rgb(), hsl() or hwb() colours with an optional percentage before or
/// after. Absent when the percentages add up to 0.
std::optional<std::string> parse_color_mix_value(std::string_view text);

/// A relative rgb() or rgba() colour, "from" a hexadecimal, named or
/// "transparent" origin, whose channels are "r", "g", "b" or plain channel
/// values and whose alpha is "alpha" or a plain alpha, as rgb() text. Other
/// relative forms are not reduced.
std::optional<std::string> parse_relative_color_value(std::string_view text);

/// One color-mix() argument, trimmed: a colour, optionally preceded or
/// followed (after white space outside strings and brackets) by a percentage
/// from 0% to 100%. Absent when the brackets or strings of the text do not
/// balance or the colour cannot be read.
std::optional<ColorMixStop> parse_static_color_mix_stop(std::string_view text);

/// Mixes two colours with weights that add up to 1, premultiplied by their
/// alphas; in `ColorMixSpace::SrgbLinear` the channels are mixed in linear
/// light. The alpha is the weighted sum of the alphas, times
/// `alpha_multiplier` when there is one, clamped to 0..1. When the weighted
/// alphas add up to 2^-52 or less the result is transparent black.
SrgbColorWithAlpha mix_srgb_colors(ColorMixSpace space, SrgbColorWithAlpha first,
                                   SrgbColorWithAlpha second, double first_weight,
                                   double second_weight, std::optional<double> alpha_multiplier);

/// Whether `text` is a relative colour: a colour function with channel names
/// (see `relative_color_channel_names`) or "color", whose arguments begin with
/// the word "from" (ASCII case folded).
bool is_relative_color_form(std::string_view text);

/// The channel keywords of a relative colour function (trimmed, ASCII case
/// folded): r, g, b, alpha for "rgb" and "rgba"; h, s, l, alpha for "hsl" and
/// "hsla"; h, w, b, alpha for "hwb"; l, a, b, alpha for "lab" and "oklab";
/// l, c, h, alpha for "lch" and "oklch". Static texts.
std::optional<std::array<std::string_view, 4>> relative_color_channel_names(std::string_view name);

/// A channel of a relative rgb(): "r", "g" or "b" (exactly) takes the
/// origin's channel; anything else is read by `parse_rgb_component_byte`.
std::optional<uint8_t> resolve_relative_srgb_channel(std::string_view text, SrgbColor origin);

/// The alpha of a relative rgb(): "alpha" (exactly) keeps `origin_alpha`;
/// anything else is read by `parse_unit_interval_component`. The outer
/// optional is absent when the text is no alpha; the inner one is absent for
/// an opaque result.
std::optional<std::optional<double>>
resolve_relative_alpha_channel(std::string_view text, std::optional<double> origin_alpha);

// ---- Writers ---------------------------------------------------------------

/// The shortest spelling of `color`: "#" with three lower-case hexadecimal
/// digits when every channel's two digits agree, else six; a keyword instead
/// when it is strictly shorter.
std::string shortest_static_srgb_color_text(SrgbColor color);

/// `shortest_static_srgb_color_text` without alpha; with one, the alpha is
/// rounded to a channel and written as the fourth pair of hexadecimal digits
/// ("#rrggbbaa", or "#rgba" when every pair agrees). No keyword then.
std::string shortest_static_srgb_color_with_alpha_text(SrgbColorWithAlpha color);

}  // namespace zavel_value_lattice::color
