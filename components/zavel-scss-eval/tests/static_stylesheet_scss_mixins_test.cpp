/*
 * Checks how `@include` statements are replaced by the bodies of their mixins, from the small
 * scanners up to edits of a whole stylesheet. `rendered` expands the last include of a source by
 * itself, `decided` resolves `@if` chains under given bindings, and `with_mixin_edits` applies the
 * complete set of edits and adds the number of includes left in place. The renderer is all or
 * nothing: a body that holds one part it cannot work out gives no text, shown as "none", and in
 * the edits such an include stays as it was written.
 */
#include "zavel-scss-eval/src/scss/scss_mixin_body.hpp"
#include "zavel-scss-eval/src/scss/scss_mixin_control_flow.hpp"
#include "zavel-scss-eval/src/scss/scss_mixin_edits.hpp"

#include "zavel-scss-eval/tests/scss_stylesheet_fixture.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace zavel_scss_eval::static_stylesheet {
namespace {

using zavel_scss_eval::testing::ScssStylesheet;
using zavel_syntax::StyleDialect;

// The rendering of the last include of `source`, or "none".
std::string rendered(std::string_view source, StyleDialect dialect = StyleDialect::Scss) {
  const ScssStylesheet sheet(source, dialect);
  if (!sheet.valid) return "invalid";
  const auto includes = scss_calls::collect_static_scss_mixin_include_calls_with_options(
      sheet.source, dialect, sheet.tokens, sheet.mixins, true);
  if (!includes || includes->empty()) return "no include";
  const auto& include = includes->back();
  // Walks from the last mixin to the first, so among several of one name the nearest one above the
  // include is taken. Comparing `end` also passes over a mixin whose own body holds the include.
  for (auto mixin = sheet.mixins.rbegin(); mixin != sheet.mixins.rend(); ++mixin) {
    if (mixin->end > include.start || mixin->name != include.name) continue;
    scss_mixin_body::StaticScssActiveMixins active;
    const auto render = scss_mixin_body::render_static_scss_mixin_include_body_with_active(
        sheet.source, sheet.tokens, *mixin, include, include.start, sheet.context(), active);
    return render ? render->text : "none";
  }
  // Reached when no mixin of that name ends before the include begins.
  return "no mixin";
}

// Blanks are part of the result: the text between the mixin's braces is kept as it stands. In the
// `$b: 1px` row both assignments disappear and leave their blanks, and each read gets the value of
// that moment, first `1px`, then `2px`. A nested include is replaced together with its semicolon
// by a body that brings blanks of its own, hence the two before `a: b`.
TEST(ScssMixinRendering, RendersIncludes) {
  const struct {
    std::string_view source;
    std::string_view text;
  } cases[] = {
      {"@mixin m($a, $b: $a) { w: $a; h: $b; } .x { @include m(2px); }", " w: 2px; h: 2px; "},
      {"@mixin m($a) { w: $a * 2; } .x { @include m($a: 3px); }", " w: 6px; "},
      // An argument is read where the include stands, a default as the
      // mixin reads it.
      {"$w: 1px; @mixin m($a, $b: $w) { w: $a; h: $b; } .x { $w: 2px; @include m($w); }",
       " w: 2px; h: 1px; "},
      {"$theme: light; @mixin m($t) { @if $t == dark { a: 1; } @else { b: 2; } } "
       ".x { @include m($theme); }",
       "  b: 2;  "},
      {"@mixin m($n) { @for $i from 1 through $n { o: $i; } } .x { @include m(2); }",
       "  o: 1;  o: 2;  "},
      {"@mixin m { $b: 1px; w: $b; $b: $b * 2; h: $b; } .x { @include m; }", "  w: 1px;  h: 2px; "},
      // The body reads the stylesheet as its root scope holds it at the
      // include; the content block reads the include's own scope.
      {"$c: red; @mixin m { color: $c; @content; } .x { $c: blue; @include m { b: $c; } }",
       " color: red; b: blue; "},
      {"$c: red; @mixin m($c) { @content; } .x { @include m(green) { b: $c; } }", " b: red; "},
      {"@mixin m($v: 4px) { @content($v * 2); } .x { @include m using ($s) { w: $s; } }",
       " w: 8px; "},
      {"@function double($n) { @return $n * 2; } @mixin m($x) { w: double($x); } "
       ".x { @include m(2px); }",
       " w: 4px; "},
      {"@mixin n { a: b; } @mixin m { @include n; c: d; } .x { @include m; }", "  a: b;  c: d; "},
      {"@mixin m { @include m; } .x { @include m; }", "none"},
      {"@mixin m { a: b; @content; } .x { @include m; }", "none"},
      {"@mixin m { a: b; } .x { @include m { c: d; } }", "none"},
      {"@mixin m { @content(1); } .x { @include m { a: b; } }", "none"},
      {"@mixin m { @content; } .x { @include m { .y { a: b; } } }", "none"},
      {"@mixin m { &:hover { a: b; } } .x { @include m; }", "none"},
      {"@mixin m { $a: 1 !default; w: $a; } .x { @include m; }", "none"},
      {"@mixin m($a) { w: $a; } .x { @include m(foo(1)); }", "none"},
      {"@mixin m($a) { w: $a/2; } .x { @include m(4px); }", "none"},
      {"@mixin m { w: $nope; } .x { @include m; }", "none"},
      {".y { @mixin m { a: b; } .x { @include m; } }", "none"},
      {"@mixin m { @if mixin-exists(n) { a: b; } } .x { @include m; }", "none"},
      {"@mixin m($i) { @if $i { $i: false; } } .x { @include m(true); }", "none"},
  };
  // The "none" rows cover a mixin that includes itself, a content block or its arguments present
  // on one side alone, nested rules, `!default`, unknown functions and variables, a mixin declared
  // inside a rule, and an assignment within `@if`. `$a/2` is among them because a slash in SCSS
  // can separate as well as divide.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(rendered(c.source), c.text);
  }
}

TEST(ScssMixinRendering, IndentedIncludesTakeTheirPlace) {
  // The first line continues where "@include" stood; the others take the
  // include's indentation, whatever the mixin's own.
  EXPECT_EQ(rendered("@mixin m($n)\n  a: 1\n  @for $i from 1 through $n\n    o: $i\n.x\n  .y\n"
                     "    @include m(2)\n",
                     StyleDialect::Sass),
            "a: 1\n    o: 1\n    o: 2");
  // The lines of the content block are written at column 4, but the second one comes out at 2, the
  // column of the include they replace.
  EXPECT_EQ(
      rendered("@mixin m\n  @content\n.x\n  @include m\n    a: 1\n    b: 2\n", StyleDialect::Sass),
      "a: 1\n  b: 2");
  // Another statement shares the line with the include, so its further lines would have no
  // indentation to follow and nothing is rendered.
  EXPECT_EQ(rendered("@mixin m\n  a: 1\n.x\n  b: 2; @include m\n", StyleDialect::Sass), "none");
}

TEST(ScssMixinRendering, Placement) {
  // Offset 6 is the `@`. The bytes between the line break and it are returned as they are, tab
  // included, because indented syntax depends on the exact whitespace.
  EXPECT_EQ(scss_mixin_body::static_scss_mixin_include_continuation_indent(".x\n  \t@include m",
                                                                           StyleDialect::Sass, 6),
            "  \t");
  // With braces the indentation carries no meaning, so text in front of the include is no obstacle
  // and the answer is an empty string. In the indented call that follows, the same kind of
  // position gives no answer at all.
  EXPECT_EQ(scss_mixin_body::static_scss_mixin_include_continuation_indent(".x { a: b; @include m",
                                                                           StyleDialect::Scss, 11),
            "");
  EXPECT_EQ(scss_mixin_body::static_scss_mixin_include_continuation_indent(".x\n  a: b; @include m",
                                                                           StyleDialect::Sass, 11),
            std::nullopt);
  // The first line loses its indentation because it lands where the include already stands; later
  // lines keep theirs. A body of nothing but blanks shrinks to an empty string, and SCSS text
  // passes through unchanged.
  EXPECT_EQ(scss_mixin_body::static_sass_mixin_body_replacement_for_include("  a: b\n  c",
                                                                            StyleDialect::Sass),
            "a: b\n  c");
  EXPECT_EQ(
      scss_mixin_body::static_sass_mixin_body_replacement_for_include(" \t ", StyleDialect::Sass),
      "");
  EXPECT_EQ(scss_mixin_body::static_sass_mixin_body_replacement_for_include("  a: b;",
                                                                            StyleDialect::Scss),
            "  a: b;");
  // An include with a content block swallows the next line's indentation.
  EXPECT_EQ(scss_mixin_body::static_sass_mixin_include_replacement("a: 1", "@include m\n  b\n  "),
            "a: 1\n  ");
  // This include ends without a line break, so there is no swallowed indentation to put back
  // behind the body.
  EXPECT_EQ(scss_mixin_body::static_sass_mixin_include_replacement("a: 1", "@include m"), "a: 1");
}

// Brackets in the expected text mark where a value starts and ends, which shows that surrounding
// blanks are left out.
TEST(ScssMixinBodyScanners, DeclarationValueRanges) {
  const auto values = [](std::string_view body, StyleDialect dialect = StyleDialect::Scss) {
    const auto ranges =
        scss_mixin_body::collect_static_scss_mixin_body_declaration_value_ranges(body, dialect);
    // One malformed declaration voids the ranges of the whole body, also those found before it:
    // `a: b); c: d;` gives "none" and not `[d]`.
    if (!ranges) return std::string("none");
    std::string text;
    for (const auto& range : *ranges) {
      text += "[" + std::string(body.substr(range.start, range.end - range.start)) + "]";
    }
    return text;
  };
  EXPECT_EQ(values(" color: red; "), "[red]");
  // A semicolon inside quotes or parentheses does not end the value, so these three declarations
  // yield three ranges. The next case does the same for a quote escaped with a backslash.
  EXPECT_EQ(values("margin: 0 auto ; a: url('x;y'); b: fn(c; d);"),
            "[0 auto][url('x;y')][fn(c; d)]");
  EXPECT_EQ(values("a: 'b\\'c'; d: e;"), "['b\\'c'][e]");
  // In SCSS the last declaration needs its semicolon too. In the indented case at the end a line
  // break closes a value, and so does the end of the text.
  EXPECT_EQ(values("color: red"), "none");
  EXPECT_EQ(values("color;"), "none");
  EXPECT_EQ(values("color:   ;"), "none");
  EXPECT_EQ(values("a: b); c: d;"), "none");
  EXPECT_EQ(values("a: (b;"), "none");
  EXPECT_EQ(values("a: b\nc: d", StyleDialect::Sass), "[b][d]");
}

TEST(ScssMixinBodyScanners, LocalDeclarations) {
  const auto locals = scss_mixin_body::collect_static_scss_mixin_body_local_declarations(
      "$b: 2; w: fn($size: 1px); $a: $b * 2 !default;", StyleDialect::Scss);
  ASSERT_TRUE(locals);
  // Two and not three: `$size: 1px` stands inside a call and names an argument, so it declares
  // nothing in the body.
  ASSERT_EQ(locals->size(), 2u);
  // Names keep their `$` here, unlike the keys of the bindings in the tests below, which are
  // written as `theme` or `x`.
  EXPECT_EQ((*locals)[0].name, "$b");
  EXPECT_EQ((*locals)[0].declaration.value, "2");
  EXPECT_EQ((*locals)[1].name, "$a");
  EXPECT_TRUE((*locals)[1].declaration.is_default);
  // A brace in the value gives no result for the whole body, as opposed to an empty list, which
  // would say that it has no locals.
  EXPECT_EQ(scss_mixin_body::collect_static_scss_mixin_body_local_declarations("$a: {b};",
                                                                               StyleDialect::Scss),
            std::nullopt);
}

// The chains of `text` decided under `bindings`, or "none".
std::string decided(std::string_view text, const scss_evaluation::StaticScssBindings& bindings,
                    StyleDialect dialect = StyleDialect::Scss) {
  // No position or stylesheet is passed, so a condition can draw on nothing but the bindings and
  // its own literals.
  const auto render =
      scss_mixin_control_flow::render_static_scss_mixin_control_flow_body(text, dialect, bindings);
  return render ? render->text : "none";
}

TEST(ScssMixinControlFlow, DecidesChains) {
  // Each level adds one blank before and one after the innermost declaration. 32 levels therefore
  // come out as 32 blanks, `a: b;` and 32 blanks again, while one level more is refused.
  const auto nested = [](int levels) {
    std::string text;
    for (int level = 0; level < levels; ++level) text += "@if true { ";
    text += "a: b;";
    for (int level = 0; level < levels; ++level) text += " }";
    return text;
  };
  // The chosen branch takes the place of the whole chain, and a chain without a true branch leaves
  // nothing. `@elseif` in one word does not continue a chain: the false `@if` goes and the rest
  // stays as text. For the nested row the outer body adds a blank on either side of ` in `, and
  // with the one before `out` that makes two in front and three behind.
  const struct {
    std::string text;
    scss_evaluation::StaticScssBindings bindings;
    std::string decided;
  } cases[] = {
      {"@if $theme == dark {a} @else {b}", {{"theme", "light"}}, "b"},
      {"@if $theme == dark {a} @else {b}", {{"theme", "dark"}}, "a"},
      {"@if $x == 1 { a } @else if $x == 2 { b } @else { c }", {{"x", "2"}}, " b "},
      {"@if $x == 1 { a } @else if $x == 2 { b }", {{"x", "3"}}, ""},
      {"@if $x { a } @else { b }", {}, "none"},
      {"@if $x == 1 { a } @elseif $x == 2 { b }", {{"x", "2"}}, " @elseif $x == 2 { b }"},
      {"@if $x == 1 { @if $x > 0 { in } } out", {{"x", "1"}}, "  in   out"},
      {"@if $x == 1 { a } @else if($x == 2) { b }", {{"x", "2"}}, " b "},
      {"@IF $x == 1 { a } out", {{"x", "1"}}, "@IF $x == 1 { a } out"},
      {"a: b;", {}, "a: b;"},
      {nested(32), {}, std::string(32, ' ') + "a: b;" + std::string(32, ' ')},
      {nested(33), {}, "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(decided(c.text, c.bindings), c.decided);
  }
  EXPECT_EQ(decided("@if $x == 1\n  a: 1\n@else\n  b: 2\n", {{"x", "1"}}, StyleDialect::Sass),
            "a: 1\n");
  // Less text comes back unchanged although `$x` has no binding; the same condition without a
  // binding gives "none" in SCSS.
  EXPECT_EQ(decided("@if $x { a }", {}, StyleDialect::Less), "@if $x { a }");
  const auto counted = scss_mixin_control_flow::render_static_scss_mixin_control_flow_body(
      "@if $x == 1 { a } @else { b }", StyleDialect::Scss, {{"x", "1"}});
  ASSERT_TRUE(counted);
  // Both branch blocks are decided: the "@if" truthy, the "@else" after it.
  EXPECT_EQ(counted->control_flow_counters.value_truthiness_count, 2u);
}

TEST(ScssMixinControlFlow, SelectsTheBranchThePlanDecides) {
  using Branch = scss_mixin_control_flow::StaticScssMixinControlFlowBranch;
  using Kind = scss_mixin_control_flow::StaticScssControlFlowBranchSelection::Kind;
  // A plan refers to a branch by its `start`, so 0, 10 and 20 act as keys. The third branch has no
  // condition and stands for `@else`.
  const std::vector<Branch> branches = {{.body = "a", .condition = "$x", .start = 0},
                                        {.body = "b", .condition = "$y", .start = 10},
                                        {.body = "c", .start = 20}};
  const auto select =
      [&](const scss_mixin_control_flow::StaticScssControlFlowValuePrunePlan& plan) {
        const auto selection =
            scss_mixin_control_flow::static_scss_mixin_selected_control_flow_body(branches, plan);
        // "nothing" means it is certain that no branch runs, so the chain may vanish.
        // "undecidable" means it is not known, and then the chain must not be replaced.
        return selection.kind == Kind::Branch     ? selection.body
               : selection.kind == Kind::NoBranch ? std::string("nothing")
                                                  : std::string("undecidable");
      };
  // Branches are tried in order, and each condition needs a known truth before the next one may be
  // looked at. With the first false and the second unknown, the `@else` cannot be taken either.
  EXPECT_EQ(select({}), "undecidable");
  EXPECT_EQ(select({.branch_truths = {{0, false}, {10, true}}}), "b");
  EXPECT_EQ(select({.branch_truths = {{0, false}, {10, false}}}), "c");
  EXPECT_EQ(select({.branch_truths = {{0, false}}}), "undecidable");
  // A set that is present but empty rules out every branch, which differs from a plan without a
  // set, as in the first case. A single member decides by itself; with 10 and 20 both reachable,
  // the truth of 10 is needed to settle on `b`.
  EXPECT_EQ(select({.reachable_branch_starts = std::set<std::size_t>{}}), "nothing");
  EXPECT_EQ(select({.reachable_branch_starts = std::set<std::size_t>{20}}), "c");
  EXPECT_EQ(select({.reachable_branch_starts = std::set<std::size_t>{10, 20}}), "undecidable");
  EXPECT_EQ(select({.reachable_branch_starts = std::set<std::size_t>{10, 20},
                    .branch_truths = {{10, true}}}),
            "b");
}

// The stylesheet with its mixin edits applied and the preserved count after
// a "|".
std::string with_mixin_edits(std::string_view source, StyleDialect dialect = StyleDialect::Scss) {
  const ScssStylesheet sheet(source, dialect);
  if (!sheet.valid) return "invalid";
  const auto result = sheet.mixin_edits();
  // "none" stands for no result at all. A stylesheet with nothing to replace still has a result,
  // with its text unchanged and a count of 0.
  if (!result) return "none";
  const auto text = edits::apply_static_stylesheet_evaluation_edits(sheet.source, result->edits);
  return text.value_or("refused") + "|" + std::to_string(result->preserved_include_count);
}

// A mixin is removed once its includes are rendered and nothing left in the text names it. In the
// `@mixin o` row, `m` goes, but `n` stays because `o` still includes it. A function follows the
// same rule: `f` disappears with its last call and stays while `v: f()` is there. Mixins that were
// never included are left alone.
TEST(ScssMixinEdits, ReplacesIncludesAndRemovesWhatNothingNames) {
  const struct {
    std::string_view source;
    std::string_view result;
  } cases[] = {
      {"@mixin m { a: b; } .x { @include m; } .y { @include m; }",
       " .x {  a: b;  } .y {  a: b;  }|0"},
      {"@mixin m { a: b; } .x { c: d; }", "@mixin m { a: b; } .x { c: d; }|0"},
      {"@mixin m($a) { w: $a; } .x { @include m(1px); } .y { @include m(foo(1)); }",
       "@mixin m($a) { w: $a; } .x {  w: 1px;  } .y { @include m(foo(1)); }|1"},
      {"@mixin m { a: 1; } .x { @include m; } @mixin m { a: 2; } .y { @include m; }",
       " .x {  a: 1;  }  .y {  a: 2;  }|0"},
      {"@mixin m { @include n; } @mixin n { a: b; } @mixin o { @include n; } .x { @include m; }",
       " @mixin n { a: b; } @mixin o { @include n; } .x {   a: b;   }|0"},
      {"@mixin n { a: b; } .x { @include n; } .y { @include n }",
       "@mixin n { a: b; } .x {  a: b;  } .y { @include n }|0"},
      {"@function f() { @return 1px; } @mixin m { w: f(); } .x { @include m; }",
       "  .x {  w: 1px;  }|0"},
      {"@function f() { @return 1px; } @mixin m { w: f(); } .x { @include m; v: f(); }",
       "@function f() { @return 1px; }  .x {  w: 1px;  v: f(); }|0"},
      {".x { @include m; } @mixin m { a: b; }", ".x { @include m; } @mixin m { a: b; }|0"},
      {"@mixin m { a: b; } .x { @include m; } .y { b: mixin-exists(m); }",
       "@mixin m { a: b; } .x {  a: b;  } .y { b: mixin-exists(m); }|0"},
      {"@mixin m { a: b; } .x { c: d; }", "@mixin m { a: b; } .x { c: d; }|0"},
      {".x { c: d; }", ".x { c: d; }|0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(with_mixin_edits(c.source), c.result);
  }
  // `+m` is the short form of an include in the indented syntax. It is neither rendered nor
  // counted, but it still names `m`, so the declaration has to stay.
  EXPECT_EQ(with_mixin_edits("@mixin m\n  a: b\n.x\n  @include m\n.y\n  +m\n", StyleDialect::Sass),
            "@mixin m\n  a: b\n.x\n  a: b\n.y\n  +m\n|0");
}

TEST(ScssMixinEdits, CountsAndAddsTheDecidedConditions) {
  const ScssStylesheet sheet("@mixin m($t) { @if $t == a { x: 1; } @else { x: 2; } } "
                             ".p { @include m(a); } .q { @include m(b); } .r { @include m($u); }");
  const auto result = sheet.mixin_edits();
  ASSERT_TRUE(result);
  // `$u` has no value, so the third include stays and, by naming `m`, keeps the declaration. That
  // leaves two edits, one for each rendered include.
  EXPECT_EQ(result->preserved_include_count, 1u);
  EXPECT_EQ(result->edits.size(), 2u);
  // Two rendered includes with two branches each make 4; the include that stays adds nothing,
  // although its chain was looked at as well.
  EXPECT_EQ(result->control_flow_counters.value_truthiness_count, 4u);
}

// Ten thousand mixins each including the next: the nesting cap ends the
// rendering long before the mixin count would, and the include stays.
TEST(ScssMixinEdits, LongIncludeChainsStopAtTheNestingCap) {
  constexpr int COUNT = 10000;
  std::string source;
  // Counts down from 9999 to 0, so `m9999` with the plain declaration comes first and each mixin
  // stands below the one it includes. The condition lowers `at` before the body reads it.
  for (int at = COUNT; at-- > 0;) {
    source += "@mixin m" + std::to_string(at) + " { ";
    source += at + 1 < COUNT ? "@include m" + std::to_string(at + 1) + ";" : std::string("a: b;");
    source += " }\n";
  }
  source += ".x { @include m0; }\n";
  const ScssStylesheet sheet(source);
  ASSERT_TRUE(sheet.valid);
  const auto result = sheet.mixin_edits();
  ASSERT_TRUE(result);
  EXPECT_EQ(result->preserved_include_count, 1u);
  // No edits at all: a rendering that is given up halfway must leave neither partly expanded text
  // nor removed declarations behind.
  EXPECT_TRUE(result->edits.empty());
  // A chain within the cap renders.
  std::string short_chain;
  // Exactly as many mixins as the cap allows, from `m0` to the one that holds `a: b;`, so this
  // checks the largest chain that still has to work. Testing before lowering also lets the
  // unsigned counter reach 0 without wrapping inside the body.
  for (std::size_t at = scss_mixin_body::MAX_STATIC_SCSS_MIXIN_INCLUDE_DEPTH; at-- > 0;) {
    short_chain += "@mixin m" + std::to_string(at) + " { ";
    short_chain += at + 1 < scss_mixin_body::MAX_STATIC_SCSS_MIXIN_INCLUDE_DEPTH
                       ? "@include m" + std::to_string(at + 1) + ";"
                       : std::string("a: b;");
    short_chain += " }\n";
  }
  short_chain += ".x { @include m0; }\n";
  EXPECT_EQ(ScssStylesheet(short_chain).mixin_edits()->preserved_include_count, 0u);
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet
