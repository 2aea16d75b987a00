/*
 * Pins down which static SCSS loops are unrolled into copies of their body and which stay as
 * written. Most cases go through `unrolled`, which builds a stylesheet fixture, takes its loop
 * edits and applies them, so the text and the count of kept loops are checked together. The other
 * tests call the parts beneath directly: candidate ranges, block rendering, `@for` bounds, the
 * plain-CSS check and mixin bodies. There, variables come from explicit bindings or from the
 * fixture's stylesheet, read at a byte offset.
 */
#include "zavel-scss-eval/src/scss/scss_loop_control_flow.hpp"

#include "zavel-scss-eval/tests/scss_stylesheet_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet::scss_loop_control_flow {
namespace {

using zavel_scss_eval::testing::ScssStylesheet;
using zavel_syntax::StyleDialect;

// The stylesheet with its loop edits applied, and the count of the loops
// left as written after a "|".
std::string unrolled(std::string_view source, StyleDialect dialect = StyleDialect::Scss) {
  const ScssStylesheet sheet(source, dialect);
  if (!sheet.valid) return "invalid";
  const StaticScssLoopEvaluationEdits result = sheet.loop_edits();
  const auto text = edits::apply_static_stylesheet_evaluation_edits(sheet.source, result.edits);
  // "refused" marks edits that could not be applied, as opposed to "invalid", where the fixture
  // never got as far as computing them.
  return text.value_or("refused") + "|" + std::to_string(result.preserved_loop_count);
}

// The expectation for a loop that must not be touched: the source byte for byte, with `count`
// loops reported as kept.
std::string as_written(std::string_view source, uint64_t count) {
  return std::string(source) + "|" + std::to_string(count);
}

TEST(ScssLoopUnrolling, StylesheetLoops) {
  // The counter is raised before it is read, so the copies show 1, 2 and 3. The next string reads
  // it before raising it, and that order alone is enough to keep the loop as written.
  const std::string while_loop = "$i: 0; @while $i < 3 { $i: $i + 1; .n { order: $i; } }";
  const std::string read_first = "$i: 0; @while $i < 3 { .n { order: $i; } $i: $i + 1; }";
  // `$sum` carries a value from one iteration to the next and is read after the loop. Unrolling
  // would drop the assignments that the later `w: $sum` depends on, so the loop stays.
  const std::string sum = "$sum: 0; @for $i from 1 through 3 { $sum: $sum + $i; } .x { w: $sum; }";
  const std::string read_after = while_loop + " .x { w: $i; }";
  const std::string many = "@for $i from 1 through 65 { .n { order: $i; } }";
  // A call to a function of the stylesheet itself keeps the loop, while the `round` row below
  // shows a built-in call being copied with its argument filled in but not computed.
  const std::string own = "@function double($n) { @return $n * 2; } "
                          "@for $i from 1 through 2 { .n { w: double($i); } }";
  const std::string nested =
      "@for $i from 1 through 2 { @for $j from 1 through 2 { .n { w: $j; } } }";
  const std::string needs_64 = "$i: 0; @while $i < 64 { $i: $i + 1; .n { o: $i; } }";
  // Blanks in the expected text come from the source. The body of `while_loop` is ` $i: $i + 1; .n
  // { ... } `; taking out the assignment leaves two blanks before `.n`, and the one after `$i: 0;`
  // makes three. Loops that run zero times vanish and count as 0, but a `@while` that does not
  // move its variable stays, even when its condition is false at the start.
  const struct {
    std::string source;
    std::string expected;
  } cases[] = {
      {"@for $i from 1 through 3 { .n { order: $i; } }",
       " .n { order: 1; }  .n { order: 2; }  .n { order: 3; } |0"},
      {while_loop, "$i: 0;   .n { order: 1; }   .n { order: 2; }   .n { order: 3; } |0"},
      {read_first, as_written(read_first, 1)},
      {many, as_written(many, 1)},
      {sum, as_written(sum, 1)},
      {read_after, as_written(read_after, 1)},
      {own, as_written(own, 1)},
      {"@for $i from 1 through 2 { .n { w: round($i * 1.5); } }",
       " .n { w: round(1 * 1.5); }  .n { w: round(2 * 1.5); } |0"},
      {"@each $x in a, b { .n-#{$x} { w: 1px; } }", " .n-#{a} { w: 1px; }  .n-#{b} { w: 1px; } |0"},
      {"$list: x y; @each $x in $list { .n { c: $x; } }",
       "$list: x y;  .n { c: x; }  .n { c: y; } |0"},
      {"@for $i from 1 to 1 { .n { o: $i; } } .a { b: c; }", " .a { b: c; }|0"},
      {"$i: 5; @while $i < 3 { $i: $i + 1; .n { o: $i; } }", "$i: 5; |0"},
      {"$i: 5; @while $i < 3 { .n { o: 1; } }", "$i: 5; @while $i < 3 { .n { o: 1; } }|1"},
      {"$i: 0; @while $i < 3 { $i: $i; .n { o: $i; } }",
       "$i: 0; @while $i < 3 { $i: $i; .n { o: $i; } }|1"},
      {needs_64, as_written(needs_64, 1)},
      {nested, as_written(nested, 1)},
      {"@for $i from 1 through 2 { .n { w: $nope; } }",
       "@for $i from 1 through 2 { .n { w: $nope; } }|1"},
      {"@for $i from 1 through 2 { .n { a: b; @include m; } }",
       "@for $i from 1 through 2 { .n { a: b; @include m; } }|1"},
      {"@for $i from 1 through 2; .a { b: c; }", "@for $i from 1 through 2; .a { b: c; }|1"},
      {"@function f() { @for $i from 1 through 2 { } @return 1; }",
       "@function f() { @for $i from 1 through 2 { } @return 1; }|0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(unrolled(c.source), c.expected);
  }
  // 63 iterations are still unrolled.
  const std::string text = unrolled("$i: 0; @while $i < 63 { $i: $i + 1; .n { o: $i; } }");
  // One iteration fewer than `needs_64`, which stays as written, so the two together fix the limit
  // for `@while` from both sides.
  EXPECT_NE(text.find("o: 63;"), std::string::npos);
  EXPECT_TRUE(text.ends_with("|0"));
}

TEST(ScssLoopUnrolling, IndentedLoopsKeepTheirCopiesAtTheLoopsColumn) {
  EXPECT_EQ(
      unrolled("@for $i from 1 through 2\n  .n\n    order: $i\n.x\n  a: b\n", StyleDialect::Sass),
      ".n\n  order: 1\n.n\n  order: 2\n.x\n  a: b\n|0");
  // The loop stands at column 4 and its body at 8, so the copies move left by 4: `.n` goes from 8
  // to 4 and `o` from 12 to 8. The line after the loop keeps its own column.
  EXPECT_EQ(unrolled(".a\n    @for $i from 1 through 2\n        .n\n            o: $i\n        .m\n"
                     "            p: $i\n    z: 1\n",
                     StyleDialect::Sass),
            ".a\n    .n\n        o: 1\n    .m\n        p: 1\n    .n\n        o: 2\n    .m\n"
            "        p: 2\n    z: 1\n|0");
}

TEST(ScssLoopUnrolling, CandidateRangesAreTheOutermostLoopsOutsideExclusions) {
  const std::string source = "@for $i from 1 through 2 { @each $x in a b { } } "
                             "@mixin m { @while $i < 1 { } } @each $y in c { }";
  const auto tokens = zavel_parser::parse::tokenize(source, StyleDialect::Scss).tokens;
  const std::size_t mixin = source.find("@mixin");
  // The search starts at the mixin because `} }` also closes the first loop. Adding 3 takes in
  // both braces, so the excluded range ends just after the mixin.
  const std::size_t mixin_end = source.find("} }", mixin) + 3;
  const auto ranges = collect_static_scss_loop_candidate_ranges(
      source, StyleDialect::Scss, tokens, {{{.start = mixin, .end = mixin_end}}});
  // The inner `@each` is covered by the range of its `@for`, and the `@while` lies in the excluded
  // mixin, which leaves two of the four loops.
  ASSERT_EQ(ranges.size(), 2u);
  EXPECT_EQ(source.substr(ranges[0].start, ranges[0].end - ranges[0].start),
            "@for $i from 1 through 2 { @each $x in a b { } }");
  EXPECT_EQ(source.substr(ranges[1].start, ranges[1].end - ranges[1].start), "@each $y in c { }");
  EXPECT_TRUE(
      collect_static_scss_loop_candidate_ranges(source, StyleDialect::Less, tokens, {}).empty());
}

TEST(ScssLoopUnrolling, RendersBlocksUnderBindings) {
  const ScssStylesheet sheet("$limit: 5;", StyleDialect::Scss);
  const auto context = sheet.context();
  const auto render = [&](std::string_view source, const StaticScssBindings& bindings,
                          StyleDialect dialect = StyleDialect::Scss) -> std::string {
    const auto tokens = zavel_parser::parse::tokenize(source, dialect).tokens;
    const auto block = static_scss_loop_block(source, dialect, tokens, 0);
    if (!block) return "no block";
    // A copy, so that setting the dialect for one block does not leak into the next call. The end
    // of the sheet is passed as the reading position, which puts its declarations before the
    // block.
    auto scoped = context;
    scoped.dialect = dialect;
    const auto result =
        render_static_scss_loop_block_with_bindings(*block, bindings, sheet.source.size(), scoped);
    return result ? result->text : "none";
  };
  EXPECT_EQ(render("@for $i from 1 through $n { a: $i; }", {{"n", "2"}}), " a: 1;  a: 2; ");
  // `$i` starts at 0 and is raised before it is read: 2, 4, then 6, because 4 is still below 5
  // when the third round begins.
  EXPECT_EQ(render("@while $i < 5 { $i += 2; a: $i; }", {{"i", "0"}}), "  a: 2;   a: 4;   a: 6; ");
  EXPECT_EQ(render("@for $i from 1 through 2\n  a: $i", {}, StyleDialect::Sass), "a: 1\na: 2");
  EXPECT_EQ(render("@for $i from 1 through 3px { a: $i; }", {}), "none");
}

// A bound has to be a whole number without a unit that fits 32 bits. `-2147483648` is the lowest
// value that passes, and `2147483648` is one above the highest. `$three` has no binding here and
// is found in the sheet.
TEST(ScssLoopUnrolling, ForBoundsAreDecimalIntegers) {
  const ScssStylesheet sheet("$three: 3;");
  const auto context = sheet.context();
  const struct {
    std::string_view bound;
    std::optional<int32_t> value;
  } cases[] = {{"3", 3},
               {"+3", 3},
               {"-2147483648", INT32_MIN},
               {"$three", 3},
               {"3px", std::nullopt},
               {"3.5", std::nullopt},
               {"-", std::nullopt},
               {"2147483648", std::nullopt}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.bound);
    EXPECT_EQ(
        resolve_static_scss_for_loop_bound_with_bindings(c.bound, {}, sheet.source.size(), context),
        c.value);
  }
}

// The check looks for leftovers that a CSS parser could not take: a `$` variable or a Sass
// at-rule, also in capitals as in `@IF`. `@import` passes, since plain CSS has it too.
TEST(ScssLoopUnrolling, StaticCssSubset) {
  const struct {
    std::string_view text;
    bool plain;
  } cases[] = {{".a { b: c; }", true}, {"@media print { }", true}, {"@import 'x';", true},
               {"b: $c;", false},      {"@IF x {}", false},        {"@forward 'x';", false},
               {"@include m;", false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(static_scss_loop_replacement_is_static_css_subset(c.text), c.plain);
  }
}

TEST(ScssLoopUnrolling, MixinBodies) {
  const ScssStylesheet sheet("");
  auto context = sheet.context();
  // Without a loop the body comes back untouched, even though `$x` has no value; unbound variables
  // matter just where a loop has to be rendered.
  EXPECT_EQ(render_static_scss_mixin_loop_control_flow_body("a: $x;", StyleDialect::Scss, {}, "", 0,
                                                            context),
            "a: $x;");
  EXPECT_EQ(render_static_scss_mixin_loop_control_flow_body(
                "b: 0; @for $i from 1 through $n { a: $i; }", StyleDialect::Scss, {{"n", "2"}}, "",
                0, context),
            "b: 0;  a: 1;  a: 2; ");
  // The dialect goes in twice, as an argument and inside the context, so the context is switched
  // along with it, here and again before the last case.
  context.dialect = StyleDialect::Sass;
  EXPECT_EQ(render_static_scss_mixin_loop_control_flow_body(
                "@for $i from 1 through 2\n  a: $i\n  b: $i\n", StyleDialect::Sass, {}, "    ", 0,
                context),
            "a: 1\n      b: 1\n    a: 2\n      b: 2\n");
  // A loop that cannot be unrolled leaves no body at all; so does a
  // `@while` whose variable is read after it.
  EXPECT_EQ(render_static_scss_mixin_loop_control_flow_body("@for $i from 1 through $n { a: $i; }",
                                                            StyleDialect::Sass, {}, "", 0, context),
            std::nullopt);
  context.dialect = StyleDialect::Scss;
  EXPECT_EQ(render_static_scss_mixin_loop_control_flow_body("@while $i < 2 { $i: $i + 1; } a: $i;",
                                                            StyleDialect::Scss, {{"i", "0"}}, "", 0,
                                                            context),
            std::nullopt);
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::scss_loop_control_flow
