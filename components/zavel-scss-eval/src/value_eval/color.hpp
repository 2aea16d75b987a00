// SCSS colours as the built-ins see them: how a colour argument is read, the
// working sRGB and HSL colours and the conversions between them, how a
// computed colour is printed back, the rgb($color, $alpha) and hsl()
// constructors that fold as whole values, the channel accessors and
// ie-hex-str.
//
// Invariants: colour syntax is read by the value lattice's colour readers;
// what is read here is only the channel and alpha numbers of rgb() and the
// amounts of the built-ins. Channels stay unrounded floats while a colour is
// computed, so a chain of built-ins loses nothing; only the printing of an
// opaque colour whose channels are all bytes (within 1e-9) rounds, to the
// shortest hexadecimal or keyword text, and anything else prints as an
// "rgb(" or "rgba(" text with the channels as numbers. A handler takes the
// text of one whole call and gives its replacement, or nothing, and the call
// stays as written. Pure functions, any thread.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::value_eval::color {

/// 2^-52: an alpha this close to 1 is opaque; a spread of channels this small
/// has no chroma.
inline constexpr double COLOR_EPSILON = 2.220446049250313e-16;

/// A colour as the built-ins compute with it: red, green and blue on the
/// 0..255 scale and alpha on 0..1, none of them rounded.
struct StaticScssSrgbColorValue {
  double red = 0;
  double green = 0;
  double blue = 0;
  double alpha = 1;
  bool operator==(const StaticScssSrgbColorValue&) const = default;
};

/// A colour in HSL: hue in degrees, saturation and lightness as fractions.
struct StaticScssHslColorValue {
  double hue = 0;
  double saturation = 0;
  double lightness = 0;
  double alpha = 1;

  /// The sRGB colour: the hue is wrapped into [0, 360), saturation and
  /// lightness are clamped to [0, 1]; alpha is copied; nothing is rounded.
  StaticScssSrgbColorValue to_srgb() const;

  bool operator==(const StaticScssHslColorValue&) const = default;
};

/// The channel an accessor prints.
enum class StaticScssColorChannel : uint8_t {
  Red = 0,
  Green = 1,
  Blue = 2,
  Alpha = 3,
  Hue = 4,
  Saturation = 5,
  Lightness = 6,
};

/// `arguments` bound to `parameters` as sass binds a built-in's arguments:
/// "$name: value" to the parameter of that exact name (a later one replaces
/// an earlier one), the others in order to the first `positional_count`
/// parameters, each to its position's parameter unless that was named (the
/// argument is then dropped). One entry per parameter, none where nothing was
/// bound. Nothing for a malformed argument, an unknown name, or more
/// positional arguments than `positional_count`.
std::optional<std::vector<std::optional<std::string>>>
bind_static_scss_color_arguments(const std::vector<std::string>& arguments,
                                 std::span<const std::string_view> parameters,
                                 std::size_t positional_count);

/// True when `text`, as given (not trimmed), is a colour: a hexadecimal
/// colour or colour keyword, or one whole rgb(), rgba(), hsl(), hsla(),
/// hwb(), color(), color-mix(), oklab() or oklch() value the lattice reads.
bool static_scss_value_is_color(std::string_view text);

/// A colour argument, trimmed: an rgb() or rgba() of unrounded channels
/// (`parse_static_scss_rgb_function_color`), a hexadecimal colour, a keyword
/// or "transparent". Colours written in another space (hsl(), hwb(),
/// color(), oklab(), oklch()) are refused: sass computes and prints them in
/// their own space, and their byte-rounded sRGB would answer other channels
/// and print another text. Nothing for anything else.
std::optional<StaticScssSrgbColorValue>
parse_static_scss_srgb_color_argument(std::string_view text);

/// One whole rgb() or rgba() call (either name takes either shape): three or
/// four comma-separated arguments, or three space-separated ones with an
/// optional "/ alpha" whose "/" stands apart. Channels are numbers 0..255 or
/// percentages, alpha a number 0..1 or a percentage; absent alpha is 1.
std::optional<StaticScssSrgbColorValue> parse_static_scss_rgb_function_color(std::string_view text);

/// A red, green or blue channel, trimmed: a number from 0 to 255, or a
/// percentage scaled to it ("50%" is 127.5); not rounded.
std::optional<double> parse_static_scss_rgb_channel(std::string_view text);

/// An alpha, trimmed: a number from 0 to 1, or a percentage divided by 100.
std::optional<double> parse_static_scss_alpha_channel(std::string_view text);

/// A hue, trimmed: a finite number with an optional "deg" suffix, in
/// degrees, not wrapped. Other angle units and percentages are refused.
std::optional<double> parse_static_scss_hue_degrees(std::string_view text);

/// `color` in HSL: the hue in [0, 360), 0 together with saturation 0 when
/// the colour has no chroma; alpha copied.
StaticScssHslColorValue static_scss_srgb_to_hsl(StaticScssSrgbColorValue color);

/// The printed form of every computed colour: with `alpha` within 2^-52 of 1
/// and byte channels (each within 1e-9 of an integer in 0..255), the
/// shortest hexadecimal or keyword text; opaque otherwise "rgb(R, G, B)";
/// translucent "rgba(R, G, B, A)". `color`'s own alpha is not read.
std::string render_static_scss_sass_color_constructor(StaticScssSrgbColorValue color, double alpha);

/// One channel of `color` as an accessor prints it: red, green, blue and
/// alpha as numbers, hue with "deg", saturation and lightness with "%".
std::string render_static_scss_color_channel(StaticScssSrgbColorValue color,
                                             StaticScssColorChannel channel);

/// The two-argument rgb($color, $alpha) or rgba() of `name`, as a whole
/// value: the colour with its alpha replaced. Three and four channels stay:
/// they are CSS already.
std::optional<std::string>
parse_static_scss_sass_color_constructor_value_with_name(std::string_view value,
                                                         std::string_view name);

/// A one-argument accessor call of `name`: the argument, reduced, read as a
/// colour and its `channel` printed, red, green and blue rounded to whole
/// numbers (halves up), as sass answers them.
std::optional<std::string>
parse_static_scss_legacy_color_channel_value(std::string_view call, std::string_view name,
                                             StaticScssColorChannel channel);

/// color.channel($color, $channel, $space): the channel a quoted string,
/// "red", "green", "blue" or "alpha" without a space or in "rgb", "hue",
/// "saturation" or "lightness" in "hsl".
std::optional<std::string> parse_static_scss_color_channel_value(std::string_view call);

// The handlers of the built-in function table, one per name.

std::optional<std::string> parse_static_scss_global_red_value(std::string_view call);
std::optional<std::string> parse_static_scss_global_green_value(std::string_view call);
std::optional<std::string> parse_static_scss_global_blue_value(std::string_view call);
std::optional<std::string> parse_static_scss_global_alpha_value(std::string_view call);
std::optional<std::string> parse_static_scss_global_opacity_value(std::string_view call);
std::optional<std::string> parse_static_scss_color_red_value(std::string_view call);
std::optional<std::string> parse_static_scss_color_green_value(std::string_view call);
std::optional<std::string> parse_static_scss_color_blue_value(std::string_view call);
std::optional<std::string> parse_static_scss_color_alpha_value(std::string_view call);
std::optional<std::string> parse_static_scss_color_opacity_alias_value(std::string_view call);
std::optional<std::string> parse_static_scss_global_hue_value(std::string_view call);
std::optional<std::string> parse_static_scss_color_hue_value(std::string_view call);
std::optional<std::string> parse_static_scss_global_saturation_value(std::string_view call);
std::optional<std::string> parse_static_scss_color_saturation_value(std::string_view call);
std::optional<std::string> parse_static_scss_global_lightness_value(std::string_view call);
std::optional<std::string> parse_static_scss_color_lightness_value(std::string_view call);

}  // namespace zavel_scss_eval::value_eval::color
