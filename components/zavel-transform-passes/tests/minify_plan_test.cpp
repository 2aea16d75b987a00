// The whole minify plan through the executor on small sheets: what it must
// keep so that a selector still reads, and that one run leaves nothing for
// a second. The published sheets are checked the same way, against the
// reference minifier, in minify_reference_test.cpp.
#include "zavel-transform-passes/tests/minify_corpus.hpp"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace minify_plan_test
}  // namespace zavel_transform_passes::testing
