/*
 * Reads static CSS colour texts into sRGB bytes with an optional alpha, converts and mixes them,
 * and writes them back as rgb(), hexadecimal or a name. The function parsers share one path:
 * call_inner strips the call, a splitter cuts the channels, component parsers check their ranges,
 * and a conversion ends in round_channel. A text that is not understood, or a colour outside the
 * sRGB gamut, travels outward as an absent result. An absent alpha inside a colour means opaque, a
 * form that stored_alpha establishes. Nothing is kept between calls.
 */
#include "zavel-value-lattice/src/color.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/color_names.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/number.hpp"
#include "zavel-value-lattice/src/segments.hpp"

#include <algorithm>
#include <cassert>
#include <cmath>
#include <span>

namespace zavel_value_lattice::color {
namespace {

using zavel_syntax::keyword::CssKeywordText;

// How close to 1 an alpha may come and still be stored: closer is opaque.
constexpr double OPAQUE_TOLERANCE = 0x1p-52;

// How far a linear channel may stray outside 0..1 and still count as inside
// the sRGB gamut: the conversion matrices are rounded, so a colour on the
// gamut's edge lands a hair outside it.
constexpr double GAMUT_TOLERANCE = 0.000001;

// How close to the half between two bytes a channel on the 0..255 scale
// may come before single and double precision may round it apart: the
// single-precision error of a percentage's share of 255, with room to spare.
constexpr double HALF_TOLERANCE = 0.0001;

// Pi / 180, for std::cos and std::sin, which take radians.
constexpr double RADIANS_PER_DEGREE = 0.017453292519943295;

// Puts an alpha into the form the other functions expect: absent stands for opaque, so `/ 1`, `/
// 100%` and no alpha at all end up equal and print alike. An alpha of 0 stays a stored 0.
std::optional<double> stored_alpha(double alpha) {
  if (std::abs(alpha - 1) <= OPAQUE_TOLERANCE) return std::nullopt;
  return alpha;
}

// `scaled` (already on the 0..255 scale) rounded half away from zero and
// clamped; NaN gives 0.
uint8_t round_channel(double scaled) {
  const double rounded = std::round(scaled);
  // Both bounds are settled before the cast, because converting a double outside the range of
  // uint8_t is undefined. The test is negated since NaN fails the comparison and must take this
  // branch.
  if (!(rounded > 0)) return 0;
  if (rounded >= 255) return 255;
  return static_cast<uint8_t>(rounded);
}

// Whether a channel on the 0..255 scale lies a hair from the half between
// two bytes, but not on it (`has_rgb_channel_rounded_apart`).
bool is_a_hair_from_a_half(double scaled) {
  // The distance of the fraction from 0.5: 127.50001 gives about 0.00001 and counts, 127.6 gives
  // 0.1 and does not. 127.5 itself gives 0, as both precisions hold that value exactly.
  const double from_half = std::abs(scaled - std::floor(scaled) - 0.5);
  return from_half != 0 && from_half < HALF_TOLERANCE;
}

// Undoes the curve of encode_srgb_channel, for a channel on the 0..1 scale. The dark end is a
// straight line: 10/255, about 0.039, is divided by 12.92, while 11/255, about 0.043, goes through
// the power.
double linearize_srgb_channel(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

// The number before a final "%", when the text ends with one.
std::optional<double> parse_percent_number(std::string_view text) {
  if (text.empty() || text.back() != '%') return std::nullopt;
  return number::parse_decimal(text.substr(0, text.size() - 1));
}

// Hands absence through, so that parsers can be nested without a check in between. The comparison
// is negated as a whole, which refuses NaN along with values out of range.
std::optional<double> in_range(std::optional<double> value, double low, double high) {
  if (!value || !(*value >= low && *value <= high)) return std::nullopt;
  return value;
}

// The offset of the first code point at or after `at` that is white space
// (or not, as `white` says), or the end of the text.
std::size_t skip_while_white_space(std::string_view text, std::size_t at, bool white) {
  while (at < text.size()) {
    // Stepping by whole code points keeps the offset on a character boundary, provided `at` starts
    // on one, so cutting the text there splits no character.
    const auto code_point = zavel_syntax::utf8::decode(text, at);
    if (is_white_space(code_point.value) != white) break;
    at += code_point.length;
  }
  return at;
}

// Up to `N` runs of non-white-space characters of a text.
template <std::size_t N> struct Words {
  std::array<std::string_view, N> words;
  std::size_t count = 0;
};

// The white-space separated words of `text`; absent when there are more
// than `N`, found without reading further.
template <std::size_t N> std::optional<Words<N>> split_words(std::string_view text) {
  // The words are views into `text`, which must outlive them. Slots past `count` stay empty views.
  Words<N> result;
  for (std::size_t at = skip_while_white_space(text, 0, true); at < text.size();
       at = skip_while_white_space(text, at, true)) {
    // Tested before the write, so that one word too many ends the search instead of running past
    // the array.
    if (result.count == N) return std::nullopt;
    const std::size_t start = at;
    at = skip_while_white_space(text, at, false);
    result.words[result.count++] = text.substr(start, at - start);
  }
  return result;
}

// The space-separated channel list: three words, or five with "/" fourth.
std::optional<ColorChannelList> split_space_separated_channels(std::string_view inner) {
  const auto words = split_words<5>(inner);
  if (!words) return std::nullopt;
  // The slots may be read before the count is checked: missing words are empty views, and the
  // count tests below then drop the list.
  ColorChannelList list{.channels = {words->words[0], words->words[1], words->words[2]},
                        .alpha = std::nullopt};
  if (words->count == 3) return list;
  // The slash separates only as a word of its own: `1 2 3 / 0.5` makes five words with the slash
  // fourth. Four words, as in `1 2 3 4`, are refused.
  if (words->count != 5 || words->words[3] != "/") return std::nullopt;
  const auto alpha = parse_unit_interval_component(words->words[4]);
  if (!alpha) return std::nullopt;
  list.alpha = stored_alpha(*alpha);
  return list;
}

// The inner text of a whole call of `name`, or of `alias` when there is one.
std::optional<std::string_view> call_inner(std::string_view text, std::string_view name,
                                           std::string_view alias = {}) {
  if (auto inner = functions::parse_whole_function_value_inner(text, name)) return inner;
  // Without an alias there is one name to try, as for hwb().
  if (alias.empty()) return std::nullopt;
  return functions::parse_whole_function_value_inner(text, alias);
}

using HueConversion = std::optional<SrgbColor> (*)(double, double, double);

// hsl() and hwb(): a hue and two percentages through `convert`.
std::optional<SrgbColorWithAlpha> read_hue_function(std::optional<std::string_view> inner,
                                                    HueConversion convert) {
  // Accepting an absent text lets the callers pass on the result of call_inner unchecked.
  if (!inner) return std::nullopt;
  const auto list = split_static_color_channels_with_optional_alpha(*inner);
  if (!list) return std::nullopt;
  // The first channel must read as an angle, and the other two must carry a percent sign. They
  // reach `convert` as degrees and two fractions in 0..1.
  const auto hue = parse_hue_degrees(list->channels[0]);
  const auto first = parse_bounded_percentage(list->channels[1]);
  const auto second = parse_bounded_percentage(list->channels[2]);
  if (!hue || !first || !second) return std::nullopt;
  const auto color = convert(*hue, *first, *second);
  if (!color) return std::nullopt;
  return SrgbColorWithAlpha{.color = *color, .alpha = list->alpha};
}

// Linear-light sRGB channels, refused outside the gamut, encoded.
std::optional<SrgbColor> encode_linear_in_gamut(double red, double green, double blue) {
  const auto inside = [](double value) {
    return value >= -GAMUT_TOLERANCE && value <= 1 + GAMUT_TOLERANCE;
  };
  // A colour outside the gamut is refused, since clamping it would yield a different colour. What
  // the tolerance lets through, such as -0.0000005, is clamped by encode_srgb_channel. NaN fails
  // the comparison and is refused too.
  if (!inside(red) || !inside(green) || !inside(blue)) return std::nullopt;
  return SrgbColor{.red = encode_srgb_channel(red),
                   .green = encode_srgb_channel(green),
                   .blue = encode_srgb_channel(blue)};
}

// Gives 0 to 15, or -1 for any other byte, which must be tested before the value is added up.
int hex_digit_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  const char folded = zavel_syntax::keyword::fold_ascii(c);
  if (folded >= 'a' && folded <= 'f') return folded - 'a' + 10;
  return -1;
}

// The channels of "#" and one digit per channel (a text of 4 or 5 bytes) or
// two (7 or 9 bytes); the fourth channel, when there is one, is the alpha.
std::optional<SrgbColorWithAlpha> parse_hex_digits(std::string_view text) {
  // The caller must have checked for the `#` and for one of the four lengths. With 5 digits, for
  // instance, the loop would look for a sixth beyond the end.
  const std::size_t digits = text.size() - 1;
  const std::size_t per_channel = digits <= 4 ? 1 : 2;
  // The fourth channel starts at 255, so a text without alpha digits arrives at an alpha of 1,
  // which stored_alpha turns into absent.
  std::array<uint8_t, 4> channels{0, 0, 0, 255};
  for (std::size_t channel = 0; channel * per_channel < digits; ++channel) {
    int value = 0;
    for (std::size_t digit = 0; digit < per_channel; ++digit) {
      const int digit_value = hex_digit_value(text[1 + channel * per_channel + digit]);
      if (digit_value < 0) return std::nullopt;
      value = value * 16 + digit_value;
    }
    // A single digit stands for itself twice, which is a multiplication by 17: `a` is 10 and gives
    // 170, the byte `aa`.
    channels[channel] = static_cast<uint8_t>(per_channel == 1 ? value * 17 : value);
  }
  return SrgbColorWithAlpha{
      .color = {.red = channels[0], .green = channels[1], .blue = channels[2]},
      .alpha = stored_alpha(channels[3] / 255.0)};
}

// "#" and the channels in lower-case hexadecimal, one digit each when every
// channel's two digits agree.
std::string hex_text(std::span<const uint8_t> channels) {
  static constexpr char DIGITS[] = "0123456789abcdef";
  // A byte has two equal digits exactly when 17 divides it. One channel that does not fit forces
  // the long form on all: 170, 187, 204 give `#abc`, but 170, 187, 205 give `#aabbcd`.
  const bool doubled =
      std::all_of(channels.begin(), channels.end(), [](uint8_t c) { return c % 17 == 0; });
  std::string text = "#";
  for (const uint8_t channel : channels) {
    if (doubled) {
      text += DIGITS[channel / 17];
    } else {
      text += DIGITS[channel >> 4];
      text += DIGITS[channel & 0xF];
    }
  }
  return text;
}

// A run of white space inside a color-mix() stop, by byte offsets.
struct Run {
  std::size_t start = 0;
  std::size_t end = 0;
};

bool is_css_space(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\f' || c == '\r'; }

// Weights of two color-mix() stops and the alpha multiplier they imply;
// absent when both percentages are given and add up to zero.
struct MixWeights {
  double first = 0.5;
  double second = 0.5;
  std::optional<double> alpha_multiplier;
};

// One percentage leaves the rest up to 1 to the other stop. Two are scaled to add up to 1, and a
// sum below 1 is kept as the multiplier: 20% and 30% give weights 0.4 and 0.6 with multiplier 0.5,
// while 80% and 80% give 0.5 each without one.
std::optional<MixWeights> mix_weights(std::optional<double> first, std::optional<double> second) {
  if (!first && !second) return MixWeights{};
  if (!second) return MixWeights{.first = *first, .second = 1 - *first, .alpha_multiplier = {}};
  if (!first) return MixWeights{.first = 1 - *second, .second = *second, .alpha_multiplier = {}};
  const double sum = *first + *second;
  if (!(sum > 0)) return std::nullopt;
  MixWeights weights{.first = *first / sum, .second = *second / sum, .alpha_multiplier = {}};
  if (sum < 1) weights.alpha_multiplier = sum;
  return weights;
}

// An rgb() channel on the 0..255 scale, before rounding.
std::optional<double> parse_rgb_component_scaled(std::string_view text) {
  // `50%` and `127.5` both give 127.5. The value stays unrounded because
  // has_rgb_channel_rounded_apart needs its fraction.
  const std::string_view trimmed = trim_white_space(text);
  if (!trimmed.empty() && trimmed.back() == '%') {
    const auto percent = in_range(parse_percent_number(trimmed), 0, 100);
    if (!percent) return std::nullopt;
    return *percent / 100 * 255;
  }
  return in_range(number::parse_decimal(trimmed), 0, 255);
}

}  // namespace

std::string SrgbColor::to_css_rgb_with_alpha(std::optional<double> alpha) const {
  // std::to_string takes the byte channels as integers, so they print as numbers and not as
  // characters.
  std::string text =
      "rgb(" + std::to_string(red) + ' ' + std::to_string(green) + ' ' + std::to_string(blue);
  if (alpha) text += " / " + number::compress_number_prefix(number::format_css_number(*alpha));
  text += ')';
  return text;
}

std::optional<uint8_t> parse_rgb_component_byte(std::string_view text) {
  const std::optional<double> scaled = parse_rgb_component_scaled(text);
  if (!scaled) return std::nullopt;
  return round_channel(*scaled);
}

// Works on the channels before rounding. A text that is no rgb() call, or does not split into
// channels, gives false, and a channel that does not parse counts as not close. The alpha takes no
// part in the half test.
bool has_rgb_channel_rounded_apart(std::string_view text) {
  const auto inner = call_inner(trim_white_space(text), "rgb", "rgba");
  if (!inner) return false;
  const auto list = split_static_color_channels_with_optional_alpha(*inner);
  if (!list) return false;
  return std::ranges::any_of(list->channels, [](std::string_view channel) {
    const std::optional<double> scaled = parse_rgb_component_scaled(channel);
    return scaled && is_a_hair_from_a_half(*scaled);
  });
}

// Needs the percent sign and returns a fraction, so `25%` gives 0.25. A value above 100% is
// refused, not clamped.
std::optional<double> parse_bounded_percentage(std::string_view text) {
  const auto percent = in_range(parse_percent_number(trim_white_space(text)), 0, 100);
  if (!percent) return std::nullopt;
  return *percent / 100;
}

// Takes `0.5` and `50%` alike. Unlike parse_bounded_percentage it does not trim, so the text must
// end in the percent sign itself for it to be seen.
std::optional<double> parse_unit_interval_component(std::string_view text) {
  if (!text.empty() && text.back() == '%') {
    const auto percent = parse_percent_number(text);
    if (!percent) return std::nullopt;
    return in_range(*percent / 100, 0, 1);
  }
  return in_range(number::parse_decimal(text), 0, 1);
}

std::optional<double> parse_hue_degrees(std::string_view text) {
  struct AngleUnit {
    std::string_view name;
    double degrees;
  };
  // "grad" before "rad", which is its suffix.
  static constexpr AngleUnit UNITS[] = {
      {"deg", 1}, {"turn", 360}, {"grad", 0.9}, {"rad", 57.29577951308232}};
  // Without a known unit the whole text is read as degrees. `0.5turn` becomes 0.5 * 360 = 180, and
  // `100grad` becomes 90.
  std::string_view number = text;
  double factor = 1;
  for (const AngleUnit& unit : UNITS) {
    if (text.size() >= unit.name.size() &&
        CssKeywordText(text.substr(text.size() - unit.name.size())).equals(unit.name)) {
      number = text.substr(0, text.size() - unit.name.size());
      factor = unit.degrees;
      break;
    }
  }
  const auto value = number::parse_decimal(number);
  // The product is tested and not just the number, because a huge finite number of turns can
  // overflow when multiplied by 360.
  if (!value || !std::isfinite(*value * factor)) return std::nullopt;
  return *value * factor;
}

std::optional<ColorChannelList>
split_static_color_channels_with_optional_alpha(std::string_view inner) {
  // A single comma selects the comma syntax, where the alpha is a fourth argument and a slash is
  // refused. Without commas, the slash introduces the alpha.
  if (inner.find(',') == std::string_view::npos) return split_space_separated_channels(inner);
  if (inner.find('/') != std::string_view::npos) return std::nullopt;
  const auto arguments = split_top_level_value_arguments(inner, 0);
  if (!arguments || (arguments->size() != 3 && arguments->size() != 4)) return std::nullopt;
  ColorChannelList list{
      .channels = {(*arguments)[0].text, (*arguments)[1].text, (*arguments)[2].text},
      .alpha = std::nullopt};
  if (arguments->size() == 4) {
    const auto alpha = parse_unit_interval_component((*arguments)[3].text);
    if (!alpha) return std::nullopt;
    list.alpha = stored_alpha(*alpha);
  }
  return list;
}

std::optional<ColorChannelList>
split_ascii_space_separated_color_args_with_optional_alpha(std::string_view inner) {
  // parse_oklab_oklch_value splits through this function, so oklab() and oklch() have no comma
  // form.
  if (inner.find(',') != std::string_view::npos) return std::nullopt;
  return split_space_separated_channels(inner);
}

std::optional<SrgbColor> parse_static_hex_color(std::string_view text) {
  // Lengths 5 and 9, which carry alpha digits, are refused, so that dropping the alpha at the end
  // loses nothing.
  if (text.empty() || text[0] != '#' || (text.size() != 4 && text.size() != 7)) {
    return std::nullopt;
  }
  const auto color = parse_hex_digits(text);
  if (!color) return std::nullopt;
  return color->color;
}

std::optional<SrgbColorWithAlpha> parse_static_srgb_color_with_alpha(std::string_view text) {
  const bool hex_length =
      text.size() == 4 || text.size() == 5 || text.size() == 7 || text.size() == 9;
  // The length test also ensures that there is a first byte to look at. A `#` text of these
  // lengths with a bad digit ends here as absent, without a look at the names.
  if (hex_length && text[0] == '#') return parse_hex_digits(text);
  return parse_basic_named_static_color_with_alpha(text);
}

std::optional<SrgbColorWithAlpha> parse_basic_named_static_color_with_alpha(std::string_view text) {
  // Answered ahead of the name table, whose plain SrgbColor has no room for an alpha: black
  // channels with a stored alpha of 0.
  if (CssKeywordText(text).equals("transparent")) {
    return SrgbColorWithAlpha{.color = {}, .alpha = 0.0};
  }
  const auto color = color_names::parse_basic_named_srgb_color(text);
  if (!color) return std::nullopt;
  return SrgbColorWithAlpha{.color = *color, .alpha = std::nullopt};
}

std::optional<SrgbColorWithAlpha>
parse_static_rgb_function_color_with_alpha(std::string_view text) {
  const auto inner = call_inner(text, "rgb", "rgba");
  if (!inner) return std::nullopt;
  const auto list = split_static_color_channels_with_optional_alpha(*inner);
  if (!list) return std::nullopt;
  // Each channel is read by itself, so numbers and percentages may be mixed: `rgb(255 50% 0)`
  // gives 255, 128 and 0.
  const auto red = parse_rgb_component_byte(list->channels[0]);
  const auto green = parse_rgb_component_byte(list->channels[1]);
  const auto blue = parse_rgb_component_byte(list->channels[2]);
  if (!red || !green || !blue) return std::nullopt;
  return SrgbColorWithAlpha{.color = {.red = *red, .green = *green, .blue = *blue},
                            .alpha = list->alpha};
}

std::optional<SrgbColorWithAlpha>
parse_static_hsl_function_color_with_alpha(std::string_view text) {
  return read_hue_function(call_inner(text, "hsl", "hsla"), hsl_to_srgb);
}

std::optional<SrgbColorWithAlpha>
parse_static_hwb_function_color_with_alpha(std::string_view text) {
  return read_hue_function(call_inner(text, "hwb"), hwb_to_srgb);
}

std::optional<SrgbColorWithAlpha>
parse_static_srgb_or_function_color_with_alpha(std::string_view text) {
  // Each parser gives absent for a text it does not read, and the first success decides. A failure
  // of the last one is the failure of the whole.
  if (auto color = parse_static_srgb_color_with_alpha(text)) return color;
  if (auto color = parse_static_rgb_function_color_with_alpha(text)) return color;
  if (auto color = parse_static_hsl_function_color_with_alpha(text)) return color;
  return parse_static_hwb_function_color_with_alpha(text);
}

// Returns unrounded channels on the 0..255 scale for a hue counted in sixths of a circle. A hue of
// 30 degrees is 0.5: with saturation 1 and lightness 0.5, chroma is 1, x is 0.5 and m is 0, which
// gives 255, 127.5 and 0.
std::array<double, 3> hsl_sixths_to_srgb_channels(double sixths, double saturation,
                                                  double lightness) {
  // A hue just below 0 is raised to 6 exactly, the start of a seventh sector
  // that is the end of the sixth; a hue that is no number lands there too.
  const int sector = sixths >= 0 && sixths < 6 ? static_cast<int>(sixths) : 5;
  const double chroma = saturation * (1 - std::abs(2 * lightness - 1));
  const double x = chroma * (1 - std::abs(std::fmod(sixths, 2.0) - 1));
  const double m = lightness - chroma / 2;
  // Each row holds, for red, green and blue in turn, an index into `parts`: 0 picks the chroma, 1
  // picks x and 2 picks zero.
  static constexpr std::array<std::array<int, 3>, 6> SECTORS = {{
      {0, 1, 2},  // (C, X, 0)
      {1, 0, 2},  // (X, C, 0)
      {2, 0, 1},  // (0, C, X)
      {2, 1, 0},  // (0, X, C)
      {1, 2, 0},  // (X, 0, C)
      {0, 2, 1},  // (C, 0, X)
  }};
  const std::array<double, 3> parts = {chroma, x, 0};
  const auto channel = [&](int index) { return (m + parts[SECTORS[sector][index]]) * 255; };
  return {channel(0), channel(1), channel(2)};
}

std::optional<SrgbColor> hsl_to_srgb(double hue, double saturation, double lightness) {
  // Refused up front, because std::fmod of an infinite hue is NaN, which the sector choice would
  // still turn into a colour.
  if (!std::isfinite(hue) || !std::isfinite(saturation) || !std::isfinite(lightness)) {
    return std::nullopt;
  }
  // std::fmod keeps the sign, so 390 becomes 30 at once, but -30 stays -30 and needs the step to
  // 330.
  double reduced = std::fmod(hue, 360.0);
  if (reduced < 0) reduced += 360;
  const std::array<double, 3> channels =
      hsl_sixths_to_srgb_channels(reduced / 60, saturation, lightness);
  return SrgbColor{.red = round_channel(channels[0]),
                   .green = round_channel(channels[1]),
                   .blue = round_channel(channels[2])};
}

std::optional<SrgbColor> hwb_to_srgb(double hue, double whiteness, double blackness) {
  if (!std::isfinite(hue) || !std::isfinite(whiteness) || !std::isfinite(blackness)) {
    return std::nullopt;
  }
  // White and black leave no room for the hue here, so the result is a grey by their ratio: 60%
  // and 60% give 0.5 * 255 = 127.5, hence 128. Dividing by the sum brings them back to a total of
  // 1.
  if (whiteness + blackness >= 1) {
    const uint8_t grey = round_channel(whiteness / (whiteness + blackness) * 255);
    return SrgbColor{.red = grey, .green = grey, .blue = grey};
  }
  // The pure hue is squeezed between whiteness and blackness: hue 0 with 20% and 20% gives red 255
  // * (0.2 + 0.6) = 204, and green and blue 255 * 0.2 = 51. It is rounded to bytes before that and
  // again after, so working from unrounded channels could shift a result by one.
  const auto pure = hsl_to_srgb(hue, 1, 0.5);
  assert(pure && "a finite hue always converts");
  const auto channel = [&](uint8_t value) {
    return round_channel(255 * (whiteness + value / 255.0 * (1 - whiteness - blackness)));
  };
  return SrgbColor{
      .red = channel(pure->red), .green = channel(pure->green), .blue = channel(pure->blue)};
}

// Clamping first brings values a hair outside the gamut onto its edge. A linear 0.5 encodes to
// about 0.7354, which is 187.52 on the byte scale and so 188.
uint8_t encode_srgb_channel(double linear) {
  const double clamped = std::clamp(linear, 0.0, 1.0);
  const double encoded = clamped <= 0.0031308
                             ? 12.92 * clamped
                             : 1.055 * std::pow(clamped, 0.4166666666666667) - 0.055;
  return round_channel(encoded * 255);
}

std::optional<SrgbColor> oklab_to_srgb(double lightness, double a, double b) {
  // The first matrix gives cube roots, cubing makes them linear, and the second matrix leads to
  // linear sRGB. With `a` and `b` at 0 all three roots equal the lightness, and each row of the
  // second matrix adds up to 1, so lightness 1 gives white.
  const double l_root = lightness + 0.3963377774 * a + 0.2158037573 * b;
  const double m_root = lightness - 0.1055613458 * a - 0.0638541728 * b;
  const double s_root = lightness - 0.0894841775 * a - 1.291485548 * b;
  const double l = l_root * l_root * l_root;
  const double m = m_root * m_root * m_root;
  const double s = s_root * s_root * s_root;
  return encode_linear_in_gamut(4.0767416621 * l - 3.3077115913 * m + 0.2309699292 * s,
                                -1.2684380046 * l + 2.6097574011 * m - 0.3413193965 * s,
                                -0.0041960863 * l - 0.7034186147 * m + 1.707614701 * s);
}

std::optional<SrgbColor> display_p3_to_srgb(double red, double green, double blue) {
  // Display P3 uses the same transfer curve as sRGB, so one function linearizes both. The values
  // then pass through XYZ to linear sRGB. Pure P3 red arrives with a red above 1.2 and is refused.
  const double r = linearize_srgb_channel(red);
  const double g = linearize_srgb_channel(green);
  const double b = linearize_srgb_channel(blue);
  const double x = 0.4865709486482162 * r + 0.2656676931690931 * g + 0.1982172852343625 * b;
  const double y = 0.2289745640697488 * r + 0.6917385218365064 * g + 0.079286914093745 * b;
  const double z = 0.0451133818589026 * g + 1.043944368900976 * b;
  return encode_linear_in_gamut(
      3.2409699419045226 * x - 1.537383177570094 * y - 0.4986107602930034 * z,
      -0.9692436362808796 * x + 1.8759675015077202 * y + 0.04155505740717559 * z,
      0.05563007969699366 * x - 0.20397695888897652 * y + 1.0569715142428786 * z);
}

std::optional<double> parse_ok_lightness(std::string_view text) {
  return parse_unit_interval_component(text);
}

std::optional<std::string> parse_oklab_oklch_value(std::string_view text) {
  // The presence of `oklab` also serves as the flag that decides below how the second and third
  // channels are read.
  const auto oklab = call_inner(text, "oklab");
  const auto inner = oklab ? oklab : call_inner(text, "oklch");
  if (!inner) return std::nullopt;
  const auto list = split_ascii_space_separated_color_args_with_optional_alpha(*inner);
  if (!list) return std::nullopt;
  const auto lightness = parse_ok_lightness(list->channels[0]);
  const auto first = number::parse_decimal(list->channels[1]);
  if (!lightness || !first) return std::nullopt;
  double a = *first;
  double b = 0;
  if (oklab) {
    const auto second = number::parse_decimal(list->channels[2]);
    if (!second) return std::nullopt;
    b = *second;
  } else {
    const auto hue = parse_hue_degrees(list->channels[2]);
    if (!hue) return std::nullopt;
    const double chroma = *first;
    // Chroma and hue are polar coordinates of the same plane: hue 0 puts the whole chroma into
    // `a`, and hue 90 puts it into `b`. The conversion after this is shared.
    a = chroma * std::cos(*hue * RADIANS_PER_DEGREE);
    b = chroma * std::sin(*hue * RADIANS_PER_DEGREE);
  }
  const auto color = oklab_to_srgb(*lightness, a, b);
  if (!color) return std::nullopt;
  return color->to_css_rgb_with_alpha(list->alpha);
}

std::optional<std::string> parse_color_function_value(std::string_view text) {
  const auto inner = call_inner(text, "color");
  if (!inner || inner->find(',') != std::string_view::npos) return std::nullopt;
  const auto words = split_words<6>(*inner);
  // Four words are the colour space and three channels. Six add a slash, at index 4, and an alpha.
  if (!words || (words->count != 4 && (words->count != 6 || words->words[4] != "/"))) {
    return std::nullopt;
  }
  std::optional<double> alpha;
  if (words->count == 6) {
    const auto value = parse_unit_interval_component(words->words[5]);
    if (!value) return std::nullopt;
    alpha = stored_alpha(*value);
  }
  std::array<double, 3> channels{};
  // The channels are read before the space is looked at, so a value outside 0..1 is refused
  // whatever the space.
  for (std::size_t index = 0; index < channels.size(); ++index) {
    const auto value = parse_unit_interval_component(words->words[index + 1]);
    if (!value) return std::nullopt;
    channels[index] = *value;
  }
  const auto [red, green, blue] = channels;
  const CssKeywordText space(words->words[0]);
  // Stays empty for an unknown space, and for a display-p3 colour outside the sRGB gamut. Both
  // leave through the check after the branches.
  std::optional<SrgbColor> color;
  if (space.equals("srgb")) {
    // These channels are already encoded and need scaling alone: 0.5 gives 128 here, but 188 under
    // srgb-linear, where it passes through the curve.
    color = SrgbColor{.red = round_channel(red * 255),
                      .green = round_channel(green * 255),
                      .blue = round_channel(blue * 255)};
  } else if (space.equals("srgb-linear")) {
    color = SrgbColor{.red = encode_srgb_channel(red),
                      .green = encode_srgb_channel(green),
                      .blue = encode_srgb_channel(blue)};
  } else if (space.equals("display-p3")) {
    color = display_p3_to_srgb(red, green, blue);
  }
  if (!color) return std::nullopt;
  return color->to_css_rgb_with_alpha(alpha);
}

// Splits a stop into a colour and an optional percentage on either side, as in `30% red` or `red
// 30%`. The scan looks for white space outside quotes, parentheses and brackets, so the spaces in
// `rgb(1 2 3)` are no cutting points. The first and last runs suffice, because a percentage stands
// at one end.
std::optional<ColorMixStop> parse_static_color_mix_stop(std::string_view text) {
  const std::string_view stop = trim_white_space(text);
  std::optional<Run> first_run;
  std::optional<Run> last_run;
  char quote = 0;
  bool escaped = false;
  std::size_t parens = 0;
  std::size_t brackets = 0;
  // Bytes suffice: every character that matters here is ASCII, and no byte of
  // a multi-byte character is.
  for (std::size_t at = 0; at < stop.size(); ++at) {
    const char c = stop[at];
    if (quote != 0) {
      // A backslash inside quotes shields the next byte, so an escaped quote does not close the
      // string.
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == quote) {
        quote = 0;
      }
      continue;
    }
    if (c == '"' || c == '\'') {
      quote = c;
    } else if (c == '(') {
      ++parens;
    } else if (c == '[') {
      ++brackets;
    } else if (c == ')' || c == ']') {
      std::size_t& depth = c == ')' ? parens : brackets;
      // A closing character without its opener refuses the stop, which also keeps the unsigned
      // depth from wrapping below 0.
      if (depth == 0) return std::nullopt;
      --depth;
    } else if (is_css_space(c) && parens == 0 && brackets == 0) {
      // A space right after the last run extends it, so several in a row make one cut.
      if (last_run && last_run->end == at) {
        last_run->end = at + 1;
      } else {
        last_run = Run{.start = at, .end = at + 1};
      }
      // The first run grows with the last one until another run begins.
      if (!first_run || first_run->start == last_run->start) first_run = last_run;
    }
  }
  if (quote != 0 || parens != 0 || brackets != 0) return std::nullopt;

  std::string_view color_text = stop;
  std::optional<double> percentage;
  if (first_run) {
    const std::string_view before_first = stop.substr(0, first_run->start);
    const std::string_view after_first = stop.substr(first_run->end);
    const std::string_view before_last = stop.substr(0, last_run->start);
    const std::string_view after_last = stop.substr(last_run->end);
    // The leading percentage is tried first and takes everything after it as the colour. In `30%
    // red 40%` the colour parser therefore receives `red 40%`. Without any percentage the whole
    // stop is the colour.
    if (auto leading = parse_bounded_percentage(before_first); leading && !after_first.empty()) {
      percentage = leading;
      color_text = after_first;
    } else if (auto trailing = parse_bounded_percentage(after_last);
               trailing && !before_last.empty()) {
      percentage = trailing;
      color_text = before_last;
    }
  }
  const auto color = parse_static_srgb_or_function_color_with_alpha(color_text);
  if (!color) return std::nullopt;
  return ColorMixStop{.color = *color, .percentage = percentage};
}

SrgbColorWithAlpha mix_srgb_colors(ColorMixSpace space, SrgbColorWithAlpha first,
                                   SrgbColorWithAlpha second, double first_weight,
                                   double second_weight, std::optional<double> alpha_multiplier) {
  const double first_alpha = first.alpha.value_or(1);
  const double second_alpha = second.alpha.value_or(1);
  // Channels are weighted by alpha, so a more transparent colour lends less. Red at alpha 0.5
  // mixed half and half with opaque blue has shares 0.25 and 0.5: red is 0.25 * 255 / 0.75 = 85,
  // blue is 170, and the alpha is 0.75.
  const double first_share = first_weight * first_alpha;
  const double second_share = second_weight * second_alpha;
  const double total = first_share + second_share;
  // With both shares at zero the mix would divide zero by zero, so transparent black is returned
  // instead.
  if (total <= OPAQUE_TOLERANCE) return SrgbColorWithAlpha{.color = {}, .alpha = 0.0};
  // The multiplier lowers the alpha and leaves the channels alone: opaque stops of 20% and 30%
  // give an alpha of 0.5.
  const double alpha = std::clamp(total * alpha_multiplier.value_or(1), 0.0, 1.0);
  const auto mix = [&](uint8_t from, uint8_t to) {
    // The space decides where the average is taken. Black and white at equal weights give 127.5,
    // hence 128, on encoded bytes, while the linear average of 0.5 encodes to 188.
    if (space == ColorMixSpace::Srgb) {
      return round_channel((first_share * from + second_share * to) / total);
    }
    const double linear = (first_share * linearize_srgb_channel(from / 255.0) +
                           second_share * linearize_srgb_channel(to / 255.0)) /
                          total;
    return encode_srgb_channel(linear);
  };
  return SrgbColorWithAlpha{.color = {.red = mix(first.color.red, second.color.red),
                                      .green = mix(first.color.green, second.color.green),
                                      .blue = mix(first.color.blue, second.color.blue)},
                            .alpha = stored_alpha(alpha)};
}

std::optional<std::string> parse_color_mix_value(std::string_view text) {
  const auto inner = call_inner(text, "color-mix");
  if (!inner) return std::nullopt;
  const auto arguments = split_top_level_value_arguments(*inner, 0);
  if (!arguments || arguments->size() != 3) return std::nullopt;
  // Exactly two words are accepted, `in` and the space. A third makes split_words give up.
  const auto interpolation = split_words<2>((*arguments)[0].text);
  if (!interpolation || interpolation->count != 2 || interpolation->words[0] != "in") {
    return std::nullopt;
  }
  ColorMixSpace space = ColorMixSpace::Srgb;
  if (interpolation->words[1] == "srgb-linear") {
    space = ColorMixSpace::SrgbLinear;
  } else if (interpolation->words[1] != "srgb") {
    return std::nullopt;
  }
  const auto first = parse_static_color_mix_stop((*arguments)[1].text);
  const auto second = parse_static_color_mix_stop((*arguments)[2].text);
  if (!first || !second) return std::nullopt;
  // Absent when both stops say 0%, which leaves no ratio to mix by.
  const auto weights = mix_weights(first->percentage, second->percentage);
  if (!weights) return std::nullopt;
  const SrgbColorWithAlpha mixed =
      mix_srgb_colors(space, first->color, second->color, weights->first, weights->second,
                      weights->alpha_multiplier);
  return mixed.color.to_css_rgb_with_alpha(mixed.alpha);
}

// Looks at the function name and the first word after the parenthesis, not at the rest. True
// therefore does not promise that parse_relative_color_value can resolve the text.
bool is_relative_color_form(std::string_view text) {
  const std::string_view trimmed = trim_white_space(text);
  const std::size_t open = trimmed.find('(');
  if (open == std::string_view::npos) return false;
  const std::string_view name = trim_white_space(trimmed.substr(0, open));
  // The channel table doubles as the list of names. color() has no row there and is asked for
  // apart.
  if (!relative_color_channel_names(name) && !CssKeywordText(name).equals("color")) return false;
  const std::string_view arguments = trimmed.substr(open + 1);
  const std::size_t start = skip_while_white_space(arguments, 0, true);
  const std::size_t end = skip_while_white_space(arguments, start, false);
  return CssKeywordText(arguments.substr(start, end - start)).equals("from");
}

// Lists the channel keywords in argument order, with `alpha` last. The place of a keyword depends
// on the function: `h` is first for hsl and third for lch.
std::optional<std::array<std::string_view, 4>> relative_color_channel_names(std::string_view name) {
  struct Row {
    std::string_view name;
    std::array<std::string_view, 4> channels;
  };
  static constexpr Row ROWS[] = {
      {"rgb", {"r", "g", "b", "alpha"}},   {"rgba", {"r", "g", "b", "alpha"}},
      {"hsl", {"h", "s", "l", "alpha"}},   {"hsla", {"h", "s", "l", "alpha"}},
      {"hwb", {"h", "w", "b", "alpha"}},   {"lab", {"l", "a", "b", "alpha"}},
      {"oklab", {"l", "a", "b", "alpha"}}, {"lch", {"l", "c", "h", "alpha"}},
      {"oklch", {"l", "c", "h", "alpha"}},
  };
  const CssKeywordText wanted(trim_white_space(name));
  for (const Row& row : ROWS) {
    if (wanted.equals(row.name)) return row.channels;
  }
  return std::nullopt;
}

// The keyword picks the byte, whatever position it stands in: `rgb(from #f00 b g r)` gives 0, 0
// and 255. Other text is read as an ordinary rgb() channel.
std::optional<uint8_t> resolve_relative_srgb_channel(std::string_view text, SrgbColor origin) {
  if (text == "r") return origin.red;
  if (text == "g") return origin.green;
  if (text == "b") return origin.blue;
  return parse_rgb_component_byte(text);
}

// Has two layers of absence: the outer one means that the text cannot be read, the inner one that
// the alpha is opaque. `alpha` with an opaque origin returns a present outer value around an
// absent inner one.
std::optional<std::optional<double>>
resolve_relative_alpha_channel(std::string_view text, std::optional<double> origin_alpha) {
  if (text == "alpha") return origin_alpha;
  const auto alpha = parse_unit_interval_component(text);
  if (!alpha) return std::nullopt;
  return stored_alpha(*alpha);
}

std::optional<std::string> parse_relative_color_value(std::string_view text) {
  if (!is_relative_color_form(text)) return std::nullopt;
  const auto inner = call_inner(text, "rgb", "rgba");
  if (!inner || inner->find(',') != std::string_view::npos) return std::nullopt;
  const auto words = split_words<7>(*inner);
  // Five words are `from`, the origin and three channels. Seven add a slash, at index 5, and an
  // alpha. The origin has to be a single word, a hexadecimal colour or a name.
  if (!words || (words->count != 5 && (words->count != 7 || words->words[5] != "/")) ||
      !CssKeywordText(words->words[0]).equals("from")) {
    return std::nullopt;
  }
  const auto origin = parse_static_srgb_color_with_alpha(words->words[1]);
  if (!origin) return std::nullopt;
  const auto red = resolve_relative_srgb_channel(words->words[2], origin->color);
  const auto green = resolve_relative_srgb_channel(words->words[3], origin->color);
  const auto blue = resolve_relative_srgb_channel(words->words[4], origin->color);
  // Without a slash the origin's alpha carries over, so `#ff000080` keeps its 128/255.
  const auto alpha = words->count == 7
                         ? resolve_relative_alpha_channel(words->words[6], origin->alpha)
                         : std::optional{origin->alpha};
  // Testing `alpha` looks at the outer layer alone, so an opaque result passes.
  if (!red || !green || !blue || !alpha) return std::nullopt;
  return SrgbColor{.red = *red, .green = *green, .blue = *blue}.to_css_rgb_with_alpha(*alpha);
}

std::string shortest_static_srgb_color_text(SrgbColor color) {
  const std::array<uint8_t, 3> channels = {color.red, color.green, color.blue};
  std::string hex = hex_text(channels);
  const auto name = color_names::shortest_named_srgb_color(color);
  // A name must be strictly shorter to win: three letters beat `#f00`, but four letters tie with
  // `#00f` and the hexadecimal text stays.
  if (name && name->size() < hex.size()) return std::string(*name);
  return hex;
}

std::string shortest_static_srgb_color_with_alpha_text(SrgbColorWithAlpha color) {
  if (!color.alpha) return shortest_static_srgb_color_text(color.color);
  // The alpha becomes a fourth byte, 0.5 giving 127.5 and so 128, or `80`. It takes part in the
  // test for the short form, so that `80` forces eight digits even where the colour alone would
  // fit into three.
  const std::array<uint8_t, 4> channels = {color.color.red, color.color.green, color.color.blue,
                                           round_channel(*color.alpha * 255)};
  return hex_text(channels);
}

}  // namespace zavel_value_lattice::color
