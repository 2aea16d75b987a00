// The whole minify plan through the executor on small sheets: what it must
// keep so that a selector still reads and no two tokens run together, that
// one run leaves nothing for a second, and the same of generated sheets.
// The published sheets are checked the same way, against the reference
// minifier, in minify_reference_test.cpp.
#include "zavel-transform-passes/tests/minify_corpus.hpp"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <random>
#include <span>
#include <string>
#include <string_view>

namespace zavel_transform_passes::testing {
namespace minify_plan_test {
namespace {

struct Case {
  std::string_view source;
  std::string_view minified;
};

// Minifies `c.source` and the result again: both must give `c.minified`.
void check(const Case& c) {
  SCOPED_TRACE(c.source);
  const std::string once = minify_through_executor(c.source, zavel_syntax::StyleDialect::Css);
  EXPECT_EQ(once, c.minified);
  EXPECT_EQ(minify_through_executor(once, zavel_syntax::StyleDialect::Css), once);
}

// "n3" is a name and "2n1" a dimension: a selector that lost the sign of
// its An+B would no longer read, and its rule would be dropped.
TEST(MinifyPlan, KeepsTheSignsOfAnPlusB) {
  const Case cases[] = {
      {".a:nth-child(n+3){color:red}", ".a:nth-child(n+3){color:red}"},
      {".b:nth-of-type(2n+1) { color: red }", ".b:nth-of-type(2n+1){color:red}"},
      {".c:nth-child(-n+3){color:red}", ".c:nth-child(-n+3){color:red}"},
      {".d:nth-child(2n+1 of .x){color:red}", ".d:nth-child(2n+1 of .x){color:red}"},
      {".e:nth-last-child(2n + 1){color:red}", ".e:nth-last-child(2n + 1){color:red}"},
      {".f:nth-child( +5 ){color:red}", ".f:nth-child(+5){color:red}"},
      {"@page :nth(2n+1){margin:0}", "@page :nth(2n+1){margin:0}"},
  };
  for (const Case& c : cases) check(c);
}

// A comment between two tokens that could read as one once side by side
// ("1px2px", ".akb", "@mediascreen") stays, empty; and a colour written
// shorter does not run into what touches it ("#ff000080red", "solidred").
TEST(MinifyPlan, KeepsApartTheTokensThatTouch) {
  const Case cases[] = {
      {".ad{margin:1px/*c*/2px}", ".ad{margin:1px/**/2px}"},
      {".ae{border-radius:-0/*c*/var(--x)}", ".ae{border-radius:0/**/var(--x)}"},
      {".af{width:10PX/*c*/00.50vw}", ".af{width:10px/**/.5vw}"},
      {".ak/*c*/b{color:red}", ".ak/**/b{color:red}"},
      {"@media/*c*/screen{.al{color:red}}", "@media/**/screen{.al{color:red}}"},
      {".am{font:12px/*c*/serif}", ".am{font:12px/**/serif}"},
      {".ag{border-color:rgb(255 0 0 / 50%)/*c*/red}", ".ag{border-color:rgb(255 0 0 / 50%)red}"},
      {".ah{border-color:rgb(255,0,0)/*c*/rgb(255,0,0)}",
       ".ah{border-color:rgb(255,0,0)rgb(255,0,0)}"},
      {".ai{border:1px solid#FF0000}", ".ai{border:1px solid#f00}"},
      {".aj{border-color:rgba(0,0,0,.5)/*c*/#FF0000 rgba(0,0,0,.5)/*c*/red}",
       ".aj{border-color:rgba(0,0,0,.5)red}"},
  };
  for (const Case& c : cases) check(c);
}

// Each once needed a second run: a shortened call that shortens again, a
// position the zero rule shortens after the position rule, prefixed peers
// that only number compression or white-space stripping make equal, and
// rules whose selector a comment before them kept from being compressed.
TEST(MinifyPlan, ReachesItsFixedPointInOneRun) {
  const Case cases[] = {
      {".a{transform:translate3d(0, 0, 0)}", ".a{transform:translate(0)}"},
      {".b{transform:scale3d(1, 3, 1)}", ".b{transform:scaleY(3)}"},
      {".c{background-position:0% 50%}", ".c{background-position:0}"},
      {".d{-moz-column-gap:0.25rem;column-gap:.25rem}", ".d{column-gap:.25rem}"},
      {".e{-webkit-transform:translate(0, 0);transform:translate(0,0)}",
       ".e{transform:translate(0)}"},
      {"/* x */ .f:is(.g, .h){color:red}", ".f.g,.f.h{color:red}"},
      {"/* y */ .i, .i{color:blue}", ".i{color:#00f}"},
      // Comments that the passes reading values, selectors and blocks would
      // not read past, had comment stripping not run before them.
      {".j{margin-top:0/*x*/;margin-right:0;margin-bottom:0;margin-left:0}", ".j{margin:0}"},
      {".k{margin:0/*x*/ 0}", ".k{margin:0}"},
      {".l{-moz-column-gap:1px/*x*/;column-gap:1px}", ".l{column-gap:1px}"},
      {".m{width:calc(1px/*x*/ + 2px)}", ".m{width:3px}"},
      {".n:is(.o/*x*/,.p){color:red}", ".n.o,.n.p{color:red}"},
      {"s /* x */ t{color:red}", "s t{color:red}"},
      {".q{> .r{color:red; /* x */}}", ".q > .r{color:red}"},
      // Sides and peers that only number compression, unit normalisation
      // or calc() reduction, which run after the passes comparing them,
      // make equal: in every unit.
      {".s{margin:0.5em .5em}", ".s{margin:.5em}"},
      {".t{padding:0.50rem .5rem 0.5REM .5rem}", ".t{padding:.5rem}"},
      {".u{margin:1.5e-3px .0015px}", ".u{margin:.0015px}"},
      {".v{margin:0em 0}", ".v{margin:0}"},
      {".w{margin-top:0vh;margin-right:0;margin-bottom:0;margin-left:0}", ".w{margin:0}"},
      {".x{gap:0.5fr .5fr}", ".x{gap:.5fr}"},
      {".y{border-radius:0.5em .5em}", ".y{border-radius:.5em}"},
      {".z{margin-inline-start:0.5em;margin-inline-end:.5em}", ".z{margin-inline:.5em}"},
      {".aa{margin:calc(1px + 1px) 2px}", ".aa{margin:2px}"},
      {".ab{-moz-column-gap:1PX;column-gap:1px}", ".ab{column-gap:1px}"},
      {".ac{-moz-column-gap:0px;column-gap:0}", ".ac{column-gap:0}"},
  };
  for (const Case& c : cases) check(c);
}

// Small sheets of what the passes rewrite, drawn from tables by a seeded
// generator: rules with selector lists (An+B among them), runs of
// longhands and their shorthands, numbers with signs, units and exponents,
// colours, transforms, prefixed peers, var() values, comments in odd
// places and @media/@supports around. The draws use the generator's raw
// output, which the standard fixes, so every library gives the same sheets.
class SheetGenerator {
public:
  explicit SheetGenerator(uint32_t seed) : random_(seed) {}

  std::string sheet() {
    std::string text;
    for (std::size_t rules = 1 + below(4); rules > 0; --rules) {
      text += gap();
      if (below(5) == 0) {
        text += pick(WRAPPERS);
        text += "{" + rule() + "}";
      } else {
        text += rule();
      }
    }
    return text;
  }

private:
  static constexpr std::string_view SELECTORS[] = {".a",
                                                   "#b",
                                                   "div",
                                                   ".a .b",
                                                   ".a>.b",
                                                   "a:hover",
                                                   ":is(.a,.b)",
                                                   ":where(.c) .d",
                                                   "li:nth-child(2n+1)",
                                                   "li:nth-of-type(-n+3)",
                                                   "li:nth-last-child(n+2 of .e)",
                                                   "p::before",
                                                   "[data-x=\"1\"]",
                                                   "*"};
  static constexpr std::string_view WRAPPERS[] = {
      "@media (min-width:40em)", "@media screen and (max-width: 0.5e3px)",
      "@supports (display:grid)", "@supports not (gap:0)"};
  // Values of one component, numbers in many spellings among them.
  static constexpr std::string_view LENGTHS[] = {"0",
                                                 "0px",
                                                 "-0",
                                                 "0em",
                                                 "0.5em",
                                                 ".5em",
                                                 "+1px",
                                                 "-1px",
                                                 "1e1px",
                                                 "1.5e-3px",
                                                 ".0015px",
                                                 "10PX",
                                                 "1.0rem",
                                                 "00.50vw",
                                                 "50%",
                                                 "0%",
                                                 "auto",
                                                 "calc(1px + 2px)",
                                                 "calc(1px/*c*/ + 1px)",
                                                 "var(--x)",
                                                 "var(--x, 2px)",
                                                 "env(safe-area-inset-top)"};
  static constexpr std::string_view COLORS[] = {"red",
                                                "#f00",
                                                "#FF0000",
                                                "rgb(255,0,0)",
                                                "rgb(255 0 0 / 50%)",
                                                "rgba(0,0,0,.5)",
                                                "transparent",
                                                "hsl(0 100% 50%)",
                                                "currentColor",
                                                "var(--c)"};
  static constexpr std::string_view STYLES[] = {"solid", "none", "dashed", "SOLID"};
  static constexpr std::string_view TRANSFORMS[] = {"translate3d(0, 0, 0)",
                                                    "translate(0,0)",
                                                    "translate(0.5em, 0)",
                                                    "scale3d(1, 3, 1)",
                                                    "rotate(0deg)",
                                                    "translateX(10px)",
                                                    "none",
                                                    "var(--t)"};
  static constexpr std::string_view SIDES[] = {"top", "right", "bottom", "left"};
  // The longhands of a side family, "margin-top" to "border-left-color":
  // the text before the side and after it.
  struct SideFamily {
    std::string_view before;
    std::string_view after;
  };
  static constexpr SideFamily SIDE_FAMILIES[] = {{"margin-", ""},       {"padding-", ""},
                                                 {"border-", "-width"}, {"border-", "-style"},
                                                 {"border-", "-color"}, {"border-", ""}};
  static constexpr std::string_view SHORTHANDS[] = {"margin", "padding",       "gap",
                                                    "inset",  "border-radius", "border-width"};
  static constexpr std::string_view PREFIXED[] = {"transform", "column-gap", "box-shadow",
                                                  "user-select", "transition"};
  // Runs of other longhands that merge into their shorthands.
  static constexpr std::string_view LONGHAND_RUNS[] = {
      "overflow-x:hidden;overflow-y:HIDDEN",
      "place-items:center center",
      "flex-grow:1;flex-shrink:1;flex-basis:0%",
      "background-position-x:0%;background-position-y:50%",
      "outline-width:medium;outline-style:none;outline-color:currentcolor",
      "list-style-type:disc;list-style-position:outside;list-style-image:none",
      "transition-property:opacity;transition-duration:0.30s;transition-timing-function:ease;"
      "transition-delay:0s"};

  std::size_t below(std::size_t n) { return random_() % n; }
  template <std::size_t N> std::string_view pick(const std::string_view (&table)[N]) {
    return table[below(N)];
  }

  // What stands between two tokens: nothing, white space or a comment.
  std::string_view gap() {
    static constexpr std::string_view GAPS[] = {"", "", "", " ", "\n  ", "/*c*/", " /* c */ "};
    return pick(GAPS);
  }

  std::string rule() {
    std::string text(pick(SELECTORS));
    for (std::size_t more = below(3); more > 0; --more) {
      text += ",";
      text += gap();
      text += pick(SELECTORS);
    }
    text += gap();
    text += "{";
    for (std::size_t groups = 1 + below(3); groups > 0; --groups) {
      text += gap();
      text += declarations();
    }
    return text + "}";
  }

  std::string declaration(std::string_view property, std::string_view value) {
    std::string text(property);
    text += ":";
    text += gap();
    text += value;
    if (below(8) == 0) text += " !important";
    return text + ";";
  }

  // One value of up to four components of `table`.
  template <std::size_t N> std::string components(const std::string_view (&table)[N]) {
    std::string text(pick(table));
    for (std::size_t more = below(4); more > 0; --more) {
      text += below(4) == 0 ? "/*c*/" : " ";
      text += pick(table);
    }
    return text;
  }

  // The four longhands of a side family, often alike so that they merge.
  std::string side_longhands() {
    const SideFamily family = SIDE_FAMILIES[below(std::size(SIDE_FAMILIES))];
    const std::string_view shared = pick(LENGTHS);
    std::string text;
    for (const std::string_view side : SIDES) {
      const std::string property =
          std::string(family.before) + std::string(side) + std::string(family.after);
      const std::string_view value = family.after == "-style"   ? pick(STYLES)
                                     : family.after == "-color" ? pick(COLORS)
                                     : family.before == "border-" && family.after.empty()
                                         ? "1px solid red"
                                     : below(3) == 0 ? pick(LENGTHS)
                                                     : shared;
      text += declaration(property, value);
    }
    return text;
  }

  std::string declarations() {
    switch (below(7)) {
    case 0:
      return side_longhands();
    case 1:
      return declaration(pick(SHORTHANDS), components(LENGTHS));
    case 2:
      return declaration(below(2) == 0 ? "color" : "border-color", components(COLORS));
    case 3: {
      const std::string_view property = pick(PREFIXED);
      const std::string value(property == "transform"     ? pick(TRANSFORMS)
                              : property == "box-shadow"  ? "0 0 0 " + std::string(pick(COLORS))
                              : property == "user-select" ? "none"
                              : property == "transition"  ? "opacity 0.30s"
                                                          : std::string(pick(LENGTHS)));
      const std::string_view prefix = property == "column-gap" ? "-moz-" : "-webkit-";
      return declaration(std::string(prefix) + std::string(property), value) +
             declaration(property, below(2) == 0 ? value : std::string(pick(LENGTHS)));
    }
    case 4:
      return declaration("transform", components(TRANSFORMS));
    case 5:
      return std::string(pick(LONGHAND_RUNS)) + ";";
    default:
      return declaration("width", pick(LENGTHS));
    }
  }

  std::mt19937 random_;
};

// Each generated sheet minified parses no worse, refuses no more
// declarations and comes back unchanged from a second run. A sheet that
// fails is kept, shrunk, as a row of the tables above.
TEST(MinifyPlan, GeneratedSheetsParseNoWorseAndReachTheirFixedPoint) {
  SheetGenerator generator(20270101);
  for (int i = 0; i < 400; ++i) {
    const std::string sheet = generator.sheet();
    SCOPED_TRACE(sheet);
    const std::string once = minify_through_executor(sheet, zavel_syntax::StyleDialect::Css);
    const ParseHealth before = parse_health(sheet, zavel_syntax::StyleDialect::Css);
    const ParseHealth after = parse_health(once, zavel_syntax::StyleDialect::Css);
    EXPECT_LE(after.diagnostics, before.diagnostics) << once;
    EXPECT_LE(after.recovery_nodes, before.recovery_nodes) << once;
    EXPECT_LE(after.invalid_declarations, before.invalid_declarations) << once;
    EXPECT_EQ(minify_through_executor(once, zavel_syntax::StyleDialect::Css), once);
  }
}

}  // namespace
}  // namespace minify_plan_test
}  // namespace zavel_transform_passes::testing
