/*
 * Pins what whole-module evaluation answers for small sheets in SCSS, indented Sass and Less: no
 * record, a record that leaves the text alone, or a record with the exact evaluated CSS. Most
 * tests feed a table of sources to derive_static_stylesheet_module_evaluation and compare whole
 * texts, so leftover blanks count too. Others look into the record's edits, offsets and counts, or
 * parse the output again to see that it still reads clean. Some Less tests go through
 * evaluate_less, which puts a fake in place of the mixin-call step; no outside compiler is run.
 */
#include "zavel-scss-eval/src/module_evaluation.hpp"

#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/tests/fake_less_services.hpp"
#include "zavel-scss-eval/tests/less_sources.hpp"
#include "zavel-scss-eval/tests/record_json.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::module_evaluation {
namespace {

using model::StaticStylesheetNativeEditKind;
using model::ZavelScssEvalStaticStylesheetEvaluationV0;
using zavel_syntax::StyleDialect;

// What the answer is, and whether the record says so consistently.
enum class Answer : uint8_t { None, Evaluated, Preserved };

// Sorts a record into one of the three answers. Preserved asks for an empty edit list and an
// unchanged text together, so edits that happen to rebuild the source still count as Evaluated. An
// answer other than None tells the caller that the record may be dereferenced.
Answer answer_of(const std::optional<ZavelScssEvalStaticStylesheetEvaluationV0>& record,
                 std::string_view source) {
  if (!record) return Answer::None;
  // Whatever the answer, the native edits rebuild the evaluated CSS.
  EXPECT_EQ(record->native_edit_output, record->evaluated_css);
  return record->native_edits.empty() && record->evaluated_css == source ? Answer::Preserved
                                                                         : Answer::Evaluated;
}

TEST(ModuleEvaluation, ScssAndSassAnswers) {
  // Expected texts keep the blanks around what was removed. From "$gap: 1px; .card" the ten
  // characters up to the semicolon go, which leaves " .card". In the static @if row, one blank
  // follows the removed variable and another the removed "@if $dark {", hence two in front of
  // ".n". A loop repeats its body with the blanks at both ends.
  const struct {
    std::string_view name;
    // A declaration goes only when nothing left in the output reads it. In the row with "-$a",
    // filling in -1px would give "--1px", which is a name and not a number, so that reference
    // stays and so does "$a: -1px;", although "e: $a" beside it folds. Loud comments, strings and
    // built-ins that take a variable's name count as readers too.
    std::string_view source;
    StyleDialect dialect;
    // None and Preserved are different promises. An @import or a module used "as *" may bring in
    // variables of its own, and the whole sheet is declined. An undeclared reference beside a
    // declaration, or a dynamic @if, still gives a record, but one without edits.
    Answer answer;
    // Read only for rows that expect Evaluated; the other rows leave it blank.
    std::string_view evaluated;
  } cases[] = {
      {"a declared variable used in a rule", "$gap: 1px; .card { margin: $gap; }",
       StyleDialect::Scss, Answer::Evaluated, " .card { margin: 1px; }"},
      {"only undeclared references", ".card { margin: $gap; }", StyleDialect::Scss, Answer::None,
       ""},
      {"an undeclared reference beside a declaration", "$a: 1px; .card { margin: $gap; }",
       StyleDialect::Scss, Answer::Preserved, ""},
      {"plain CSS with variable-like text", "$gap: 1px; .card { margin: $gap; }", StyleDialect::Css,
       Answer::None, ""},
      {"a module member", "@use 'sass:math'; $pi: 3; .a { b: math.$pi; c: $pi; }",
       StyleDialect::Scss, Answer::Evaluated, "@use 'sass:math';  .a { b: math.$pi; c: 3; }"},
      {"an assignment to a module member", "@use 'lib'; lib.$x: 1; $y: 2; .a { b: lib.$x; c: $y; }",
       StyleDialect::Scss, Answer::Evaluated, "@use 'lib'; lib.$x: 1;  .a { b: lib.$x; c: 2; }"},
      {"a variable a loud comment still reads", "$file: x; /*! #{$file} */ .a { b: $file; }",
       StyleDialect::Scss, Answer::Evaluated, "$file: x; /*! #{$file} */ .a { b: x; }"},
      {"an import sharing the variables", "@import 'a'; $x: 1px; .a { b: $x; }", StyleDialect::Scss,
       Answer::None, ""},
      {"a module in the global namespace", "@use 'a' as *; $x: 1px; .a { b: $x; }",
       StyleDialect::Scss, Answer::None, ""},
      {"a module under its namespace", "@use 'a' as m; $x: 1px; .a { b: $x; }", StyleDialect::Scss,
       Answer::Evaluated, "@use 'a' as m;  .a { b: 1px; }"},
      {"a static top-level @if",
       "$dark: true; @if $dark { .n { color: black; } } @else { .n { color: white; } }",
       StyleDialect::Scss, Answer::Evaluated, "  .n { color: black; } "},
      {"a top-level loop", "@for $i from 1 through 3 { .n { order: $i; } }", StyleDialect::Scss,
       Answer::Evaluated, " .n { order: 1; }  .n { order: 2; }  .n { order: 3; } "},
      {"an include that renders", "@mixin pad { padding: 1px; } .a { @include pad; }",
       StyleDialect::Scss, Answer::Evaluated, " .a {  padding: 1px;  }"},
      {"with every chain folded, an unused function goes",
       "@function unused($x) { @return $x; } $w: 1px; @if true { .a { b: $w; } }",
       StyleDialect::Scss, Answer::Evaluated, "   .a { b: 1px; } "},
      {"without a chain it stays", "@function unused($x) { @return $x; } $w: 1px; .a { b: $w; }",
       StyleDialect::Scss, Answer::Evaluated,
       "@function unused($x) { @return $x; }  .a { b: 1px; }"},
      {"a function the output still calls stays",
       "@function f($x) { @return calc($x * 2); } @if true { .a { b: 1; } } .c { d: f(var(--x)); }",
       StyleDialect::Scss, Answer::Evaluated,
       "@function f($x) { @return calc($x * 2); }  .a { b: 1; }  .c { d: f(var(--x)); }"},
      {"a dynamic top-level @if", "$w: 1px; @if var(--x) { .a { b: $w; } }", StyleDialect::Scss,
       Answer::Preserved, ""},
      {"an own function", "@function double($n) { @return $n * 2; } .a { b: double(2px); }",
       StyleDialect::Scss, Answer::Evaluated, " .a { b: 4px; }"},
      {"a flag in a variable", "$a: 1px !important; .a { b: $a; }", StyleDialect::Scss,
       Answer::None, ""},
      {"the indented syntax", "$a: 1px\n.r\n  b: $a\n", StyleDialect::Sass, Answer::Evaluated,
       ".r\n  b: 1px\n"},
      {"an indented declaration ending a block goes with its indentation",
       "$a: 1\n.x\n  c: $a\n  $b: 2\n.y\n  d: e\n", StyleDialect::Sass, Answer::Evaluated,
       ".x\n  c: 1\n.y\n  d: e\n"},
      {"an interpolation in a quoted url", "$s: left; .x { background: url(\"#{$s}.png\"); }",
       StyleDialect::Scss, Answer::Evaluated, " .x { background: url(\"left.png\"); }"},
      {"a quoted value in a quoted string", "$s: \"left\"; .x { content: \"a #{$s}\"; }",
       StyleDialect::Scss, Answer::Evaluated, " .x { content: \"a left\"; }"},
      {"a variable a string still reads", "$s: #abc; .x { content: \"#{$s}\"; b: $s; }",
       StyleDialect::Scss, Answer::Evaluated, "$s: #abc; .x { content: \"#{$s}\"; b: #abc; }"},
      {"a reference that would read otherwise where it stands",
       "$a: -1px; $b: 1/3; .x { c: -$a; d: $b; e: $a; }", StyleDialect::Scss, Answer::Evaluated,
       "$a: -1px; $b: 1/3; .x { c: -$a; d: $b; e: -1px; }"},
      {"a variable a built-in looks up by name",
       "$v: 1px; .x { a: variable-exists(v); b: global-variable-exists(\"v\"); c: $v; }",
       StyleDialect::Scss, Answer::Evaluated,
       "$v: 1px; .x { a: variable-exists(v); b: global-variable-exists(\"v\"); c: 1px; }"},
      {"a default after a value that may be null",
       "$m: (a: 1); $b: map-get($m, z); $b: 2px !default; .x { w: $b; }", StyleDialect::Scss,
       Answer::Preserved, ""},
      {"a mixin that assigns a global variable",
       "$t: 1px; @mixin set($v) { $t: $v !global; } .x { @include set(2px); a: $t; }",
       StyleDialect::Scss, Answer::None, ""},
      {"a function a string still calls",
       "@function f($x) { @return $x; } @if true { .a { b: 1; } } .c { d: \"#{f(1)}\"; }",
       StyleDialect::Scss, Answer::Evaluated,
       "@function f($x) { @return $x; }  .a { b: 1; }  .c { d: \"#{f(1)}\"; }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto record = derive_static_stylesheet_module_evaluation(c.source, c.dialect);
    // Has to be fatal: the check below dereferences the record, which is known to exist only once
    // the answer has matched.
    ASSERT_EQ(answer_of(record, c.source), c.answer);
    if (c.answer == Answer::Evaluated) {
      EXPECT_EQ(record->evaluated_css, c.evaluated);
    }
    if (record) {
      EXPECT_EQ(record->dialect, c.dialect);
      EXPECT_EQ(record->value_resolution.dialect, zavel_syntax::dialect_name(c.dialect));
    }
  }
}

// An at-keyword right after a name is part of that statement to the parser:
// "x@function f() {…}" is a nested rule's selector, not a declaration. A NUL
// byte reads as U+FFFD, a name code point, so "<NUL>@function" is such a
// selector too, and so is one after a byte that is not UTF-8 or a lone
// surrogate's encoding. Sass refuses each of these sheets; the evaluator
// declares no callable there and folds no call of one.
TEST(ModuleEvaluation, AtKeywordAfterANameStartsNoDeclaration) {
  using namespace std::string_view_literals;
  // The sv suffix keeps the length of the literal; converted from a plain literal, the view would
  // end at the first NUL and the rest of the sheet would be lost. The "@" after an escape such as
  // \xff also ends it, as a hex escape takes in all the hex digits that follow.
  const struct {
    std::string_view name;
    std::string_view source;
    StyleDialect dialect;
  } cases[] = {
      {"the fuzz finding",
       "$gap: 1px; .card { margin: $gap;\0@function double($n) { @return $n * 2; } } $w: 2px; "
       ".a { b: double($w); c: #{$w}; }"sv,
       StyleDialect::Scss},
      {"a NUL before a function", ".a { b: 1;\0@function f() { @return 1px; } } .c { d: f(); }"sv,
       StyleDialect::Scss},
      {"a NUL before a top-level function", "\0@function f() { @return 1px; } .c { d: f(); }"sv,
       StyleDialect::Scss},
      {"a NUL before a mixin", ".a { b: 1;\0@mixin m { c: d; } } .e { @include m; }"sv,
       StyleDialect::Scss},
      {"a name before a function", ".a { b: 1; x@function f() { @return 1px; } } .c { d: f(); }",
       StyleDialect::Scss},
      {"a byte that is not UTF-8", ".a { b: 1;\xff@function f() { @return 1px; } } .c { d: f(); }",
       StyleDialect::Scss},
      {"a lone surrogate's encoding",
       ".a { b: 1;\xed\xa0\x80@function f() { @return 1px; } } .c { d: f(); }", StyleDialect::Scss},
      {"a NUL in the indented syntax",
       ".a\n  b: 1\n  \0@function f()\n    @return 1px\n.c\n  d: f()\n"sv, StyleDialect::Sass},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Shows that the parser reads the sheet without complaint, so the evaluator cannot count on a
    // diagnostic to keep it from folding the call.
    ASSERT_TRUE(zavel_parser::parse::parse_only(c.source, c.dialect).diagnostics.empty());
    const auto record = derive_static_stylesheet_module_evaluation(c.source, c.dialect);
    // Both ways of leaving the sheet alone are accepted: no record, or one with the text as
    // written.
    if (record) {
      EXPECT_EQ(record->evaluated_css, c.source);
    }
  }
}

// "<NUL>@if" is a nested rule's selector as well: the chain stays as written
// and only the reference in it folds.
TEST(ModuleEvaluation, IfAfterANameIsNoChain) {
  using namespace std::string_view_literals;
  const auto record = derive_static_stylesheet_module_evaluation(
      "$w: 1px; .e { f: 1;\0@if true { .a { b: $w; } } }"sv, StyleDialect::Scss);
  ASSERT_TRUE(record);
  // The removed "$w: 1px;" leaves the blank in front of ".e". The expected text needs the sv
  // suffix as well, or the comparison would stop short at the NUL.
  EXPECT_EQ(record->evaluated_css, " .e { f: 1;\0@if true { .a { b: 1px; } } }"sv);
}

// A form feed is white space, and CR or CR LF ends an indented line as LF
// does: a declaration after one begins its own statement and folds.
TEST(ModuleEvaluation, DeclarationAfterAFormFeedOrCarriageReturn) {
  // In the first row just the function goes, and the form feed before it and the blank after it
  // stay, giving "b: 1;\f }". In the indented rows the removal takes both lines with their line
  // ends, while the lines that remain keep the CR or CR LF they had.
  const struct {
    std::string_view source;
    StyleDialect dialect;
    std::string_view evaluated;
  } cases[] = {
      {".a { b: 1;\f@function f() { @return 1px; } } .c { d: f(); }", StyleDialect::Scss,
       ".a { b: 1;\f } .c { d: 1px; }"},
      {"@function f()\r\n  @return 1px\r\n.c\r\n  d: f()\r\n", StyleDialect::Sass,
       ".c\r\n  d: 1px\r\n"},
      {"@function f()\r  @return 1px\r.c\r  d: f()\r", StyleDialect::Sass, ".c\r  d: 1px\r"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    const auto record = derive_static_stylesheet_module_evaluation(c.source, c.dialect);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->evaluated_css, c.evaluated);
  }
}

// An indented line ending in ":" goes on in the next, and CR or CR LF ends
// it as LF does: the declaration is both lines, removed together.
TEST(ModuleEvaluation, IndentedValueAfterALineBreak) {
  // In the row "in a block" the value stands on a line of its own, indented no deeper than
  // "$gap:". Taking out the first line alone would leave "x margin" behind as a stray statement;
  // removing both gives ".a\n  b: x margin\n".
  const struct {
    std::string_view name;
    std::string_view source;
    std::string_view evaluated;
  } cases[] = {
      {"the fuzz finding", "$gap:\nxcpardra margin\xff\xff\xff\xff\xff\xff\xff", ""},
      {"a value on the next line", "$gap:\nx margin\n.a\n  b: $gap\n", ".a\n  b: x margin\n"},
      {"in a block", ".a\n  $gap:\n  x margin\n  b: $gap\n", ".a\n  b: x margin\n"},
      {"CR", "$gap:\rx margin\r.a\r  b: $gap\r", ".a\r  b: x margin\r"},
      {"CR LF", "$gap:\r\nx margin\r\n.a\r\n  b: $gap\r\n", ".a\r\n  b: x margin\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ASSERT_TRUE(zavel_parser::parse::parse_only(c.source, StyleDialect::Sass).diagnostics.empty());
    const auto record = derive_static_stylesheet_module_evaluation(c.source, StyleDialect::Sass);
    ASSERT_TRUE(record);
    EXPECT_EQ(record->evaluated_css, c.evaluated);
    // The output is parsed again because a text can match a wrong expectation; a half-removed
    // declaration would show up here as a diagnostic.
    EXPECT_TRUE(zavel_parser::parse::parse_only(record->evaluated_css, StyleDialect::Sass)
                    .diagnostics.empty());
  }
}

TEST(ModuleEvaluation, FoldedVariableRecord) {
  const auto record = derive_static_stylesheet_module_evaluation(
      "$gap: 1px; .card { margin: $gap; }", StyleDialect::Scss);
  ASSERT_TRUE(record);
  ASSERT_EQ(record->resolved_replacements.size(), 1u);
  const auto& replacement = record->resolved_replacements[0];
  EXPECT_EQ(replacement.name, "$gap");
  // Offsets count bytes in the source, with the end exclusive: "$gap: 1px;" takes 0 to 10 and the
  // reference in the rule 27 to 31. They do not move with earlier edits, although the value stands
  // at 17 in the output.
  EXPECT_EQ(replacement.start, 27u);
  EXPECT_EQ(replacement.end, 31u);
  EXPECT_EQ(replacement.text, "1px");
  // The edits come in source order, so the removal of the declaration precedes the value put into
  // the rule. Only the second one counts as a reflected replacement below.
  ASSERT_EQ(record->native_edits.size(), 2u);
  EXPECT_EQ(record->native_edits[0].edit_kind, StaticStylesheetNativeEditKind::StructuralRemoval);
  EXPECT_EQ(record->native_edits[0].end, 10u);
  EXPECT_EQ(record->native_edits[1].edit_kind, StaticStylesheetNativeEditKind::ValueReplacement);
  EXPECT_EQ(record->reflected_replacement_count, 1u);
  const std::string json = testing::json_text(*record);
  EXPECT_NE(json.find(R"("evaluator":"zavel-query-static-scss-variable-evaluator")"),
            std::string::npos);
}

TEST(ModuleEvaluation, DynamicBranchIsCounted) {
  // The condition cannot be decided here, so the chain stays with everything in it. The "$w"
  // inside is not folded either, and its declaration therefore has to stay too.
  const auto record = derive_static_stylesheet_module_evaluation(
      "$w: 1px; @if var(--x) { .a { b: $w; } }", StyleDialect::Scss);
  ASSERT_TRUE(record);
  EXPECT_EQ(record->preserved_dynamic_branch_count, 1u);
  EXPECT_TRUE(record->native_edits.empty());
}

TEST(ModuleEvaluation, IncludeThatDoesNotRenderIsCounted) {
  // "@content" without a content block does not render.
  const std::string_view source = "@mixin m { @content; } .a { @include m; }";
  const auto record = derive_static_stylesheet_module_evaluation(source, StyleDialect::Scss);
  ASSERT_TRUE(record);
  // The record exists for the sake of this count, as the text itself does not change.
  EXPECT_EQ(record->preserved_raw_include_count, 1u);
  EXPECT_EQ(record->evaluated_css, source);
}

TEST(ModuleEvaluation, ValueHoldingASemicolonIsNeverCut) {
  // The declaration ends at its second semicolon, not at the one inside the quotes. A search for
  // the first ";" would cut the value to url("a. The test allows either the untouched sheet or the
  // full value in the rule, and nothing in between.
  const std::string_view source = "$i: url(\"a;b\"); .a { b: $i; }";
  const auto record = derive_static_stylesheet_module_evaluation(source, StyleDialect::Scss);
  ASSERT_TRUE(record);
  EXPECT_TRUE(record->evaluated_css == source ||
              record->evaluated_css.find("b: url(\"a;b\")") != std::string::npos)
      << record->evaluated_css;
}

// A Less stylesheet through the services; `mixin_edits` stands for what the
// mixin-call step reports.
std::optional<ZavelScssEvalStaticStylesheetEvaluationV0>
evaluate_less(std::string_view source,
              std::optional<less_services::StaticLessCallEvaluationEdits> mixin_edits =
                  less_services::StaticLessCallEvaluationEdits{}) {
  // The default argument stands for a mixin step that ran and found nothing to do, while nullopt
  // stands for one that could not run. Passing the fake as third argument replaces the product's
  // services, which calls with two arguments use.
  testing::FakeLessServices less;
  less.mixin_edits = std::move(mixin_edits);
  return derive_static_stylesheet_module_evaluation(source, StyleDialect::Less, less);
}

TEST(ModuleEvaluation, LessAnswers) {
  // Less is stricter than SCSS about unknown names: with "@nope" undeclared there is no record,
  // even beside a declared variable, where the SCSS table expects Preserved.
  const struct {
    std::string_view name;
    std::string_view source;
    Answer answer;
    // In ".m(@a: @v)" the "@a:" names a parameter and is not a read, so only "@v" becomes 2.
    // "@@name" takes two steps, from @name to "color" and from @color to red, after which both
    // declarations go and leave their two blanks. An escaped string loses its tilde and quotes.
    std::string_view evaluated;
  } cases[] = {
      {"a declared variable", "@gap: 2px; .card { margin: @gap; }", Answer::Evaluated,
       " .card { margin: 2px; }"},
      {"no variables, mixins or rulesets", ".card { margin: 2px; }", Answer::None, ""},
      {"an undeclared variable", "@gap: 2px; .card { margin: @nope; }", Answer::None, ""},
      {"a named-argument label stays", "@v: 2; .m(@a: 1) { w: @a; } .x { .m(@a: @v); }",
       Answer::Evaluated, " .m(@a: 1) { w: @a; } .x { .m(@a: 2); }"},
      {"an indirect reference", "@name: color; @color: red; .a { b: @@name; }", Answer::Evaluated,
       "  .a { b: red; }"},
      {"a property reference", ".a { color: red; b: $color; }", Answer::Evaluated,
       ".a { color: red; b: red; }"},
      {"an escaped string", ".a { width: ~\"calc(100% - 2px)\"; }", Answer::Evaluated,
       ".a { width: calc(100% - 2px); }"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto record = evaluate_less(c.source);
    ASSERT_EQ(answer_of(record, c.source), c.answer);
    if (c.answer == Answer::Evaluated) {
      EXPECT_EQ(record->evaluated_css, c.evaluated);
    }
  }
}

// A chain whose output doubles per level folds while its output fits the
// budget (16 times the source, at least 64 KiB) and is declined whole
// past it, rather than taking time and memory for every byte it asks for.
TEST(ModuleEvaluation, LessDoublingChainsFoldWithinTheOutputBudget) {
  using testing::LessDoublingChain;
  struct Case {
    LessDoublingChain shape;
    int levels = 0;
    bool folds = false;
  };
  // Ten levels give 1,024 words, which the budget allows. Twenty ask for 1,048,576, at least one
  // byte each, against a floor of 65,536. Forty would be over a trillion, so those rows also show
  // that the budget is applied before the output is built: a run that expanded first would not
  // finish.
  const Case cases[] = {
      {.shape = LessDoublingChain::Variables, .levels = 10, .folds = true},
      {.shape = LessDoublingChain::Variables, .levels = 20, .folds = false},
      {.shape = LessDoublingChain::Variables, .levels = 40, .folds = false},
      {.shape = LessDoublingChain::MixinCalls, .levels = 10, .folds = true},
      {.shape = LessDoublingChain::MixinCalls, .levels = 20, .folds = false},
      {.shape = LessDoublingChain::MixinCalls, .levels = 40, .folds = false},
      {.shape = LessDoublingChain::MixinDuplicates, .levels = 10, .folds = true},
      {.shape = LessDoublingChain::MixinDuplicates, .levels = 22, .folds = false},
      {.shape = LessDoublingChain::MixinDuplicates, .levels = 40, .folds = false},
      {.shape = LessDoublingChain::MixinArguments, .levels = 10, .folds = true},
      {.shape = LessDoublingChain::MixinArguments, .levels = 40, .folds = false},
  };
  for (const Case& c : cases) {
    const std::string source = testing::less_doubling_chain(c.shape, c.levels);
    SCOPED_TRACE(source.substr(0, 60));
    const auto record = derive_static_stylesheet_module_evaluation(source, StyleDialect::Less);
    if (!c.folds) {
      EXPECT_FALSE(record.has_value());
      continue;
    }
    ASSERT_EQ(answer_of(record, source), Answer::Evaluated);
    // Every path down the chain ends in the base's one "x".
    std::size_t words = 0;
    // Counts the letter itself, so the chain must not hold another "x" in a name or in a unit such
    // as px.
    for (std::size_t at = record->evaluated_css.find('x'); at != std::string::npos;
         at = record->evaluated_css.find('x', at + 1)) {
      ++words;
    }
    EXPECT_EQ(words, std::size_t{1} << c.levels);
  }
}

// A sheet that reads clean reads clean after evaluation, or is declined: a
// variable statement the parser reads as part of another statement ("b\n@a"
// is one property name) is not taken out of it.
TEST(ModuleEvaluation, LessEvaluationAddsNoDiagnostic) {
  // In these sheets a name stands before "@a" with only white space or a comment between, so
  // "b\n@a: 0px" is a single declaration to the parser. Removing "@a: 0px;" as a variable would
  // leave a bare "b" behind.
  const std::string_view sources[] = {
      ".b {\n  c: a; b\n@a: 0px; }",        ".b { b\n@a: 0px; c: @a; }",
      "@x: 1px;\n.b { b @a: 0px; c: @x; }", ".b { b /* c */ @a: 0px; d: 1px; }",
      "@a: 1px; .b { c: @a; d\n@a: 2px; }",
  };
  for (const std::string_view source : sources) {
    SCOPED_TRACE(source);
    ASSERT_TRUE(zavel_parser::parse::parse_only(source, StyleDialect::Less).diagnostics.empty());
    const auto record = derive_static_stylesheet_module_evaluation(source, StyleDialect::Less);
    // Declining is a valid answer; what matters is that a record, when there is one, adds no
    // diagnostic.
    if (!record) continue;
    EXPECT_TRUE(zavel_parser::parse::parse_only(record->evaluated_css, StyleDialect::Less)
                    .diagnostics.empty())
        << record->evaluated_css;
  }
}

TEST(ModuleEvaluation, LessRecord) {
  const auto record = evaluate_less("@gap: 2px; .card { margin: @gap; }");
  ASSERT_TRUE(record);
  EXPECT_EQ(record->dialect, StyleDialect::Less);
  EXPECT_EQ(record->value_resolution.dialect, "less");
  ASSERT_EQ(record->resolved_replacements.size(), 1u);
  EXPECT_EQ(record->resolved_replacements[0].name, "@gap");
  EXPECT_EQ(record->resolved_replacements[0].text, "2px");
  const std::string json = testing::json_text(*record);
  EXPECT_NE(
      json.find(R"("evaluator":"zavel-query-static-less-variable-evaluator","dialect":"less")"),
      std::string::npos);
  // The product's services give the same record.
  const auto product = derive_static_stylesheet_module_evaluation(
      "@gap: 2px; .card { margin: @gap; }", StyleDialect::Less);
  ASSERT_TRUE(product);
  EXPECT_EQ(product->evaluated_css, record->evaluated_css);
}

TEST(ModuleEvaluation, LessMixinDeclarationsGoOnlyWhenNoCallStayed) {
  const std::string_view source = ".m() { a: 1; } .x { .m(); } .y { .m(); }";
  // The semicolon in the search text skips the declaration ".m() {", so the hits are the calls at
  // 20 and 33. Starting one past the first hit keeps the second search from finding it again.
  const std::size_t first_call = source.find(".m();");
  const std::size_t second_call = source.find(".m();", first_call + 1);
  const auto expanded_call = [&](std::size_t at) {
    // ".m();" is five characters long, so the call's semicolon goes with it and the replacement
    // has to bring its own.
    return edits::StaticStylesheetEvaluationEdit{
        .replacement = "a: 1;", .start = at, .end = at + 5};
  };
  // Both calls expanded: the mixin goes.
  const auto both =
      evaluate_less(source, less_services::StaticLessCallEvaluationEdits{
                                .edits = {expanded_call(first_call), expanded_call(second_call)},
                                .expanded_mixins = {".m"}});
  ASSERT_TRUE(both);
  EXPECT_EQ(both->evaluated_css, " .x { a: 1; } .y { a: 1; }");
  // One call kept: the mixin stays, and the record exists for the kept call.
  const auto one = evaluate_less(
      source, less_services::StaticLessCallEvaluationEdits{.edits = {expanded_call(first_call)},
                                                           .kept_count = 1,
                                                           .expanded_mixins = {".m"},
                                                           .kept_mixins = {".m"}});
  ASSERT_TRUE(one);
  // ".m" is listed as expanded and as kept, and being kept wins: without its declaration the call
  // left in ".y" would have nothing to refer to.
  EXPECT_EQ(one->evaluated_css, ".m() { a: 1; } .x { a: 1; } .y { .m(); }");
  // Nothing changed but a call was kept: still a record.
  const auto kept = evaluate_less(
      source, less_services::StaticLessCallEvaluationEdits{.kept_count = 1, .kept_mixins = {".m"}});
  ASSERT_TRUE(kept);
  // With no edit at all, the kept call alone is enough for a record, and its text is the source.
  EXPECT_EQ(kept->evaluated_css, source);
  // A step that cannot run is passed over.
  EXPECT_FALSE(evaluate_less(source, std::nullopt));
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet::module_evaluation
