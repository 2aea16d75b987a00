/*
 * Pins what calls of the colour adjusters reduce to, as exact output text, and which calls are
 * refused. The tables pair a call with its printed result, or with std::nullopt for a refusal, and
 * go to expect_builtin_call_results, the helper shared with the accessor tests. Below them, the
 * readers that turn amount text into fractions are called directly. The last test goes through
 * reduce_static_scss_value, since it depends on how a whole nested value is reduced and not on a
 * single call.
 */
#include "zavel-scss-eval/src/value_eval/color_adjust.hpp"

#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-scss-eval/tests/builtin_call.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::value_eval::color_adjust::color_adjust_test {
namespace {

using testing::BuiltinCallCase;
using testing::expect_builtin_call_results;

TEST(ColorDeltas, MoveLightnessSaturationAndAlpha) {
  const BuiltinCallCase cases[] = {
      {"lighten(#369, 20%)", "#6699cc"},
      {"lighten(red, 10)", "#ff3333"},
      {"darken(#369, 20%)", "rgb(25.5, 51, 76.5)"},
      {"lighten(#000, 10%)", "rgb(25.5, 25.5, 25.5)"},
      {"lighten(rgba(0, 0, 0, 0.5), 10%)", std::nullopt},
      {"darken(red, 50%)", "black"},
      {"lighten($amount: 10%, $color: red)", "#ff3333"},
      {"saturate(#888, 20%)", "rgb(159.8, 112.2, 112.2)"},
      {"desaturate(red, 100%)", "rgb(127.5, 127.5, 127.5)"},
      {"opacify(rgba(0, 0, 0, 0.5), 0.2)", "rgba(0, 0, 0, 0.7)"},
      {"fade-in(rgba(0, 0, 0, 0.5), 0.8)", "black"},
      {"transparentize(red, 0.25)", "rgba(255, 0, 0, 0.75)"},
      {"fade-out(red, 1)", "rgba(255, 0, 0, 0)"},
      // Refused: a negative or too large amount, the positional argument at
      // the named colour's place, a CSS filter, a "%" on an alpha amount.
      {"lighten(red, -10%)", std::nullopt},
      {"lighten(red, 120%)", std::nullopt},
      {"lighten($color: red, 10%)", std::nullopt},
      {"saturate(50%)", std::nullopt},
      {"fade-in(red, 50%)", std::nullopt},
      {"opacify(red, 1.5)", std::nullopt},
      {"transparentize(red, -0.1)", std::nullopt},
      {"darken(red, 10%, 1)", std::nullopt},
      {"darken(foo, 10%)", std::nullopt},
  };
  expect_builtin_call_results(cases);
}

// The hue wraps around the circle: #369 stands at 210 degrees, and 180 more is 390, so 30, which
// is #996633. A grey has no saturation, so its complement is itself. The weight of invert blends
// the mirrored channel with the old one: at 50%, red's 255 becomes half of 0 plus half of 255,
// 127.5, and the zero channels meet it there. Without a weight the inversion is complete, and the
// alpha is kept.
TEST(ColorHueAndInversion, TurnTheHueOrMirrorTheChannels) {
  const BuiltinCallCase cases[] = {
      {"adjust-hue(red, 120)", "lime"},
      {"adjust-hue(red, -120deg)", "blue"},
      {"adjust-hue(#369, 180)", "#996633"},
      {"adjust-hue($degrees: 120, $color: red)", "lime"},
      {"adjust-hue(red, 1rad)", std::nullopt},
      {"adjust-hue(red)", std::nullopt},
      {"complement(red)", "aqua"},
      {"color.complement(#888)", "#888888"},
      {"complement(red, blue)", std::nullopt},
      {"grayscale(red)", "rgb(127.5, 127.5, 127.5)"},
      {"color.grayscale(#369)", "#666666"},
      {"grayscale(100%)", std::nullopt},
      {"invert(#369)", "#cc9966"},
      {"invert(red, 50%)", "rgb(127.5, 127.5, 127.5)"},
      {"color.invert(rgba(255, 0, 0, 0.5))", "rgba(0, 255, 255, 0.5)"},
      {"invert(red, $weight: 0%)", "red"},
      {"invert(100%)", std::nullopt},
      {"invert(red, 150%)", std::nullopt},
  };
  expect_builtin_call_results(cases);
}

// The weight is the first colour's share, 50% when left out: at 25%, red gives 63.75 and blue
// 191.25. It needs its percent sign, unlike the amount of lighten, where a bare 10 is read as 10%.
TEST(ColorMix, WeighsByWeightAndAlpha) {
  const BuiltinCallCase cases[] = {
      {"mix(red, blue)", "rgb(127.5, 0, 127.5)"},
      {"mix(red, blue, 25%)", "rgb(63.75, 0, 191.25)"},
      {"color.mix(red, blue, 0%)", "blue"},
      {"mix(red, rgba(0, 0, 255, 0.5))", std::nullopt},
      {"mix($color2: blue, $color1: red, $weight: 100%)", "red"},
      {"mix(red, blue, 25)", std::nullopt},
      {"mix(red, blue, 101%)", std::nullopt},
      {"mix(red)", std::nullopt},
      {"mix(red, blue, 50%, 1)", std::nullopt},
  };
  expect_builtin_call_results(cases);
}

TEST(ColorChannelEdits, AdjustChangeAndScaleTheNamedChannels) {
  const BuiltinCallCase cases[] = {
      {"color.adjust(red, $hue: 60deg, $alpha: -0.4)", std::nullopt},
      {"color.adjust(#369, $lightness: 10%)", "rgb(63.75, 127.5, 191.25)"},
      {"adjust-color(#369, $alpha: -0.5)", std::nullopt},
      {"color.adjust($color: red, $saturation: -100%)", "rgb(127.5, 127.5, 127.5)"},
      {"color.adjust(red)", std::nullopt},
      {"adjust-color(red, 10%)", std::nullopt},
      {"color.adjust(red, $red: 10)", std::nullopt},
      {"color.adjust(red, $alpha: -40%)", std::nullopt},
      {"color.change(red, $lightness: 25%)", "rgb(127.5, 0, 0)"},
      {"change-color(red, $hue: 480)", "lime"},
      {"color.change(red, $alpha: 50%)", std::nullopt},
      // sass keeps a saturation or lightness beyond its range.
      {"color.change(red, $saturation: -10%)", std::nullopt},
      {"color.adjust(red, $saturation: 20%)", std::nullopt},
      {"color.adjust(#369, $lightness: -45%)", std::nullopt},
      {"color.change(red, $alpha: 2)", std::nullopt},
      {"color.scale(red, $lightness: 30%)", "rgb(255, 76.5, 76.5)"},
      {"scale-color(red, $lightness: -30%)", "rgb(178.5, 0, 0)"},
      {"color.scale(red, $alpha: -20%)", std::nullopt},
      {"color.scale(red, $alpha: -20)", std::nullopt},
      {"color.scale(red, $hue: 10)", std::nullopt},
      {"color.scale(red, $lightness: 150%)", std::nullopt},
  };
  expect_builtin_call_results(cases);
}

TEST(ColorAmounts, ReadPercentagesAndAlphaSteps) {
  EXPECT_EQ(parse_static_scss_percent_adjustment("10%"), 0.1);
  EXPECT_EQ(parse_static_scss_percent_adjustment(" 10 % "), 0.1);
  EXPECT_EQ(parse_static_scss_percent_adjustment("10"), 0.1);
  // Both ends of the range count as valid: -100% is read as -1, while -150% is refused.
  EXPECT_EQ(parse_static_scss_percent_adjustment("-100%"), -1.0);
  EXPECT_EQ(parse_static_scss_percent_adjustment("-150%"), std::nullopt);
  EXPECT_EQ(parse_static_scss_percent_adjustment("10%%"), std::nullopt);
  // The number is too large for a double, so overflow has to end in a refusal and not in infinity.
  EXPECT_EQ(parse_static_scss_percent_adjustment("1e400"), std::nullopt);
  EXPECT_EQ(parse_static_scss_alpha_adjustment("-0.5"), -0.5);
  EXPECT_EQ(parse_static_scss_alpha_adjustment("50%"), std::nullopt);
  EXPECT_EQ(parse_static_scss_alpha_adjustment("1.01"), std::nullopt);
  // Scaling the alpha demands a percent sign directly after the number, although the lightness
  // reader above accepts a space before it.
  EXPECT_EQ(parse_static_scss_alpha_scale_percent("-20%"), -0.2);
  EXPECT_EQ(parse_static_scss_alpha_scale_percent("-20"), std::nullopt);
  EXPECT_EQ(parse_static_scss_alpha_scale_percent("20 %"), std::nullopt);
}

TEST(WholeValueColorEdits, FoldWhenTheTableCouldNot) {
  // The eighth pass folds the innermost of nine; the last whole call is
  // then offered to the colour groups.
  std::string nested = "#369";
  // An amount of 0 leaves the colour as it is at all nine levels, so the expected text depends
  // solely on whether the whole nest was folded.
  for (int level = 0; level < 9; ++level) nested = "opacify(" + nested + ", 0)";
  EXPECT_EQ(reduce_static_scss_value(nested), "#336699");  // as sass writes what it computed
  std::string hue = "#369";
  // Eight calls here and the hue call around them again make nine, this time with an accessor
  // outermost.
  for (int level = 0; level < 8; ++level) hue = "lighten(" + hue + ", 0%)";
  EXPECT_EQ(reduce_static_scss_value("hue(" + hue + ")"), "210deg");
}

}  // namespace
}  // namespace zavel_scss_eval::value_eval::color_adjust::color_adjust_test
