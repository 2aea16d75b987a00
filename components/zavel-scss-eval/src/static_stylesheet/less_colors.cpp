/*
 * Evaluates Less colour function calls given as text and answers with the resulting value as text.
 * A call is split into arguments and its argument count checked, then its colours, amounts or
 * angles are parsed, the arithmetic runs on 8-bit sRGB channels or on HSL fractions, and a
 * formatter writes the result. A step that cannot read its input gives none, which travels
 * straight up, so a call is answered whole or left alone. Related operations share a template that
 * does the parsing and formatting and takes the formula as a lambda. The functions keep no state
 * between calls.
 */
#include "zavel-scss-eval/src/static_stylesheet/less_colors.hpp"

#include "zavel-scss-eval/src/static_stylesheet/less_strings.hpp"
#include "zavel-scss-eval/src/static_stylesheet/less_values.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/color_names.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_colors {
namespace {

namespace color = zavel_value_lattice::color;
namespace functions = zavel_value_lattice::functions;
namespace number = zavel_value_lattice::number;
using less_values::format_static_less_channel_number;
using less_values::format_static_less_number;
using zavel_syntax::keyword::CssKeywordText;

// Tolerance for two tests: whether an alpha counts as fully opaque, and whether the divisor in
// colour mixing is too close to zero to divide by.
constexpr double EPSILON = 2.220446049250313e-16;  // 2^-52

using Arguments = std::vector<std::string>;

// Both bounds are inclusive. Callers index the first `minimum` arguments without a further check;
// an argument past that has to be guarded by size(), as mix and contrast do.
std::optional<Arguments> arguments_of(std::string_view call, std::string_view name,
                                      std::size_t minimum, std::size_t maximum) {
  auto arguments = functions::parse_whole_function_value_arguments(call, name);
  if (!arguments || arguments->size() < minimum || arguments->size() > maximum) {
    return std::nullopt;
  }
  return arguments;
}

// High digit first and always two digits, so 10 gives "0a" and the channels of a hex colour keep
// their places.
void append_hex_byte(std::string& text, uint8_t byte) {
  constexpr char HEX[] = "0123456789abcdef";
  text += HEX[byte >> 4];
  text += HEX[byte & 0xF];
}

// A colour written without an alpha counts as opaque in all the arithmetic here.
double alpha_of(const SrgbColorWithAlpha& color) { return color.alpha.value_or(1.0); }

// Halves round away from zero, so 0.5 gives 127.5 and then 128. The clamp has to come before the
// cast, because converting a double outside the range of uint8_t is undefined.
uint8_t round_channel(double fraction) {
  return static_cast<uint8_t>(std::clamp(std::round(fraction * 255), 0.0, 255.0));
}

// A number whose unit is empty or "%", both read as the same number.
std::optional<double> parse_amount(std::string_view text) {
  const auto amount = number::parse_numeric_value_with_unit(text);
  if (!amount || !(amount->unit.empty() || amount->unit == "%")) return std::nullopt;
  return amount->value;
}

// A number with an empty unit, or a percentage divided by 100.
std::optional<double> parse_fraction(std::string_view text) {
  const auto amount = number::parse_numeric_value_with_unit(text);
  if (!amount) return std::nullopt;
  // "0.5" and "50%" both give 0.5 here, while parse_amount reads them as 0.5 and 50. Which of the
  // two a function calls decides what a bare number means in it.
  if (amount->unit.empty()) return amount->value;
  if (amount->unit == "%") return amount->value / 100;
  return std::nullopt;
}

// The channels as the compiler's own HSL arithmetic takes them: the hue in
// degrees, saturation and lightness as fractions. The operations below add
// to these fractions in the compiler's order, so that results on a rounding
// edge (a channel of x.5) round the same way.
struct Hsl {
  double hue = 0;         // degrees, 0 up to 360
  double saturation = 0;  // 0..1
  double lightness = 0;   // 0..1
};

// Works from the largest and smallest channel. For #ff8000 they are 1 and 0, so the lightness is
// 0.5, the saturation 1, and the hue 0.502 sixths of a turn, about 30.1 degrees.
Hsl hsl_of(SrgbColor color) {
  const double r = color.red / 255.0;
  const double g = color.green / 255.0;
  const double b = color.blue / 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double lightness = (max + min) / 2;
  const double d = max - min;
  // A grey has no hue, and going on would divide by zero in the hue and, for black, in the
  // saturation as well. Hue 0 stands in for it.
  if (d == 0) return Hsl{.hue = 0, .saturation = 0, .lightness = lightness};
  // The divisor is the largest spread possible at this lightness, which keeps the saturation
  // within 0..1. It cannot be zero here, since the channels differ.
  const double saturation = lightness > 0.5 ? d / (2 - max - min) : d / (max + min);
  double sixths = 0;
  if (max == r) {
    // The added turn keeps the hue from going negative: #ff0080 gives -0.502 + 6 = 5.498 sixths,
    // about 329.9 degrees. When channels tie for the maximum, red is taken before green and green
    // before blue.
    sixths = (g - b) / d + (g < b ? 6 : 0);
  } else if (max == g) {
    sixths = (b - r) / d + 2;
  } else {
    sixths = (r - g) / d + 4;
  }
  return Hsl{.hue = sixths / 6 * 360, .saturation = saturation, .lightness = lightness};
}

// One channel of the HSL to RGB conversion, `hue` in turns.
double hsl_channel(double hue, double low, double high) {
  // The caller shifts a hue of 0..1 by at most a third of a turn, so one wrap in either direction
  // is enough.
  if (hue < 0) hue += 1;
  if (hue > 1) hue -= 1;
  // The curve climbs from low to high over the first sixth of a turn, stays high up to the half,
  // falls until two thirds and stays low for the rest. With low 0 and high 1, both 1/12 and 7/12
  // of a turn give 0.5.
  if (hue * 6 < 1) return low + (high - low) * hue * 6;
  if (hue * 2 < 1) return high;
  if (hue * 3 < 2) return low + (high - low) * (2.0 / 3 - hue) * 6;
  return low;
}

// Turns a gamma-encoded sRGB byte into linear light. The straight piece near black covers the
// bytes 0 to 10, as 10/255 is about 0.0392; larger bytes take the power curve.
double linearised(uint8_t byte) {
  const double c = byte / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// The weights add up to 1, so black gives 0 and white gives 1. Alpha plays no part; the luma
// function multiplies it in itself, while contrast compares without it.
double luma_of(SrgbColor color) {
  return 0.2126 * linearised(color.red) + 0.7152 * linearised(color.green) +
         0.0722 * linearised(color.blue);
}

std::string percent_text(double value) { return format_static_less_channel_number(value) + "%"; }

// The integral channels of a whole rgb() or rgba() call: the compiler keeps
// fractional channels ("rgb(50%, 0, 0)" has the red 127.5), which 8-bit
// channels cannot carry.
bool has_integral_channels(std::string_view text) {
  auto inner = functions::parse_whole_function_value_inner(text, "rgb");
  if (!inner) inner = functions::parse_whole_function_value_inner(text, "rgba");
  if (!inner) return false;
  const auto list = color::split_static_color_channels_with_optional_alpha(*inner);
  // Only the channels are tested, not the alpha. A percentage fails on its unit and 127.5 fails on
  // its fraction, while a value of 255.0 equals its truncation and passes.
  return list && std::ranges::all_of(list->channels, [](std::string_view channel) {
           const auto value = number::parse_numeric_value_with_unit(channel);
           return value && value->unit.empty() && value->value == std::trunc(value->value);
         });
}

// One colour argument, read and answered by `answer`.
template <class Answer>
std::optional<std::string> with_one_color(std::string_view call, std::string_view name,
                                          Answer answer) {
  const auto arguments = arguments_of(call, name, 1, 1);
  if (!arguments) return std::nullopt;
  const auto color = parse_static_less_color_argument(arguments->front());
  if (!color) return std::nullopt;
  // `answer` may refuse too: greyscale hands on a none from the HSL formatter this way.
  return answer(*color);
}

// An alpha operation: the new alpha (clamped to 0..1 afterwards) from the
// colour's alpha, the amount as a fraction and the relative flag.
template <class Alpha>
std::optional<std::string> with_new_alpha(std::string_view call, std::string_view name,
                                          Alpha new_alpha) {
  const auto arguments = parse_static_less_color_transform_arguments(call, name);
  if (!arguments) return std::nullopt;
  const auto color = parse_static_less_color_argument(arguments->color);
  const auto amount = parse_amount(arguments->amount);
  if (!color || !amount) return std::nullopt;
  // Red, green and blue go through untouched, so fading causes no rounding in them. The amount is
  // always read as a percentage: 50 and 50% both reach `new_alpha` as 0.5, and a bare 0.5 means
  // half a percent.
  return format_static_less_color_with_alpha(
      color->color,
      std::clamp(new_alpha(alpha_of(*color), *amount / 100, arguments->relative), 0.0, 1.0));
}

// An HSL operation: `change` edits the channels with the amount and the
// relative flag.
template <class Change>
std::optional<std::string> with_new_hsl(std::string_view call, std::string_view name,
                                        Change change) {
  const auto arguments = parse_static_less_color_transform_arguments(call, name);
  if (!arguments) return std::nullopt;
  const auto color = parse_static_less_color_argument(arguments->color);
  const auto amount = parse_amount(arguments->amount);
  if (!color || !amount) return std::nullopt;
  // Alpha stays outside the HSL value and is handed to the formatter unchanged, so `change` can
  // only affect hue, saturation and lightness.
  Hsl hsl = hsl_of(color->color);
  change(hsl, *amount, arguments->relative);
  return format_static_less_color_from_hsl_channels(hsl.hue, hsl.saturation, hsl.lightness,
                                                    alpha_of(*color));
}

// The fraction `channel` moved by `amount` percent (of itself when
// relative), `sign` giving the direction, clamped to 0..1.
double shifted_fraction(double channel, double amount, bool relative, double sign) {
  // From a channel of 0.4 and an amount of 10, the plain change is 0.1 and the relative one 0.04,
  // so the results are 0.5 or 0.44 upwards and 0.3 or 0.36 downwards.
  const double change = relative ? channel * amount / 100 : amount / 100;
  return std::clamp(channel + sign * change, 0.0, 1.0);
}

// The first argument is the backdrop and the second the source laid over it. `blend` gets one
// channel of each as a fraction and gives the result for two opaque colours; the alphas are worked
// in afterwards, so the formulas need not know about them.
template <class Blend>
std::optional<std::string> blended(std::string_view call, std::string_view name, Blend blend) {
  const auto arguments = arguments_of(call, name, 2, 2);
  if (!arguments) return std::nullopt;
  const auto backdrop = parse_static_less_color_argument((*arguments)[0]);
  const auto source = parse_static_less_color_argument((*arguments)[1]);
  if (!backdrop || !source) return std::nullopt;
  const double ab = alpha_of(*backdrop);
  const double as = alpha_of(*source);
  // Coverage of the two layers together: two alphas of 0.5 give 0.5 + 0.5 * 0.5 = 0.75.
  const double ar = as + ab * (1 - as);
  const auto channel = [&](uint8_t backdrop_byte, uint8_t source_byte) {
    const double cb = backdrop_byte / 255.0;
    const double cs = source_byte / 255.0;
    double cr = blend(cb, cs);
    // With both colours opaque this reduces to the blend result, and with a fully transparent
    // source to the backdrop channel. The guard avoids dividing zero by zero when both are fully
    // transparent.
    if (ar > 0) cr = (as * cs + ab * (cb - as * (cb + cs - cr))) / ar;
    return round_channel(cr);
  };
  const SrgbColor mixed{.red = channel(backdrop->color.red, source->color.red),
                        .green = channel(backdrop->color.green, source->color.green),
                        .blue = channel(backdrop->color.blue, source->color.blue)};
  return format_static_less_color_with_alpha(mixed, ar);
}

}  // namespace

// The general parser goes first. Only a whole rgb() or rgba() call that it refuses gets a second
// reading, and then only after the check for integral channels, because the result holds bytes and
// would lose a fraction.
std::optional<SrgbColorWithAlpha> parse_static_less_color_argument(std::string_view text) {
  if (auto color = color::parse_static_srgb_color_with_alpha(text)) return color;
  if (!has_integral_channels(text)) return std::nullopt;
  return color::parse_static_rgb_function_color_with_alpha(text);
}

// Opaque colours come out as six-digit hex and others as rgba(). Alpha is clamped here, so callers
// may pass a computed value that went out of range.
std::string format_static_less_color_with_alpha(SrgbColor color, double alpha) {
  alpha = std::clamp(alpha, 0.0, 1.0);
  if (std::abs(alpha - 1) < EPSILON) {
    std::string text = "#";
    for (const uint8_t channel : {color.red, color.green, color.blue}) {
      append_hex_byte(text, channel);
    }
    return text;
  }
  // std::to_string takes the uint8_t channels as int, so they print as decimal numbers and not as
  // characters.
  return "rgba(" + std::to_string(color.red) + ", " + std::to_string(color.green) + ", " +
         std::to_string(color.blue) + ", " + format_static_less_channel_number(alpha) + ")";
}

std::optional<std::string> format_static_less_color_from_hsl_channels(double hue, double saturation,
                                                                      double lightness,
                                                                      double alpha) {
  // std::clamp lets NaN through, which would then reach the cast to a byte, so values that are not
  // finite have to stop here.
  if (!std::isfinite(hue) || !std::isfinite(saturation) || !std::isfinite(lightness)) {
    return std::nullopt;
  }
  // std::fmod keeps the sign of the hue: -30 degrees gives -0.083 turns, and adding 1 makes that
  // 0.917, the same as 330 degrees.
  double turns = std::fmod(hue, 360.0) / 360;
  if (turns < 0) turns += 1;
  const double s = std::clamp(saturation, 0.0, 1.0);
  const double l = std::clamp(lightness, 0.0, 1.0);
  // `low` and `high` lie evenly around the lightness, and the saturation sets how far apart they
  // are. Saturation 1 at lightness 0.5 gives 0 and 1; saturation 0 makes both equal to the
  // lightness, so the hue no longer matters.
  const double high = l <= 0.5 ? l * (s + 1) : l + s - l * s;
  const double low = l * 2 - high;
  // The three channels read the same curve a third of a turn apart.
  const SrgbColor color{.red = round_channel(hsl_channel(turns + 1.0 / 3, low, high)),
                        .green = round_channel(hsl_channel(turns, low, high)),
                        .blue = round_channel(hsl_channel(turns - 1.0 / 3, low, high))};
  return format_static_less_color_with_alpha(color, alpha);
}

// `weight` is the percentage of `first`. The channel weights are also shifted towards the more
// opaque colour, while the alpha is mixed by the plain percentage.
std::string format_static_less_mixed_color(SrgbColorWithAlpha first, SrgbColorWithAlpha second,
                                           double weight) {
  const double p = weight / 100;
  const double a1 = alpha_of(first);
  const double a2 = alpha_of(second);
  // Maps the weight from 0..1 to -1..1, where the difference in alpha can push it to either side.
  // At 50 percent with alphas 1 and 0, t goes from 0 to 1, so the channels come wholly from the
  // first colour and the alpha becomes 0.5.
  double t = 2 * p - 1;
  const double denominator = t * (a1 - a2) + 1;
  // The divisor reaches zero when, for example, the weight is 0, the first colour is opaque and
  // the second fully transparent. Then t stays -1 and the channels come from the second colour
  // alone.
  if (std::abs(denominator) >= EPSILON) t = (t + (a1 - a2)) / denominator;
  const double w1 = (t + 1) / 2;
  const double w2 = 1 - w1;
  const auto channel = [&](uint8_t left, uint8_t right) {
    // The weight is not limited to 0..100 here, so the sum can leave the byte range and has to be
    // clamped before the cast.
    return static_cast<uint8_t>(std::clamp(std::round(w1 * left + w2 * right), 0.0, 255.0));
  };
  const SrgbColor mixed{.red = channel(first.color.red, second.color.red),
                        .green = channel(first.color.green, second.color.green),
                        .blue = channel(first.color.blue, second.color.blue)};
  return format_static_less_color_with_alpha(mixed, p * a1 + (1 - p) * a2);
}

// Sign and size are kept, so -30 and 400 both come through. Spin leaves the wrapping to the HSL
// formatter, and the HSV conversion refuses a negative hue.
std::optional<double> parse_static_less_angle_degrees(std::string_view text) {
  const auto angle = number::parse_numeric_value_with_unit(text);
  if (!angle) return std::nullopt;
  // The compiler adds the bare number whatever its unit, so a hue in any
  // other unit is left to it rather than converted.
  const CssKeywordText unit(angle->unit);
  if (unit.equals("") || unit.equals("deg")) return angle->value;
  return std::nullopt;
}

std::optional<StaticLessColorTransformArguments>
parse_static_less_color_transform_arguments(std::string_view call, std::string_view function_name) {
  auto arguments = arguments_of(call, function_name, 2, 3);
  if (!arguments) return std::nullopt;
  const bool relative = arguments->size() == 3;
  // The third argument can only be this keyword; another word there refuses the call instead of
  // being ignored.
  if (relative && !CssKeywordText((*arguments)[2]).equals("relative")) return std::nullopt;
  return StaticLessColorTransformArguments{.color = std::move((*arguments)[0]),
                                           .amount = std::move((*arguments)[1]),
                                           .relative = relative};
}

// Saturation, value and alpha outside 0..1 are refused, unlike in the HSL formatter, which clamps
// its fractions. A hue of 360 or more wraps round.
std::optional<std::string> parse_static_less_hsv_color(std::string_view hue,
                                                       std::string_view saturation,
                                                       std::string_view value,
                                                       std::string_view alpha) {
  const auto degrees = parse_static_less_angle_degrees(hue);
  const auto s = parse_fraction(saturation);
  const auto v = parse_fraction(value);
  const auto a = parse_fraction(alpha);
  // Joins two refusals in one test: an argument that could not be read and one that is out of
  // range.
  const auto in_unit_interval = [](std::optional<double> x) { return x && *x >= 0 && *x <= 1; };
  if (!degrees || *degrees < 0 || !in_unit_interval(s) || !in_unit_interval(v) ||
      !in_unit_interval(a)) {
    return std::nullopt;
  }
  // `h` counts sixths of a turn, `i` picks the sector and `f` is the position within it. For hue
  // 210, saturation 0.5 and value 0.8, h is 3.5, p is 0.4 and q is 0.6; row 3 then gives 0.4, 0.6,
  // 0.8, or the bytes 102, 153, 204.
  const double h = std::fmod(*degrees, 360.0) / 60;
  const int i = static_cast<int>(std::floor(h)) % 6;
  const double f = h - i;
  const double p = *v * (1 - *s);
  const double q = *v * (1 - f * *s);
  const double t = *v * (1 - (1 - f) * *s);
  // One row for each sector, in the order red, green, blue. The row order follows the hue round
  // the circle and must match the numbering of `i`.
  const double channels[6][3] = {{*v, t, p}, {q, *v, p}, {p, *v, t},
                                 {p, q, *v}, {t, p, *v}, {*v, p, q}};
  const SrgbColor color{.red = round_channel(channels[i][0]),
                        .green = round_channel(channels[i][1]),
                        .blue = round_channel(channels[i][2])};
  return format_static_less_color_with_alpha(color, *a);
}

std::optional<std::string> parse_static_less_tone_mix_value(std::string_view call,
                                                            std::string_view function_name,
                                                            std::string_view base_color) {
  const auto arguments = arguments_of(call, function_name, 2, 2);
  if (!arguments) return std::nullopt;
  const auto base = zavel_value_lattice::color_names::parse_basic_named_srgb_color(base_color);
  const auto color = parse_static_less_color_argument((*arguments)[0]);
  const auto weight = parse_amount((*arguments)[1]);
  if (!base || !color || !weight) return std::nullopt;
  // The base colour goes first, so the weight is the share of white or black and not of the given
  // colour: shade(#ffffff, 25%) keeps 0.75 * 255 = 191.25 and gives #bfbfbf.
  return format_static_less_mixed_color(SrgbColorWithAlpha{.color = *base, .alpha = std::nullopt},
                                        *color, *weight);
}

std::optional<std::string> parse_static_less_red_value(std::string_view call) {
  return with_one_color(call, "red", [](const SrgbColorWithAlpha& c) {
    return std::optional(std::to_string(c.color.red));
  });
}

std::optional<std::string> parse_static_less_green_value(std::string_view call) {
  return with_one_color(call, "green", [](const SrgbColorWithAlpha& c) {
    return std::optional(std::to_string(c.color.green));
  });
}

std::optional<std::string> parse_static_less_blue_value(std::string_view call) {
  return with_one_color(call, "blue", [](const SrgbColorWithAlpha& c) {
    return std::optional(std::to_string(c.color.blue));
  });
}

// A colour without an alpha answers 1.
std::optional<std::string> parse_static_less_alpha_value(std::string_view call) {
  return with_one_color(call, "alpha", [](const SrgbColorWithAlpha& c) {
    return std::optional(format_static_less_number(alpha_of(c)));
  });
}

// The answer is in degrees without a unit, and 0 for greys.
std::optional<std::string> parse_static_less_hue_value(std::string_view call) {
  return with_one_color(call, "hue", [](const SrgbColorWithAlpha& c) {
    return std::optional(format_static_less_channel_number(hsl_of(c.color).hue));
  });
}

std::optional<std::string> parse_static_less_saturation_value(std::string_view call) {
  return with_one_color(call, "saturation", [](const SrgbColorWithAlpha& c) {
    return std::optional(percent_text(hsl_of(c.color).saturation * 100));
  });
}

std::optional<std::string> parse_static_less_lightness_value(std::string_view call) {
  return with_one_color(call, "lightness", [](const SrgbColorWithAlpha& c) {
    return std::optional(percent_text(hsl_of(c.color).lightness * 100));
  });
}

// HSL and HSV share the same hue angle, so the HSL conversion serves here as well.
std::optional<std::string> parse_static_less_hsvhue_value(std::string_view call) {
  return with_one_color(call, "hsvhue", [](const SrgbColorWithAlpha& c) {
    return std::optional(format_static_less_channel_number(hsl_of(c.color).hue));
  });
}

std::optional<std::string> parse_static_less_hsvsaturation_value(std::string_view call) {
  return with_one_color(call, "hsvsaturation", [](const SrgbColorWithAlpha& c) {
    const double max = std::max({c.color.red, c.color.green, c.color.blue}) / 255.0;
    const double min = std::min({c.color.red, c.color.green, c.color.blue}) / 255.0;
    // Black has a maximum of 0 and answers 0 instead of dividing by it. For #804040 the result is
    // 64/128, 50 percent, where the HSL saturation is 64/192, about 33.3 percent.
    return std::optional(percent_text(max == 0 ? 0 : (max - min) / max * 100));
  });
}

std::optional<std::string> parse_static_less_hsvvalue_value(std::string_view call) {
  return with_one_color(call, "hsvvalue", [](const SrgbColorWithAlpha& c) {
    return std::optional(
        percent_text(std::max({c.color.red, c.color.green, c.color.blue}) / 255.0 * 100));
  });
}

std::optional<std::string> parse_static_less_luma_value(std::string_view call) {
  return with_one_color(call, "luma", [](const SrgbColorWithAlpha& c) {
    // Scaled by alpha, so a half transparent white gives 50 percent.
    return std::optional(percent_text(alpha_of(c) * luma_of(c.color) * 100));
  });
}

std::optional<std::string> parse_static_less_luminance_value(std::string_view call) {
  return with_one_color(call, "luminance", [](const SrgbColorWithAlpha& c) {
    // Weighs the encoded bytes directly, without linearising them as luma does: #808080 gives
    // about 50.2 percent here and about 21.6 percent there.
    const double sum = 0.2126 * c.color.red + 0.7152 * c.color.green + 0.0722 * c.color.blue;
    return std::optional(percent_text(alpha_of(c) * (sum / 255) * 100));
  });
}

std::optional<std::string> parse_static_less_hsv_value(std::string_view call) {
  const auto arguments = arguments_of(call, "hsv", 3, 3);
  if (!arguments) return std::nullopt;
  // The alpha is passed as text because the shared function parses all four values; "1" makes the
  // result opaque and so a hex colour.
  return parse_static_less_hsv_color((*arguments)[0], (*arguments)[1], (*arguments)[2], "1");
}

std::optional<std::string> parse_static_less_hsva_value(std::string_view call) {
  const auto arguments = arguments_of(call, "hsva", 4, 4);
  if (!arguments) return std::nullopt;
  return parse_static_less_hsv_color((*arguments)[0], (*arguments)[1], (*arguments)[2],
                                     (*arguments)[3]);
}

std::optional<std::string> parse_static_less_argb_value(std::string_view call) {
  return with_one_color(call, "argb", [](const SrgbColorWithAlpha& c) {
    std::string text = "#";
    // Alpha comes before red in this form: #ff0000 at alpha 0.5 becomes #80ff0000.
    append_hex_byte(text, round_channel(std::clamp(alpha_of(c), 0.0, 1.0)));
    for (const uint8_t channel : {c.color.red, c.color.green, c.color.blue}) {
      append_hex_byte(text, channel);
    }
    return std::optional(std::move(text));
  });
}

// A quoted argument is either hex digits, returned as they were written, or a colour name, which
// is looked up and written as hex. An unquoted one is parsed as a colour and formatted afresh.
std::optional<std::string> parse_static_less_color_value(std::string_view call) {
  const auto arguments = arguments_of(call, "color", 1, 1);
  if (!arguments) return std::nullopt;
  const std::string& argument = arguments->front();
  if (const auto quoted = less_strings::static_less_quoted_string(argument)) {
    const std::string_view content = quoted->content;
    // The test for "#" also ensures that the content is not empty, which begin() + 1 depends on.
    const bool is_hex =
        content.starts_with('#') && std::all_of(content.begin() + 1, content.end(), [](char byte) {
          // std::isxdigit is undefined for a negative value, which a byte above 127 would be where
          // char is signed.
          return std::isxdigit(static_cast<unsigned char>(byte));
        });
    // The sizes include the "#", so these are 3, 4, 6 or 8 digits. Hex of another length falls
    // through to the name lookup.
    if (is_hex && (content.size() == 4 || content.size() == 5 || content.size() == 7 ||
                   content.size() == 9)) {
      return quoted->content;
    }
    const auto named = zavel_value_lattice::color_names::parse_basic_named_srgb_color(content);
    if (!named) return std::nullopt;
    return format_static_less_color_with_alpha(*named, 1);
  }
  const auto color = parse_static_less_color_argument(argument);
  if (!color) return std::nullopt;
  return format_static_less_color_with_alpha(color->color, alpha_of(*color));
}

std::optional<std::string> parse_static_less_fade_value(std::string_view call) {
  // Sets the alpha outright: the old alpha and the relative flag are both ignored.
  return with_new_alpha(call, "fade", [](double, double fraction, bool) { return fraction; });
}

std::optional<std::string> parse_static_less_fadein_value(std::string_view call) {
  return with_new_alpha(call, "fadein", [](double alpha, double fraction, bool relative) {
    // From alpha 0.5, an amount of 10% gives 0.6, or 0.55 when relative. A fully transparent
    // colour stays so under a relative change.
    return std::clamp(alpha + fraction * (relative ? alpha : 1), 0.0, 1.0);
  });
}

std::optional<std::string> parse_static_less_fadeout_value(std::string_view call) {
  return with_new_alpha(call, "fadeout", [](double alpha, double fraction, bool relative) {
    // The mirror of fadein: alpha 0.5 and 10% give 0.4, or 0.45 when relative.
    return std::clamp(alpha - fraction * (relative ? alpha : 1), 0.0, 1.0);
  });
}

std::optional<std::string> parse_static_less_lighten_value(std::string_view call) {
  return with_new_hsl(call, "lighten", [](Hsl& hsl, double amount, bool relative) {
    // A relative amount is a share of the present lightness, so it cannot lift black, whose
    // lightness is 0.
    hsl.lightness = shifted_fraction(hsl.lightness, amount, relative, 1);
  });
}

std::optional<std::string> parse_static_less_darken_value(std::string_view call) {
  return with_new_hsl(call, "darken", [](Hsl& hsl, double amount, bool relative) {
    // Subtracts, and stops at 0: lightness 0.3 less an amount of 50 gives black.
    hsl.lightness = shifted_fraction(hsl.lightness, amount, relative, -1);
  });
}

std::optional<std::string> parse_static_less_saturate_value(std::string_view call) {
  return with_new_hsl(call, "saturate", [](Hsl& hsl, double amount, bool relative) {
    // Greys carry the hue 0, so a plain amount tints them towards red, while a relative one leaves
    // their saturation at 0.
    hsl.saturation = shifted_fraction(hsl.saturation, amount, relative, 1);
  });
}

std::optional<std::string> parse_static_less_desaturate_value(std::string_view call) {
  return with_new_hsl(call, "desaturate", [](Hsl& hsl, double amount, bool relative) {
    hsl.saturation = shifted_fraction(hsl.saturation, amount, relative, -1);
  });
}

std::optional<std::string> parse_static_less_spin_value(std::string_view call) {
  const auto arguments = arguments_of(call, "spin", 2, 2);
  if (!arguments) return std::nullopt;
  const auto color = parse_static_less_color_argument((*arguments)[0]);
  const auto angle = parse_static_less_angle_degrees((*arguments)[1]);
  if (!color || !angle) return std::nullopt;
  const Hsl hsl = hsl_of(color->color);
  // The sum may leave 0..360, because the formatter wraps it: 350 + 20 gives 370 and is drawn as
  // 10 degrees.
  return format_static_less_color_from_hsl_channels(hsl.hue + *angle, hsl.saturation, hsl.lightness,
                                                    alpha_of(*color));
}

std::optional<std::string> parse_static_less_greyscale_value(std::string_view call) {
  return with_one_color(call, "greyscale", [](const SrgbColorWithAlpha& c) {
    const Hsl hsl = hsl_of(c.color);
    // With saturation 0 each channel equals the lightness, so #ff0000, whose lightness is 0.5,
    // becomes #808080. The result follows HSL lightness, not luma.
    return format_static_less_color_from_hsl_channels(hsl.hue, 0, hsl.lightness, alpha_of(c));
  });
}

std::optional<std::string> parse_static_less_mix_value(std::string_view call) {
  const auto arguments = arguments_of(call, "mix", 2, 3);
  if (!arguments) return std::nullopt;
  const auto first = parse_static_less_color_argument((*arguments)[0]);
  const auto second = parse_static_less_color_argument((*arguments)[1]);
  // Only a missing weight means 50; one that is present but cannot be read leaves this empty and
  // refuses the call.
  const auto weight = arguments->size() == 3 ? parse_amount((*arguments)[2]) : 50.0;
  if (!first || !second || !weight) return std::nullopt;
  return format_static_less_mixed_color(*first, *second, *weight);
}

std::optional<std::string> parse_static_less_tint_value(std::string_view call) {
  return parse_static_less_tone_mix_value(call, "tint", "white");
}

std::optional<std::string> parse_static_less_shade_value(std::string_view call) {
  return parse_static_less_tone_mix_value(call, "shade", "black");
}

// Picks whichever of two colours stands out against the first argument. The other arguments are
// optional, but one that is given and cannot be read refuses the call.
std::optional<std::string> parse_static_less_contrast_value(std::string_view call) {
  const auto arguments = arguments_of(call, "contrast", 1, 4);
  if (!arguments) return std::nullopt;
  const auto color = parse_static_less_color_argument((*arguments)[0]);
  auto dark = arguments->size() > 1 ? parse_static_less_color_argument((*arguments)[1])
                                    : SrgbColorWithAlpha{};
  auto light = arguments->size() > 2
                   ? parse_static_less_color_argument((*arguments)[2])
                   : SrgbColorWithAlpha{.color = {.red = 255, .green = 255, .blue = 255},
                                        .alpha = std::nullopt};
  // Read as a fraction because it is compared with a luma of 0..1, so 43% and 0.43 are the same
  // threshold.
  const auto threshold = arguments->size() > 3 ? parse_fraction((*arguments)[3]) : 0.43;
  if (!color || !dark || !light || !threshold) return std::nullopt;
  // Ordered by luma, so the caller may give the two colours either way round.
  if (luma_of(dark->color) > luma_of(light->color)) std::swap(dark, light);
  // #808080 has a luma of about 0.216, below 0.43, and gets the light colour. A luma equal to the
  // threshold gets the dark one.
  const SrgbColorWithAlpha& chosen = luma_of(color->color) < *threshold ? *light : *dark;
  return format_static_less_color_with_alpha(chosen.color, alpha_of(chosen));
}

std::optional<std::string> parse_static_less_multiply_value(std::string_view call) {
  return blended(call, "multiply", [](double cb, double cs) { return cb * cs; });
}

std::optional<std::string> parse_static_less_screen_value(std::string_view call) {
  // Multiplies the inverses, 1 - (1 - cb) * (1 - cs), so it never darkens the backdrop channel.
  return blended(call, "screen", [](double cb, double cs) { return cb + cs - cb * cs; });
}

std::optional<std::string> parse_static_less_overlay_value(std::string_view call) {
  return blended(call, "overlay", [](double cb, double cs) {
    // The backdrop decides: its darker half multiplies and its lighter half screens. With a source
    // of 0.5, a backdrop of 0.25 stays 0.25 and one of 0.75 stays 0.75.
    const double m = 2 * cb;
    if (m <= 1) return m * cs;
    const double shifted = m - 1;
    return shifted + cs - shifted * cs;
  });
}

std::optional<std::string> parse_static_less_softlight_value(std::string_view call) {
  return blended(call, "softlight", [](double cb, double cs) {
    double e = cb;
    double d = 1;
    // A source of 0.5 leaves the backdrop as it is, a lower one darkens and a higher one lightens,
    // since 1 - 2 * cs changes sign there. The polynomial and the square root both give 0.5 at a
    // backdrop of 0.25, so the curve has no jump.
    if (cs > 0.5) {
      e = 1;
      d = cb > 0.25 ? std::sqrt(cb) : ((16 * cb - 12) * cb + 4) * cb;
    }
    return cb - (1 - 2 * cs) * e * (d - cb);
  });
}

std::optional<std::string> parse_static_less_hardlight_value(std::string_view call) {
  return blended(call, "hardlight", [](double cb, double cs) {
    // Overlay with the roles exchanged, the source choosing the branch: backdrop 0.5 and source
    // 0.75 screen with 0.5 and give 0.75.
    const double m = 2 * cs;
    if (m <= 1) return cb * m;
    const double shifted = m - 1;
    return cb + shifted - cb * shifted;
  });
}

std::optional<std::string> parse_static_less_difference_value(std::string_view call) {
  // Equal channels give 0, and a black source leaves the backdrop unchanged.
  return blended(call, "difference", [](double cb, double cs) { return std::abs(cb - cs); });
}

std::optional<std::string> parse_static_less_exclusion_value(std::string_view call) {
  // A white source inverts the backdrop to 1 - cb, and a source of 0.5 gives 0.5 for each backdrop
  // value.
  return blended(call, "exclusion", [](double cb, double cs) { return cb + cs - 2 * cb * cs; });
}

std::optional<std::string> parse_static_less_average_value(std::string_view call) {
  return blended(call, "average", [](double cb, double cs) { return (cb + cs) / 2; });
}

std::optional<std::string> parse_static_less_negation_value(std::string_view call) {
  // Adds the channels up to a sum of 1 and falls again beyond it: 0.2 and 0.3 give 0.5, and so do
  // 0.7 and 0.8.
  return blended(call, "negation", [](double cb, double cs) { return 1 - std::abs(cb + cs - 1); });
}

}  // namespace zavel_scss_eval::static_stylesheet::less_colors
