/*
 * Checks the path of a static colour from text to bytes and back to its shortest spelling. The
 * early tests cover whole-colour readers, the channel splitter and scalar readers they need, then
 * the conversions and writers. Later ones cover the modern forms, which are lowered directly to
 * rgb() text, and the mixing and relative-colour helpers behind them. Most tests are tables of
 * input and expected answer, where an absent result means the text is refused. The last test feeds
 * deeply nested brackets to four readers.
 */
#include "zavel-value-lattice/src/color.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace zavel_value_lattice::color {
namespace {

using Color = std::optional<SrgbColorWithAlpha>;
using Text = std::optional<std::string>;

constexpr SrgbColor RED{255, 0, 0};
constexpr SrgbColor WHITE{255, 255, 255};

// Opaque colours carry no alpha, not an alpha of 1. Equality tells the two apart, so an expected
// value built with `with_alpha(color, 1)` would not match what the readers return for "#f00f".
Color opaque(SrgbColor color) { return SrgbColorWithAlpha{.color = color, .alpha = std::nullopt}; }
Color with_alpha(SrgbColor color, double alpha) {
  return SrgbColorWithAlpha{.color = color, .alpha = alpha};
}

TEST(ParseStaticSrgbColorWithAlpha, ReadsHexadecimalNamedAndTransparent) {
  struct Case {
    std::string_view text;
    Color expected;
  };
  // Short forms double each digit, the alpha included: the 8 in "#f008" becomes 88, which is 136
  // of 255, while "80" in the long form is 128. A full alpha is dropped, so "#ffff" equals "#FFF".
  // These readers do not trim: a space at either end refuses the text.
  const Case cases[] = {
      {"#FFF", opaque(WHITE)},
      {"#ff000080", with_alpha(RED, 128 / 255.0)},
      {"#f008", with_alpha(RED, 136 / 255.0)},
      {"#f00f", opaque(RED)},
      {"#ffff", opaque(WHITE)},
      {"#ffffffff", opaque(WHITE)},
      {"#0A0b0C", opaque({10, 11, 12})},
      {"#12345", std::nullopt},
      {"# fff", std::nullopt},
      {"#fff ", std::nullopt},
      {"#ggg", std::nullopt},
      {"#", std::nullopt},
      {"transparent", with_alpha({0, 0, 0}, 0)},
      {"TransParent", with_alpha({0, 0, 0}, 0)},
      {"Navy", opaque({0, 0, 128})},
      {" red", std::nullopt},
      {"currentcolor", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_static_srgb_color_with_alpha(c.text), c.expected) << c.text;
  }
  EXPECT_EQ(parse_static_hex_color("#fff"), WHITE);
  // The result type here has no room for an alpha, so a translucent hex text is refused instead of
  // losing it.
  EXPECT_EQ(parse_static_hex_color("#ff000080"), std::nullopt);
  EXPECT_EQ(parse_static_hex_color("red"), std::nullopt);
}

TEST(ParseStaticFunctionColors, ReadRgbHslAndHwb) {
  struct Case {
    std::string_view text;
    Color expected;
  };
  // Channels round half up, so 50% is 127.5 and gives 128, and out-of-range channels are refused,
  // not clamped. A slash must stand between white space and belongs to the space-separated form
  // only; the comma form takes its alpha as a fourth argument. In hsl(), 400grad is 360 degrees
  // and wraps to red, whereas 1e308turn overflows when scaled to degrees and is refused. When
  // hwb() whiteness and blackness exceed 100% together they are scaled down: 60% and 60% give
  // 60/120, a grey of 127.5, written 128.
  const Case cases[] = {
      {"rgb(255, 0, 0)", opaque(RED)},
      {"rgb(255 0 0)", opaque(RED)},
      {" RGB(100% 0% 0%) ", opaque(RED)},
      {"rgb(50% 0 255)", opaque({128, 0, 255})},
      {"rgba(255, 0, 0, 0.5)", with_alpha(RED, 0.5)},
      {"rgb(255 0 0 / 50%)", with_alpha(RED, 0.5)},
      {"rgb(255 0 0 / 1)", opaque(RED)},
      {"rgb(255 0 0 / 100%)", opaque(RED)},
      {"rgb(127.5 0 0)", opaque({128, 0, 0})},
      {"rgb(255, 0, 0 / 0.5)", std::nullopt},
      {"rgb(255 0 0/0.5)", std::nullopt},
      {"rgb(255 0 0 / 1.5)", std::nullopt},
      {"rgb(256 0 0)", std::nullopt},
      {"rgb(-1 0 0)", std::nullopt},
      {"rgb(101% 0 0)", std::nullopt},
      {"rgb(1 2)", std::nullopt},
      {"rgb(1, 2, 3, 4, 5)", std::nullopt},
      {"rgb(1 2 3 4)", std::nullopt},
      {"rgb(none 0 0)", std::nullopt},
      {"rgb(var(--r) 0 0)", std::nullopt},
      {"rgb (1 2 3)", std::nullopt},
      {"rgb(1px 2 3)", std::nullopt},
      {"hsl(120, 100%, 50%)", opaque({0, 255, 0})},
      {"hsl(120 100 50)", std::nullopt},
      {"hsl(-120deg 100% 50%)", opaque({0, 0, 255})},
      {"hsl(0.5turn 100% 50%)", opaque({0, 255, 255})},
      {"hsl(400GRAD 100% 50%)", opaque(RED)},
      {"hsl(3.141592653589793rad 100% 50%)", opaque({0, 255, 255})},
      {"hsla(0 100% 50% / .5)", with_alpha(RED, 0.5)},
      {"hsl(0 100% 50% 0.5)", std::nullopt},
      {"hsl(10% 100% 50%)", std::nullopt},
      {"hsl(1e308turn 100% 50%)", std::nullopt},
      {"hwb(0 60% 60%)", opaque({128, 128, 128})},
      {"hwb(0 0% 0%)", opaque(RED)},
      {"hwb(120 20% 20%)", opaque({51, 204, 51})},
      {"hwba(0 0% 0%)", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_static_srgb_or_function_color_with_alpha(c.text), c.expected) << c.text;
  }
}

TEST(SplitColorChannels, ShapesOfTheArgumentList) {
  struct Case {
    std::string_view inner;
    std::optional<ColorChannelList> expected;
  };
  const auto list = [](std::optional<double> alpha) {
    return ColorChannelList{.channels = {"1", "2", "3"}, .alpha = alpha};
  };
  // The channels come back as unread text, while the alpha is already a number: 50% is 0.5, and 1
  // is reported as absent. An alpha that is missing after its slash, out of range or not a number
  // refuses the whole list, as does an empty argument between commas.
  const Case cases[] = {
      {"1, 2, 3", list(std::nullopt)},
      {"1,2,3,0.5", list(0.5)},
      {" 1\t 2\n3 ", list(std::nullopt)},
      {"1 2 3 / 50%", list(0.5)},
      {"1 2 3 / 1", list(std::nullopt)},
      {"1, 2, 3 / 4", std::nullopt},
      {"1 2 3 /", std::nullopt},
      {"1 2 3 / 2", std::nullopt},
      {"1 2 3 / x", std::nullopt},
      {"1 2 3 4 5", std::nullopt},
      {"1, 2", std::nullopt},
      {"1, , 3", std::nullopt},
      {"", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(split_static_color_channels_with_optional_alpha(c.inner), c.expected) << c.inner;
  }
  EXPECT_EQ(split_ascii_space_separated_color_args_with_optional_alpha("1 2 3"),
            list(std::nullopt));
  EXPECT_EQ(split_ascii_space_separated_color_args_with_optional_alpha("1, 2, 3"), std::nullopt);
}

TEST(ScalarReaders, RangesUnitsAndPercentages) {
  // Percentages are taken of 255 before rounding. This reader accepts surrounding white space.
  EXPECT_EQ(parse_rgb_component_byte(" 50% "), 128);
  EXPECT_EQ(parse_rgb_component_byte("0.4"), 0);
  EXPECT_EQ(parse_rgb_component_byte("254.5"), 255);
  EXPECT_EQ(parse_rgb_component_byte("50%%"), std::nullopt);
  // A hair from a half single precision rounds up and double down; on the
  // half both round up.
  EXPECT_TRUE(has_rgb_channel_rounded_apart(" rgb(67.2549019608%, 66.862745098%, 91.9607843137%)"));
  EXPECT_TRUE(has_rgb_channel_rounded_apart("rgba(170.49999 0 0 / 50%)"));
  // Neither text qualifies. In the first, 170.5 and 50% (127.5) lie exactly on a half and 127.4 is
  // well away from one. The second has a percentage that would count in rgb(), where it is about
  // 170.4999999999, but its function is hsl().
  EXPECT_FALSE(has_rgb_channel_rounded_apart("rgb(170.5, 127.4, 50%)"));
  EXPECT_FALSE(has_rgb_channel_rounded_apart("hsl(0 0% 66.862745098%)"));
  EXPECT_EQ(parse_bounded_percentage(" 25% "), 0.25);
  EXPECT_EQ(parse_bounded_percentage("25"), std::nullopt);
  // Unlike `parse_bounded_percentage`, this reader takes plain numbers as well as percentages, and
  // it does not trim.
  EXPECT_EQ(parse_unit_interval_component("40%"), 0.4);
  EXPECT_EQ(parse_unit_interval_component(".4"), 0.4);
  EXPECT_EQ(parse_unit_interval_component(" .4"), std::nullopt);
  EXPECT_EQ(parse_unit_interval_component("101%"), std::nullopt);
  struct Case {
    std::string_view text;
    std::optional<double> degrees;
  };
  // A bare number is degrees and units ignore case. The result is not wrapped into one turn:
  // -.5turn stays -180, and wrapping is left to the conversion. A unit without a number is
  // refused, and so is a product that overflows, as 1e308 times 360 does.
  const Case hues[] = {
      {"90", 90},
      {"90DEG", 90},
      {"1turn", 360},
      {"100grad", 90},
      {"-.5turn", -180},
      {"10%", std::nullopt},
      {"10px", std::nullopt},
      {"deg", std::nullopt},
      {" 90", std::nullopt},
      {"1e308turn", std::nullopt},
  };
  for (const Case& c : hues) EXPECT_EQ(parse_hue_degrees(c.text), c.degrees) << c.text;
  // Radians go through a division by pi, so the comparison allows a small error where the other
  // units are compared exactly.
  EXPECT_NEAR(*parse_hue_degrees("3.141592653589793rad"), 180, 1e-9);
}

TEST(Conversions, HslHwbAndTheSrgbCurve) {
  // A hue a hair below 0 is raised to 360 exactly, which starts no seventh sector.
  EXPECT_EQ(hsl_to_srgb(-1e-15, 1, 0.5), RED);
  EXPECT_EQ(hsl_to_srgb(720, 1, 0.5), RED);
  EXPECT_EQ(hsl_to_srgb(0, 0, 1), WHITE);
  const double inf = std::numeric_limits<double>::infinity();
  EXPECT_EQ(hsl_to_srgb(inf, 1, 0.5), std::nullopt);
  EXPECT_EQ(hsl_to_srgb(0, std::nan(""), 0.5), std::nullopt);
  EXPECT_EQ(hwb_to_srgb(0, 1, 0), WHITE);
  // Whiteness and blackness that add up to 1 leave no room for the hue: the result is a grey of
  // 0.2 times 255, which is 51.
  EXPECT_EQ(hwb_to_srgb(0, 0.2, 0.8), (SrgbColor{51, 51, 51}));
  EXPECT_EQ(hwb_to_srgb(0, inf, 0), std::nullopt);
  // Linear 0.5 encodes to about 0.7354, which times 255 is 187.5 and a little more, so 188. Values
  // outside 0 to 1 are clamped here instead of refused, and NaN becomes 0.
  EXPECT_EQ(encode_srgb_channel(0.5), 188);
  EXPECT_EQ(encode_srgb_channel(0.001), 3);  // the linear segment near black
  EXPECT_EQ(encode_srgb_channel(-1), 0);
  EXPECT_EQ(encode_srgb_channel(2), 255);
  EXPECT_EQ(encode_srgb_channel(std::nan("")), 0);
}

TEST(Writers, RgbTextAndShortestForms) {
  EXPECT_EQ((SrgbColor{1, 2, 3}).to_css_rgb_with_alpha(0.25), "rgb(1 2 3 / .25)");
  EXPECT_EQ(RED.to_css_rgb_with_alpha(std::nullopt), "rgb(255 0 0)");
  EXPECT_EQ(RED.to_css_rgb_with_alpha(0), "rgb(255 0 0 / 0)");
  // Alpha is written with up to six decimals and no leading zero: 128/255 is 0.50196078 and
  // becomes .501961.
  EXPECT_EQ(RED.to_css_rgb_with_alpha(128 / 255.0), "rgb(255 0 0 / .501961)");
  struct Case {
    SrgbColorWithAlpha color;
    std::string_view expected;
  };
  // Keywords compete only when there is no alpha. With one, the alpha becomes a byte: 0.5 is
  // 127.5, rounded to 128 and written 80. Four digits need all four bytes to have equal digits, so
  // 0.4 (102, or 66) gives "#1236", but navy at alpha 0 keeps eight digits because of its 80. A
  // colour at alpha 0 keeps its channels and is not folded to "#0000".
  const Case cases[] = {
      {{RED, std::nullopt}, "red"},
      {{WHITE, std::nullopt}, "#fff"},
      {{{0, 0, 128}, std::nullopt}, "navy"},
      {{{17, 34, 51}, std::nullopt}, "#123"},
      {{{0, 255, 255}, std::nullopt}, "#0ff"},
      {{{220, 20, 60}, std::nullopt}, "#dc143c"},
      {{{128, 128, 128}, std::nullopt}, "gray"},
      {{RED, 0.5}, "#ff000080"},
      {{{17, 34, 51}, 0.4}, "#1236"},
      {{{0, 0, 128}, 0}, "#00008000"},
      {{{0, 0, 0}, 0}, "#0000"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(shortest_static_srgb_color_with_alpha_text(c.color), c.expected) << c.expected;
  }
  EXPECT_EQ(shortest_static_srgb_color_text({0, 0, 128}), "navy");
}

TEST(ModernColors, LowerToRgbTextInsideTheGamutOnly) {
  using Reader = std::optional<std::string> (*)(std::string_view);
  struct Case {
    Reader reader;
    std::string_view text;
    Text expected;
  };
  // A colour outside the sRGB gamut is refused, not clipped, because clipping would change what is
  // shown. In a mix, percentages are scaled to a sum of 100% and only a shortfall lowers the
  // alpha: 20% and 20% give equal parts at alpha .4, while 60% and 60% stay opaque. One percentage
  // fixes the other, so blue 70% leaves red 30%, or 76.5, written 77. A zero sum cannot be scaled
  // and is refused. A relative colour without its own alpha inherits the origin's.
  const Case cases[] = {
      {parse_oklab_oklch_value, "oklab(1 0 0)", "rgb(255 255 255)"},
      {parse_oklab_oklch_value, "OKLAB(100% 0 0 / 50%)", "rgb(255 255 255 / .5)"},
      {parse_oklab_oklch_value, "oklab(0 0 0)", "rgb(0 0 0)"},
      {parse_oklab_oklch_value, "oklch(0.627955 0.257683 29.2339deg)", "rgb(255 0 0)"},
      {parse_oklab_oklch_value, "oklab(0.5 0.4 0)", std::nullopt},
      {parse_oklab_oklch_value, "oklab(0.5 10% 0)", std::nullopt},
      {parse_oklab_oklch_value, "oklab(1.2 0 0)", std::nullopt},
      {parse_oklab_oklch_value, "oklab(1, 0, 0)", std::nullopt},
      {parse_oklab_oklch_value, "oklch(1 0 10%)", std::nullopt},
      {parse_color_function_value, "color(srgb 1 0 0 / 0.5)", "rgb(255 0 0 / .5)"},
      {parse_color_function_value, "color(SRGB 0 0 100%)", "rgb(0 0 255)"},
      {parse_color_function_value, "color(srgb-linear 0.5 0.5 0.5)", "rgb(188 188 188)"},
      {parse_color_function_value, "color(display-p3 1 1 1)", "rgb(255 255 255)"},
      {parse_color_function_value, "color(display-p3 1 0 0)", std::nullopt},
      {parse_color_function_value, "color(rec2020 1 0 0)", std::nullopt},
      {parse_color_function_value, "color(srgb 1 0 0 /0.5)", std::nullopt},
      {parse_color_function_value, "color(srgb 1, 0, 0)", std::nullopt},
      {parse_color_function_value, "color(srgb 2 0 0)", std::nullopt},
      {parse_color_mix_value, "color-mix(in srgb, red, blue)", "rgb(128 0 128)"},
      {parse_color_mix_value, "color-mix(in srgb, red 20%, blue 20%)", "rgb(128 0 128 / .4)"},
      {parse_color_mix_value, "color-mix(in srgb, red 60%, blue 60%)", "rgb(128 0 128)"},
      {parse_color_mix_value, "color-mix(in srgb, 30% red, blue)", "rgb(77 0 179)"},
      {parse_color_mix_value, "color-mix(in  srgb, red, blue 70%)", "rgb(77 0 179)"},
      {parse_color_mix_value, "color-mix(in srgb-linear, red, blue)", "rgb(188 0 188)"},
      {parse_color_mix_value, "color-mix(in srgb, transparent, red)", "rgb(255 0 0 / .5)"},
      {parse_color_mix_value, "color-mix(in srgb, hsl(0 100% 50%), #00f)", "rgb(128 0 128)"},
      {parse_color_mix_value, "color-mix(in srgb, red 0%, blue 0%)", std::nullopt},
      {parse_color_mix_value, "color-mix(in oklab, red, blue)", std::nullopt},
      {parse_color_mix_value, "color-mix(In srgb, red, blue)", std::nullopt},
      {parse_color_mix_value, "color-mix(in srgb, red 101%, blue)", std::nullopt},
      {parse_color_mix_value, "color-mix(in srgb, red, oklab(1 0 0))", std::nullopt},
      {parse_color_mix_value, "color-mix(in srgb, red)", std::nullopt},
      {parse_relative_color_value, "rgb(from red r g b / 50%)", "rgb(255 0 0 / .5)"},
      {parse_relative_color_value, "rgb(from #00f b g r)", "rgb(255 0 0)"},
      {parse_relative_color_value, "RGBA(FROM #ff000080 r 10 b)", "rgb(255 10 0 / .501961)"},
      {parse_relative_color_value, "rgb(from #ff000080 r g b / alpha)", "rgb(255 0 0 / .501961)"},
      {parse_relative_color_value, "hsl(from red h s l)", std::nullopt},
      {parse_relative_color_value, "rgb(from rgb(1 2 3) r g b)", std::nullopt},
      {parse_relative_color_value, "rgb(from red R g b)", std::nullopt},
      {parse_relative_color_value, "rgb(from red, r, g, b)", std::nullopt},
      {parse_relative_color_value, "rgb(from red r g b / 2)", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.reader(c.text), c.expected) << c.text;
  }
}

TEST(ColorMixStops, PercentageBeforeOrAfterTheColour) {
  struct Case {
    std::string_view text;
    std::optional<ColorMixStop> expected;
  };
  const auto stop = [](SrgbColor color, std::optional<double> percentage) {
    return ColorMixStop{.color = {.color = color, .alpha = std::nullopt}, .percentage = percentage};
  };
  // The percentage is stored as a fraction and may stand on either side of the colour. The spaces
  // inside rgb() do not split the stop, as they lie within brackets. A second percentage, a
  // missing colour, or an unbalanced bracket or quote refuses it.
  const Case cases[] = {
      {"red", stop(RED, std::nullopt)},
      {" 20% red ", stop(RED, 0.2)},
      {"red\t\n20%", stop(RED, 0.2)},
      {"rgb(255 0 0) 20%", stop(RED, 0.2)},
      {"20% rgb(255 0 0)", stop(RED, 0.2)},
      {"red 20% 30%", std::nullopt},
      {"50%", std::nullopt},
      {"rgb(255 0 0", std::nullopt},
      {"red)", std::nullopt},
      {"'red 20%", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(parse_static_color_mix_stop(c.text), c.expected) << c.text;
  }
}

// Channels are weighted by alpha before mixing and divided by the mixed alpha afterwards. In the
// last case red contributes 255 * 0.5 * 0.5 = 63.75 and blue 127.5, with a mixed alpha of 0.75,
// giving 85 and 170.
TEST(MixSrgbColors, PremultipliesAndScalesTheAlpha) {
  const SrgbColorWithAlpha clear{.color = RED, .alpha = 0.0};
  // Both stops are invisible, so the mixed alpha is 0 and there is nothing to divide by; the
  // default colour is expected, not the red of the stops.
  EXPECT_EQ(mix_srgb_colors(ColorMixSpace::Srgb, clear, clear, 0.5, 0.5, std::nullopt),
            (SrgbColorWithAlpha{.color = {}, .alpha = 0.0}));
  const SrgbColorWithAlpha blue{.color = {0, 0, 255}, .alpha = std::nullopt};
  EXPECT_EQ(mix_srgb_colors(ColorMixSpace::Srgb, {.color = RED, .alpha = std::nullopt}, blue, 0.5,
                            0.5, 0.4),
            (SrgbColorWithAlpha{.color = {128, 0, 128}, .alpha = 0.4}));
  // A half-transparent stop weighs half as much in every channel.
  EXPECT_EQ(mix_srgb_colors(ColorMixSpace::Srgb, {.color = RED, .alpha = 0.5}, blue, 0.5, 0.5,
                            std::nullopt),
            (SrgbColorWithAlpha{.color = {85, 0, 170}, .alpha = 0.75}));
}

TEST(RelativeColors, FormsAndChannelNames) {
  // Recognising the form is wider than lowering it: "hsl(from red h s l)" counts as relative here,
  // yet `parse_relative_color_value` refuses it. The word must be exactly "from", in any case, as
  // the first argument of a colour function.
  for (std::string_view relative :
       {"hsl(from red h s l)", " rgb( FROM red r g b)", "color(from red srgb r g b)"}) {
    EXPECT_TRUE(is_relative_color_form(relative)) << relative;
  }
  for (std::string_view other : {"rgb(255 0 0)", "foo(from red)", "rgb(fromage)", "from"}) {
    EXPECT_FALSE(is_relative_color_form(other)) << other;
  }
  using Names = std::array<std::string_view, 4>;
  EXPECT_EQ(relative_color_channel_names(" RGBA "), (Names{"r", "g", "b", "alpha"}));
  EXPECT_EQ(relative_color_channel_names("oklch"), (Names{"l", "c", "h", "alpha"}));
  EXPECT_EQ(relative_color_channel_names("color"), std::nullopt);
  EXPECT_EQ(resolve_relative_srgb_channel("g", {1, 2, 3}), 2);
  EXPECT_EQ(resolve_relative_srgb_channel("50%", {1, 2, 3}), 128);
  using Alpha = std::optional<std::optional<double>>;
  // The outer optional tells whether the text could be read, the inner one whether there is an
  // alpha. `Alpha(std::in_place)` is therefore a successful read of an opaque colour, which
  // `std::nullopt` in its place would turn into a refusal. The channel keyword is case-sensitive.
  EXPECT_EQ(resolve_relative_alpha_channel("alpha", 0.5), Alpha(0.5));
  EXPECT_EQ(resolve_relative_alpha_channel("alpha", std::nullopt), Alpha(std::in_place));
  EXPECT_EQ(resolve_relative_alpha_channel("100%", 0.5), Alpha(std::in_place));
  EXPECT_EQ(resolve_relative_alpha_channel("ALPHA", 0.5), std::nullopt);
}

// The answers the colour compression and lowering passes build on, each read
// the way those passes read it: a colour text to its shortest spelling, a
// modern form to its rgb() text.
TEST(ColorPassAnswers, ShortestAndLoweredTexts) {
  using Reader = Text (*)(std::string_view);
  // A lambda without captures converts to a function pointer, so this two-step reader can share
  // the table with the library's own readers.
  const Reader shortest = [](std::string_view text) -> Text {
    const Color color = parse_static_srgb_or_function_color_with_alpha(text);
    if (!color) return std::nullopt;
    return shortest_static_srgb_color_with_alpha_text(*color);
  };
  struct Case {
    Reader reader;
    std::string_view text;
    Text expected;
  };
  // Different spellings of one colour must end in the same text: -30deg and 330deg both give a
  // blue of 127.5, written 80. 3.14159rad falls just short of 180 degrees, but rounding still
  // reaches "#0ff". For the grey oklab(0.5 0 0) the linear value is 0.5 cubed, 0.125, which
  // encodes to 99. The oklch red with fewer decimals than in the test above lands outside the
  // gamut and is refused.
  const Case cases[] = {
      {shortest, "#FFF", "#fff"},
      {shortest, "#FF0000", "red"},
      {shortest, "#ffffff", "#fff"},
      {shortest, "#000080", "navy"},
      {shortest, "rgb(128,128,128)", "gray"},
      {shortest, "#ff0000ff", "red"},
      {shortest, "#00000000", "#0000"},
      {shortest, "transparent", "#0000"},
      {shortest, "rgb(50% 0 0)", "maroon"},
      {shortest, "hsl(120 100 50)", std::nullopt},
      {shortest, "hsla(120 100% 50% / 1)", "#0f0"},
      {shortest, "hsl(120, 100%, 50% / .5)", std::nullopt},
      {shortest, "hsl(-30deg 100% 50%)", "#ff0080"},
      {shortest, "hsl(330deg 100% 50%)", "#ff0080"},
      {shortest, "hsl(200grad 100% 50%)", "#0ff"},
      {shortest, "hsl(3.14159rad 100% 50%)", "#0ff"},
      {shortest, "hwb(0 60% 60%)", "gray"},
      {shortest, "#12 345", std::nullopt},
      {parse_oklab_oklch_value, "oklch(1 0 0)", "rgb(255 255 255)"},
      {parse_oklab_oklch_value, "oklab(0.5 0 0)", "rgb(99 99 99)"},
      {parse_oklab_oklch_value, "oklch(0.6 0.1 30)", "rgb(180 104 92)"},
      {parse_oklab_oklch_value, "oklch(0.628 0.2577 29.23)", std::nullopt},
      {parse_oklab_oklch_value, "oklch(0.7 0.4 150)", std::nullopt},
      {parse_oklab_oklch_value, "oklab(0.5 0.4 0)", std::nullopt},
      {parse_color_function_value, "color(srgb 1 0 0 / 1)", "rgb(255 0 0)"},
      {parse_color_function_value, "color(display-p3 1 0 0)", std::nullopt},
      {parse_color_mix_value, "color-mix(in srgb, red 30%, blue 30%)", "rgb(128 0 128 / .6)"},
      {parse_color_mix_value, "color-mix(in srgb, red 0%, blue 0%)", std::nullopt},
      {parse_relative_color_value, "rgb(from #f00 r g b / .5)", "rgb(255 0 0 / .5)"},
      {parse_relative_color_value, "rgb(from var(--x) r g b)", std::nullopt},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.reader(c.text), c.expected) << c.text;
  }
}

// Hostile input: deeply nested brackets are refused in time linear in their
// length, without recursing.
TEST(ColorReaders, RefuseDeeplyNestedInput) {
  const std::string open(4096, '(');
  const std::string close(4096, ')');
  // The first three texts have balanced brackets, so they cannot be refused for an unclosed one;
  // the last leaves its brackets open. Each text goes to all four readers, including those for
  // other functions, which must also return an absent result.
  for (const std::string& text :
       {"rgb(" + open + close + ")", "color-mix(in srgb, " + open + "red" + close + ", blue)",
        "rgb(from " + open + close + " r g b)", "color(srgb " + open + ")"}) {
    EXPECT_EQ(parse_static_srgb_or_function_color_with_alpha(text), std::nullopt);
    EXPECT_EQ(parse_color_mix_value(text), std::nullopt);
    EXPECT_EQ(parse_relative_color_value(text), std::nullopt);
    EXPECT_EQ(parse_color_function_value(text), std::nullopt);
  }
}

}  // namespace
}  // namespace zavel_value_lattice::color
