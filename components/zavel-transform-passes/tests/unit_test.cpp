/*
 * Feeds short stylesheets to the CSS unit normalizer and compares the text and change count that
 * come back. The table tests cover three kinds of change: rewriting single number tokens,
 * rewriting whole values of properties such as transform, filter or box-shadow, and removing a
 * declaration that repeats an earlier one in its block. Their rows hold source, expected text,
 * count and, where it matters, dialect, and go through one shared check. One test has no table of
 * expected texts: it generates thousands of sources and compares two runs of the pass with each
 * other.
 */
#include "zavel-transform-passes/src/domains/unit.hpp"

#include "zavel-transform-passes/tests/pass_case.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::unit {
namespace unit_test {
namespace {

using zavel_syntax::StyleDialect;

using testing::PassCase;

// Binds the pass under test to the shared checker, so the tables hold data only. The generated
// sweep calls the pass itself, because it needs both results in hand.
void check(const PassCase& c) { testing::check_pass_case(normalize_css_units_with_lexer, c); }

TEST(UnitNormalization, RewritesNumberTokensOfDeclarations) {
  // A rewrite has to pay in length: 500ms becomes .5s, but 10ms stays because .01s is just as
  // long, and 5% stays because .05 is longer. The property decides too: 0% loses its sign in
  // translate but not in width, and color and custom properties are left alone. An unknown unit
  // such as Foo keeps its case. In 0px.5px, dropping the first unit would leave 0.5px, a single
  // number.
  const PassCase cases[] = {
      {"a{margin:0px}", "a{margin:0}", 1},
      {"a{--gap:0px}", "a{--gap:0px}", 0},
      {"a{color:0px}", "a{color:0px}", 0},
      {"a{width:10PX}", "a{width:10px}", 1},
      {"a{width:10Foo}", "a{width:10Foo}", 0},
      {"a{width:0dvh}", "a{width:0dvh}", 0},
      {"a{transition:opacity 500ms}", "a{transition:opacity .5s}", 1},
      {"a{transition-duration:10ms}", "a{transition-duration:10ms}", 0},
      {"a{transition-delay:0ms}", "a{transition-delay:0s}", 1},
      {"a{animation-delay:1S}", "a{animation-delay:1s}", 1},
      {"a{animation:x 1500ms 1ms}", "a{animation:x 1.5s 1ms}", 1},
      {"a{opacity:50%}", "a{opacity:.5}", 1},
      {"a{opacity:100%}", "a{opacity:1}", 1},
      {"a{opacity:5%}", "a{opacity:5%}", 0},
      {"a{opacity:150%}", "a{opacity:150%}", 0},
      {"a{translate:0%}", "a{translate:0}", 1},
      {"a{width:0%}", "a{width:0%}", 0},
      // A unitless zero is a number inside a math function.
      {"a{width:calc(0px + 10px)}", "a{width:calc(0px + 10px)}", 0},
      {"a{translate:calc(0% + 1px)}", "a{translate:calc(0% + 1px)}", 0},
      // Two numbers side by side stay two.
      {"a{margin:0px.5px}", "a{margin:0px.5px}", 0},
      // Preludes and selectors hold no declaration.
      {"@media (min-width:0px){a{margin:0px}}", "@media (min-width:0px){a{margin:0}}", 1},
      {"a\n  margin: 0px\n", "a\n  margin: 0px\n", 0, StyleDialect::Sass},
  };
  for (const PassCase& c : cases) check(c);
}

TEST(UnitNormalization, RemovesARepeatedDeclaration) {
  // The first declaration stays with its semicolon and the later one goes. Repeats are judged on
  // the rewritten text: margin:0px becomes margin:0 and then matches its neighbour, so the first
  // row counts one rewrite and one removal. White space around a removed declaration is kept,
  // hence the two spaces in the last row. A comment in between, !important, or a property such as
  // color stops the removal.
  const PassCase cases[] = {
      {"a{margin:0px;margin:0}", "a{margin:0;}", 2},
      {"a{margin:0;/*x*/margin:0}", "a{margin:0;/*x*/margin:0}", 0},
      {"a{color:red;color:red}", "a{color:red;color:red}", 0},
      {"a{margin:0!important;margin:0!important}", "a{margin:0!important;margin:0!important}", 0},
      {"a{top:1px; top:1px; top:1px}", "a{top:1px;  }", 2},
  };
  for (const PassCase& c : cases) check(c);
}

// Repeats are compared on the declarations' tokens: the property as its
// slice names it, the value trimmed, and nothing but white space between.
TEST(UnitNormalization, ComparesRepeatsAsTheirSlicesRead) {
  // Property names match in any case, values do not: Margin equals margin, but calc and CALC
  // differ. A nested block or a stray statement between two equal declarations keeps both.
  const PassCase cases[] = {
      {"a{Margin:1px;margin:1px}", "a{Margin:1px;}", 1},
      {"a{top:1px ;top: 1px}", "a{top:1px ;}", 1},
      {"a{width:calc(1px);width:CALC(1px)}", "a{width:calc(1px);width:CALC(1px)}", 0},
      {"a{top:1px;b{}top:1px}", "a{top:1px;b{}top:1px}", 0},
      {"a{top:1px;x;top:1px}", "a{top:1px;x;top:1px}", 0},
      {"a{top:1px;top:1px} b{top:2px}", "a{top:1px;} b{top:2px}", 1},
      // A whole-value rewrite makes its block's repeat, found in the new text.
      {"a{transform:rotate(0deg);transform:rotate(0)}", "a{transform:rotate(0);}", 2},
  };
  for (const PassCase& c : cases) check(c);
}

// Where its token walk finds no name that a declaration could be changed
// or removed for, the pass does not read the declarations. A rule in front
// with a whole-value property makes it read them: the rest must come out
// as the text does alone, over every short body of these pieces and a few
// statements naming more properties than the walk keeps.
TEST(UnitNormalization, ReadsDeclarationsWhereverTheyCouldChange) {
  // The expected text below holds this rule verbatim and adds nothing to the count, so the rule
  // must be one the pass leaves as it is.
  const std::string_view reads = "p{transform:none}";
  const std::string_view pieces[] = {"margin:0", "Margin :0", "--m:0", "Scale:1 1", ";", " ",
                                     "/**/",     "{",         "}",     "x ",        ":"};
  // Starts from the empty body and appends every piece to every body of the previous length. With
  // 11 pieces this gives 1 + 11 + 121 + 1331 + 14641 = 16105 bodies, so one more piece or a longer
  // limit makes the test much slower.
  std::vector<std::string> bodies = {""};
  for (std::size_t from = 0, length = 1; length <= 4; ++length) {
    // The end is fixed before the inner loops, because they append to the same vector. From from
    // up to to lie the bodies one piece shorter than those being made.
    const std::size_t to = bodies.size();
    for (std::size_t at = from; at < to; ++at) {
      for (const std::string_view piece : pieces) bodies.push_back(bodies[at] + std::string(piece));
    }
    from = to;
  }
  // The loop above cannot produce these, since its pieces hold none of the names a to f or p.
  for (const std::string_view many :
       {"a:b:c:d:e:margin:0;margin:0", "a:/*x*/b:/*x*/c:/*x*/d:/*x*/margin:0;margin:0",
        "p: /*x*/ margin:0;margin:0", "a:b:c:d:e:f;margin:0"}) {
    bodies.emplace_back(many);
  }
  for (const StyleDialect dialect : {StyleDialect::Css, StyleDialect::Scss}) {
    for (const std::string& body : bodies) {
      // Bodies may hold unbalanced braces, so many sources are malformed. That does no harm here,
      // as the pass is compared with itself and not with a written answer.
      const std::string source = "a{" + body + "}";
      SCOPED_TRACE(source);
      const RewriteResult alone = normalize_css_units_with_lexer(source, dialect);
      const RewriteResult read =
          normalize_css_units_with_lexer(std::string(reads) + source, dialect);
      // An ASSERT leaves the test at the first difference, so one fault does not print thousands
      // of failures; the trace names the source.
      ASSERT_EQ(read.text, std::string(reads) + alone.text);
      ASSERT_EQ(read.count, alone.count);
    }
  }
}

TEST(UnitNormalization, RewritesTransformValues) {
  // What may be left out follows from the CSS defaults: a missing second argument is zero for
  // translate but repeats the first for scale, so translate(10px, 0) and scale(2, 2) both lose
  // one. translateZ(0%) stays, as that function takes no percentage. A zero angle loses its unit
  // inside rotate(), while the rotate property needs an angle, so 0rad becomes 0deg there.
  const PassCase cases[] = {
      {"a{transform:rotate(0deg)}", "a{transform:rotate(0)}"},
      {"a{transform:ROTATEX(0turn)}", "a{transform:ROTATEX(0)}"},
      {"a{transform:rotate(0)}", "a{transform:rotate(0)}", 0},
      {"a{transform:translate(0px, 0%)}", "a{transform:translate(0)}"},
      {"a{transform:translate(10px, 0)}", "a{transform:translate(10px)}"},
      {"a{transform:translateX(0em)}", "a{transform:translate(0)}"},
      {"a{transform:translateZ(0%)}", "a{transform:translateZ(0%)}", 0},
      {"a{transform:scale(2, 2)}", "a{transform:scale(2)}"},
      {"a{transform:scale(1, 3)}", "a{transform:scaleY(3)}"},
      {"a{transform:scale(3, 1.0)}", "a{transform:scaleX(3)}"},
      {"a{transform:scale3d(2, 2, 1)}", "a{transform:scale(2)}"},
      {"a{transform:scale3d(1, 1, 2)}", "a{transform:scaleZ(2)}"},
      {"a{transform:rotate3d(0, 0, 1, 45deg)}", "a{transform:rotate(45deg)}"},
      {"a{transform:rotate3d(1, 0, 0, 0rad)}", "a{transform:rotateX(0)}"},
      {"a{transform:rotate3d(1, 1, 0, 45deg)}", "a{transform:rotate3d(1, 1, 0, 45deg)}", 0},
      // A call shortened into one that shortens again goes on to its end.
      {"a{transform:translate3d(0, 0, 0)}", "a{transform:translate(0)}"},
      {"a{transform:scale3d(1, 3, 1)}", "a{transform:scaleY(3)}"},
      {"a{transform:scale3d(3, 1, 1) translate3d(0px, 0, 0)}",
       "a{transform:scaleX(3)translate(0)}"},
      {"a{transform:translate3d(5px, 0, 0)}", "a{transform:translate(5px)}"},
      {"a{transform:translate3d(0, 0, 4px)}", "a{transform:translateZ(4px)}"},
      {"a{transform:translate3d(0, 5px, 0%)}", "a{transform:translate3d(0,5px,0%)}"},
      {"a{transform:translate3d(0,5px,0%)}", "a{transform:translate3d(0,5px,0%)}", 0},
      {"a{transform:skew(10deg, 0)}", "a{transform:skew(10deg)}"},
      {"a{transform:skewX(0deg)}", "a{transform:skew(0)}"},
      {"a{transform:skewY(0deg)}", "a{transform:skewY(0)}"},
      {"a{transform:rotate(0deg) scale(2)}", "a{transform:rotate(0)scale(2)}"},
      {"a{scale:1 1}", "a{scale:1}"},
      {"a{scale:50% 50%}", "a{scale:.5}"},
      {"a{scale:2 3 1}", "a{scale:2 3}"},
      {"a{scale:2 2 2}", "a{scale:2 2 2}", 0},
      {"a{rotate:0rad}", "a{rotate:0deg}"},
      {"a{rotate:z 45deg}", "a{rotate:45deg}"},
      {"a{rotate:X 90DEG}", "a{rotate:x 90deg}"},
      {"a{rotate:0 0 1 30deg}", "a{rotate:30deg}"},
      {"a{rotate:0}", "a{rotate:0}", 0},
      {"a{rotate:none}", "a{rotate:none}", 0},
      {"a{translate:10px 0}", "a{translate:10px}"},
      {"a{translate:0px 0 0}", "a{translate:0}"},
      {"a{translate:1px 2px 0}", "a{translate:1px 2px}"},
  };
  for (const PassCase& c : cases) check(c);
}

TEST(UnitNormalization, RewritesFilterValues) {
  // An argument equal to the function's default is dropped, so opacity(1) becomes opacity() and
  // blur(0px) becomes blur(). In drop-shadow the colour moves behind the lengths and a zero blur
  // goes, but not beside var(), which could stand for something other than a colour. The
  // !important flag is no part of the rewritten value and survives.
  const PassCase cases[] = {
      {"a{filter: opacity(1)}", "a{filter: opacity()}"},
      {"a{filter: contrast(100%)}", "a{filter: contrast()}"},
      {"a{filter: saturate(1.0) brightness(1)}", "a{filter: saturate()brightness()}"},
      {"a{filter: opacity(0.5)}", "a{filter: opacity(0.5)}", 0},
      {"a{filter: blur(0px)}", "a{filter: blur()}"},
      {"a{filter: blur(0%)}", "a{filter: blur(0%)}", 0},
      {"a{filter: hue-rotate(0turn)}", "a{filter: hue-rotate()}"},
      {"a{filter: hue-rotate(0)}", "a{filter: hue-rotate(0)}", 0},
      {"a{filter: blur(0) brightness(100%)}", "a{filter: blur()brightness()}"},
      {"a{filter: drop-shadow(2px 2px 0 red)}", "a{filter: drop-shadow(2px 2px red)}"},
      {"a{filter: drop-shadow(red 1px 1px)}", "a{filter: drop-shadow(1px 1px red)}"},
      {"a{filter: drop-shadow(0px 0px)}", "a{filter: drop-shadow(0 0)}"},
      {"a{filter: drop-shadow(1px 1px 0 var(--c))}", "a{filter: drop-shadow(1px 1px 0 var(--c))}",
       0},
      {"a{filter: drop-shadow(1px 1px 1px 1px red)}", "a{filter: drop-shadow(1px 1px 1px 1px red)}",
       0},
      {"a{filter:  blur(2px)   url(#a)}", "a{filter: blur(2px)url(#a)}"},
      {"a{filter: opacity(1) !important}", "a{filter: opacity() !important}"},
      // An identity call goes only while another call stays: a filter list,
      // even of identities, makes a stacking context that "none" would not.
      {"a{filter: grayscale(0) blur(2px)}", "a{filter: blur(2px)}"},
      {"a{filter: invert(0) sepia(0)}", "a{filter: invert(0)}"},
      {"a{filter: grayscale(0)}", "a{filter: grayscale(0)}", 0},
      {"a{filter: SEPIA(0%)}", "a{filter: SEPIA(0%)}", 0},
      {"a{filter: sepia(0) !important}", "a{filter: sepia(0) !important}", 0},
      {"a{filter: grayscale(0)!important}", "a{filter: grayscale(0)!important}", 0},
      {"a{backdrop-filter: invert(0) sepia(0) !important}",
       "a{backdrop-filter: invert(0) !important}"},
      {"a{filter: none}", "a{filter: none}", 0},
  };
  for (const PassCase& c : cases) check(c);
}

TEST(UnitNormalization, RewritesShadowRatioPositionAndSizeValues) {
  // Lengths in a shadow are told apart by position, so a zero blur can go only if no spread
  // follows: 1px 1px 0 2px keeps it, while 1px 1px 0 0 loses both zeros. A single background
  // position implies a centred second one, so left center becomes 0, and right bottom needs both
  // percentages. Support differs between similar properties: center is rewritten for
  // mask-position-x but not for background-position-x.
  const PassCase cases[] = {
      {"a{box-shadow: 0 0 0 red}", "a{box-shadow: 0 0 red}"},
      {"a{box-shadow: 1px 1px 0 0 red}", "a{box-shadow: 1px 1px red}"},
      {"a{box-shadow: 1px 1px 0 2px red}", "a{box-shadow: 1px 1px 0 2px red}", 0},
      {"a{box-shadow: inset 1px 1px 0px red}", "a{box-shadow: inset 1px 1px red}"},
      {"a{box-shadow: 1px 1px 0 red inset}", "a{box-shadow: 1px 1px red inset}"},
      // The blur is the third length wherever the colour stands.
      {"a{box-shadow: red 2px 0 0}", "a{box-shadow: red 2px 0}"},
      {"a{text-shadow: red 0 0 2px}", "a{text-shadow: red 0 0 2px}", 0},
      {"a{text-shadow: 1px 1px 0 red, 2px 2px blue}", "a{text-shadow: 1px 1px red,2px 2px blue}"},
      {"a{box-shadow: 1px 1px 2px red}", "a{box-shadow: 1px 1px 2px red}", 0},
      {"a{box-shadow: 1px 1px 0% red}", "a{box-shadow: 1px 1px 0% red}", 0},
      // A call other than a colour may be the spread.
      {"a{box-shadow: 0 0 0 var(--w)}", "a{box-shadow: 0 0 0 var(--w)}", 0},
      {"a{box-shadow: 0 0 0 rgba(0,0,0,.5)}", "a{box-shadow: 0 0 rgba(0,0,0,.5)}"},
      {"a{aspect-ratio: 16 / 9}", "a{aspect-ratio: 16/9}"},
      {"a{aspect-ratio: auto 16.0 / 9}", "a{aspect-ratio: auto 16/9}"},
      {"a{aspect-ratio: 0 / 1}", "a{aspect-ratio: 0 / 1}", 0},
      {"a{aspect-ratio: 16/9/1}", "a{aspect-ratio: 16/9/1}", 0},
      {"a{aspect-ratio: 16 / 9 auto}", "a{aspect-ratio: 16 / 9 auto}", 0},
      {"a{background-position: center center}", "a{background-position: 50%}"},
      {"a{background-position: left center}", "a{background-position: 0}"},
      {"a{background-position: center top}", "a{background-position: top}"},
      {"a{background-position: right bottom}", "a{background-position: 100% 100%}"},
      {"a{background-position: top right}", "a{background-position: 100% 0}"},
      {"a{background-position: 0 50%}", "a{background-position: 0}"},
      {"a{background-position: 0% 50%}", "a{background-position: 0}"},
      {"a{background-position: 10px 50%}", "a{background-position: 10px 50%}", 0},
      {"a{background-position: left left}", "a{background-position: left left}", 0},
      {"a{transform-origin: center}", "a{transform-origin: 50%}"},
      {"a{transform-origin: left}", "a{transform-origin: 0}"},
      {"a{transform-origin: top}", "a{transform-origin: top}", 0},
      {"a{transform-origin: left top 10px}", "a{transform-origin: left top 10px}", 0},
      {"a{background-size: auto auto}", "a{background-size: auto}"},
      {"a{background-size: AUTO Auto}", "a{background-size: auto}"},
      {"a{background-size: auto auto !important}", "a{background-size: auto auto !important}", 0},
      {"a{mask-position-x: center}", "a{mask-position-x: 50%}"},
      {"a{background-position-x: center}", "a{background-position-x: center}", 0},
  };
  for (const PassCase& c : cases) check(c);
}

}  // namespace
}  // namespace unit_test
}  // namespace zavel_transform_passes::domains::unit
