/*
 * Checks how calls to Less colour functions are reduced to text, from channel readers and
 * constructors to adjustments and blending. The table tests pair an expression with its expected
 * text and hand the table to `check_less_reductions`; a row whose two texts are equal states that
 * the expression stays as written. The last test calls the colour writers and the angle reader
 * directly. Rounding is the common thread: channels stay fractional between calls and become whole
 * in a printed hex colour.
 */
#include "zavel-scss-eval/src/less/less_colors.hpp"

#include "zavel-scss-eval/tests/less_reduction_cases.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::less_colors {
namespace {

using Case = zavel_scss_eval::testing::LessReductionCase;
using zavel_scss_eval::testing::check_less_reductions;

TEST(LessColors, ChannelAndPropertyReaders) {
  // Readers give unrounded numbers: hsl(0, 100%, 75%) has a green of 127.5, and the alpha of
  // #ff000080 is 128 / 255, printed as 0.501961. A negative hue wraps, so -30deg reads as 330.
  // Space-separated arguments, a turn unit, percentage rgb channels and a surplus argument leave
  // the call unreduced.
  const Case cases[] = {
      {"red(#ff8000)", "255"},
      {"green(#ff8000)", "128"},
      {"blue(rgb(1, 2, 3))", "3"},
      {"alpha(#ff000080)", "0.501961"},
      {"alpha(red)", "1"},
      {"hue(#00ff00)", "120"},
      {"hue(#ff00ff)", "300"},
      {"red(hsl(0, 100%, 50%))", "255"},
      {"red(hsl(0, 100, 50%))", "255"},
      {"red(hsla(0, 100%, 75%, 50%))", "255"},
      {"green(hsl(0, 100%, 75%))", "127.5"},
      {"hue(hsl(-30deg, 100%, 50%))", "330"},
      {"red(hsl(0 100% 50%))", "red(hsl(0 100% 50%))"},
      {"red(hsl(1turn, 100%, 50%))", "red(hsl(1turn, 100%, 50%))"},
      {"red(rgb(50%, 0, 0))", "red(rgb(50%, 0, 0))"},
      {"saturation(#808080)", "0%"},
      {"lightness(#808080)", "50.19607843%"},
      {"hsvhue(#0000ff)", "240"},
      {"hsvsaturation(#ff8080)", "49.80392157%"},
      {"hsvsaturation(#000)", "0%"},
      {"hsvvalue(#808080)", "50.19607843%"},
      {"luma(#fff)", "100%"},
      {"luma(rgba(255, 255, 255, 0.5))", "50%"},
      {"luminance(#808080)", "50.19607843%"},
      {"red(foo)", "red(foo)"},
      {"red(#f00, #0f0)", "red(#f00, #0f0)"},
  };
  check_less_reductions(cases);
}

TEST(LessColors, ConstructorsAndConverters) {
  // A hue above 360 wraps, so 450 acts as 90, but a negative hue or a bare saturation of 50 leaves
  // the hsv call alone. argb puts alpha first: 0.5 * 255 rounds to 128, hence the leading 80. Its
  // result is not taken as a colour by an enclosing colour call, though a format string does print
  // it. color() keeps the spelling of a quoted hex value and expands an unquoted one.
  const Case cases[] = {
      {"hsv(90, 100%, 50%)", "#408000"},
      {"hsv(-10, 1, 1)", "hsv(-10, 1, 1)"},
      {"hsv(90, 50, 1)", "hsv(90, 50, 1)"},
      {"hsv(450, 1, 1)", "#80ff00"},
      {"hsva(0, 1, 1, 0.5)", "rgba(255, 0, 0, 0.5)"},
      {"argb(rgba(255, 0, 0, 0.5))", "#80ff0000"},
      {"argb(red)", "#ffff0000"},
      {"lighten(argb(red), 10%)", "lighten(argb(red), 10%)"},
      {"contrast(argb(white), #111, #eee, 30%) red(#f00)",
       "contrast(argb(white), #111, #eee, 30%) red(#f00)"},
      {"iscolor(argb(red))", "iscolor(argb(red))"},
      {"%('%d', argb(red))", "'#ffff0000'"},
      {"if(true, argb(red), 1)", "if(true, argb(red), 1)"},
      {"color('#abc')", "#abc"},
      {"color('red')", "#ff0000"},
      {"color(#abc)", "#aabbcc"},
      {"color('#abcde')", "color('#abcde')"},
      {"color('nonsense')", "color('nonsense')"},
  };
  check_less_reductions(cases);
}

TEST(LessColors, AlphaAndHslOperations) {
  // Amounts read the same with or without the percent sign, and results are clamped, so fading to
  // 150% gives an opaque colour written as hex. With `relative` the amount scales the current
  // value: #cc0000 has a lightness of 40%, and 50% more of that is 60%, which is #ff3333; alpha
  // 0.5 raised by 10% is 0.55.
  const Case cases[] = {
      {"fade(red, 50%)", "rgba(255, 0, 0, 0.5)"},
      {"fade(red, 50)", "rgba(255, 0, 0, 0.5)"},
      {"fade(red, 150%)", "#ff0000"},
      {"fadeout(red, 10%)", "rgba(255, 0, 0, 0.9)"},
      {"fadein(rgba(255, 0, 0, 0.5), 10%, relative)", "rgba(255, 0, 0, 0.55)"},
      {"fadein(rgba(255, 0, 0, 0.5), 10%, absolute)",
       "fadein(rgba(255, 0, 0, 0.5), 10%, absolute)"},
      {"fade(red, 5px)", "fade(red, 5px)"},
      {"fade(hsl(0, 100%, 50%), 50%)", "fade(hsl(0, 100%, 50%), 50%)"},
      {"greyscale(hsla(0, 100%, 50%, 0.5))", "greyscale(hsla(0, 100%, 50%, 0.5))"},
      {"darken(#fff, 10%)", "#e6e6e6"},
      {"lighten(#000, 150%)", "#ffffff"},
      {"lighten(#cc0000, 50%, relative)", "#ff3333"},
      {"lighten(#abc, 10%)", "#cad5df"},
      {"lighten(#999999, 50, relative)", "#e5e5e5"},
      {"fadein(#abc, -2.5)", "rgba(170, 187, 204, 0.975)"},
      {"saturate(#808080, 20%)", "#996767"},
      {"desaturate(#ff0000, 100%)", "#808080"},
      {"greyscale(#ff0000)", "#808080"},
      {"darken(rgba(255, 255, 255, 0.5), 10%)", "rgba(230, 230, 230, 0.5)"},
      {"spin(red, 360)", "#ff0000"},
      {"spin(red, -120)", "#0000ff"},
      {"spin(red, 2turn)", "spin(red, 2turn)"},
      {"spin(red, 1.5rad)", "spin(red, 1.5rad)"},
  };
  check_less_reductions(cases);
}

TEST(LessColors, MixingAndContrast) {
  // Differing alphas shift the weight in a mix: with 0.5 against 1, an even mix gives the first
  // colour a quarter, so red is 63.75, printed as 64. contrast picks by luma: #777 has about 18%,
  // under the default threshold, so the lighter candidate wins in whichever position it stands; a
  // threshold of 10% turns that round. An inner call left inside an unreduced colour call is
  // written with exact channels, but inside linear-gradient as rounded hex.
  const Case cases[] = {
      {"mix(#ff0000, #0000ff)", "#800080"},
      {"mix(#ff0000, #0000ff, 150%)", "#ff0000"},
      {"mix(#ff0000, #0000ff, 25%)", "#4000bf"},
      {"mix(rgba(255, 0, 0, 0.5), #0000ff)", "rgba(64, 0, 191, 0.75)"},
      {"mix(rgba(255, 0, 0, 0.2), blue, 150%)", "rgba(0, 0, 255, 0)"},
      {"tint(#abc, -2.5)", "#a8b9cb"},
      {"tint(#000, 50%)", "#808080"},
      {"shade(#fff, 50%)", "#808080"},
      {"tint(#000)", "tint(#000)"},
      {"contrast(#000)", "#ffffff"},
      {"contrast(#fff)", "#000000"},
      {"contrast(#777, #fff, #000)", "#fff"},
      {"contrast(#777, #000, #fff, 10%)", "#000"},
      {"contrast(#777, black, white)", "white"},
      {"mix(hsl(0, 100%, 50%), #000)", "#800000"},
      {"mix(screen(#c1cf51, #44a), hsl(109, 25%, 100%))", "#e8ede2"},
      {"mix(screen(#c1cf51, #44a), foo)",
       "mix(rgb(209.5333333333333, 219.8, 196.99999999999997), foo)"},
      {"linear-gradient(screen(#c1cf51, #44a), red)", "linear-gradient(#d2dcc5, red)"},
      {"contrast(#777, #000, #fff, 1px)", "contrast(#777, #000, #fff, 1px)"},
  };
  check_less_reductions(cases);
}

TEST(LessColors, BlendingModes) {
  // Channels blend as fractions of 255: multiply takes 66 and 99 (hex) to 102 * 153 / 255 = 61.2,
  // printed as 3d. Two alphas of 0.5 combine to 0.75, and the blended channel is divided by that,
  // which gives 85. When both alphas are 0 there is nothing to divide by, and the plain product is
  // expected.
  const Case cases[] = {
      {"multiply(#ff6600, #999999)", "#993d00"},
      {"screen(#ff6600, #999999)", "#ffc299"},
      {"overlay(#ff6600, #999999)", "#ff7a00"},
      {"softlight(#ff6600, #999999)", "#ff7200"},
      {"hardlight(#ff6600, #999999)", "#ff8533"},
      {"difference(#ff6600, #333333)", "#cc3333"},
      {"exclusion(#ff6600, #333333)", "#cc7033"},
      {"average(#ff6600, #000000)", "#803300"},
      {"negation(#ff6600, #333333)", "#cc9933"},
      {"multiply(rgba(255, 0, 0, 0.5), rgba(0, 0, 255, 0.5))", "rgba(85, 0, 85, 0.75)"},
      {"multiply(rgba(255, 255, 255, 0), rgba(255, 255, 255, 0))", "rgba(255, 255, 255, 0)"},
      {"multiply(red)", "multiply(red)"},
      {"multiply(red, foo)", "multiply(red, foo)"},
  };
  check_less_reductions(cases);
}

// The compiler carries unrounded channels from a colour call to the call
// around it and rounds only the printed colour.
TEST(LessColors, NestedCallsReadUnroundedChannels) {
  // In the first row darken leaves 102.5 per channel, and 5% more lightness gives 115.25, printed
  // as 73. Rounding to 103 in between would give 115.75 and print 74.
  const Case cases[] = {
      {"lighten(darken(#808080, 10%), 5%)", "#737373"},
      {"darken(#808080, 10%)", "#676767"},
      {"red(darken(#808080, 10%))", "102.5"},
      {"fade(mix(red, blue), 50%)", "rgba(128, 0, 127, 0.5)"},
      {"1px solid darken(#808080, 10%)", "1px solid #676767"},
      {"lighten(rgb(102.5, 102.5, 102.5), 5%)", "#737373"},
      {"1px rgb(102.5, 0, 0)", "1px rgb(102.5, 0, 0)"},
      // An operand of arithmetic keeps its exact channels for the compiler:
      // rounded first, darken(#808080, 10%) * 2 would be #cecece, not #cdcdcd.
      {"darken(#808080, 10%) * 2", "rgb(102.5, 102.5, 102.5) * 2"},
      {"2 *darken(#808080, 10%)", "2 *rgb(102.5, 102.5, 102.5)"},
      {"darken(#808080, 10%) - 1", "rgb(102.5, 102.5, 102.5) - 1"},
      {"1px darken(#808080, 10%)", "1px #676767"},
  };
  check_less_reductions(cases);
}

TEST(LessColors, WritersAndAngles) {
  EXPECT_EQ(format_static_less_color({.red = 1, .green = 2, .blue = 255}), "#0102ff");
  EXPECT_EQ(format_static_less_color({.red = 1, .green = 2, .blue = 3, .alpha = 1.0 / 3}),
            "rgba(1, 2, 3, 0.33333333)");
  // 102.5 rounds up to 103 (hex 67), 0.4 drops to 0, and 300 is clamped to 255.
  EXPECT_EQ(format_static_less_color({.red = 102.5, .green = 0.4, .blue = 300}), "#6700ff");
  // Between calls a colour keeps its exact channels, and reads back as them.
  const StaticLessColor fractional{.red = 102.5, .green = 1.0 / 3, .blue = 7, .alpha = 0.25};
  const std::string carried = format_static_less_unrounded_color(fractional);
  // The comparison is exact, so the carried text needs enough digits to restore a channel such as
  // 1/3.
  EXPECT_EQ(parse_static_less_color_argument(carried), fractional) << carried;
  EXPECT_EQ(format_static_less_unrounded_color({.red = 1, .green = 2, .blue = 3}), "#010203");
  // A bare number counts as degrees and the unit's case is ignored. Other angle units give none
  // instead of being converted, so a caller cannot mistake 1turn for 1 degree.
  const struct {
    std::string_view text;
    std::optional<double> degrees;
  } angles[] = {
      {"90", 90},
      {"90DEG", 90},
      {"-10deg", -10},
      {"100grad", std::nullopt},
      {"1rad", std::nullopt},
      {"1turn", std::nullopt},
      {"90%", std::nullopt},
  };
  for (const auto& c : angles) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(parse_static_less_angle_degrees(c.text), c.degrees);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::less_colors
