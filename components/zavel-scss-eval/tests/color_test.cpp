/*
 * Tests the way of a colour through the reducer: reading it from text, converting it between RGB
 * and HSL, binding the arguments of a call and printing the result. The first tests state whole
 * calls and their output, where std::nullopt marks a call that is not folded. Others run full
 * values through reduce_static_scss_value, where a value left alone comes back as its own text.
 * The readers, the printer, the conversion and the argument binding are also called directly, so a
 * wrong channel can be told from a wrong print.
 */
#include "zavel-scss-eval/src/value_eval/color.hpp"

#include "zavel-scss-eval/src/value_eval.hpp"
#include "zavel-scss-eval/tests/builtin_call.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

namespace zavel_scss_eval::value_eval::color::color_test {
namespace {

using testing::BuiltinCallCase;
using testing::expect_builtin_call_results;

// Byte channels are rounded to whole numbers with halves going up: 50% is 127.5 and answers 128,
// 25.5 answers 26. Hues keep ten decimals instead: for 255, 128, 0 the hue is 60 * 128 / 255,
// printed as 30.1176470588deg, while #f80 has green 136 and comes out at exactly 32. A grey has no
// hue of its own and answers 0deg. Function names match in any case, as GREEN shows.
TEST(ColorAccessors, PrintTheChannelOfTheReducedColour) {
  const BuiltinCallCase cases[] = {
      {"red(#369)", "51"},
      {"GREEN(#369)", "102"},
      {"color.blue(#369)", "153"},
      // The one-argument accessors answer whole channels.
      {"color.red(rgb(50%, 0, 0))", "128"},
      {"green(rgb(0, 25.5, 0))", "26"},
      {"hue(#f80)", "32deg"},
      {"hue(rgb(255, 128, 0))", "30.1176470588deg"},
      {"color.hue(hsl(120, 100%, 50%))", "120deg"},
      {"lightness(rgb(50%, 0, 0))", "25%"},
      {"saturation(#369)", "50%"},
      {"lightness(#369)", "40%"},
      {"hue(#888)", "0deg"},
      {"saturation(#888)", "0%"},
      {"alpha(transparent)", "0"},
      {"opacity(rgba(0, 0, 0, 0.25))", "0.25"},
      {"color.alpha(rgb(255 0 0 / 50%))", "0.5"},
      {"color.opacity(rgba(255, 0, 0))", "1"},
      // The argument is reduced before it is read.
      {"red(if(true, #f00, blue))", "255"},
      // Colours of another space are sass's to compute: hsl() with channels that
      // are no bytes, hwb(), color().
      {"lightness(hsl(120, 100%, 25%))", std::nullopt},
      {"hue(hwb(120 10% 20%))", std::nullopt},
      {"alpha(color(srgb 1 0 0 / 0.5))", std::nullopt},
      // Not colours: a CSS filter amount, an out-of-range channel, two
      // arguments, a named argument.
      {"opacity(50%)", std::nullopt},
      {"red(rgb(256, 0, 0))", std::nullopt},
      {"red(rgb(-1, 0, 0))", std::nullopt},
      {"red(#369, 1)", std::nullopt},
      {"red($color: #369)", std::nullopt},
      {"red()", std::nullopt},
  };
  expect_builtin_call_results(cases);
}

// The channel must be quoted and the space must not be. Without a space the colour's own is used,
// so "red" is found in #369 but "hue" is refused until hsl is named. The case of both is ignored.
// The alpha is answered for rgb and refused for hsl.
TEST(ColorChannel, ReadsAQuotedChannelOfItsSpace) {
  const BuiltinCallCase cases[] = {
      {R"(color.channel(#369, "hue", $space: hsl))", "210deg"},
      {R"(color.channel(#369, "Lightness", $space: HSL))", "40%"},
      {R"(color.channel(#369, "red"))", "51"},
      {R"(color.channel($channel: "green", $color: #369))", "102"},
      {R"(color.channel(#369, "blue", rgb))", "153"},
      {R"(color.channel(#369, "alpha", $space: rgb))", "1"},
      {"color.channel(#369, hue)", std::nullopt},
      {R"(color.channel(#369, "alpha", $space: hsl))", std::nullopt},
      {R"(color.channel(#369, "hue"))", std::nullopt},
      {R"(color.channel(#369, "red", $space: "rgb"))", std::nullopt},
      {R"(color.channel(#369, "red", $space: lab))", std::nullopt},
      {R"(color.channel(#369, "red", $foo: 1))", std::nullopt},
      {R"(color.channel(#369, "red", rgb, 1))", std::nullopt},
      {"color.channel(#369)", std::nullopt},
  };
  expect_builtin_call_results(cases);
}

// Its answer is an unquoted string that sass, reading it again, takes for
// an eight-digit colour: written out, "#FFAABBCC" would print otherwise.
TEST(IeHexStr, StaysAsWritten) {
  EXPECT_EQ(reduce_static_scss_value("ie-hex-str(#abc)"), "ie-hex-str(#abc)");
}

// Unlike a built-in call case, this one has no mark for a refusal: a value that must stay unfolded
// repeats its text as the expectation.
struct ReduceCase {
  std::string_view value;
  std::string_view expected;
};

// A new alpha replaces the old one and does not multiply it, so 0.2 overridden by 1 gives plain
// blue. White space around the value is dropped even when the rest stays as written. In the last
// case mix hands 127.5 on unrounded, and red then answers 128.
TEST(WholeValueColorForms, FoldOnlyAsTheWholeValue) {
  const ReduceCase cases[] = {
      {"rgba(#ff0000, 0.5)", "rgba(255, 0, 0, 0.5)"},
      {"rgb(#f00, 100%)", "red"},
      {"rgba(rgba(0, 0, 255, 0.2), 1)", "blue"},
      // sass keeps a colour in hsl() and writes it so, bytes or not.
      {"hsl(210, 50%, 40%)", "hsl(210, 50%, 40%)"},
      {"hsla(0, 100%, 50%, 0.5)", "hsla(0, 100%, 50%, 0.5)"},
      {"  HSL(120, 100%, 50%)  ", "HSL(120, 100%, 50%)"},
      {"hsl(120, 100%, 25%)", "hsl(120, 100%, 25%)"},
      // CSS colours stay as written.
      {"rgb(255, 0, 0)", "rgb(255, 0, 0)"},
      {"rgba(255, 0, 0, 0.5)", "rgba(255, 0, 0, 0.5)"},
      {"rgb(255 0 0 / 50%)", "rgb(255 0 0 / 50%)"},
      {"rgba(#f00, 2)", "rgba(#f00, 2)"},
      {"rgba(foo, 0.5)", "rgba(foo, 0.5)"},
      // Only a whole value is a constructor call.
      {"1px solid rgba(#f00, 0.5)", "1px solid rgba(#f00, 0.5)"},
      {"hsl(210, 50%, 40%) 1px", "hsl(210, 50%, 40%) 1px"},
      // The table folds the adjusters and accessors inside a value too.
      {"1px solid darken(#369, 20%)", "1px solid rgb(25.5, 51, 76.5)"},
      {"lighten(rgba(#369, 0.5), 20%)", "lighten(rgba(#369, 0.5), 20%)"},
      {"red(mix(#f00, #00f))", "128"},
  };
  for (const ReduceCase& c : cases) {
    SCOPED_TRACE(c.value);
    EXPECT_EQ(reduce_static_scss_value(std::string(c.value)), c.expected);
  }
}

// sass writes an opaque colour it computed by its first keyword, or else
// with six hexadecimal digits; channels with its ten decimals.
TEST(ColorPrinting, RoundsOnlyOpaqueByteChannels) {
  // The alpha is passed beside the colour, and the printed text follows that argument. The cases
  // leave the colour's own alpha at its default of 1, even the one that prints 0.5.
  struct Case {
    StaticScssSrgbColorValue color;
    double alpha;
    std::string_view expected;
  };
  // A channel within a tiny distance of a byte counts as that byte: 254.9999999999 is 1e-10 short
  // of 255 and still prints as red. The alpha 1 - 1e-17 is exactly 1 once stored, since a double
  // cannot hold so small a difference. The channel of -1e-12 must print as 0, without a minus
  // sign.
  const Case cases[] = {
      {{.red = 25.5, .green = 51, .blue = 76.5}, 1, "rgb(25.5, 51, 76.5)"},
      {{.red = 254.9999999999, .green = 0, .blue = 0}, 1, "red"},
      {{.red = 255, .green = 255, .blue = 255}, 1, "white"},
      {{.red = 0, .green = 0, .blue = 128}, 1, "navy"},
      {{.red = 17, .green = 34, .blue = 51}, 1 - 1e-17, "#112233"},
      {{.red = 255, .green = 0, .blue = 0}, 0.5, "rgba(255, 0, 0, 0.5)"},
      {{.red = 1.0 / 3, .green = -1e-12, .blue = 0}, 1, "rgb(0.3333333333, 0, 0)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    EXPECT_EQ(render_static_scss_sass_color_constructor(c.color, c.alpha), c.expected);
  }
}

TEST(ColorReaders, ReadChannelsAlphaAndHueAsSassWritesThem) {
  EXPECT_EQ(parse_static_scss_rgb_channel(" 50% "), 127.5);
  // Negative zero compares equal to 0.0, so this shows that the text is accepted but says nothing
  // about the sign of the result.
  EXPECT_EQ(parse_static_scss_rgb_channel("-0"), 0.0);
  // The percent sign must touch the number here, although spaces around the whole text are
  // accepted.
  EXPECT_EQ(parse_static_scss_rgb_channel("50 %"), std::nullopt);
  EXPECT_EQ(parse_static_scss_rgb_channel("255.5"), std::nullopt);
  EXPECT_EQ(parse_static_scss_rgb_channel("1px"), std::nullopt);
  EXPECT_EQ(parse_static_scss_alpha_channel(".5"), 0.5);
  EXPECT_EQ(parse_static_scss_alpha_channel("40%"), 0.4);
  EXPECT_EQ(parse_static_scss_alpha_channel("1.5"), std::nullopt);
  // NaN needs a case of its own, because it compares false with both ends of a range and so slips
  // through a check for values below 0 or above 1.
  EXPECT_EQ(parse_static_scss_alpha_channel("nan"), std::nullopt);
  // The reader returns the angle as written. 400 is not brought back to 40, nor -120 to 240;
  // wrapping is left to the conversion.
  EXPECT_EQ(parse_static_scss_hue_degrees("400deg"), 400.0);
  EXPECT_EQ(parse_static_scss_hue_degrees("-120 deg"), -120.0);
  EXPECT_EQ(parse_static_scss_hue_degrees("1rad"), std::nullopt);
  EXPECT_EQ(parse_static_scss_hue_degrees("50%"), std::nullopt);
  EXPECT_EQ(parse_static_scss_hue_degrees("deg"), std::nullopt);

  // One expected value serves the space-separated and the comma-separated syntax, which must read
  // to the same channels and alpha.
  const StaticScssSrgbColorValue half_red{.red = 255, .green = 0, .blue = 0, .alpha = 0.5};
  EXPECT_EQ(parse_static_scss_srgb_color_argument("rgb(255 0 0 / 50%)"), half_red);
  EXPECT_EQ(parse_static_scss_srgb_color_argument(" rgba(255, 0, 0, .5) "), half_red);
  EXPECT_EQ(parse_static_scss_srgb_color_argument("rgba(255, 0, 0)"),
            (StaticScssSrgbColorValue{.red = 255}));
  // The slash needs spaces around it; the same colour written with them was read above.
  EXPECT_EQ(parse_static_scss_srgb_color_argument("rgb(255 0 0/50%)"), std::nullopt);
  // The fourth digit is doubled like the others: 8 becomes 88 in hexadecimal, 136 of 255. The
  // exact fraction is kept, not a rounded 0.53.
  EXPECT_EQ(parse_static_scss_srgb_color_argument("#f008"),
            (StaticScssSrgbColorValue{.red = 255, .alpha = 136.0 / 255}));
  EXPECT_EQ(parse_static_scss_srgb_color_argument("hsl(0 100% 50%)"), std::nullopt);
  EXPECT_EQ(parse_static_scss_srgb_color_argument("oklch(0.5 0.4 400)"), std::nullopt);
}

TEST(ColorConversion, HslRoundTripKeepsTheColour) {
  // Each of the three channels is the largest in some colour, as the hue formula differs by the
  // largest one. With 200, 10, 150 red leads while blue exceeds green, which makes the raw hue
  // negative before it is wrapped. The last is a grey, where the spread that the formula divides
  // by is zero.
  const StaticScssSrgbColorValue colors[] = {
      {.red = 51, .green = 102, .blue = 153},  {.red = 255, .green = 128, .blue = 0, .alpha = 0.3},
      {.red = 10, .green = 200, .blue = 90},   {.red = 200, .green = 10, .blue = 150},
      {.red = 136, .green = 136, .blue = 136},
  };
  for (const StaticScssSrgbColorValue& color : colors) {
    const StaticScssSrgbColorValue back = static_scss_srgb_to_hsl(color).to_srgb();
    // The channels pass through divisions and so may differ in their last digits.
    EXPECT_NEAR(back.red, color.red, 1e-9);
    EXPECT_NEAR(back.green, color.green, 1e-9);
    EXPECT_NEAR(back.blue, color.blue, 1e-9);
    // The alpha takes no part in the conversion and has to come back exactly.
    EXPECT_EQ(back.alpha, color.alpha);
  }
  // A maximum shared by red and green takes red's formula: hue 60.
  EXPECT_EQ(static_scss_srgb_to_hsl({.red = 255, .green = 255, .blue = 0}).hue, 60);
  // Saturation and lightness are fractions from 0 to 1, while the hue is in degrees and may be
  // negative: -120 is 240, which is blue. The outer parentheses are needed because the macro would
  // otherwise split its arguments at the commas inside the braces.
  EXPECT_EQ((StaticScssHslColorValue{.hue = -120, .saturation = 1, .lightness = 0.5}.to_srgb()),
            (StaticScssSrgbColorValue{.red = 0, .green = 0, .blue = 255}));
}

// The result has one slot for each parameter, empty where nothing was bound, whereas a refusal is
// an empty optional for the entire call.
TEST(ColorArgumentBinding, NamesReplacePositionsAndUnknownNamesRefuse) {
  constexpr std::string_view PARAMETERS[] = {"color", "amount"};
  using Bound = std::vector<std::optional<std::string>>;
  EXPECT_EQ(bind_static_scss_color_arguments({"red", "10%"}, PARAMETERS, 2), (Bound{"red", "10%"}));
  // A positional argument takes its place among the positional ones, not among all: red comes
  // second here but is the first without a name, so it fills color.
  EXPECT_EQ(bind_static_scss_color_arguments({"$amount: 10%", "red"}, PARAMETERS, 2),
            (Bound{"red", "10%"}));
  // Here 10% is the first positional argument and belongs to color, where the name wins. It does
  // not move on to amount, which stays empty, and that is why lighten refuses such a call.
  EXPECT_EQ(bind_static_scss_color_arguments({"$color: red", "10%"}, PARAMETERS, 2),
            (Bound{"red", std::nullopt}));
  // When a name is repeated, the last value wins.
  EXPECT_EQ(bind_static_scss_color_arguments({"$color: red", "$color: blue"}, PARAMETERS, 2),
            (Bound{"blue", std::nullopt}));
  EXPECT_EQ(bind_static_scss_color_arguments({"$weight: 1"}, PARAMETERS, 2), std::nullopt);
  EXPECT_EQ(bind_static_scss_color_arguments({"red", "1", "2"}, PARAMETERS, 2), std::nullopt);
  // A colon without a leading dollar sign makes neither a named argument nor a usable positional
  // one.
  EXPECT_EQ(bind_static_scss_color_arguments({"a: b"}, PARAMETERS, 2), std::nullopt);
}

// The three names stand for a constructor, an adjuster and an accessor. Recursing once per level
// could exhaust the stack at 100000 levels, so the point is that the reducer returns at all; the
// text it returns is deliberately left open apart from not being empty.
TEST(WholeValueColorForms, DeepNestingEndsWithoutExhaustingTheStack) {
  for (const std::string_view name : {"rgba(", "lighten(", "hue("}) {
    SCOPED_TRACE(name);
    std::string nested;
    for (int level = 0; level < 100000; ++level) nested += name;
    nested += "red, 0.5";
    // The count must equal that of the loop above, or the parentheses would not balance and the
    // value would no longer be one nested call.
    nested += std::string(100000, ')');
    EXPECT_FALSE(reduce_static_scss_value(nested).empty());
  }
}

}  // namespace
}  // namespace zavel_scss_eval::value_eval::color::color_test
