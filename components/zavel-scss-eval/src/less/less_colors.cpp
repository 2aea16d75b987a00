/*
 * Answers Less colour functions written as text, such as lighten() or mix(), with the CSS text of
 * their result, or with none when an argument falls outside the forms read here. A call is split
 * into arguments, each colour argument becomes a StaticLessColor with double channels on a 0..255
 * scale and an alpha, the arithmetic runs on those doubles, and a formatter turns the result back
 * into text. A result with fractional channels is written as an rgb() or rgba() call with every
 * digit kept, which the argument parser can read again, so nested operations lose no precision.
 * round_static_less_unrounded_color is the separate step that turns such text into whole bytes.
 * The functions keep no state between calls, so the only order that matters is that this rounding
 * comes after the last operation.
 */
#include "zavel-scss-eval/src/less/less_colors.hpp"

#include "zavel-scss-eval/src/less/less_strings.hpp"
#include "zavel-scss-eval/src/less/less_values.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-value-lattice/src/color.hpp"
#include "zavel-value-lattice/src/color_names.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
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

// Tolerance for two tests below: whether an alpha counts as exactly 1, and whether the denominator
// in the mix formula is too close to zero to divide by.
constexpr double EPSILON = 2.220446049250313e-16;  // 2^-52

using Arguments = std::vector<std::string>;

// Splits a call to `name` into its arguments, and gives none when the text is not such a call or
// the count lies outside `minimum`..`maximum`, both inclusive. Callers index the result without
// checking again, so the bounds passed here must cover every index they use.
std::optional<Arguments> arguments_of(std::string_view call, std::string_view name,
                                      std::size_t minimum, std::size_t maximum) {
  auto arguments = functions::parse_whole_function_value_arguments(call, name);
  if (!arguments || arguments->size() < minimum || arguments->size() > maximum) {
    return std::nullopt;
  }
  return arguments;
}

// Appends two digits in all cases, high half first, so 10 becomes "0a" and the digits of later
// bytes stay in their columns.
void append_hex_byte(std::string& text, uint8_t byte) {
  constexpr char HEX[] = "0123456789abcdef";
  text += HEX[byte >> 4];
  text += HEX[byte & 0xF];
}

using zavel_value_lattice::color::SrgbColorWithAlpha;

// Fallback light and dark colours of contrast(). Neither sets an alpha, so both take the default
// of StaticLessColor.
constexpr StaticLessColor WHITE{.red = 255, .green = 255, .blue = 255};
constexpr StaticLessColor BLACK{};

// Rounds halves away from zero, so 127.5 becomes 128. The clamp comes before the cast because
// converting a double outside 0..255 to uint8_t is undefined.
uint8_t round_channel(double channel) {
  return static_cast<uint8_t>(std::clamp(std::round(channel), 0.0, 255.0));
}

// Limits the range but keeps the fraction, unlike round_channel.
double clamp_channel(double channel) { return std::clamp(channel, 0.0, 255.0); }

// Widens the parsed channels to double for the arithmetic; a colour written without an alpha
// counts as opaque.
StaticLessColor less_color_of(const SrgbColorWithAlpha& color) {
  return StaticLessColor{.red = double(color.color.red),
                         .green = double(color.color.green),
                         .blue = double(color.color.blue),
                         .alpha = color.alpha.value_or(1.0)};
}

// The channels and alpha of an rgb() or rgba() call, each a plain number;
// none when any is missing, has a unit or lies outside its range.
std::optional<StaticLessColor> parse_plain_rgb_call(std::string_view text) {
  // Both names take the same path afterwards, so rgb() may carry an alpha and rgba() may leave it
  // out.
  auto inner = functions::parse_whole_function_value_inner(text, "rgb");
  if (!inner) inner = functions::parse_whole_function_value_inner(text, "rgba");
  if (!inner) return std::nullopt;
  const auto arguments = functions::split_top_level_value_arguments(*inner);
  if (!arguments || arguments->size() < 3 || arguments->size() > 4) return std::nullopt;
  // The fourth slot starts at 1, so a call with three arguments comes out opaque.
  std::array<double, 4> values{0, 0, 0, 1};
  for (std::size_t at = 0; at < arguments->size(); ++at) {
    const auto value = number::parse_numeric_value_with_unit((*arguments)[at]);
    // The fourth argument is the alpha and may reach 1, the first three may reach 255. Anything
    // beyond is refused rather than clamped: rgb(300, 0, 0) gives none here.
    const double maximum = at == 3 ? 1 : 255;
    if (!value || !value->unit.empty() || !std::isfinite(value->value) || value->value < 0 ||
        value->value > maximum) {
      return std::nullopt;
    }
    values[at] = value->value;
  }
  return StaticLessColor{
      .red = values[0], .green = values[1], .blue = values[2], .alpha = values[3]};
}

// Looks at the three colour channels only. A fractional alpha does not count, because the
// hex-or-rgba formatter can print it without rounding a channel.
bool has_integral_channels(const StaticLessColor& color) {
  return std::ranges::all_of(std::array{color.red, color.green, color.blue},
                             [](double channel) { return channel == std::trunc(channel); });
}

// The shortest text that reads back as exactly `channel`.
std::string exact_number_text(double channel) {
  // The fixed format without a precision gives the fewest digits that round-trip and never an
  // exponent, and std::to_chars ignores the locale, so the decimal sign is always a point.
  std::array<char, 64> buffer{};
  const auto written = std::to_chars(buffer.data(), buffer.data() + buffer.size(), channel,
                                     std::chars_format::fixed);
  // std::to_chars writes no terminating zero, so the end of the text has to come from
  // `written.ptr`.
  return std::string(buffer.data(), written.ptr);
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
  // A bare number is not scaled: "0.5" and "50%" both give 0.5, but "50" gives 50. Range checks or
  // clamping are left to the caller.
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

// Inverse of color_from_hsl. It expects channels in 0..255 and works on them unrounded. For (255,
// 0, 51) the maximum is 1 and the minimum 0, which gives lightness 0.5, saturation 1 and hue 348.
Hsl hsl_of(const StaticLessColor& color) {
  const double r = color.red / 255.0;
  const double g = color.green / 255.0;
  const double b = color.blue / 255.0;
  const double max = std::max({r, g, b});
  const double min = std::min({r, g, b});
  const double lightness = (max + min) / 2;
  const double d = max - min;
  // Greys have no hue, and the divisions by `d` below would fail, so they leave early with hue 0.
  // A later absolute saturate() on a grey therefore tints it towards red.
  if (d == 0) return Hsl{.hue = 0, .saturation = 0, .lightness = lightness};
  // Neither divisor can be zero here: `d` is positive, so the minimum is below 1 and the maximum
  // above 0.
  const double saturation = lightness > 0.5 ? d / (2 - max - min) : d / (max + min);
  double sixths = 0;
  if (max == r) {
    // Red is the largest channel, so the hue lies around 0 and goes negative when blue exceeds
    // green. Adding 6 moves it into the last sixth: (255, 0, 51) gives -0.2 + 6 = 5.8, which is
    // 348 degrees.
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
  // One step is enough to wrap, since the callers pass a turn in 0..1 shifted by at most a third.
  if (hue < 0) hue += 1;
  if (hue > 1) hue -= 1;
  // The channel rises from `low` to `high` over the first sixth of the turn, stays high until a
  // half, falls back until two thirds and is `low` for the rest.
  if (hue * 6 < 1) return low + (high - low) * hue * 6;
  if (hue * 2 < 1) return high;
  if (hue * 3 < 2) return low + (high - low) * (2.0 / 3 - hue) * 6;
  return low;
}

// The colour of hue `hue` (degrees), saturation and lightness (fractions,
// clamped to 0..1) and `alpha`, its channels unrounded as the compiler
// computes them; none when a channel is not finite.
std::optional<StaticLessColor> color_from_hsl(double hue, double saturation, double lightness,
                                              double alpha) {
  if (!std::isfinite(hue) || !std::isfinite(saturation) || !std::isfinite(lightness)) {
    return std::nullopt;
  }
  // std::fmod keeps the sign of its first operand, so a hue spun below zero needs one more turn:
  // -30 becomes -1/12, then 11/12, which is 330 degrees.
  double turns = std::fmod(hue, 360.0) / 360;
  if (turns < 0) turns += 1;
  const double s = std::clamp(saturation, 0.0, 1.0);
  const double l = std::clamp(lightness, 0.0, 1.0);
  // `high` and `low` are the largest and smallest channel as fractions, with the lightness halfway
  // between them. Saturation 0.5 and lightness 0.55 give 0.775 and 0.325, or 197.625 and 82.875 on
  // the 0..255 scale.
  const double high = l <= 0.5 ? l * (s + 1) : l + s - l * s;
  const double low = l * 2 - high;
  // The three channels read the same curve a third of a turn apart. The alpha passes through
  // unchecked, and the formatters clamp it.
  return StaticLessColor{.red = hsl_channel(turns + 1.0 / 3, low, high) * 255,
                         .green = hsl_channel(turns, low, high) * 255,
                         .blue = hsl_channel(turns - 1.0 / 3, low, high) * 255,
                         .alpha = alpha};
}

// An hsl() call of three arguments or an hsla() call of four, comma
// separated, read as the compiler reads them: the hue in degrees (no unit or
// "deg"), the others a percentage or a plain fraction, each clamped to
// 0..1 (so "50" is full), the channels kept unrounded.
std::optional<StaticLessColor> parse_hsl_call(std::string_view text) {
  auto arguments = functions::parse_whole_function_value_arguments(text, "hsl");
  // The name fixes the count: hsl() with four arguments and hsla() with three both give none.
  std::size_t count = 3;
  if (!arguments) {
    arguments = functions::parse_whole_function_value_arguments(text, "hsla");
    count = 4;
  }
  if (!arguments || arguments->size() != count) return std::nullopt;
  const auto hue = parse_static_less_angle_degrees((*arguments)[0]);
  const auto saturation = parse_fraction((*arguments)[1]);
  const auto lightness = parse_fraction((*arguments)[2]);
  const auto alpha = count == 4 ? parse_fraction((*arguments)[3]) : 1.0;
  // The alpha needs its own finiteness test because color_from_hsl checks only the three HSL
  // values.
  if (!hue || !saturation || !lightness || !alpha || !std::isfinite(*alpha)) return std::nullopt;
  return color_from_hsl(*hue, *saturation, *lightness, std::clamp(*alpha, 0.0, 1.0));
}

// Undoes the sRGB transfer curve for one 0..255 channel and returns linear light in 0..1. The
// straight segment near black covers whole channels up to 10, since 10 / 255 is about 0.0392.
double linearised(double channel) {
  const double c = channel / 255.0;
  return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
}

// Weighted sum of linear light, 0 for black and about 1 for white. The alpha is not used, so a
// caller that wants it must multiply it in.
double luma_of(const StaticLessColor& color) {
  return 0.2126 * linearised(color.red) + 0.7152 * linearised(color.green) +
         0.0722 * linearised(color.blue);
}

std::string percent_text(double value) { return format_static_less_channel_number(value) + "%"; }

// One colour argument, read and answered by `answer`.
template <class Answer>
std::optional<std::string> with_one_color(std::string_view call, std::string_view name,
                                          Answer answer) {
  const auto arguments = arguments_of(call, name, 1, 1);
  if (!arguments) return std::nullopt;
  const auto color = parse_static_less_color_argument(arguments->front());
  if (!color) return std::nullopt;
  return answer(*color);
}

// The colour an alpha or HSL operation changes; none for an hsl() or hsla()
// call, since the compiler prints the changed colour back in that form
// ("hsl(120, 50%, 55%)"), which is not written here.
std::optional<StaticLessColor> parse_changed_color(std::string_view text) {
  if (parse_hsl_call(text)) return std::nullopt;
  return parse_static_less_color_argument(text);
}

// An alpha operation: the new alpha (clamped to 0..1 afterwards) from the
// colour's alpha, the amount as a fraction and the relative flag.
template <class Alpha>
std::optional<std::string> with_new_alpha(std::string_view call, std::string_view name,
                                          Alpha new_alpha) {
  // Accepts the optional third argument for every alpha operation, including those whose lambda
  // ignores the flag.
  const auto arguments = parse_static_less_color_transform_arguments(call, name);
  if (!arguments) return std::nullopt;
  const auto color = parse_changed_color(arguments->color);
  const auto amount = parse_amount(arguments->amount);
  if (!color || !amount) return std::nullopt;
  // The compiler rebuilds the colour from its HSL channels, which moves an
  // unrounded channel by a rounding error (a mixed 127.5 prints as 127).
  const Hsl hsl = hsl_of(*color);
  // The amount arrives as a number of percent, so "50" and "50%" both reach the lambda as 0.5. The
  // clamp covers lambdas that return the amount as it is: an amount of 150 gives alpha 1.
  return format_static_less_color_from_hsl_channels(
      hsl.hue, hsl.saturation, hsl.lightness,
      std::clamp(new_alpha(color->alpha, *amount / 100, arguments->relative), 0.0, 1.0));
}

// An HSL operation: `change` edits the channels with the amount and the
// relative flag.
template <class Change>
std::optional<std::string> with_new_hsl(std::string_view call, std::string_view name,
                                        Change change) {
  const auto arguments = parse_static_less_color_transform_arguments(call, name);
  if (!arguments) return std::nullopt;
  const auto color = parse_changed_color(arguments->color);
  const auto amount = parse_amount(arguments->amount);
  if (!color || !amount) return std::nullopt;
  Hsl hsl = hsl_of(*color);
  // `change` edits the local copy in place; the alpha below is the one the colour came with.
  change(hsl, *amount, arguments->relative);
  return format_static_less_color_from_hsl_channels(hsl.hue, hsl.saturation, hsl.lightness,
                                                    color->alpha);
}

// The fraction `channel` moved by `amount` percent (of itself when
// relative), `sign` giving the direction, clamped to 0..1.
double shifted_fraction(double channel, double amount, bool relative, double sign) {
  // With a channel of 0.4 and an amount of 10 upwards, the relative form adds 0.04 and gives 0.44,
  // while the absolute form adds 0.1 and gives 0.5.
  const double change = relative ? channel * amount / 100 : amount / 100;
  return std::clamp(channel + sign * change, 0.0, 1.0);
}

// Shared body of the blend functions. The first argument is the backdrop and the second the source
// laid over it; `blend` sees one channel of each as a fraction and knows nothing of alpha.
template <class Blend>
std::optional<std::string> blended(std::string_view call, std::string_view name, Blend blend) {
  const auto arguments = arguments_of(call, name, 2, 2);
  if (!arguments) return std::nullopt;
  const auto backdrop = parse_static_less_color_argument((*arguments)[0]);
  const auto source = parse_static_less_color_argument((*arguments)[1]);
  if (!backdrop || !source) return std::nullopt;
  const double ab = backdrop->alpha;
  const double as = source->alpha;
  // Alpha of the source laid over the backdrop: 0.5 over an opaque backdrop gives 0.5 + 1 * 0.5 =
  // 1.
  const double ar = as + ab * (1 - as);
  const auto channel = [&](double backdrop_channel, double source_channel) {
    const double cb = backdrop_channel / 255;
    const double cs = source_channel / 255;
    double cr = blend(cb, cs);
    // Weights the blended channel by both alphas. With two opaque colours it reduces to `cr`
    // itself; with a half-transparent source over an opaque backdrop it gives the midpoint of `cb`
    // and `cr`. When both colours are fully transparent `ar` is 0, and the test avoids dividing by
    // it.
    if (ar > 0) cr = (as * cs + ab * (cb - as * (cb + cs - cr))) / ar;
    return cr * 255;
  };
  return format_static_less_unrounded_color(
      StaticLessColor{.red = channel(backdrop->red, source->red),
                      .green = channel(backdrop->green, source->green),
                      .blue = channel(backdrop->blue, source->blue),
                      .alpha = ar});
}

}  // namespace

// Common entry for colour arguments. The readers run in a fixed order, and the first that accepts
// the text decides the result.
std::optional<StaticLessColor> parse_static_less_color_argument(std::string_view text) {
  if (const auto color = color::parse_static_srgb_color_with_alpha(text)) {
    return less_color_of(*color);
  }
  // Comes before the general rgb() reader at the end so that fractions survive: rgb(127.5, 0, 0),
  // as printed by an inner operation, keeps its 127.5.
  if (auto color = parse_plain_rgb_call(text)) return color;
  if (auto color = parse_hsl_call(text)) return color;
  // The other rgb() forms (space-separated, a percentage alpha) only with
  // integral channels.
  auto inner = functions::parse_whole_function_value_inner(text, "rgb");
  if (!inner) inner = functions::parse_whole_function_value_inner(text, "rgba");
  if (!inner) return std::nullopt;
  const auto list = color::split_static_color_channels_with_optional_alpha(*inner);
  const bool integral =
      list && std::ranges::all_of(list->channels, [](std::string_view channel) {
        const auto value = number::parse_numeric_value_with_unit(channel);
        // Percentage channels fail here as well, since a unit of "%" is not empty.
        return value && value->unit.empty() && value->value == std::trunc(value->value);
      });
  if (!integral) return std::nullopt;
  const auto color = color::parse_static_rgb_function_color_with_alpha(text);
  if (!color) return std::nullopt;
  return less_color_of(*color);
}

// Final form of a colour, with each channel rounded to a byte: opaque (255, 0, 0) prints as
// "#ff0000", and any other alpha switches to rgba() with decimal channels.
std::string format_static_less_color(StaticLessColor color) {
  const double alpha = std::clamp(color.alpha, 0.0, 1.0);
  const std::array<uint8_t, 3> bytes{round_channel(color.red), round_channel(color.green),
                                     round_channel(color.blue)};
  // Compares with a tolerance because an alpha that went through blend or mix arithmetic can miss
  // 1 by a rounding error.
  if (std::abs(alpha - 1) < EPSILON) {
    std::string text = "#";
    for (const uint8_t byte : bytes) append_hex_byte(text, byte);
    return text;
  }
  return "rgba(" + std::to_string(bytes[0]) + ", " + std::to_string(bytes[1]) + ", " +
         std::to_string(bytes[2]) + ", " + format_static_less_channel_number(alpha) + ")";
}

// Form used for results that another operation may read. Whole channels print in the final form at
// once; otherwise each channel is written in full, such as "rgb(127.5, 0, 0)".
std::string format_static_less_unrounded_color(StaticLessColor color) {
  // Clamping comes before the integral test, so a channel pushed past the end, such as 255.3,
  // becomes 255 and still prints as hex. It also keeps the text inside the range
  // parse_plain_rgb_call accepts.
  color.red = clamp_channel(color.red);
  color.green = clamp_channel(color.green);
  color.blue = clamp_channel(color.blue);
  if (has_integral_channels(color)) return format_static_less_color(color);
  const double alpha = std::clamp(color.alpha, 0.0, 1.0);
  const bool opaque = std::abs(alpha - 1) < EPSILON;
  std::string text = opaque ? "rgb(" : "rgba(";
  text += exact_number_text(color.red) + ", " + exact_number_text(color.green) + ", " +
          exact_number_text(color.blue);
  if (!opaque) text += ", " + exact_number_text(alpha);
  return text + ")";
}

// Turns the output of format_static_less_unrounded_color into bytes: "rgb(127.5, 0, 0)" gives
// "#800000". Text with whole channels gives none, which leaves an ordinary rgb(1, 2, 3) alone.
std::optional<std::string> round_static_less_unrounded_color(std::string_view call) {
  const auto color = parse_plain_rgb_call(call);
  if (!color || has_integral_channels(*color)) return std::nullopt;
  return format_static_less_color(*color);
}

// Takes the hue in degrees, at any size or sign, and the others as fractions. The result keeps its
// fractional channels, so it can feed a further operation.
std::optional<std::string> format_static_less_color_from_hsl_channels(double hue, double saturation,
                                                                      double lightness,
                                                                      double alpha) {
  const auto color = color_from_hsl(hue, saturation, lightness, alpha);
  if (!color) return std::nullopt;
  return format_static_less_unrounded_color(*color);
}

// Mixes two colours, `weight` being the share of `first` in percent. Channels are weighted by
// alpha as well, while the resulting alpha follows `weight` alone. At weight 50 with alphas 1 and
// 0.5, `t` goes from 0 to 0.5, so the first colour supplies 0.75 of each channel and the alpha is
// 0.75.
std::string format_static_less_mixed_color(StaticLessColor first, StaticLessColor second,
                                           double weight) {
  const double p = weight / 100;
  const double a1 = first.alpha;
  const double a2 = second.alpha;
  double t = 2 * p - 1;
  const double denominator = t * (a1 - a2) + 1;
  // The denominator reaches zero when the colour holding the full weight is transparent and the
  // other opaque, such as weight 100 with alphas 0 and 1. `t` then stays at 1 and the first
  // colour's channels are taken whole.
  if (std::abs(denominator) >= EPSILON) t = (t + (a1 - a2)) / denominator;
  const double w1 = (t + 1) / 2;
  const double w2 = 1 - w1;
  const auto channel = [&](double left, double right) { return w1 * left + w2 * right; };
  return format_static_less_unrounded_color(
      StaticLessColor{.red = channel(first.red, second.red),
                      .green = channel(first.green, second.green),
                      .blue = channel(first.blue, second.blue),
                      .alpha = p * a1 + (1 - p) * a2});
}

std::optional<double> parse_static_less_angle_degrees(std::string_view text) {
  const auto angle = number::parse_numeric_value_with_unit(text);
  if (!angle) return std::nullopt;
  // The compiler adds the bare number whatever its unit, so a hue in any
  // other unit is left to it rather than converted.
  const CssKeywordText unit(angle->unit);
  if (unit.equals("") || unit.equals("deg")) return angle->value;
  return std::nullopt;
}

// Splits the shared form (colour, amount, optional "relative"). Both values stay as text, because
// the callers read them with different rules.
std::optional<StaticLessColorTransformArguments>
parse_static_less_color_transform_arguments(std::string_view call, std::string_view function_name) {
  auto arguments = arguments_of(call, function_name, 2, 3);
  if (!arguments) return std::nullopt;
  const bool relative = arguments->size() == 3;
  // A third argument must be this keyword; anything else refuses the call rather than being
  // ignored.
  if (relative && !CssKeywordText((*arguments)[2]).equals("relative")) return std::nullopt;
  return StaticLessColorTransformArguments{.color = std::move((*arguments)[0]),
                                           .amount = std::move((*arguments)[1]),
                                           .relative = relative};
}

// Converts hue, saturation and value to RGB. Unlike the HSL reader it refuses fractions outside
// 0..1 instead of clamping them, so a plain "50" gives none, and so does a negative hue.
std::optional<std::string> parse_static_less_hsv_color(std::string_view hue,
                                                       std::string_view saturation,
                                                       std::string_view value,
                                                       std::string_view alpha) {
  const auto degrees = parse_static_less_angle_degrees(hue);
  const auto s = parse_fraction(saturation);
  const auto v = parse_fraction(value);
  const auto a = parse_fraction(alpha);
  const auto in_unit_interval = [](std::optional<double> x) { return x && *x >= 0 && *x <= 1; };
  if (!degrees || *degrees < 0 || !in_unit_interval(s) || !in_unit_interval(v) ||
      !in_unit_interval(a)) {
    return std::nullopt;
  }
  // Hue in sixths of a turn: `i` picks the sector and `f` the position inside it. Hue 90 with full
  // saturation and value gives h = 1.5, i = 1, f = 0.5, hence row 1 with (0.5, 1, 0), printed as
  // "rgb(127.5, 255, 0)".
  const double h = std::fmod(*degrees, 360.0) / 60;
  // The hue is not negative at this point, so the index stays within 0..5, the rows of the table
  // below.
  const int i = static_cast<int>(std::floor(h)) % 6;
  const double f = h - i;
  const double p = *v * (1 - *s);
  const double q = *v * (1 - f * *s);
  const double t = *v * (1 - (1 - f) * *s);
  const double channels[6][3] = {{*v, t, p}, {q, *v, p}, {p, *v, t},
                                 {p, q, *v}, {t, p, *v}, {*v, p, q}};
  return format_static_less_unrounded_color(StaticLessColor{.red = channels[i][0] * 255,
                                                            .green = channels[i][1] * 255,
                                                            .blue = channels[i][2] * 255,
                                                            .alpha = *a});
}

// Mixes `base_color` into the colour argument. The base goes first, so the amount is the share of
// the base: 20% of white over black gives channels of about 51. The amount is required here, while
// mix() has a default.
std::optional<std::string> parse_static_less_tone_mix_value(std::string_view call,
                                                            std::string_view function_name,
                                                            std::string_view base_color) {
  const auto arguments = arguments_of(call, function_name, 2, 2);
  if (!arguments) return std::nullopt;
  const auto base = parse_static_less_color_argument(base_color);
  const auto color = parse_static_less_color_argument((*arguments)[0]);
  const auto weight = parse_amount((*arguments)[1]);
  if (!base || !color || !weight) return std::nullopt;
  return format_static_less_mixed_color(*base, *color, *weight);
}

// Hands the formatter the channel as a double, so a fraction left by an inner operation is not
// rounded to a byte first.
std::optional<std::string> parse_static_less_red_value(std::string_view call) {
  return with_one_color(call, "red", [](const StaticLessColor& c) {
    return std::optional(format_static_less_number(c.red));
  });
}

std::optional<std::string> parse_static_less_green_value(std::string_view call) {
  return with_one_color(call, "green", [](const StaticLessColor& c) {
    return std::optional(format_static_less_number(c.green));
  });
}

std::optional<std::string> parse_static_less_blue_value(std::string_view call) {
  return with_one_color(call, "blue", [](const StaticLessColor& c) {
    return std::optional(format_static_less_number(c.blue));
  });
}

std::optional<std::string> parse_static_less_alpha_value(std::string_view call) {
  return with_one_color(call, "alpha", [](const StaticLessColor& c) {
    return std::optional(format_static_less_number(c.alpha));
  });
}

std::optional<std::string> parse_static_less_hue_value(std::string_view call) {
  return with_one_color(call, "hue", [](const StaticLessColor& c) {
    return std::optional(format_static_less_channel_number(hsl_of(c).hue));
  });
}

std::optional<std::string> parse_static_less_saturation_value(std::string_view call) {
  return with_one_color(call, "saturation", [](const StaticLessColor& c) {
    return std::optional(percent_text(hsl_of(c).saturation * 100));
  });
}

std::optional<std::string> parse_static_less_lightness_value(std::string_view call) {
  return with_one_color(call, "lightness", [](const StaticLessColor& c) {
    return std::optional(percent_text(hsl_of(c).lightness * 100));
  });
}

// HSL and HSV share the same hue, so the HSL conversion serves here too.
std::optional<std::string> parse_static_less_hsvhue_value(std::string_view call) {
  return with_one_color(call, "hsvhue", [](const StaticLessColor& c) {
    return std::optional(format_static_less_channel_number(hsl_of(c).hue));
  });
}

std::optional<std::string> parse_static_less_hsvsaturation_value(std::string_view call) {
  return with_one_color(call, "hsvsaturation", [](const StaticLessColor& c) {
    const double max = std::max({c.red, c.green, c.blue}) / 255.0;
    const double min = std::min({c.red, c.green, c.blue}) / 255.0;
    // Black has a maximum of 0 and would divide by it, so its saturation is defined as 0.
    return std::optional(percent_text(max == 0 ? 0 : (max - min) / max * 100));
  });
}

std::optional<std::string> parse_static_less_hsvvalue_value(std::string_view call) {
  return with_one_color(call, "hsvvalue", [](const StaticLessColor& c) {
    return std::optional(percent_text(std::max({c.red, c.green, c.blue}) / 255.0 * 100));
  });
}

// Works on linear light and scales by alpha. Grey 128 gives about 21.6%, against about 50.2% from
// the unlinearised sum in the luminance function.
std::optional<std::string> parse_static_less_luma_value(std::string_view call) {
  return with_one_color(call, "luma", [](const StaticLessColor& c) {
    return std::optional(percent_text(c.alpha * luma_of(c) * 100));
  });
}

// Applies the same weights to the channels as stored, without undoing the transfer curve.
std::optional<std::string> parse_static_less_luminance_value(std::string_view call) {
  return with_one_color(call, "luminance", [](const StaticLessColor& c) {
    const double sum = 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
    return std::optional(percent_text(c.alpha * (sum / 255) * 100));
  });
}

// Passes a fixed alpha of "1", so both HSV forms share one range check and one conversion.
std::optional<std::string> parse_static_less_hsv_value(std::string_view call) {
  const auto arguments = arguments_of(call, "hsv", 3, 3);
  if (!arguments) return std::nullopt;
  return parse_static_less_hsv_color((*arguments)[0], (*arguments)[1], (*arguments)[2], "1");
}

std::optional<std::string> parse_static_less_hsva_value(std::string_view call) {
  const auto arguments = arguments_of(call, "hsva", 4, 4);
  if (!arguments) return std::nullopt;
  return parse_static_less_hsv_color((*arguments)[0], (*arguments)[1], (*arguments)[2],
                                     (*arguments)[3]);
}

// Writes the alpha byte first, then red, green and blue. Half-transparent red gives 0.5 * 255 =
// 127.5, rounded to 128, hence "#80ff0000".
std::optional<std::string> parse_static_less_argb_value(std::string_view call) {
  return with_one_color(call, "argb", [](const StaticLessColor& c) {
    std::string text = "#";
    append_hex_byte(text, round_channel(std::clamp(c.alpha, 0.0, 1.0) * 255));
    for (const double channel : {c.red, c.green, c.blue}) {
      append_hex_byte(text, round_channel(channel));
    }
    return std::optional(std::move(text));
  });
}

std::optional<std::string> parse_static_less_color_value(std::string_view call) {
  const auto arguments = arguments_of(call, "color", 1, 1);
  if (!arguments) return std::nullopt;
  const std::string& argument = arguments->front();
  if (const auto quoted = less_strings::static_less_quoted_string(argument)) {
    const std::string_view content = quoted->content;
    const bool is_hex =
        content.starts_with('#') && std::all_of(content.begin() + 1, content.end(), [](char byte) {
          return std::isxdigit(static_cast<unsigned char>(byte));
        });
    // The sizes include the "#", so 3, 4, 6 or 8 digits pass. Such a string comes back exactly as
    // written, without changing its case or expanding short forms.
    if (is_hex && (content.size() == 4 || content.size() == 5 || content.size() == 7 ||
                   content.size() == 9)) {
      return quoted->content;
    }
    const auto named = zavel_value_lattice::color_names::parse_basic_named_srgb_color(content);
    if (!named) return std::nullopt;
    return format_static_less_color(
        less_color_of(SrgbColorWithAlpha{.color = *named, .alpha = std::nullopt}));
  }
  const auto color = parse_static_less_color_argument(argument);
  if (!color) return std::nullopt;
  return format_static_less_unrounded_color(*color);
}

// Replaces the alpha outright: neither the old alpha nor the relative flag has any effect.
std::optional<std::string> parse_static_less_fade_value(std::string_view call) {
  return with_new_alpha(call, "fade", [](double, double fraction, bool) { return fraction; });
}

// From alpha 0.5, an amount of 20% gives 0.7, or 0.6 when relative, since the step is then a fifth
// of the current alpha.
std::optional<std::string> parse_static_less_fadein_value(std::string_view call) {
  return with_new_alpha(call, "fadein", [](double alpha, double fraction, bool relative) {
    return std::clamp(alpha + fraction * (relative ? alpha : 1), 0.0, 1.0);
  });
}

// Mirror of fadein: from alpha 0.5, 20% gives 0.3, or 0.4 when relative. A relative step cannot
// change an alpha of 0.
std::optional<std::string> parse_static_less_fadeout_value(std::string_view call) {
  return with_new_alpha(call, "fadeout", [](double alpha, double fraction, bool relative) {
    return std::clamp(alpha - fraction * (relative ? alpha : 1), 0.0, 1.0);
  });
}

std::optional<std::string> parse_static_less_lighten_value(std::string_view call) {
  return with_new_hsl(call, "lighten", [](Hsl& hsl, double amount, bool relative) {
    hsl.lightness = shifted_fraction(hsl.lightness, amount, relative, 1);
  });
}

std::optional<std::string> parse_static_less_darken_value(std::string_view call) {
  return with_new_hsl(call, "darken", [](Hsl& hsl, double amount, bool relative) {
    hsl.lightness = shifted_fraction(hsl.lightness, amount, relative, -1);
  });
}

// A relative change leaves a grey as it is, because its saturation of 0 scales to 0; an absolute
// one gives it the red hue that hsl_of reports for greys.
std::optional<std::string> parse_static_less_saturate_value(std::string_view call) {
  return with_new_hsl(call, "saturate", [](Hsl& hsl, double amount, bool relative) {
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
  const auto color = parse_changed_color((*arguments)[0]);
  const auto angle = parse_static_less_angle_degrees((*arguments)[1]);
  if (!color || !angle) return std::nullopt;
  const Hsl hsl = hsl_of(*color);
  // The sum may leave 0..360 in either direction; color_from_hsl wraps it, so 350 + 20 comes out
  // as 10 degrees.
  return format_static_less_color_from_hsl_channels(hsl.hue + *angle, hsl.saturation, hsl.lightness,
                                                    color->alpha);
}

std::optional<std::string> parse_static_less_greyscale_value(std::string_view call) {
  const auto arguments = arguments_of(call, "greyscale", 1, 1);
  if (!arguments) return std::nullopt;
  const auto color = parse_changed_color(arguments->front());
  if (!color) return std::nullopt;
  const Hsl hsl = hsl_of(*color);
  // With saturation 0, `high` and `low` are equal and all three channels equal the lightness,
  // whatever the hue. Pure red has lightness 0.5 and gives 127.5 in each channel, so the result is
  // printed with its fractions.
  return format_static_less_color_from_hsl_channels(hsl.hue, 0, hsl.lightness, color->alpha);
}

std::optional<std::string> parse_static_less_mix_value(std::string_view call) {
  const auto arguments = arguments_of(call, "mix", 2, 3);
  if (!arguments) return std::nullopt;
  const auto first = parse_static_less_color_argument((*arguments)[0]);
  const auto second = parse_static_less_color_argument((*arguments)[1]);
  // Without a third argument both colours weigh the same, apart from the effect of their alphas.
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

// Picks whichever of two colours stands out against the first argument, judged by luma with alpha
// left out.
std::optional<std::string> parse_static_less_contrast_value(std::string_view call) {
  const auto arguments = arguments_of(call, "contrast", 1, 4);
  if (!arguments) return std::nullopt;
  // The compiler answers with the dark or light argument itself, which
  // prints as written ("white", "#333"); the defaults print as "#rrggbb".
  struct Choice {
    std::optional<StaticLessColor> color;
    std::string text;
  };
  // Argument `at`, or the fallback when the call is too short. An argument that cannot be read
  // leaves `color` empty, which refuses the whole call further down, even if that choice would not
  // have been picked.
  const auto choice = [&](std::size_t at, StaticLessColor fallback) {
    if (arguments->size() <= at) return Choice{fallback, format_static_less_color(fallback)};
    return Choice{parse_static_less_color_argument((*arguments)[at]), (*arguments)[at]};
  };
  const auto color = parse_static_less_color_argument((*arguments)[0]);
  Choice dark = choice(1, BLACK);
  Choice light = choice(2, WHITE);
  // The threshold is read as a fraction, so "43%" and "0.43" agree while a bare "43" means 43.
  const auto threshold = arguments->size() > 3 ? parse_fraction((*arguments)[3]) : 0.43;
  if (!color || !dark.color || !light.color || !threshold) return std::nullopt;
  // The two choices may be given in either order. The swap moves colour and text together, so the
  // printed text still belongs to the colour that was compared.
  if (luma_of(*dark.color) > luma_of(*light.color)) std::swap(dark, light);
  // A luma equal to the threshold counts as light and gets the dark text.
  return luma_of(*color) < *threshold ? light.text : dark.text;
}

// White (1) leaves the other colour unchanged and black (0) gives black.
std::optional<std::string> parse_static_less_multiply_value(std::string_view call) {
  return blended(call, "multiply", [](double cb, double cs) { return cb * cs; });
}

// Counterpart of multiply: black leaves the other colour unchanged and white gives white.
std::optional<std::string> parse_static_less_screen_value(std::string_view call) {
  return blended(call, "screen", [](double cb, double cs) { return cb + cs - cb * cs; });
}

// Multiplies over dark backdrops and screens over light ones. Backdrop 0.25 with source 0.5 gives
// 0.5 * 0.5 = 0.25; backdrop 0.75 with the same source gives 0.5 + 0.5 - 0.25 = 0.75.
std::optional<std::string> parse_static_less_overlay_value(std::string_view call) {
  return blended(call, "overlay", [](double cb, double cs) {
    const double m = 2 * cb;
    if (m <= 1) return m * cs;
    const double shifted = m - 1;
    return shifted + cs - shifted * cs;
  });
}

// A source of 0.5 makes the factor 1 - 2 * cs zero and returns the backdrop; darker sources darken
// it and lighter ones lighten it.
std::optional<std::string> parse_static_less_softlight_value(std::string_view call) {
  return blended(call, "softlight", [](double cb, double cs) {
    double e = cb;
    double d = 1;
    if (cs > 0.5) {
      e = 1;
      // The two curves meet at a backdrop of 0.25, where both give 0.5, so there is no jump
      // between them.
      d = cb > 0.25 ? std::sqrt(cb) : ((16 * cb - 12) * cb + 4) * cb;
    }
    return cb - (1 - 2 * cs) * e * (d - cb);
  });
}

// The overlay formula with the roles exchanged: here the source decides between multiplying and
// screening.
std::optional<std::string> parse_static_less_hardlight_value(std::string_view call) {
  return blended(call, "hardlight", [](double cb, double cs) {
    const double m = 2 * cs;
    if (m <= 1) return cb * m;
    const double shifted = m - 1;
    return cb + shifted - cb * shifted;
  });
}

std::optional<std::string> parse_static_less_difference_value(std::string_view call) {
  return blended(call, "difference", [](double cb, double cs) { return std::abs(cb - cs); });
}

// A black source keeps the backdrop and a white one inverts it; a source of 0.5 gives 0.5 for any
// backdrop.
std::optional<std::string> parse_static_less_exclusion_value(std::string_view call) {
  return blended(call, "exclusion", [](double cb, double cs) { return cb + cs - 2 * cb * cs; });
}

std::optional<std::string> parse_static_less_average_value(std::string_view call) {
  return blended(call, "average", [](double cb, double cs) { return (cb + cs) / 2; });
}

// Adds the channels while their sum is at most 1 and folds back beyond that: 0.7 and 0.6 sum to
// 1.3 and give 0.7.
std::optional<std::string> parse_static_less_negation_value(std::string_view call) {
  return blended(call, "negation", [](double cb, double cs) { return 1 - std::abs(cb + cs - 1); });
}

}  // namespace zavel_scss_eval::static_stylesheet::less_colors
