/*
 * Runs stylesheet snippets through the shared check_parse helper, pairing each with the syntax
 * tree and diagnostics it has to give. Tables of cases cover SCSS module rules, control rules,
 * mixins and functions, then indented Sass and Less guards. Each test loops over its own table and
 * sends every row through check, so the tests share no state and can run in any order. The trees
 * are lossless: whitespace, punctuation and zero-width tokens are listed too, so moving one space
 * from a child node to its parent changes the expected text.
 */
#include "zavel-parser/src/parse.hpp"

#include "zavel-parser/tests/tree_dump.hpp"

#include <gtest/gtest.h>

#include <string>

namespace dialect_at_rules_test {
namespace {

using zavel_parser::testing::diagnostics_text;

using zavel_parser::parse::ParseResult;
using D = zavel_syntax::StyleDialect;

// Rows are filled in by position, so field order matters and a row that sets the dialect must also
// write the diagnostics, if only as "". The views point at string literals, which live for the
// whole run. Brace-style rows use the R"t(...)t" form because a tree often contains `)"`, which
// would end a raw string that has no delimiter.
struct Case {
  std::string_view source;
  std::string_view tree;  // as written by tree_text
  // Written as message@start..end#code; with the entries run together in the order they are
  // reported. Offsets count from zero and the end is exclusive: in `@use 'a' show x;` the word
  // `show` covers 9..13. The empty default means the source must parse without diagnostics.
  std::string_view diagnostics = "";
  // SCSS is the default because most tables here are SCSS; rows for CSS, Sass and Less have to
  // name their dialect, or their source would be read under SCSS rules.
  D dialect = D::Scss;
};

// Fixes the entry point to a whole stylesheet, which is why every expected tree starts with
// Root(Stylesheet(.
void check(const Case& c) {
  zavel_parser::testing::check_parse(
      c.source, c.dialect, zavel_parser::parse::ParseEntryPoint::Stylesheet, c.tree, c.diagnostics);
}

// A faulty clause doesn't change the kind of the rule: it stays ScssUseRule whatever is reported,
// and only the configuration inside it can turn into BogusScssModuleConfig. In these rows, code 5
// goes with a part that is missing and code 2 with one that is unexpected, unterminated or
// unreadable.
TEST(DialectAtRules, ModuleRules) {
  // Ranges show where a report lands when nothing stands at the right place. In `@use 'a' as;` the
  // missing namespace is reported on `as` itself, 9..11. In `@use 'a' with ($x: 1;` the missing
  // parenthesis is reported at the end of the source, as the empty range 21..21. With a second `)`
  // the range 9..21 covers just the bogus configuration, from `with` to the first `)`; the stray
  // one at 21 stays outside that node, as a direct child of the rule.
  const Case cases[] = {
      {"@use 'a' as b;",
       R"t(Root(Stylesheet(ScssUseRule("@use" " " "'a'" " " "as" " " "b" ";"))))t"},
      {"@forward 'a' show x, $y;",
       R"t(Root(Stylesheet(ScssForwardRule("@forward" " " "'a'" " " "show" " " "x" "," " " "$y" ";"))))t"},
      {"@forward 'a' as x-*;",
       R"t(Root(Stylesheet(ScssForwardRule("@forward" " " "'a'" " " "as" " " "x-" "*" ";"))))t"},
      {"@use 'a' show x;",
       R"t(Root(Stylesheet(ScssUseRule("@use" " " "'a'" " " "show" " " "x" ";"))))t",
       "unexpected SCSS module visibility clause@9..13#2;"},
      // A visibility clause in `@use` is reported, and its missing name too.
      {"@use 'a' hide;", R"t(Root(Stylesheet(ScssUseRule("@use" " " "'a'" " " "hide" ";"))))t",
       "unexpected SCSS module visibility clause@9..13#2;"
       "expected SCSS module visibility name@9..13#5;"},
      // The clauses are checked after a bad source.
      {"@use a as;", R"t(Root(Stylesheet(ScssUseRule("@use" " " "a" " " "as" ";"))))t",
       "expected SCSS module source@5..6#5;expected SCSS module namespace@7..9#5;"},
      {"@use 'a' as;", R"t(Root(Stylesheet(ScssUseRule("@use" " " "'a'" " " "as" ";"))))t",
       "expected SCSS module namespace@9..11#5;"},
      {"@use 'a' with;", R"t(Root(Stylesheet(ScssUseRule("@use" " " "'a'" " " "with" ";"))))t",
       "expected SCSS module configuration@9..13#5;"},
      // Without a source token the diagnostic goes to the trivia, or past the end.
      {"@use ", R"t(Root(Stylesheet(ScssUseRule("@use" " "))))t",
       "expected SCSS module source@4..5#5;"},
      {"@use", R"t(Root(Stylesheet(ScssUseRule("@use"))))t", "expected SCSS module source@4..4#5;"},
      {"@use url(a.css);", R"t(Root(Stylesheet(ScssUseRule("@use" " " "url(a.css)" ";"))))t"},
      {"@use 'a' with ($x: 1);",
       R"t(Root(Stylesheet(ScssUseRule("@use" " " "'a'" " " ScssModuleConfig("with" " " "(" "$x" ":" " " "1" ")") ";"))))t"},
      // An open group takes in the rest; a stray `)` after the group spoils it.
      {"@use 'a' with ($x: 1;",
       R"t(Root(Stylesheet(ScssUseRule("@use" " " "'a'" " " BogusScssModuleConfig("with" " " "(" "$x" ":" " " "1" ";")))))t",
       "unterminated parenthesized prelude@21..21#2;"},
      {"@use 'a' with ($x: 1));",
       R"t(Root(Stylesheet(ScssUseRule("@use" " " "'a'" " " BogusScssModuleConfig("with" " " "(" "$x" ":" " " "1" ")") ")" ";"))))t",
       "unreadable syntax@9..21#2;"},
      // The clause check folds case; the configuration node needs the exact word.
      {"@use 'a' WITH ($x: 1);",
       R"t(Root(Stylesheet(ScssUseRule("@use" " " "'a'" " " "WITH" " " "(" "$x" ":" " " "1" ")" ";"))))t"},
      {"@use #{$a} with ($x: #{$y}) as b;",
       R"t(Root(Stylesheet(ScssUseRule("@use" " " Interpolation("#{" "$a" "}") " " ScssModuleConfig("with" " " "(" "$x" ":" " " Interpolation("#{" "$y" "}") ")") " " "as" " " "b" ";"))))t"},
      // A block after a statement rule is kept as flat tokens.
      {"@use 'a' { b }",
       R"t(Root(Stylesheet(ScssUseRule("@use" " " "'a'" " " "{" " " "b" " " "}"))))t"},
      // Without its semicolon the rule leaves the enclosing block's `}`.
      {"@mixin m { @use 'a' as b }",
       R"t(Root(Stylesheet(ScssMixinDeclaration("@mixin" " " "m" " " "{" DeclarationList(" " ScssUseRule("@use" " " "'a'" " " "as" " " "b" " ")) "}"))))t"},
  };
  for (const Case& c : cases) check(c);
}

// Two kinds of failure are kept apart. A bad prelude is reported but leaves the rule its normal
// node, such as ScssControlFor, while a missing block turns the whole rule into BogusScssControl.
// `@if`, `@while` and `@else if` parse their condition as an expression; the preludes of `@each`
// and `@for` stay flat tokens directly under the rule.
TEST(DialectAtRules, ControlRules) {
  // A malformed prelude is reported on its first token, which is the space after the keyword: 5..6
  // for `@each`, 4..5 for `@for`. `@if` and `@while` without a condition give two diagnostics on
  // that space, but `@else if` gives only "expected condition", and a plain `@else` needs none.
  // The range of a missing block spans the whole rule, with its semicolon (0..7 in `@if $a;`) or
  // the space before the enclosing brace (11..18). `==` reaches the tree as two "=" tokens.
  const Case cases[] = {
      {"@if $a == 1 {}",
       R"t(Root(Stylesheet(ScssControlIf("@if" ScssCondition(" " BinaryExpression(ScssVariableReference("$a") " " "=" "=" " " NumberValue("1") " ")) "{" DeclarationList() "}"))))t"},
      // A missing condition leaves the space to the rule.
      {"@if {}",
       R"t(Root(Stylesheet(ScssControlIf("@if" BogusScssCondition(BogusValue()) " " "{" DeclarationList() "}"))))t",
       "invalid SCSS control prelude@3..4#5;expected condition@3..4#5;"},
      {"@while {}",
       R"t(Root(Stylesheet(ScssControlWhile("@while" BogusScssCondition(BogusValue()) " " "{" DeclarationList() "}"))))t",
       "invalid SCSS control prelude@6..7#5;expected condition@6..7#5;"},
      {"@else if $b {}",
       R"t(Root(Stylesheet(ScssControlElse("@else" " " "if" ScssCondition(" " ScssVariableReference("$b") " ") "{" DeclarationList() "}"))))t"},
      {"@else {}", R"t(Root(Stylesheet(ScssControlElse("@else" " " "{" DeclarationList() "}"))))t"},
      {"@else if {}",
       R"t(Root(Stylesheet(ScssControlElse("@else" " " "if" BogusScssCondition(BogusValue()) " " "{" DeclarationList() "}"))))t",
       "expected condition@8..9#5;"},
      {"@each $k, $v in $map {}",
       R"t(Root(Stylesheet(ScssControlEach("@each" " " "$k" "," " " "$v" " " "in" " " "$map" " " "{" DeclarationList() "}"))))t"},
      {"@for $i from 1 through 3 {}",
       R"t(Root(Stylesheet(ScssControlFor("@for" " " "$i" " " "from" " " "1" " " "through" " " "3" " " "{" DeclarationList() "}"))))t"},
      {"@for $i from 1 to 3 {}",
       R"t(Root(Stylesheet(ScssControlFor("@for" " " "$i" " " "from" " " "1" " " "to" " " "3" " " "{" DeclarationList() "}"))))t"},
      {"@each a in b {}",
       R"t(Root(Stylesheet(ScssControlEach("@each" " " "a" " " "in" " " "b" " " "{" DeclarationList() "}"))))t",
       "invalid SCSS control prelude@5..6#5;"},
      {"@each $a of b {}",
       R"t(Root(Stylesheet(ScssControlEach("@each" " " "$a" " " "of" " " "b" " " "{" DeclarationList() "}"))))t",
       "invalid SCSS control prelude@5..6#5;"},
      {"@for $i from 1 {}",
       R"t(Root(Stylesheet(ScssControlFor("@for" " " "$i" " " "from" " " "1" " " "{" DeclarationList() "}"))))t",
       "invalid SCSS control prelude@4..5#5;"},
      {"@for $i to 3 {}",
       R"t(Root(Stylesheet(ScssControlFor("@for" " " "$i" " " "to" " " "3" " " "{" DeclarationList() "}"))))t",
       "invalid SCSS control prelude@4..5#5;"},
      // Without a block a control rule is bogus, and says so.
      {"@if $a;",
       R"t(Root(Stylesheet(BogusScssControl("@if" ScssCondition(" " ScssVariableReference("$a")) ";"))))t",
       "expected at-rule block@0..7#2;"},
      {"@mixin m { @if $a }",
       R"t(Root(Stylesheet(ScssMixinDeclaration("@mixin" " " "m" " " "{" DeclarationList(" " BogusScssControl("@if" ScssCondition(" " ScssVariableReference("$a") " "))) "}"))))t",
       "expected at-rule block@11..18#2;"},
  };
  for (const Case& c : cases) check(c);
}

// `@mixin` and `@function` need a block and become BogusScssMixin or BogusScssFunction without
// one, whereas `@include` is complete either way. Parameters and arguments stay flat tokens under
// the rule.
TEST(DialectAtRules, CallablesAndStatements) {
  // The last two rows fall back to the same generic AtRule with an AtRulePrelude, for different
  // reasons: the first because of its capitals in SCSS, the second because its dialect is CSS.
  // That fallback reports nothing, so a misspelt keyword shows up only in the tree.
  const Case cases[] = {
      {"@mixin m($a) {}",
       R"t(Root(Stylesheet(ScssMixinDeclaration("@mixin" " " "m" "(" "$a" ")" " " "{" DeclarationList() "}"))))t"},
      {"@mixin m;", R"t(Root(Stylesheet(BogusScssMixin("@mixin" " " "m" ";"))))t",
       "expected at-rule block@0..9#2;"},
      {"@function f();",
       R"t(Root(Stylesheet(BogusScssFunction("@function" " " "f" "(" ")" ";"))))t",
       "expected at-rule block@0..14#2;"},
      {"@function f() { @return 1; }",
       R"t(Root(Stylesheet(ScssFunctionDeclaration("@function" " " "f" "(" ")" " " "{" DeclarationList(" " ScssReturnRule("@return" " " "1" ";") " ") "}"))))t"},
      {"@include m(1) using ($x) { @content; }",
       R"t(Root(Stylesheet(ScssIncludeRule("@include" " " "m" "(" "1" ")" " " "using" " " "(" "$x" ")" " " "{" DeclarationList(" " ScssContentRule("@content" ";") " ") "}"))))t"},
      // `@include` and `@at-root` may go without a block.
      {"@include m;", R"t(Root(Stylesheet(ScssIncludeRule("@include" " " "m" ";"))))t"},
      {"@at-root .a {}",
       R"t(Root(Stylesheet(ScssAtRootRule("@at-root" " " "." "a" " " "{" DeclarationList() "}"))))t"},
      {"@extend .a;", R"t(Root(Stylesheet(ScssExtendRule("@extend" " " "." "a" ";"))))t"},
      // The table is matched exactly; CSS knows no dialect at-rules.
      {"@INCLUDE m;", R"t(Root(Stylesheet(AtRule("@INCLUDE" AtRulePrelude(" " "m") ";"))))t"},
      {"@include m;", R"t(Root(Stylesheet(AtRule("@include" AtRulePrelude(" " "m") ";"))))t", "",
       D::Css},
  };
  for (const Case& c : cases) check(c);
}

// Blocks here come from indentation, so the tree marks their borders with empty tokens: one ""
// opens a SassIndentedBlock, one closes it, and another ends a statement at its line end. These
// trees hold real line breaks, hence ordinary strings with \n escapes, which a raw string would
// keep as a backslash and an n.
TEST(DialectAtRules, IndentedSass) {
  // The line break before a deeper line belongs to the header: `@if` keeps "\n  " inside its
  // condition, `@mixin` directly under the rule. A break that ends a statement lies outside it, so
  // `@if $a` is reported as 0..6 with or without a following newline, though only the version with
  // the newline gets the empty end token. When several blocks close at the end of the source, the
  // last newline goes to the innermost list and each block adds its own closing "".
  const Case cases[] = {
      {"@if $a\n  @content\n",
       "Root(Stylesheet(ScssControlIf(\"@if\" ScssCondition(\" \" ScssVariableReference(\"$a\") "
       "\"\n  \") SassIndentedBlock(\"\" DeclarationList(ScssContentRule(\"@content\" \"\") "
       "\"\n\") \"\"))))",
       "", D::Sass},
      // A line end or the end of the source before any indent: no block.
      {"@if $a\n",
       "Root(Stylesheet(BogusScssControl(\"@if\" ScssCondition(\" \" "
       "ScssVariableReference(\"$a\")) \"\") \"\n\"))",
       "expected at-rule block@0..6#2;", D::Sass},
      {"@if $a",
       R"t(Root(Stylesheet(BogusScssControl("@if" ScssCondition(" " ScssVariableReference("$a"))))))t",
       "expected at-rule block@0..6#2;", D::Sass},
      {"@mixin m\n  @if $a\n",
       "Root(Stylesheet(ScssMixinDeclaration(\"@mixin\" \" \" \"m\" \"\n  \" "
       "SassIndentedBlock(\"\" DeclarationList(BogusScssControl(\"@if\" ScssCondition(\" \" "
       "ScssVariableReference(\"$a\")) \"\") \"\n\") \"\"))))",
       "expected at-rule block@11..17#2;", D::Sass},
      {"@mixin n\n", "Root(Stylesheet(BogusScssMixin(\"@mixin\" \" \" \"n\" \"\") \"\n\"))",
       "expected at-rule block@0..8#2;", D::Sass},
      // `=` and `+` with a name right after them stand for `@mixin` and
      // `@include`, at the top level and in blocks; the rule keeps them as
      // its first token.
      {"=m($a)\n  b: $a\n",
       "Root(Stylesheet(ScssMixinDeclaration(\"=\" \"m\" \"(\" \"$a\" \")\" \"\n  \" "
       "SassIndentedBlock(\"\" DeclarationList(Declaration(PropertyName(\"b\") \":\" Value(\" \" "
       "ScssVariableReference(\"$a\")) \"\") \"\n\") \"\"))))",
       "", D::Sass},
      {"=m\n", "Root(Stylesheet(BogusScssMixin(\"=\" \"m\" \"\") \"\n\"))",
       "expected at-rule block@0..2#2;", D::Sass},
      {"a\n  +m(1)\n  +ns.n\n    c: d\n",
       "Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("
       "\"a\")) \"\n  \"))) SassIndentedBlock(\"\" DeclarationList(ScssIncludeRule(\"+\" \"m\" "
       "\"(\" \"1\" \")\" \"\") \"\n  \" ScssIncludeRule(\"+\" \"ns\" \".\" \"n\" \"\n    \" "
       "SassIndentedBlock(\"\" DeclarationList(Declaration(PropertyName(\"c\") \":\" Value(\" \" "
       "IdentifierValue(\"d\")) \"\") \"\n\") \"\"))) \"\"))))",
       "", D::Sass},
      {"+reset\n", "Root(Stylesheet(ScssIncludeRule(\"+\" \"reset\" \"\") \"\n\"))", "", D::Sass},
      // With a space, `+` is a combinator.
      {"a\n  + b\n    c: d\n",
       "Root(Stylesheet(Rule(SelectorList(Selector(ComplexSelector(CompoundSelector(TypeSelector("
       "\"a\")) \"\n  \"))) SassIndentedBlock(\"\" "
       "DeclarationList(Rule(SelectorList(Selector(ComplexSelector(Combinator(\"+\") \" \" "
       "CompoundSelector(TypeSelector(\"b\")) \"\n    \"))) SassIndentedBlock(\"\" "
       "DeclarationList(Declaration(PropertyName(\"c\") \":\" Value(\" \" IdentifierValue(\"d\")) "
       "\"\") \"\n\") \"\"))) \"\"))))",
       "", D::Sass},
      {"@use 'b' with ($x: 1)\n",
       "Root(Stylesheet(ScssUseRule(\"@use\" \" \" \"'b'\" \" \" ScssModuleConfig(\"with\" \" \" "
       "\"(\" \"$x\" \":\" \" \" \"1\" \")\") \"\") \"\n\"))",
       "", D::Sass},
      {"@use 'a' as\n",
       "Root(Stylesheet(ScssUseRule(\"@use\" \" \" \"'a'\" \" \" \"as\" \"\") \"\n\"))",
       "expected SCSS module namespace@9..11#5;", D::Sass},
  };
  for (const Case& c : cases) check(c);
}

// The guard is parsed as part of the SelectorList, before the block. If its condition is missing,
// both guard and condition become bogus nodes, yet the declaration around them remains a
// LessMixinDeclaration.
TEST(DialectAtRules, LessGuardConditions) {
  // The space before `{` changes owner: a valid condition takes it in, while an empty one leaves
  // it to the guard. It is also where the missing condition is reported, 9..10 in `.m() when {}`.
  const Case cases[] = {
      {".m() when (@a > 0) {}",
       R"t(Root(Stylesheet(LessMixinDeclaration(SelectorList("." "m" "(" ")" " " LessMixinGuard("when" LessCondition(" " ParenthesizedExpression("(" BinaryExpression(LessVariableReference("@a") " " ">" " " NumberValue("0")) ")") " "))) "{" DeclarationList() "}"))))t",
       "", D::Less},
      {".m() when {}",
       R"t(Root(Stylesheet(LessMixinDeclaration(SelectorList("." "m" "(" ")" " " BogusLessGuard("when" BogusLessCondition(BogusValue()) " ")) "{" DeclarationList() "}"))))t",
       "expected condition@9..10#5;", D::Less},
  };
  for (const Case& c : cases) check(c);
}

}  // namespace
}  // namespace dialect_at_rules_test
