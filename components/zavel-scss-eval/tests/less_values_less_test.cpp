// Differential test of the Less value reducer against the pinned Less
// compiler: calls of the built-ins generated over pools of arguments, and the
// declaration values of the Less corpus that call a built-in and use no
// variable, each compiled as `.x { p: VALUE; }` and again with the value
// replaced by its fold. The compiler must print both alike, byte for byte,
// or refuse both; a value we keep as written always passes. What differs for
// a reason that is no fault of ours (numbers written to 6 decimals where the
// compiler writes 8) is listed, with the reason, in
// `fixtures/less_value_differences.txt`.
#include "zavel-scss-eval/src/less/less_values.hpp"
#include "zavel-scss-eval/tests/less_oracle.hpp"

#include "base/tests/node_script.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::less_values {
namespace {

namespace fs = std::filesystem;
using Pool = std::vector<std::string>;

const Pool NUMBERS = {"0",   "5",   "-2.5",   "0.5",     "10%",   "150%", "90deg",
                      "1in", "5px", "1.5rad", "100grad", "1turn", "2s",   "5em"};
const Pool COLORS = {"#abc",
                     "#ff8000",
                     "#ff000080",
                     "red",
                     "transparent",
                     "rgb(10, 20, 30)",
                     "rgba(255, 0, 0, 0.5)",
                     "hsl(120, 50%, 50%)",
                     "hsla(0, 100%, 50%, 0.3)",
                     "hwb(0 0% 0%)",
                     "rgb(255 0 0 / 50%)"};
const Pool FEW_COLORS = {"#ff6600", "#999999", "rgba(255, 0, 0, 0.5)", "#333", "white"};
const Pool STRINGS = {"'a b'", "~'x'", "abc", "'%d-%s'", "'#abc'", "'red'", "\"a(b)/c\"", "''"};
const Pool UNITS = {"px", "'px'", "%", "ms", "rad", "cm", "'deg'", "s"};
const Pool LISTS = {"a b c", "1px 2px 3px", "a, b, c", "x"};

std::vector<std::string> calls_of(std::string_view name, const std::vector<Pool>& pools) {
  std::vector<std::string> calls = {std::string(name) + "("};
  for (std::size_t position = 0; position < pools.size(); ++position) {
    std::vector<std::string> longer;
    for (const std::string& call : calls) {
      for (const std::string& argument : pools[position]) {
        longer.push_back(call + (position == 0 ? "" : ", ") + argument);
      }
    }
    calls = std::move(longer);
  }
  for (std::string& call : calls) call += ")";
  return calls;
}

std::vector<std::string> generated_calls() {
  std::vector<std::string> calls;
  const auto add = [&](std::string_view name, const std::vector<Pool>& pools) {
    for (std::string& call : calls_of(name, pools)) calls.push_back(std::move(call));
  };
  Pool colors_and_strings = COLORS;
  colors_and_strings.insert(colors_and_strings.end(), STRINGS.begin(), STRINGS.end());
  for (const char* name : {"red", "green", "blue", "alpha", "hue", "saturation", "lightness",
                           "hsvhue", "hsvsaturation", "hsvvalue", "luma", "luminance", "argb",
                           "greyscale", "color", "contrast"}) {
    add(name, {colors_and_strings});
  }
  for (const char* name : {"fade", "fadein", "fadeout", "lighten", "darken", "saturate",
                           "desaturate", "tint", "shade", "mix", "spin"}) {
    add(name, {COLORS, NUMBERS});
  }
  for (const char* name : {"fadein", "lighten", "desaturate"}) {
    add(name, {FEW_COLORS, {"10%", "50"}, {"relative", "absolute"}});
  }
  add("mix", {FEW_COLORS, FEW_COLORS, {"25%", "0", "100"}});
  add("contrast", {FEW_COLORS, FEW_COLORS, FEW_COLORS, {"0.43", "60%", "1px"}});
  for (const char* name : {"multiply", "screen", "overlay", "softlight", "hardlight", "difference",
                           "exclusion", "average", "negation"}) {
    add(name, {FEW_COLORS, FEW_COLORS});
    add(name, {FEW_COLORS});
  }
  add("hsv", {{"0", "90", "-10", "400", "90deg"}, {"1", "50%", "50"}, {"0.5", "100%"}});
  add("hsva", {{"0", "210"}, {"1", "0.2"}, {"0.5"}, {"0.5", "100%", "2"}});
  for (const char* name : {"unit", "get-unit", "percentage", "round", "sin", "cos", "tan", "asin",
                           "acos", "atan", "ceil", "floor"}) {
    add(name, {NUMBERS});
  }
  add("unit", {NUMBERS, UNITS});
  add("convert", {NUMBERS, UNITS});
  add("round", {{"1.23456789", "-2.5", "2.5px"}, {"0", "2", "8", "-1", "1.5", "100", "101"}});
  calls.push_back("pi()");
  for (const Pool& list : {LISTS, Pool{"1px 2px, 3px"}}) add("length", {list});
  add("extract", {LISTS, {"0", "1", "2", "3", "4", "1.5"}});
  add("range", {NUMBERS});
  // No step of 0 or less: the compiler never ends on one.
  add("range", {{"1", "10px", "0"}, {"5", "30px", "0.3"}, {"0.1", "10", "2"}});
  add("replace", {{"'aBab'", "~'abc'", "abc"}, {"'b'", "'.'", "''", "b"}, {"'x'", "\"y\""}});
  add("replace", {{"'aBab'"}, {"'b'", "''"}, {"'x'"}, {"'g'", "'gi'", "'i'", "'gg'", "''"}});
  add("%", {{"'%d/%s'", "~'%dpx'", "\"%S %A\"", "'%x'", "'50%%'", "'%a'"}});
  add("%", {{"'%d/%s'", "~'%dpx'", "\"%S %A\"", "'%a'"}, {"1", "'a b'", "~'c d'", "a(b)/c"}});
  add("%", {{"'%d/%s'", "\"%S %A\""}, {"1", "'x'"}, {"2px", "'y z'"}});
  for (const char* nested :
       {"lighten(darken(#808080, 10%), 5%)", "fade(mix(red, blue), 50%)", "e(%('%d', 1))",
        "escape(%('a b'))", "red(fadeout(#123, 10%))", "unit(round(2.5px))", "rgba(250, 0, 0, 1)",
        "(12px/1.5)", "12px/1.5", "-15px -15px", "1px - 1px",
        // A fold inside a call that stays, and colours written as hsl().
        "mix(screen(#c1cf51, #44a), hsl(109, 25%, 100%))", "mix(screen(#c1cf51, #44a), foo)",
        "linear-gradient(screen(#c1cf51, #44a), red)", "hsla(screen(#c1cf51, #44a), 0.5)",
        "mix(hsla(109, 25%, 60%, 0.5), #000)", "mix(hsl(120, 50, 50), #000)",
        "tint(hsl(-30, 125%, 60%), 10%)", "hue(hsl(400, 25%, 60%))",
        "lighten(hsl(1turn, 50%, 50%), 5%)",
        // argb() answers a string.
        "contrast(argb(white), #111, #eee, 30%)", "lighten(argb(red), 10%)", "mix(argb(red), #fff)",
        "red(argb(red))", "%('%d', argb(red))", "e(argb(red))", "iscolor(argb(red))", "argb(red)",
        "if(true, argb(red), 1)", "lighten(if(true, argb(red), 1), 5%)",
        // What the format function inserts is the value as the compiler prints it.
        "%('%d', screen(#c1cf51, #44a))", "%('%d', rgb(1, 2, 3))", "%('%d', 1.50px)",
        "%('%d', (1px + 2px))", "%('%d', 1.5px)",
        // Escapes that read back bare and escapes that would not.
        "escape('x/y?z&w')", "escape('a b')", "escape('1+1')", "escape('a.b')", "e('a/b')",
        "e('1-1')", "e('1.50')", "~'a, b c'", "~'10%20'", "~'x y'", "e('a%-1')", "~'2*3'",
        "~'calc(100% - 2px)'", "~'calc(1.50px + 1px)'", "e('@a')", "~'$b'",
        // Decimals round() asks for.
        "round(1.23456789, 7)", "round(0.5px, 2)", "round(1.005, 2)", "unit(1.23456789, px)",
        "unit(1.234567891px)", "(1.23456789px)", "abs(-1.23456789px)", "(2px / 3)",
        "percentage(0.123456789)",
        // Only the first argument is the list.
        "length(1px, 2px)", "length(a b, c d)", "extract(a b c, 2, 3)",
        // Type tests of parenthesised operations, and colours computed with.
        "isnumber((1px + 1))", "isnumber((1px + 1em))", "isem((1px + 1em))", "ispixel((1 + 1px))",
        "ispixel((2 * 3px))", "isunit((10% * 2), '%')", "ispercentage(((1%) - 2))",
        "isnumber((1px))", "isem((2em / 2))", "darken(#808080, 10%) * 2",
        "2 * darken(#808080, 10%)", "darken(#808080, 10%) - 1", "darken(#808080, 10%) + 1",
        "(darken(#808080, 10%) / 2)", "darken(#808080, 10%) / 2", "darken(#808080, 10%) -1",
        "1px darken(#808080, 10%) * 2", "darken(#808080, 10%) + darken(#808080, 10%)"}) {
    calls.push_back(nested);
  }
  return calls;
}

const std::regex BUILT_IN_CALL(
    "(^|[^-_.a-zA-Z0-9])(unit|get-unit|convert|percentage|red|green|blue|alpha|hue|saturation|"
    "lightness|hsva?|hsvhue|hsvsaturation|hsvvalue|luma|luminance|contrast|color|argb|fade|"
    "fadein|fadeout|mix|tint|shade|multiply|screen|overlay|softlight|hardlight|difference|"
    "exclusion|average|negation|lighten|darken|saturate|desaturate|spin|greyscale|ceil|floor|"
    "round|pi|sin|cos|tan|asin|acos|atan|length|extract|range|replace|%|e|escape)\\(",
    std::regex::icase);

// The values of one-line declarations in the Less corpus that call a
// built-in and use no variable, interpolation, JavaScript or mixin.
std::set<std::string> corpus_values() {
  std::set<std::string> values;
  const std::regex declaration("^\\s*[a-zA-Z-]+\\s*:\\s*([^;{}]+?)\\s*(!important)?\\s*;");
  for (const char* root : {"bootstrap-3/less", "semantic-ui-less", "uikit", "font-awesome"}) {
    const fs::path directory = fs::path(ZAVEL_SOURCE_DIR) / "node_modules" / root;
    if (!fs::exists(directory)) continue;
    for (const auto& entry : fs::recursive_directory_iterator(directory)) {
      if (!entry.is_regular_file() || entry.path().extension() != ".less") continue;
      std::ifstream in(entry.path());
      std::string line;
      while (std::getline(in, line)) {
        std::smatch match;
        if (!std::regex_search(line, match, declaration)) continue;
        const std::string value = match[1].str();
        if (value.find_first_of("@`$") != std::string::npos ||
            value.find("//") != std::string::npos || !std::regex_search(value, BUILT_IN_CALL)) {
          continue;
        }
        values.insert(value);
      }
    }
  }
  return values;
}

// The compiler's answer on one line: the printed rule, white space runs
// made one space, or its error.
std::string shown(const nlohmann::json& answer) {
  if (!answer.contains("css")) return "error: " + answer.value("error", std::string());
  return std::regex_replace(answer["css"].get<std::string>(), std::regex("\\s+"), " ");
}

// VALUE  REASON lines, fields apart by two spaces; "#" starts a comment.
std::map<std::string, std::string> listed_differences() {
  std::ifstream in(fs::path(ZAVEL_SOURCE_DIR) /
                   "components/zavel-scss-eval/tests/fixtures/less_value_differences.txt");
  std::map<std::string, std::string> listed;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line.starts_with('#')) continue;
    const std::size_t gap = line.find("  ");
    listed[line.substr(0, gap)] = gap == std::string::npos ? "" : line.substr(gap + 2);
  }
  return listed;
}

TEST(LessValuesAgainstLess, FoldsPrintAsTheCompilerPrintsThem) {
  if (!base::testing::node_on_path()) GTEST_SKIP() << "node is not on PATH";
  std::vector<std::string> values = generated_calls();
  for (const std::string& value : corpus_values()) values.push_back(value);
  // Each folded value beside its fold, both compiled in one batch: the
  // compiler must print the fold as it prints the value, or refuse both.
  struct Folded {
    std::string value;
    std::string ours;
  };
  std::vector<Folded> folded;
  std::vector<std::string> sources;
  for (const std::string& value : values) {
    std::string ours = reduce_static_less_value_with_escape_flag(value).text;
    if (ours == value) continue;
    sources.push_back(".x { p: " + value + "; }");
    sources.push_back(".x { p: " + ours + "; }");
    folded.push_back({value, std::move(ours)});
  }
  const auto answers = testing::ask_less(sources);
  ASSERT_TRUE(answers.has_value()) << answers.error();
  ASSERT_EQ(answers->size(), sources.size());

  auto listed = listed_differences();
  std::ostringstream unlisted;
  for (std::size_t index = 0; index < folded.size(); ++index) {
    const auto& [value, ours] = folded[index];
    const nlohmann::json& theirs = (*answers)[2 * index];
    const nlohmann::json& printed = (*answers)[2 * index + 1];
    const bool agrees = theirs.contains("css") ? printed == theirs : printed.contains("error");
    const auto entry = listed.find(value);
    if (entry != listed.end()) {
      EXPECT_FALSE(agrees) << value << " is listed but now agrees";
      listed.erase(entry);
    } else if (!agrees) {
      unlisted << value << "  " << ours << "  " << shown(theirs) << "  " << shown(printed) << "\n";
    }
  }
  EXPECT_GT(folded.size(), values.size() / 3);
  EXPECT_TRUE(unlisted.str().empty())
      << "differences not listed (VALUE  OURS  LESS  LESS ON OURS):\n"
      << unlisted.str();
  for (const auto& [value, reason] : listed) ADD_FAILURE() << value << " is listed but not seen";
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::less_values
