/*
 * Runs short stylesheets through the colour lowering functions and compares the whole output text
 * and the rewrite count. Light-dark calls have an entry point of their own, which splits a rule in
 * two. The other colour functions share one entry point, driven by a table and a nesting flag that
 * are looked up by pass id. Most rows state what must stay as written, since a lowering that
 * guesses wrong changes the rendered colour.
 */
#include "zavel-transform-passes/src/domains/color_lowering.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::color_lowering {
namespace color_lowering_test {
namespace {

using zavel_syntax::StyleDialect;

struct Case {
  std::string_view input;
  std::string_view expected;  // empty: unchanged
  // Counts rewritten declarations rather than calls: the row with one oklch and two oklab calls
  // replaces three calls in two declarations and expects 2.
  uint64_t count = 0;
};

// Neither check is fatal, so one failing row reports both text and count and the loop goes on to
// the next. The caller sets the trace that names the input.
void expect_result(const Case& c, const RewriteResult& result) {
  EXPECT_EQ(result.text, c.expected.empty() ? c.input : c.expected);
  EXPECT_EQ(result.count, c.count);
}

// The first argument stays in place and the second goes into a dark media rule right behind the
// rule, within the same enclosing block. Each lowered declaration gets its own dark rule, so two
// of them give two media rules. A rewritten declaration is respelt as "color: #fff;", while an
// untouched neighbour such as "background:red" keeps its bytes.
TEST(LightDarkLowering, AddsADarkRuleAfterTheRule) {
  // A later declaration holds the lowering back even if it overlaps only in part: border-top-color
  // after border is enough, and so is border after border-color.
  const Case cases[] = {
      {"a{color:light-dark(#fff,#000)}",
       "a{color: #fff;} @media (prefers-color-scheme: dark) { a { color: #000; } }", 1},
      {"a,b{color:light-dark(red,blue);background:LIGHT-DARK(white, black) url(x.png)}",
       "a,b{color: red;background: white url(x.png);}"
       " @media (prefers-color-scheme: dark) { a,b { color: blue; } }"
       " @media (prefers-color-scheme: dark) { a,b { background: black url(x.png); } }",
       2},
      {"a{color:light-dark(red,blue)!important}",
       "a{color: red!important;} @media (prefers-color-scheme: dark) { a { color: blue!important; "
       "} }",
       1},
      {"@media print{a{color:light-dark(red,blue)}}",
       "@media print{a{color: red;} @media (prefers-color-scheme: dark) { a { color: blue; } }}",
       1},
      {"a{background:url(\"light-dark(a,b)\") light-dark(red,blue)}",
       "a{background: url(\"light-dark(a,b)\") red;}"
       " @media (prefers-color-scheme: dark) { a { background: url(\"light-dark(a,b)\") blue; } }",
       1},
      // A later declaration of another property does not hold it back.
      {"a{color:light-dark(#fff,#000);background:red}",
       "a{color: #fff;background:red} @media (prefers-color-scheme: dark) { a { color: #000; } }",
       1},
      {"a{color:light-dark(#fff)}", ""},
      {"a{color:light-dark(,#000)}", ""},
      {"a{color:light-dark(#fff,#000}", ""},
      {"a{color:my-light-dark(#fff,#000)}", ""},
      {"a{--x:light-dark(#fff,#000)}", ""},
      {"a{width:light-dark(1px,2px)}", ""},
      // Outside the call these would read as another declaration or a
      // nesting selector.
      {"a{color:light-dark(red,b x : y)}", ""},
      {"a{color:light-dark(red & x,blue)}", ""},
      // The dark rule would beat a later declaration that overrides this one.
      {"a{color:light-dark(#fff,#000);color:red}", ""},
      {"a{border-color:light-dark(#fff,#000);border:0}", ""},
      {"a{border:1px solid light-dark(#fff,#000);border-top-color:red}", ""},
      // A rule inside @keyframes cannot hold an @media rule.
      {"@keyframes k{from{color:light-dark(#fff,#000)}}", ""},
      {"@-webkit-keyframes k{to{color:light-dark(#fff,#000)}}", ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.input);
    expect_result(c, lower_css_light_dark_with_lexer(c.input, StyleDialect::Css));
  }
}

// Parentheses alone do not mark a Less mixin: ".m(@a)" stays, while ".a:not(.b)" is an ordinary
// selector and is lowered. In the nested SCSS row the media rule must land inside ".a", because
// "&" in the copied selector refers to that parent.
TEST(LightDarkLowering, KeepsRulesOfTheDialectsThatCannotMoveUnderAQuery) {
  struct DialectCase {
    StyleDialect dialect;
    Case c;
  };
  const DialectCase cases[] = {
      {StyleDialect::Less, {".m(@a){color:light-dark(#fff,#000)}", ""}},
      {StyleDialect::Less,
       {".a:not(.b){color:light-dark(#fff,#000)}",
        ".a:not(.b){color: #fff;} @media (prefers-color-scheme: dark) "
        "{ .a:not(.b) { color: #000; } }",
        1}},
      {StyleDialect::Scss, {"%p{color:light-dark(#fff,#000)}", ""}},
      {StyleDialect::Scss,
       {".a{&:hover{color:light-dark(#fff,#000)}}",
        ".a{&:hover{color: #fff;} @media (prefers-color-scheme: dark) "
        "{ &:hover { color: #000; } }}",
        1}},
  };
  for (const DialectCase& dc : cases) {
    SCOPED_TRACE(dc.c.input);
    expect_result(dc.c, lower_css_light_dark_with_lexer(dc.c.input, dc.dialect));
  }
}

// In the first row 30% and 30% sum to 60%, so the colours mix half and half, 127.5 rounds to 128,
// and the missing 40% becomes alpha .6. The two "@media print" rows differ by pass: color-mix is
// lowered there and color() is not, so the flag from the lookup has to travel with its table.
TEST(ColorFunctionLowering, LowersStaticCallsOfThePassTable) {
  struct PassCase {
    std::string_view pass_id;
    Case c;
  };
  const PassCase cases[] = {
      {"color-mix-lowering",
       {"a{color:color-mix(in srgb, red 30%, blue 30%)}", "a{color:rgb(128 0 128 / .6)}", 1}},
      {"color-mix-lowering", {"a{color:color-mix(in oklab, red, blue)}", ""}},
      {"color-mix-lowering",
       {"@media print{a{color:color-mix(in srgb, red, blue)}}",
        "@media print{a{color:rgb(128 0 128)}}", 1}},
      {"color-mix-lowering", {"a{width:color-mix(in srgb, red, blue)}", ""}},
      {"color-mix-lowering", {"a{--c:color-mix(in srgb, red, blue)}", ""}},
      {"oklch-oklab-lowering", {"a{color:oklch(1 0 0)}", "a{color:rgb(255 255 255)}", 1}},
      {"oklch-oklab-lowering",
       {"a{color:oklch(1 0 0) !important;background:oklab(1 0 0) oklab(0 0 0)}",
        "a{color:rgb(255 255 255) !important;background:rgb(255 255 255) rgb(0 0 0)}", 2}},
      {"oklch-oklab-lowering", {"a{color:oklch(0.7 0.4 150)}", ""}},
      {"oklch-oklab-lowering", {"a{color:oklch(var(--l) 0 0)}", ""}},
      {"color-function-lowering",
       {"a{color: color(srgb 1 0 0 / 1);}", "a{color: rgb(255 0 0);}", 1}},
      {"color-function-lowering", {"a{color:color(display-p3 1 0 0)}", ""}},
      {"color-function-lowering", {"@media print{a{color:color(srgb 1 0 0)}}", ""}},
      {"relative-color-lowering",
       {"a{color:rgb(from #f00 r g b / .5)}", "a{color:rgb(255 0 0 / .5)}", 1}},
      {"relative-color-lowering", {"a{color:rgb(from var(--x) r g b)}", ""}},
      {"relative-color-lowering", {"a{color:rgb(255 0 0)}", ""}},
  };
  for (const PassCase& pc : cases) {
    SCOPED_TRACE(std::string(pc.pass_id) + " " + std::string(pc.c.input));
    const std::optional<ColorFunctionLowering> lowering =
        color_function_lowering_for_pass(pc.pass_id);
    // Fatal on purpose, as the next statement dereferences the optional.
    ASSERT_TRUE(lowering);
    expect_result(
        pc.c, lower_static_color_function_references_with_lexer(
                  pc.c.input, StyleDialect::Css, *lowering->table, lowering->skip_nested_blocks));
  }
  // Light-dark needs an extra rule rather than a replaced value, so its id must not resolve to a
  // table.
  EXPECT_EQ(color_function_lowering_for_pass("light-dark-lowering"), std::nullopt);
}

// Only the innermost call has static arguments at first, so the outer one waits for the next run.
// Red and blue give 128 0 128; mixing that with white gives (128+255)/2 = 191.5, rounded to 192,
// and 127.5, rounded to 128. The third step repeats the second to show that a finished text no
// longer changes.
TEST(ColorFunctionLowering, NestedCallsLowerOneLevelPerRun) {
  const ColorFunctionLowering lowering = *color_function_lowering_for_pass("color-mix-lowering");
  std::string text = "a{color:color-mix(in srgb, color-mix(in srgb, red, blue), white)}";
  const std::string_view expected[] = {"a{color:color-mix(in srgb, rgb(128 0 128), white)}",
                                       "a{color:rgb(192 128 192)}", "a{color:rgb(192 128 192)}"};
  for (std::string_view step : expected) {
    text = lower_static_color_function_references_with_lexer(
               text, StyleDialect::Css, *lowering.table, lowering.skip_nested_blocks)
               .text;
    EXPECT_EQ(text, step);
  }
}

}  // namespace
}  // namespace color_lowering_test
}  // namespace zavel_transform_passes::domains::color_lowering
