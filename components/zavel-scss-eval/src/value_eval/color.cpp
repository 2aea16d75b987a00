/*
 * Reads the colour arguments of SCSS built-in calls, computes on them as unrounded doubles and
 * prints the answer as text. An accessor handler passes its call, function name and channel to one
 * shared routine, which splits the arguments, reduces the single one, reads it as a colour and
 * prints the channel, going through HSL for hue, saturation and lightness. The color.channel
 * handler instead binds named and positional arguments first, and the two-argument constructor
 * replaces a colour's alpha before printing. A step that cannot read its input returns an empty
 * optional, which travels up so that the handler yields nothing rather than a partial answer. The
 * only shared data are constants, so calls may come in any order.
 */
#include "zavel-scss-eval/src/value_eval/color.hpp"

#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-scss-eval/src/value_eval/collection.hpp"
#include "zavel-scss-eval/src/value_eval/string.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/color.hpp"
#include "zavel-value-lattice/src/color_names.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/lib.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <cassert>
#include <cmath>

namespace zavel_scss_eval::value_eval::color {
namespace {

namespace lattice = zavel_value_lattice::color;
using zavel_syntax::keyword::CssKeywordText;
using zavel_value_lattice::trim_white_space;
using zavel_value_lattice::functions::parse_whole_function_value_arguments;
using zavel_value_lattice::functions::parse_whole_function_value_inner;
using zavel_value_lattice::number::parse_decimal;

// A channel this close to an integer prints as that byte: the float noise
// of an HSL round trip must not turn #69c into rgb(102, 153, 204.0000001).
constexpr double BYTE_TOLERANCE = 1e-9;

// Bytes convert to double exactly, so the result has whole channels. An absent alpha means opaque
// and becomes 1.
StaticScssSrgbColorValue widen(lattice::SrgbColorWithAlpha color) {
  return {.red = static_cast<double>(color.color.red),
          .green = static_cast<double>(color.color.green),
          .blue = static_cast<double>(color.color.blue),
          .alpha = color.alpha.value_or(1.0)};
}

// A number or a percentage of `percent_scale`, trimmed; the "%" must follow
// the number directly. Within 0..`maximum`.
std::optional<double> parse_number_or_percentage(std::string_view text, double percent_scale,
                                                 double maximum) {
  const std::string_view trimmed = trim_white_space(text);
  std::optional<double> value;
  if (trimmed.ends_with('%')) {
    const std::string_view number = trimmed.substr(0, trimmed.size() - 1);
    // A second sign, as in "50%%", would still sit in the number part and is refused here.
    if (number.find('%') != std::string_view::npos) return std::nullopt;
    // With a scale of 255, "50%" gives 50 * 255 / 100 = 127.5; with a scale of 1 it gives 0.5.
    if (const auto x = parse_decimal(number)) value = *x * percent_scale / 100;
  } else if (trimmed.find('%') == std::string_view::npos) {
    value = parse_decimal(trimmed);
  }
  // An empty value here means the number did not parse or a "%" stood somewhere other than the
  // end. Finiteness has to be tested by itself, because a NaN compares false with both bounds and
  // would pass. Values out of range are refused, not clamped.
  if (!value || !std::isfinite(*value) || *value < 0 || *value > maximum) return std::nullopt;
  return value;
}

// The byte a channel prints as, when it is one.
std::optional<uint8_t> channel_byte(double channel) {
  // A NaN would make each comparison below false and reach the cast to uint8_t, which is undefined
  // for it.
  if (!std::isfinite(channel)) return std::nullopt;
  const double rounded = std::round(channel);
  // 204.0000000001 lies 1e-10 from 204 and becomes that byte, while 127.5 lies 0.5 from 128 and is
  // refused. A channel of -1e-10 rounds to negative zero, which is not below 0, so it becomes byte
  // 0.
  if (std::abs(channel - rounded) > BYTE_TOLERANCE || rounded < 0 || rounded > 255) {
    return std::nullopt;
  }
  return static_cast<uint8_t>(rounded);
}

// All three channels must be bytes or there is no result. The alpha is dropped, so a caller has to
// deal with it separately.
std::optional<lattice::SrgbColor> byte_channels(StaticScssSrgbColorValue color) {
  const auto red = channel_byte(color.red);
  const auto green = channel_byte(color.green);
  const auto blue = channel_byte(color.blue);
  if (!red || !green || !blue) return std::nullopt;
  return lattice::SrgbColor{.red = *red, .green = *green, .blue = *blue};
}

// A channel with sass's ten decimals; one computed a hair below zero
// prints as 0, not "-0".
std::string format_channel(double value) {
  std::string text = zavel_value_lattice::number::format_css_number_with_fraction_digits(value, 10);
  // The test is on the text because a value such as -1e-12 is not zero as a number; it only
  // becomes so once the formatter has limited it to ten decimals.
  if (text == "-0") text = "0";
  return text;
}

// An opaque colour sass computed, as it writes one: the first of its
// keywords in alphabetical order ("aqua", not "cyan"), or six lower-case
// hexadecimal digits.
std::string sass_opaque_color_text(lattice::SrgbColor color) {
  std::optional<std::string_view> name;
  // The whole table is scanned without stopping at the first match, since several names can share
  // one colour. Keeping the smallest name makes the answer independent of the table's order.
  for (const auto& named : zavel_value_lattice::color_names::NAMED_COLORS) {
    const bool same = named.color.red == color.red && named.color.green == color.green &&
                      named.color.blue == color.blue;
    if (same && (!name || named.name < *name)) name = named.name;
  }
  // A keyword wins whatever its length. Without one the digits are written in full and never
  // shortened to three, so 102, 153, 204 gives "#6699cc".
  if (name) return std::string(*name);
  constexpr std::string_view DIGITS = "0123456789abcdef";
  std::string text = "#";
  for (const uint8_t byte : {color.red, color.green, color.blue}) {
    // High four bits first, then the low four: 171 gives digits 10 and 11, written "ab".
    text += DIGITS[byte >> 4];
    text += DIGITS[byte & 0xF];
  }
  return text;
}

// The order matters twice: positional arguments fill the parameters in this order, and
// parse_static_scss_color_channel_value reads the bound values by index 0, 1 and 2.
constexpr std::array<std::string_view, 3> CHANNEL_PARAMETERS = {"color", "channel", "space"};

// The channel of color.channel's quoted name, ASCII case folded; the rgb
// channels without a space or in "rgb", the hsl ones only in "hsl".
std::optional<StaticScssColorChannel> named_channel(std::string_view name, bool hsl) {
  constexpr std::pair<std::string_view, StaticScssColorChannel> RGB[] = {
      {"red", StaticScssColorChannel::Red},
      {"green", StaticScssColorChannel::Green},
      {"blue", StaticScssColorChannel::Blue},
      {"alpha", StaticScssColorChannel::Alpha},
  };
  // Alpha is listed only in the table above, so "alpha" asked for in "hsl" finds no channel, just
  // as "hue" finds none without a space.
  constexpr std::pair<std::string_view, StaticScssColorChannel> HSL[] = {
      {"hue", StaticScssColorChannel::Hue},
      {"saturation", StaticScssColorChannel::Saturation},
      {"lightness", StaticScssColorChannel::Lightness},
  };
  using Channels = std::span<const std::pair<std::string_view, StaticScssColorChannel>>;
  const Channels channels = hsl ? Channels(HSL) : Channels(RGB);
  for (const auto& [channel_name, channel] : channels) {
    if (CssKeywordText(name).equals(channel_name)) return channel;
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::vector<std::optional<std::string>>>
bind_static_scss_color_arguments(const std::vector<std::string>& arguments,
                                 std::span<const std::string_view> parameters,
                                 std::size_t positional_count) {
  std::vector<std::optional<std::string>> bound(parameters.size());
  // Marks the parameters set by name, so that the positional pass at the end knows which slots to
  // leave alone.
  std::vector<bool> named(parameters.size(), false);
  // These point into `arguments`, which is not changed during the call, so the text is copied only
  // for arguments that end up bound.
  std::vector<const std::string*> positional;
  for (const std::string& argument : arguments) {
    auto classified = collection::static_scss_named_argument(argument);
    switch (classified.kind) {
    case collection::StaticScssArgument::Kind::Malformed:
      return std::nullopt;
    case collection::StaticScssArgument::Kind::Positional:
      positional.push_back(&argument);
      break;
    case collection::StaticScssArgument::Kind::Named: {
      const auto parameter = std::find(parameters.begin(), parameters.end(), classified.name);
      if (parameter == parameters.end()) return std::nullopt;
      const auto index = static_cast<std::size_t>(parameter - parameters.begin());
      bound[index] = std::move(classified.value);
      named[index] = true;
      break;
    }
    }
  }
  // The count covers every positional argument, even one that a named argument will displace.
  // `positional_count` must not exceed the number of parameters, because the loop below uses
  // positions up to it as indexes into `named` and `bound`.
  if (positional.size() > positional_count) return std::nullopt;
  // Positional values are placed only after all arguments have been sorted, because a name may
  // come later in the list and still has to win. With "#fff" followed by "$color: #000", the first
  // parameter is "#000" and "#fff" is dropped; it does not move on to the next free parameter.
  for (std::size_t index = 0; index < positional.size(); ++index) {
    if (!named[index]) bound[index] = *positional[index];
  }
  return bound;
}

StaticScssSrgbColorValue StaticScssHslColorValue::to_srgb() const {
  // Divided, then wrapped: the channels stay unrounded and print to ten
  // decimals, where the order of the two would show.
  double sixths = std::fmod(hue / 60, 6);
  // fmod keeps the sign of its first operand, so a negative hue needs one more turn: -30 degrees
  // is -0.5 sixths and becomes 5.5, the same as 330 degrees.
  if (sixths < 0) sixths += 6;
  const std::array<double, 3> channels = lattice::hsl_sixths_to_srgb_channels(
      sixths, std::clamp(saturation, 0.0, 1.0), std::clamp(lightness, 0.0, 1.0));
  return {.red = channels[0], .green = channels[1], .blue = channels[2], .alpha = alpha};
}

// The readers are tried in turn until one accepts the text. This is wider than
// parse_static_scss_srgb_color_argument, so a true answer does not mean that an accessor or
// constructor can use the colour: an hsl() value counts here but is refused there.
bool static_scss_value_is_color(std::string_view text) {
  return lattice::parse_static_srgb_color_with_alpha(text) ||
         lattice::parse_static_rgb_function_color_with_alpha(text) ||
         lattice::parse_static_hsl_function_color_with_alpha(text) ||
         lattice::parse_static_hwb_function_color_with_alpha(text) ||
         lattice::parse_color_function_value(text) || lattice::parse_color_mix_value(text) ||
         lattice::parse_oklab_oklch_value(text);
}

std::optional<StaticScssSrgbColorValue>
parse_static_scss_srgb_color_argument(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  // Tried first because it keeps fractional channels, while the reader after it yields bytes that
  // are merely widened to doubles.
  if (auto color = parse_static_scss_rgb_function_color(trimmed)) return color;
  if (const auto color = lattice::parse_static_srgb_color_with_alpha(trimmed)) return widen(*color);
  return std::nullopt;
}

std::optional<StaticScssSrgbColorValue>
parse_static_scss_rgb_function_color(std::string_view text) {
  auto inside = parse_whole_function_value_inner(text, "rgb");
  if (!inside) inside = parse_whole_function_value_inner(text, "rgba");
  if (!inside) return std::nullopt;
  std::optional<std::string> alpha_text;
  std::vector<std::string> channels;
  // Any comma selects the comma form, even one inside nested parentheses. In that case the split
  // at top level finds too few arguments and the call is refused.
  if (inside->find(',') != std::string_view::npos) {
    auto arguments = zavel_value_lattice::functions::split_top_level_value_arguments(*inside);
    if (!arguments || arguments->size() < 3 || arguments->size() > 4) return std::nullopt;
    // The alpha has to be copied out before the resize below discards the fourth argument.
    if (arguments->size() == 4) alpha_text = (*arguments)[3];
    arguments->resize(3);
    channels = std::move(*arguments);
  } else {
    auto components =
        zavel_value_lattice::functions::split_top_level_whitespace_value_components(*inside);
    if (!components) return std::nullopt;
    // "1 2 3 / 0.5" splits into five components with "/" as the fourth. Four components, or five
    // with something else in that place, fall to the next test and are refused.
    if (components->size() == 5 && (*components)[3] == "/") {
      alpha_text = (*components)[4];
    } else if (components->size() != 3) {
      return std::nullopt;
    }
    components->resize(3);
    channels = std::move(*components);
  }
  const auto red = parse_static_scss_rgb_channel(channels[0]);
  const auto green = parse_static_scss_rgb_channel(channels[1]);
  const auto blue = parse_static_scss_rgb_channel(channels[2]);
  // A missing alpha becomes a filled optional holding 1, so the check below fails only for an
  // alpha that was written but could not be read.
  const auto alpha = alpha_text ? parse_static_scss_alpha_channel(*alpha_text) : 1.0;
  if (!red || !green || !blue || !alpha) return std::nullopt;
  return StaticScssSrgbColorValue{.red = *red, .green = *green, .blue = *blue, .alpha = *alpha};
}

// Scale and maximum are both 255, so "100%" is exactly 255, while "101%" would be 257.55 and is
// refused.
std::optional<double> parse_static_scss_rgb_channel(std::string_view text) {
  return parse_number_or_percentage(text, 255, 255);
}

// Alpha above the range is refused, not clamped: "1.5" and "150%" both give nothing.
std::optional<double> parse_static_scss_alpha_channel(std::string_view text) {
  return parse_number_or_percentage(text, 1, 1);
}

// The "deg" suffix is matched in lower case only. The sign and size of the number are kept, so
// "-30deg" gives -30 and the wrapping is left to StaticScssHslColorValue::to_srgb.
std::optional<double> parse_static_scss_hue_degrees(std::string_view text) {
  std::string_view trimmed = trim_white_space(text);
  if (trimmed.ends_with("deg")) trimmed = trim_white_space(trimmed.substr(0, trimmed.size() - 3));
  if (trimmed.find('%') != std::string_view::npos) return std::nullopt;
  return parse_decimal(trimmed);
}

// For 102, 153, 204 the fractions are 0.4, 0.6 and 0.8. Lightness is (0.8 + 0.4) / 2 = 0.6, delta
// is 0.4, and blue is largest, so h is (0.4 - 0.6) / 0.4 + 4 = 3.5 and the hue 210. Saturation is
// 0.4 / (1 - 0.2) = 0.5.
StaticScssHslColorValue static_scss_srgb_to_hsl(StaticScssSrgbColorValue color) {
  const double r = color.red / 255;
  const double g = color.green / 255;
  const double b = color.blue / 255;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  StaticScssHslColorValue hsl{.lightness = (max + min) * 0.5, .alpha = color.alpha};
  // A grey leaves here with hue and saturation at their default 0. Going on with equal channels
  // would divide by a zero delta, and for black or white the saturation divisor would be zero too.
  if (std::abs(max - min) <= COLOR_EPSILON) return hsl;
  const double delta = max - min;
  double h = 0;
  // When two channels tie for the largest, the earlier branch is taken, and either gives the same
  // hue. Yellow gets (1 - 0) / 1 = 1 from the red branch and (0 - 1) / 1 + 2 = 1 from the green
  // one.
  if (std::abs(max - r) <= COLOR_EPSILON) {
    h = std::fmod((g - b) / delta, 6);
    // Negative when blue exceeds green: 1, 0, 0.5 gives -0.5, which becomes 5.5 and so 330
    // degrees.
    if (h < 0) h += 6;
  } else if (std::abs(max - g) <= COLOR_EPSILON) {
    h = (b - r) / delta + 2;
  } else {
    h = (r - g) / delta + 4;
  }
  // Adding 6 to a minute negative h can round to exactly 6. That would be 360 degrees, and the
  // remainder turns it into 0 to keep the hue below 360.
  hsl.hue = std::fmod(h * 60, 360);
  if (hsl.hue < 0) hsl.hue += 360;
  hsl.saturation = delta / (1 - std::abs(2 * hsl.lightness - 1));
  return hsl;
}

std::string render_static_scss_sass_color_constructor(StaticScssSrgbColorValue color,
                                                      double alpha) {
  const std::string channels = format_channel(color.red) + ", " + format_channel(color.green) +
                               ", " + format_channel(color.blue);
  // Translucency is settled first because neither a keyword nor six hexadecimal digits can carry
  // an alpha. 102, 153, 204 at 0.5 prints "rgba(102, 153, 204, 0.5)".
  if (std::abs(alpha - 1) > COLOR_EPSILON) {
    return "rgba(" + channels + ", " + format_channel(alpha) + ")";
  }
  // One channel that is no byte sends the whole colour to the numeric form: 127.5, 0, 0 prints
  // "rgb(127.5, 0, 0)".
  if (const auto bytes = byte_channels(color)) return sass_opaque_color_text(*bytes);
  return "rgb(" + channels + ")";
}

std::string render_static_scss_color_channel(StaticScssSrgbColorValue color,
                                             StaticScssColorChannel channel) {
  // Without a default label, compilers can warn when a new enumerator has no case. The assertion
  // after the switch catches a value cast from outside the enumeration in debug builds; with
  // assertions off the result is an empty string.
  switch (channel) {
  case StaticScssColorChannel::Red:
    return format_channel(color.red);
  case StaticScssColorChannel::Green:
    return format_channel(color.green);
  case StaticScssColorChannel::Blue:
    return format_channel(color.blue);
  case StaticScssColorChannel::Alpha:
    return format_channel(color.alpha);
  case StaticScssColorChannel::Hue:
    return format_channel(static_scss_srgb_to_hsl(color).hue) + "deg";
  case StaticScssColorChannel::Saturation:
    return format_channel(static_scss_srgb_to_hsl(color).saturation * 100) + "%";
  case StaticScssColorChannel::Lightness:
    return format_channel(static_scss_srgb_to_hsl(color).lightness * 100) + "%";
  }
  assert(false && "a colour channel outside the enumeration");
  return {};
}

std::optional<std::string>
parse_static_scss_sass_color_constructor_value_with_name(std::string_view value,
                                                         std::string_view name) {
  const auto arguments = parse_whole_function_value_arguments(value, name);
  // Three or four arguments are plain channels and are left as written.
  if (!arguments || arguments->size() != 2) return std::nullopt;
  // Only the colour is reduced here; the alpha must already be a plain number or percentage.
  const auto color =
      parse_static_scss_srgb_color_argument(reduce_static_scss_value((*arguments)[0]));
  const auto alpha = parse_static_scss_alpha_channel((*arguments)[1]);
  if (!color || !alpha) return std::nullopt;
  // The colour's own alpha is ignored, so rgb(rgba(102, 153, 204, 0.2), 1) is opaque and prints
  // "#6699cc".
  return render_static_scss_sass_color_constructor(*color, *alpha);
}

// A whole hsl() or hsla() whose exact channels are bytes, in sRGB. Only such
// a colour is read: the lattice rounds the channels to bytes, and any other
// would read as a slightly different colour. Its channels answer as sass's
// do; a colour made from it would not, since sass keeps it in hsl.
static std::optional<StaticScssSrgbColorValue> parse_byte_exact_hsl_color(std::string_view value) {
  const std::string_view trimmed = trim_white_space(value);
  const auto color = lattice::parse_static_hsl_function_color_with_alpha(trimmed);
  auto inside = parse_whole_function_value_inner(trimmed, "hsl");
  if (!inside) inside = parse_whole_function_value_inner(trimmed, "hsla");
  if (!inside) return std::nullopt;
  const auto channels = lattice::split_static_color_channels_with_optional_alpha(*inside);
  if (!color || !channels) return std::nullopt;
  const auto hue = lattice::parse_hue_degrees(trim_white_space(channels->channels[0]));
  const auto saturation = lattice::parse_bounded_percentage(channels->channels[1]);
  const auto lightness = lattice::parse_bounded_percentage(channels->channels[2]);
  if (!hue || !saturation || !lightness) return std::nullopt;
  // The channels are worked out a second time without rounding, only to test whether they are
  // bytes. Alpha stays at its default because the test does not read it.
  const StaticScssHslColorValue exact{
      .hue = *hue, .saturation = *saturation, .lightness = *lightness};
  // hsl(210, 50%, 60%) is 102, 153, 204 and passes; hsl(0, 0%, 50%) has channels of 127.5 and is
  // refused.
  if (!byte_channels(exact.to_srgb())) return std::nullopt;
  // The lattice's own result is returned, since it carries the alpha and whole channels free of
  // floating-point noise.
  return widen(*color);
}

std::optional<std::string>
parse_static_scss_legacy_color_channel_value(std::string_view call, std::string_view name,
                                             StaticScssColorChannel channel) {
  const auto arguments = parse_whole_function_value_arguments(call, name);
  if (!arguments || arguments->size() != 1) return std::nullopt;
  const std::string argument = reduce_static_scss_value((*arguments)[0]);
  auto color = parse_static_scss_srgb_color_argument(argument);
  // This fallback belongs to the one-argument accessors alone. It is kept out of
  // parse_static_scss_srgb_color_argument because the constructor also uses that reader and would
  // print an hsl() colour as sRGB.
  if (!color) color = parse_byte_exact_hsl_color(argument);
  if (!color) return std::nullopt;
  // The one-argument accessors answer whole channels ("red(rgb(50%, 0, 0))"
  // is 128); color.channel answers the channel as it is.
  if (channel == StaticScssColorChannel::Red || channel == StaticScssColorChannel::Green ||
      channel == StaticScssColorChannel::Blue) {
    // Only one of the three is printed, but rounding them all avoids a second switch on the
    // channel. Hue, saturation and lightness must skip this step, as they are derived from the
    // unrounded channels and would shift.
    for (double* rgb : {&color->red, &color->green, &color->blue}) *rgb = std::round(*rgb);
  }
  return render_static_scss_color_channel(*color, channel);
}

std::optional<std::string> parse_static_scss_color_channel_value(std::string_view call) {
  const auto arguments = parse_whole_function_value_arguments(call, "color.channel");
  if (!arguments) return std::nullopt;
  const auto bound =
      bind_static_scss_color_arguments(*arguments, CHANNEL_PARAMETERS, CHANNEL_PARAMETERS.size());
  // The colour and the channel name are required; only the space may be left out.
  if (!bound || !(*bound)[0] || !(*bound)[1]) return std::nullopt;
  bool hsl = false;
  // With no space given, `hsl` stays false and the name is looked up among the rgb channels. The
  // space is compared as a keyword on its trimmed text, without being reduced.
  if (const auto& space = (*bound)[2]) {
    const CssKeywordText space_name(trim_white_space(*space));
    hsl = space_name.equals("hsl");
    if (!hsl && !space_name.equals("rgb")) return std::nullopt;
  }
  const auto color = parse_static_scss_srgb_color_argument(reduce_static_scss_value(*(*bound)[0]));
  const auto channel_name = string::parse_static_scss_string_argument(*(*bound)[1]);
  // The channel name has to be a quoted string: color.channel(#69c, "red") gives 102, while a bare
  // red is refused.
  if (!color || !channel_name || !channel_name->quoted) return std::nullopt;
  const auto channel = named_channel(channel_name->text, hsl);
  if (!channel) return std::nullopt;
  // Nothing is rounded to a whole number here, so the "red" of rgb(50%, 0, 0) is 127.5 where red()
  // answers 128. The "hue" of #69c in hsl is "210deg".
  return render_static_scss_color_channel(*color, *channel);
}

// This handler and those below differ only in the function name and the channel they fix. The name
// must be the one the call is written with, because the shared routine uses it to recognise the
// call and yields nothing for another.
std::optional<std::string> parse_static_scss_global_red_value(std::string_view call) {
  return parse_static_scss_legacy_color_channel_value(call, "red", StaticScssColorChannel::Red);
}

std::optional<std::string> parse_static_scss_global_green_value(std::string_view call) {
  return parse_static_scss_legacy_color_channel_value(call, "green", StaticScssColorChannel::Green);
}

std::optional<std::string> parse_static_scss_global_blue_value(std::string_view call) {
  return parse_static_scss_legacy_color_channel_value(call, "blue", StaticScssColorChannel::Blue);
}

// Alpha is left out of the whole-number rounding, so alpha(rgba(0, 0, 0, 0.5)) stays 0.5.
std::optional<std::string> parse_static_scss_global_alpha_value(std::string_view call) {
  return parse_static_scss_legacy_color_channel_value(call, "alpha", StaticScssColorChannel::Alpha);
}

// Reads the same channel as alpha(); it needs its own handler only because the call is matched by
// name.
std::optional<std::string> parse_static_scss_global_opacity_value(std::string_view call) {
  return parse_static_scss_legacy_color_channel_value(call, "opacity",
                                                      StaticScssColorChannel::Alpha);
}

// The module form is matched with its literal "color." prefix, so the same function called under
// another namespace is not recognised by this handler.
std::optional<std::string> parse_static_scss_color_red_value(std::string_view call) {
  return parse_static_scss_legacy_color_channel_value(call, "color.red",
                                                      StaticScssColorChannel::Red);
}

std::optional<std::string> parse_static_scss_color_green_value(std::string_view call) {
  return parse_static_scss_legacy_color_channel_value(call, "color.green",
                                                      StaticScssColorChannel::Green);
}

std::optional<std::string> parse_static_scss_color_blue_value(std::string_view call) {
  return parse_static_scss_legacy_color_channel_value(call, "color.blue",
                                                      StaticScssColorChannel::Blue);
}

std::optional<std::string> parse_static_scss_color_alpha_value(std::string_view call) {
  return parse_static_scss_legacy_color_channel_value(call, "color.alpha",
                                                      StaticScssColorChannel::Alpha);
}

std::optional<std::string> parse_static_scss_color_opacity_alias_value(std::string_view call) {
  return parse_static_scss_legacy_color_channel_value(call, "color.opacity",
                                                      StaticScssColorChannel::Alpha);
}

// hue(#69c) gives "210deg", and a grey gives "0deg" because it has no chroma.
std::optional<std::string> parse_static_scss_global_hue_value(std::string_view call) {
  return parse_static_scss_legacy_color_channel_value(call, "hue", StaticScssColorChannel::Hue);
}

std::optional<std::string> parse_static_scss_color_hue_value(std::string_view call) {
  return parse_static_scss_legacy_color_channel_value(call, "color.hue",
                                                      StaticScssColorChannel::Hue);
}

// The fraction is printed as a percentage: #69c has a saturation of 0.5 and gives "50%".
std::optional<std::string> parse_static_scss_global_saturation_value(std::string_view call) {
  return parse_static_scss_legacy_color_channel_value(call, "saturation",
                                                      StaticScssColorChannel::Saturation);
}

std::optional<std::string> parse_static_scss_color_saturation_value(std::string_view call) {
  return parse_static_scss_legacy_color_channel_value(call, "color.saturation",
                                                      StaticScssColorChannel::Saturation);
}

// lightness(#69c) gives "60%". An hsl() argument is answered only when its sRGB channels are
// bytes, so lightness(hsl(0, 0%, 50%)) yields nothing.
std::optional<std::string> parse_static_scss_global_lightness_value(std::string_view call) {
  return parse_static_scss_legacy_color_channel_value(call, "lightness",
                                                      StaticScssColorChannel::Lightness);
}

std::optional<std::string> parse_static_scss_color_lightness_value(std::string_view call) {
  return parse_static_scss_legacy_color_channel_value(call, "color.lightness",
                                                      StaticScssColorChannel::Lightness);
}

}  // namespace zavel_scss_eval::value_eval::color
