/*
 * Checks what is read from mixin and function declarations before anything is evaluated: names,
 * parameters, bodies, return clauses with their conditions and loops, and local variables with
 * their scopes. The helpers tokenize a source, run one collector and print its result as a single
 * line, so that a table of cases can compare plain strings. In that text "none" means the
 * collector declined, whereas an empty string means it succeeded and found nothing. Loop headers
 * and the nesting limit have tests of their own, since one short line would not show them well.
 */
#include "zavel-scss-eval/src/scss/scss_declarations.hpp"
#include "zavel-scss-eval/src/scss/scss_function_locals.hpp"
#include "zavel-scss-eval/src/scss/scss_return_clauses.hpp"

#include "zavel-parser/src/parse.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet {
namespace {

using scss_declarations::StaticScssFunctionDeclaration;
using scss_declarations::StaticScssMixinDeclaration;
using scss_return_clauses::StaticScssFunctionReturnClause;
using zavel_syntax::StyleDialect;

// Takes a half-open byte range. `end` must not be below `start`, as the difference would wrap and
// return the rest of the text. The result points into `text` and must not outlive it.
std::string_view slice(std::string_view text, std::size_t start, std::size_t end) {
  return text.substr(start, end - start);
}

// Each mixin as "name(parameter names): body", joined with " | ".
std::string mixin_text(std::string_view source, StyleDialect dialect) {
  const auto tokens = zavel_parser::parse::tokenize(source, dialect).tokens;
  const auto mixins =
      scss_declarations::collect_static_scss_mixin_declarations(source, dialect, tokens);
  if (!mixins) return "none";
  std::string text;
  for (const StaticScssMixinDeclaration& mixin : *mixins) {
    if (!text.empty()) text += " | ";
    text += mixin.name + "(";
    // Joins the parameter names alone. Defaults are not shown, so `$b: 1` appears as `b`.
    for (std::size_t at = 0; at < mixin.parameters.size(); ++at) {
      text += (at > 0 ? "," : "") + mixin.parameters[at].name;
    }
    // The body range lies inside the braces, and the spaces next to them belong to it.
    text += "): " + std::string(slice(source, mixin.body_start, mixin.body_end));
    // Checked for each mixin while printing, so every case in the tables also tests the outer
    // range.
    EXPECT_EQ(source.substr(mixin.start, 1), "@");
    // Here `end` is one past the closing brace. The indented syntax has no brace to look for.
    if (dialect == StyleDialect::Scss) {
      EXPECT_EQ(source.substr(mixin.end - 1, 1), "}");
    }
  }
  return text;
}

// A mixin with an interpolated name or without a block is passed over and the next one is still
// read. A nested mixin is not listed by itself; it stays text in the body of the outer one. The
// last two cases have bad parameter lists: a required parameter after an optional one, and an
// unclosed parenthesis.
TEST(StaticScssDeclarations, CollectsTopLevelMixinsWithTheirBlocks) {
  const struct {
    std::string_view source;
    std::string_view mixins;
  } cases[] = {
      {"@mixin a { x: 1 } @MIXIN b() { y: 2 }", "a():  x: 1  | b():  y: 2 "},
      {"@mixin m($a, $b: 1) {c: $a}", "m(a,b): c: $a"},
      {"@mixin #{$n} { x: 1 } @mixin ok {}", "ok(): "},
      {"@mixin no-block; @mixin ok {}", "ok(): "},
      {"@mixin outer { @mixin inner {} } @mixin after {}",
       "outer():  @mixin inner {}  | after(): "},
      {"a {} @mixin  ", "none"},
      {"@mixin m($a: 1, $b) {}", "none"},
      {"@mixin m(($a) {}", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(mixin_text(c.source, StyleDialect::Scss), c.mixins);
  }
}

// Each function as "name: clause ; clause" with "[condition] expression",
// joined with " | ".
std::string function_text(std::string_view source, StyleDialect dialect = StyleDialect::Scss) {
  const auto tokens = zavel_parser::parse::tokenize(source, dialect).tokens;
  const auto functions =
      scss_declarations::collect_static_scss_function_declarations(source, dialect, tokens);
  if (!functions) return "none";
  std::string text;
  for (const StaticScssFunctionDeclaration& function : *functions) {
    if (!text.empty()) text += " | ";
    text += function.name + ":";
    for (const StaticScssFunctionReturnClause& clause : function.return_clauses) {
      text += " ";
      // A clause without a condition is printed bare, so `[$a] 1 2` reads as 1 if `$a` holds and
      // otherwise 2.
      if (clause.condition) text += "[" + *clause.condition + "] ";
      text += clause.expression;
    }
  }
  return text;
}

// A function that cannot be read is dropped without losing its neighbours, as when `f` has no
// parameter list and `g` is still found. `1 !important` is turned down but `1 != 2` is kept, so an
// exclamation mark alone does not rule out an expression. In SCSS a `@return` needs its semicolon,
// even just before the brace.
TEST(StaticScssDeclarations, CollectsFunctionsWithSafeReturnClauses) {
  const struct {
    std::string_view source;
    std::string_view functions;
  } cases[] = {
      {"@function add($a, $b) { @return $a + $b; }", "add: $a + $b"},
      {"@function f { @return 1; } @function g() { @return 2; }", "g: 2"},
      {"@function f() { @return 1 !important; } @function g() { @return 1 != 2; }", "g: 1 != 2"},
      {"@function f() { @return 1 }", "none"},
      {"@function f() { $x: 1; }", "none"},
      {"@function f() { @return 1;", "none"},
      {"@function", "none"},
      {"@function f() x { @return 1; } @function g() { @return 2; }", "g: 2"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(function_text(c.source), c.functions);
  }
}

// Indentation stands in for braces and line ends for semicolons. The mixin body starts at its
// first word, without the indent, and keeps its line break.
TEST(StaticScssDeclarations, ReadsIndentedSyntaxBlocks) {
  EXPECT_EQ(
      function_text("@function f($a)\n  @if $a\n    @return 1\n  @return 2\n", StyleDialect::Sass),
      "f: [$a] 1 2");
  EXPECT_EQ(mixin_text("@mixin m($x)\n  color: $x\n", StyleDialect::Sass), "m(x): color: $x\n");
}

// A nested `@if` is joined to its parent with `and`, and a later branch negates the tests of the
// branches before it. So `z` gets `not (A) and not (C)`, with no trace of `B`, which belongs to
// the first branch alone. Clauses keep source order, and it matters: the final `3` carries no
// condition and is right only when the earlier clauses have been tried first.
TEST(StaticScssReturnClauses, CombinesBranchConditions) {
  const struct {
    std::string_view body;
    std::string_view clauses;
  } cases[] = {
      {"@if A { @if B { @return x; } } @else if C { @return y; } @else { @return z; }",
       "f: [(A) and (B)] x [not (A) and C] y [not (A) and not (C)] z"},
      {"@if A { @return a; } @else if B { @return b; } @else if C { @return c; }",
       "f: [A] a [not (A) and B] b [not (A) and not (B) and C] c"},
      {"@else { @return z; }", "none"},
      {"@if $x { @return 1; } @else if($x) { @return 2; } @return 3;", "f: [$x] 1 [not ($x)] 2 3"},
      {"@if $x { @return 1; } @ELSE IF $y { @return 2; }", "f: [$x] 1 [not ($x) and $y] 2"},
      // One word is no else-if: its block is walked as a plain block.
      {"@if $x { @return 1; } @elseif $y { @return 2; }", "f: [$x] 1 2"},
      {"@return 1; @else { @return 2; }", "none"},
      {"@if $x @return 1;", "none"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.body);
    EXPECT_EQ(function_text("@function f() { " + std::string(c.body) + " }"), c.clauses);
  }
}

// A return inside loops cannot be judged by its condition alone, so a clause also carries the
// loops around it for the evaluator to replay.
TEST(StaticScssReturnClauses, RecordsEnclosingLoops) {
  const std::string source =
      "@function f() { @for $i from 1 through 3 { @if $i == 2 { @each $x in a, b { @return $x; "
      "} } } @return 0; }";
  const auto tokens = zavel_parser::parse::tokenize(source, StyleDialect::Scss).tokens;
  const auto functions = scss_declarations::collect_static_scss_function_declarations(
      source, StyleDialect::Scss, tokens);
  ASSERT_TRUE(functions);
  ASSERT_EQ(functions->size(), 1u);
  const auto& clauses = functions->front().return_clauses;
  ASSERT_EQ(clauses.size(), 2u);
  // Loops are listed from the outside in, and the `@if` between them is not among them. It goes
  // into the condition instead.
  ASSERT_EQ(clauses[0].loop_headers.size(), 2u);
  EXPECT_EQ(clauses[0].loop_headers[0].text, "@for $i from 1 through 3");
  EXPECT_EQ(clauses[0].loop_headers[1].text, "@each $x in a, b");
  EXPECT_EQ(clauses[0].condition, "$i == 2");
  // The loop's body range leaves out its braces, as a mixin's does.
  EXPECT_EQ(
      slice(source, clauses[0].loop_headers[1].body_start, clauses[0].loop_headers[1].body_end),
      " @return $x; ");
  EXPECT_EQ(source.substr(clauses[0].start, 7), "@return");
  // The `@return 0` follows the loop, so neither the loop nor the condition inside it may stick to
  // this clause.
  EXPECT_TRUE(clauses[1].loop_headers.empty());
  EXPECT_EQ(clauses[1].condition, std::nullopt);
}

// The nesting must be well formed, with as many closing braces as opening ones, so that depth is
// the one reason left to refuse it.
TEST(StaticScssReturnClauses, DeepNestingIsRefusedNotRecursedThrough) {
  // Past the bound, and far past what the stack would hold.
  const std::size_t levels = 100000;
  std::string body;
  for (std::size_t at = 0; at < levels; ++at) body += "@if a { ";
  body += "@return 1; ";
  for (std::size_t at = 0; at < levels; ++at) body += "} ";
  EXPECT_EQ(function_text("@function f() { " + body + "}"), "none");
  std::string bounded;
  // Uses the collector's own constant, so the test follows a changed limit. Nesting of exactly
  // that depth must still be accepted.
  for (std::size_t at = 0; at < scss_return_clauses::MAX_STATIC_SCSS_CONTROL_NESTING; ++at) {
    bounded += "@if a { ";
  }
  bounded += "@return 1; ";
  for (std::size_t at = 0; at < scss_return_clauses::MAX_STATIC_SCSS_CONTROL_NESTING; ++at) {
    bounded += "} ";
  }
  // Asks only that the clause is collected; its condition would be a very long chain of `(a)`.
  EXPECT_NE(function_text("@function f() { " + bounded + "}"), "none");
}

// The locals of the only function in `source` as "name=value@scope" where
// scope is the text of the scope, joined with " | ".
std::string locals_text(std::string_view source) {
  const auto tokens = zavel_parser::parse::tokenize(source, StyleDialect::Scss).tokens;
  std::size_t open = 0;
  while (open < tokens.size() && tokens[open].kind != zavel_syntax::SyntaxKind::LeftBrace) ++open;
  // Searches from the end, so inner blocks are passed over and the function's own closing brace is
  // found. This holds only while nothing with a brace follows the function in `source`.
  std::size_t close = tokens.size() - 1;
  while (close > 0 && tokens[close].kind != zavel_syntax::SyntaxKind::RightBrace) --close;
  // The token range is half-open: it starts after the opening brace and stops before the closing
  // one, which makes the outer scope exactly the function body.
  const auto locals = scss_function_locals::collect_static_scss_function_local_variables(
      source, tokens, open + 1, close);
  if (!locals) return "none";
  std::string text;
  for (const auto& local : *locals) {
    if (!text.empty()) text += " | ";
    // The value is printed as written, with flags such as `!default` still attached.
    text += local.name + "=" + local.value + "@" +
            std::string(slice(source, local.scope_start, local.scope_end));
  }
  return text;
}

// A scope is the whole block, including text before the assignment, so `$c` gets the same scope as
// `$a` while `$b` gets just the `@if` block. Names are stored with hyphens, so `$my_var` becomes
// `my-var`. The loop variable `$k` is not listed, and neither is the named argument `$space: rgb`,
// though it looks like an assignment. An unclosed parenthesis makes the collector decline the
// whole body.
TEST(StaticScssFunctionLocals, ScopesEachAssignmentByItsInnermostBlock) {
  const struct {
    std::string_view source;
    std::string_view locals;
  } cases[] = {
      {"@function f() { $a: 1; @if $x { $b: 2; } $c: 3; @return $a; }",
       "a=1@ $a: 1; @if $x { $b: 2; } $c: 3; @return $a;  | b=2@ $b: 2;  | "
       "c=3@ $a: 1; @if $x { $b: 2; } $c: 3; @return $a; "},
      {"@function f() { $my_var: 1px !default; @return 1; }",
       "my-var=1px !default@ $my_var: 1px !default; @return 1; "},
      {"@function f() { @each $k in a { $t: $k } @return 1; }", "t=$k@ $t: $k "},
      {"@function f() { $a: (1; @return 1; }", "none"},
      {"@function f() { @return fn($a, $b); }", ""},
      {"@function f($v) { $m: (k: $v); @return ch($v, $space: rgb); }",
       "m=(k: $v)@ $m: (k: $v); @return ch($v, $space: rgb); "},
  };
  // The case with `fn($a, $b)` expects an empty string and not "none": variables are used there
  // but none is assigned.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(locals_text(c.source), c.locals);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet
