// Differential tests of the colour built-ins against the pinned sass
// compiler: calls of every colour row, generated from small pools of
// colours in every syntax and of amounts, each compiled as a declaration
// after @use of the built-in modules. Wherever the reducer folds a call,
// sass must print the fold as it prints the call, byte for byte.
#include "base/tests/node_script.hpp"
#include "zavel-scss-eval/tests/builtin_call.hpp"
#include "zavel-scss-eval/tests/reducer_sass_comparison.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::color_sass_test {
namespace {

using testing::cross;

// The pool mixes colours the reducer can fold with ones it leaves alone, and ends with two values
// that are no colours. Calls that stay unfolded still count in the total, so adding such entries
// lowers the folded share that the tests below demand.
const std::vector<std::string> COLORS = {
    "#369",
    "red",
    "#abc8",
    "#f80",
    "#888",
    "transparent",
    "rgba(0, 0, 255, 0.5)",
    "rgb(50%, 0, 0)",
    "rgb(255 128 0 / 25%)",
    "rgb(127.5, 10, 0)",
    "hsl(210, 50%, 40%)",
    "hsla(120, 100%, 25%, 0.4)",
    "hwb(120 10% 20%)",
    "color(srgb 1 0.5 0)",
    "oklch(0.6 0.1 200)",
    "darken(#369, 20%)",
    "foo",
    "1px",
};

// Puts the name and parentheses around each argument list as it stands, in the given order. A bare
// entry of COLORS therefore serves as a list of one argument.
std::vector<std::string> calls_of(std::string_view name,
                                  const std::vector<std::string>& argument_lists) {
  std::vector<std::string> calls;
  for (const std::string& arguments : argument_lists) {
    calls.push_back(std::string(name) + "(" + arguments + ")");
  }
  return calls;
}

// The second vector must not be the first one itself, because insert requires a range from outside
// the container it grows.
void append(std::vector<std::string>& values, const std::vector<std::string>& more) {
  values.insert(values.end(), more.begin(), more.end());
}

// Agreement alone would prove little, since a reducer that folds nothing cannot differ from sass.
// The minimum share closes that gap. It is compared by multiplying both sides, so no integer
// division rounds it down: of 50 values at 25 percent, 12 folds give 1200 against 1250 and fail,
// 13 pass.
void expect_folds_as_sass_prints(const std::vector<std::string>& values,
                                 std::size_t minimum_folded_percent) {
  const testing::Differences differences = testing::compare_with_sass(values, true);
  // ADD_FAILURE does not end the test, so one run lists all reported mismatches and still checks
  // the share.
  for (const std::string& mismatch : differences.mismatches) ADD_FAILURE() << mismatch;
  EXPECT_GE(differences.folded * 100, values.size() * minimum_folded_percent)
      << differences.folded << " of " << values.size() << " folded";
}

TEST(ColorBuiltinsAgainstSass, AccessorsPrintWhatSassPrints) {
  // The skip has to stand in the test body: GTEST_SKIP returns from the function it is written in,
  // and from a helper it would let the test run on.
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  std::vector<std::string> values;
  for (const std::string_view name :
       {"red", "green", "blue", "alpha", "opacity", "color.red", "color.green", "color.blue",
        "color.alpha", "color.opacity", "hue", "color.hue", "saturation", "color.saturation",
        "lightness", "color.lightness", "ie-hex-str"}) {
    append(values, calls_of(name, COLORS));
  }
  const std::vector<std::string> channels = {
      "\"red\"", "\"alpha\"", "\"hue\"", "\"Lightness\"", "hue",
  };
  // The space is appended to a finished argument list, so a non-empty entry must bring its own
  // leading comma. The empty one leaves the space to its default.
  for (const std::string_view space : {"", ", $space: hsl", ", rgb", ", $space: RGB"}) {
    for (const std::string& arguments : cross(COLORS, channels)) {
      values.push_back("color.channel(" + arguments + std::string(space) + ")");
    }
  }
  expect_folds_as_sass_prints(values, 30);
}

TEST(ColorBuiltinsAgainstSass, AdjustersPrintWhatSassPrints) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  // Amounts that are refused, such as the negative one, stand beside valid ones on purpose: should
  // the reducer ever fold them, the fold is compared with sass as well.
  const std::vector<std::string> percents = {"10%", "0%", "100%", "-10%", "10", "35.5%"};
  const std::vector<std::string> alphas = {"0.2", "0", "1", "0.75", "50%", "1.5"};
  std::vector<std::string> values;
  for (const std::string_view name : {"lighten", "darken", "saturate", "desaturate"}) {
    append(values, calls_of(name, cross(COLORS, percents)));
  }
  for (const std::string_view name : {"opacify", "fade-in", "transparentize", "fade-out"}) {
    append(values, calls_of(name, cross(COLORS, alphas)));
  }
  append(values, calls_of("adjust-hue", cross(COLORS, {"120", "-120deg", "400", "1rad"})));
  for (const std::string_view name : {"complement", "color.complement", "grayscale",
                                      "color.grayscale", "invert", "color.invert"}) {
    append(values, calls_of(name, COLORS));
  }
  append(values, calls_of("invert", cross(COLORS, {"50%", "0%", "$weight: 25%"})));
  // The pairs are used twice, alone for the default weight and crossed again with weights to make
  // lists of three arguments.
  const std::vector<std::string> pairs =
      cross({"red", "#369", "rgba(0, 0, 255, 0.5)", "hsl(120, 50%, 50%)"},
            {"blue", "#abc8", "transparent"});
  for (const std::string_view name : {"mix", "color.mix"}) {
    append(values, calls_of(name, pairs));
    append(values, calls_of(name, cross(pairs, {"25%", "0%", "100%", "25", "$weight: 70%"})));
  }
  // The same edits go to adjust, change and scale although not all suit each of them; a hue, for
  // example, cannot be scaled. Calls that do not fit lower the folded share but cause no mismatch
  // as long as they stay unfolded.
  const std::vector<std::string> edits = {
      "$hue: 60deg",
      "$hue: -30",
      "$saturation: 20%",
      "$saturation: -100%",
      "$lightness: 10%",
      "$lightness: -25%",
      "$alpha: -0.4",
      "$alpha: 50%",
      "$hue: 30, $alpha: 0.5",
      "$lightness: 30%, $saturation: 10%",
      "$red: 10",
  };
  for (const std::string_view name : {"color.adjust", "adjust-color", "color.change",
                                      "change-color", "color.scale", "scale-color"}) {
    append(values, calls_of(name, cross(COLORS, edits)));
  }
  // Translucent colours made through hsl() or mix() are left to sass.
  expect_folds_as_sass_prints(values, 25);
}

TEST(ColorBuiltinsAgainstSass, WholeValueConstructorsPrintWhatSassPrints) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  std::vector<std::string> values;
  // These are the forms with a colour and a new alpha. The alpha of 2 lies out of range.
  for (const std::string_view name : {"rgb", "rgba"}) {
    append(values, calls_of(name, cross(COLORS, {"0.5", "1", "50%", "0", "2"})));
  }
  // Two of the hues lie outside one turn, 400 and -30, which are the same angles as 40 and 330.
  for (const std::string_view arguments :
       {"210, 50%, 40%", "0, 100%, 50%, 0.5", "120deg 100% 25%", "400, 10%, 90%", "-30, 60%, 70%",
        "210 50% 40% / 0.25", "0, 0%, 50%"}) {
    values.push_back("hsl(" + std::string(arguments) + ")");
    values.push_back("hsla(" + std::string(arguments) + ")");
  }
  expect_folds_as_sass_prints(values, 30);
}

}  // namespace
}  // namespace zavel_scss_eval::color_sass_test
