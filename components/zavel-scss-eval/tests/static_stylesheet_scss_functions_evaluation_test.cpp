/*
 * Checks how calls to SCSS functions are folded into the values they return, and why some calls
 * are left alone. `Stylesheet` runs the parser and the declaration, scope and variable collectors
 * in the order they depend on each other, and keeps the results for one source text. The edit
 * tests turn that into edits and compare the resulting text, or a word saying why there is none.
 * The last test skips the edits and asks for the value of a hand-made call, checking the outcome,
 * the reason and the fuel limit.
 */
#include "zavel-scss-eval/src/scss/scss_evaluation.hpp"
#include "zavel-scss-eval/src/scss/scss_function_edits.hpp"

#include "zavel-parser/src/facts.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-scss-eval/src/static_stylesheet/edits.hpp"
#include "zavel-scss-eval/src/value_eval/truthiness.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet {
namespace {

using model::StaticValueResolutionOutcome;
using model::StaticValueResolutionReason;
using zavel_syntax::StyleDialect;

// Everything evaluation reads of one stylesheet.
struct Stylesheet {
  // The text that the offsets in the other members refer to, so it must not change after
  // construction.
  std::string source;
  std::vector<zavel_parser::lex::Token> tokens;
  std::vector<scss_declarations::StaticScssFunctionDeclaration> functions;
  std::vector<scss_declarations::StaticScssMixinDeclaration> mixins;
  std::vector<scopes::StaticStylesheetScope> scopes;
  std::vector<declarations::StaticStylesheetScopedVariableDeclaration> declarations;
  // Optional so that it can be built last, from members that the constructor body fills first.
  std::optional<scss_visibility::StaticScssVariableIndex> index;

  // Reads from `source` and not from `text`, which may be gone once construction ends. The
  // `value()` calls throw when a collector declines, so a test with unusable input fails here and
  // not later with a misleading answer.
  explicit Stylesheet(std::string_view text, StyleDialect dialect = StyleDialect::Scss)
      : source(text) {
    tokens = zavel_parser::parse::tokenize(source, dialect).tokens;
    functions =
        scss_declarations::collect_static_scss_function_declarations(source, dialect, tokens)
            .value();
    mixins =
        scss_declarations::collect_static_scss_mixin_declarations(source, dialect, tokens).value();
    scopes = scopes::collect_static_stylesheet_scopes(source, dialect).value();
    const auto facts = zavel_parser::parse::collect_style_facts(source, dialect);
    declarations = declarations::collect_static_scss_variable_declarations(source, dialect,
                                                                           facts.variables, scopes)
                       .value();
    index.emplace(source, scopes, declarations);
  }

  // The constructor always fills `index`, so it can be dereferenced here. The truthiness function
  // decides whether a condition holds once its text is known.
  scss_evaluation::StaticScssEvaluationContext context() const {
    return {.functions = functions,
            .mixins = mixins,
            .variables = *index,
            .truthiness = value_eval::truthiness::static_scss_literal_truthiness};
  }

  // The stylesheet with its function edits applied; "none" or "preserved"
  // when there are none to apply.
  std::string folded() const {
    // The empty last argument excludes no range, so calls anywhere in the sheet may be folded.
    const auto result = scss_function_edits::collect_static_scss_function_evaluation_edits(
        source, tokens, context(), {});
    if (!result) return "none";
    // Tested before applying, so one call that could not be evaluated hides any edits found for
    // the others.
    if (result->preserved_count != 0) return "preserved";
    // With an empty edit list the source comes back unchanged, which is what the cases with a call
    // before its declaration expect. "refused" sets edits that cannot be applied apart from the
    // two words above.
    return edits::apply_static_stylesheet_evaluation_edits(source, result->edits)
        .value_or("refused");
  }
};

// Expected texts often begin with a newline because removing a declaration takes it up to its
// closing brace and leaves the line break behind. "none" means the collector gave no result at
// all, "preserved" that it met a call it had to keep. In the second case `$i` counts 1, 2, 3 and
// the call becomes 4, the first value above 3.
TEST(ScssFunctionEdits, FoldsCallsAndRemovesWhatNothingCalls) {
  const struct {
    std::string_view source;
    std::string folded;
  } cases[] = {
      {"@function double($n) { @return $n * 2; }\n.a { w: double(2px); }", "\n.a { w: 4px; }"},
      {"@function f() { @for $i from 1 through 10 { @if $i > 3 { @return $i; } } }\n"
       ".a { w: f(); }",
       "\n.a { w: 4; }"},
      {"@function f() { @for $i from 1 through 10 { @if $i > 10 { @return $i; } } @return 0; }\n"
       ".a { w: f(); }",
       "\n.a { w: 0; }"},
      {"@function f() { $i: 0; @while $i < 40 { $i: $i + 1; @if $i > 30 { @return $i; } } "
       "@return 0; }\n.a { w: f(); }",
       "\n.a { w: 31; }"},
      {"@function f($list) { @each $x in $list { @if $x != a { @return $x; } } @return none; }\n"
       ".a { w: f(a b c); }",
       "\n.a { w: b; }"},
      // Each call uses the declaration in force where it stands.
      {"@function f() { @return 1; }\n.a { w: f(); }\n@function f() { @return 2; }\n"
       ".b { w: f(); }",
       "\n.a { w: 1; }\n\n.b { w: 2; }"},
      // Before its declaration a name is a plain CSS function.
      {".a { w: g(); }\n@function g() { @return 1; }",
       ".a { w: g(); }\n@function g() { @return 1; }"},
      {"@function f($a, $b: $a * 2) { @return $a + $b; }\n.a { w: f(3px); x: f($b: 1px, $a: 2px); "
       "}",
       "\n.a { w: 9px; x: 3px; }"},
      {"@function my_fn($x) { @return $x; }\n.a { w: my-fn(1px); }", "\n.a { w: 1px; }"},
      {"@function g() { @return 2; }\n@function f() { @return g() + 1; }\n.a { w: f(); }",
       "\n\n.a { w: 3; }"},
      {"@function d($n) { @return $n * 2; }\n.a { w: d(d(1px)); }", "\n.a { w: 4px; }"},
      // A call that stays keeps its declaration.
      {"@function f() { @return 1; }\n@mixin m { w: f(); }\n.a { w: f(); }",
       "@function f() { @return 1; }\n@mixin m { w: f(); }\n.a { w: 1; }"},
      // A body sees the stylesheet's variables as they are at the call.
      {"$x: 1;\n@function f() { @return $x; }\n$x: 2;\n.a { w: f(); }",
       "$x: 1;\n\n$x: 2;\n.a { w: 2; }"},
      {".a { $x: 5; w: f(); }\n", ".a { $x: 5; w: f(); }\n"},
      // Loops are replayed within their caps: 8 x 8 frames, not 9 x 8; a
      // @while of 60 passes, not one past 63 or one that does not move.
      {"@function f() { @for $i from 1 through 8 { @for $j from 1 through 8 { "
       "@if $i * $j == 64 { @return $i + $j; } } } }\n.a { w: f(); }",
       "\n.a { w: 16; }"},
      {"@function f() { @for $i from 1 through 9 { @for $j from 1 through 8 { "
       "@if $i * $j == 72 { @return $i + $j; } } } }\n.a { w: f(); }",
       "preserved"},
      {"@function f() { $i: 40; @while $i < 100 { $i: $i + 1; @if $i == 100 { @return $i; } } "
       "}\n.a { w: f(); }",
       "\n.a { w: 100; }"},
      {"@function f() { $i: 0; @while $i < 100 { $i: $i + 1; @if $i == 100 { @return $i; } } "
       "}\n.a { w: f(); }",
       "preserved"},
      {"@function f() { $i: 0; @while $i < 1 { @return $i; } }\n.a { w: f(); }", "preserved"},
      {"@function f($n) { @for $i from 1 through $n { @if $i == $n { @return $i * 10; } } }\n"
       ".a { w: f(3); }",
       "\n.a { w: 30; }"},
      {"@function f($n) { @for $i from 1 through $n { @if $i == $n { @return $i * 10; } } }\n"
       ".a { w: f(3px); }",
       "preserved"},
      {"@function f($n) { @return f($n); }\n.a { w: f(1); }", "preserved"},
      {"@function f($x) { @if g($x) { @return 1; } @return 2; }\n.a { w: f(1); }", "preserved"},
      {"@function f() { @if true { $a: 1; } @return $a; }\n.a { w: f(); }", "none"},
      // An assignment in a block changes the variable outside it.
      {"@function f() { $a: 1; @if true { $a: 2; } @return $a; }\n.a { w: f(); }", "preserved"},
      {"@function f($n) { $i: 0; @while $i < $n { $i: $i + 1; } @return $i; }\n.a { w: f(3); }",
       "preserved"},
      {"@function f() { @return foo(1px); }\n.a { w: f(); }", "none"},
  };
  // Each case gets its own sheet, so no declaration carries over from one to the next.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    EXPECT_EQ(Stylesheet(c.source).folded(), c.folded);
  }
}

// Replacements are the record of folded calls, kept beside the edits that change the text.
TEST(ScssFunctionEdits, ReplacementsNameTheFunction) {
  const Stylesheet sheet("@function double($n) { @return $n * 2; }\n.a { w: double(2px); }");
  const auto result = scss_function_edits::collect_static_scss_function_evaluation_edits(
      sheet.source, sheet.tokens, sheet.context(), {});
  ASSERT_TRUE(result);
  // Folding this sheet also deletes the declaration, yet there is one replacement: a deletion is
  // an edit without being recorded here.
  ASSERT_EQ(result->replacements.size(), 1u);
  const auto& replacement = result->replacements.front();
  EXPECT_EQ(replacement.name, "function:double");
  // The range is half-open and covers the call with its arguments, but not the property or the
  // semicolon.
  EXPECT_EQ(sheet.source.substr(replacement.start, replacement.end - replacement.start),
            "double(2px)");
  EXPECT_EQ(replacement.rendered_value, "4px");
  // Excluded ranges are left to other steps.
  const auto excluded = scss_function_edits::collect_static_scss_function_evaluation_edits(
      sheet.source, sheet.tokens, sheet.context(),
      std::vector<declarations::StaticStylesheetByteRange>{
          {.start = 0, .end = sheet.source.size()}});
  // Excluding everything still gives a result, just an empty one. That differs from the collector
  // declining, which `folded` reports as "none".
  ASSERT_TRUE(excluded);
  EXPECT_TRUE(excluded->edits.empty());
}

TEST(ScssFunctionEdits, IndentedSyntaxFunctions) {
  const Stylesheet sheet("@function double($n)\n  @return $n * 2\n.a\n  w: double(2px)\n",
                         StyleDialect::Sass);
  // The removed block includes its last line break, so nothing is left before `.a`. In the SCSS
  // cases the break after the brace stays.
  EXPECT_EQ(sheet.folded(), ".a\n  w: 4px\n");
}

// `self` and `down` both call themselves. `down` passes a different argument each time, 1 and then
// 0, and must still be reported as a cycle instead of running until the fuel is spent.
TEST(ScssFunctionEvaluation, AnswersSayWhyACallStays) {
  const Stylesheet sheet("@function self($n) { @return self($n); }\n"
                         "@function two($a, $b) { @return $a + $b; }\n"
                         "@function down($n) { @return down($n - 1); }\n"
                         "@function raw() { @return foo(1); }\n"
                         "@function none-true() { @if false { @return 1; } }\n");
  const struct {
    std::string_view name;
    std::vector<std::string_view> arguments;
    // The evaluation budget. `two` with good arguments resolves at 128 and is stopped at 0, which
    // shows that the limit is checked even for a simple call.
    uint64_t fuel;
    StaticValueResolutionOutcome outcome;
    StaticValueResolutionReason reason;
  } cases[] = {
      {"missing",
       {},
       128,
       StaticValueResolutionOutcome::Top,
       StaticValueResolutionReason::UnresolvedReference},
      {"self", {"1"}, 128, StaticValueResolutionOutcome::Top, StaticValueResolutionReason::Cycle},
      {"down", {"1"}, 128, StaticValueResolutionOutcome::Top, StaticValueResolutionReason::Cycle},
      {"two",
       {"1"},
       128,
       StaticValueResolutionOutcome::Raw,
       StaticValueResolutionReason::UnsupportedDynamic},
      {"two",
       {"1", "2"},
       0,
       StaticValueResolutionOutcome::Top,
       StaticValueResolutionReason::FuelExhausted},
      {"two",
       {"1", "2"},
       128,
       StaticValueResolutionOutcome::Resolved,
       StaticValueResolutionReason::Resolved},
      {"raw",
       {},
       128,
       StaticValueResolutionOutcome::Raw,
       StaticValueResolutionReason::UnsupportedDynamic},
      {"none-true",
       {},
       128,
       StaticValueResolutionOutcome::Top,
       StaticValueResolutionReason::UnsupportedDynamic},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The call is placed at the very end of the source, after the declarations, because a function
    // is in force only from its declaration onwards. It has no text of its own, so start and end
    // are equal.
    scss_calls::StaticScssFunctionCall call{
        .name = std::string(c.name), .start = sheet.source.size(), .end = sheet.source.size()};
    // The arguments carry no name and are therefore matched by position. Giving `two` one argument
    // leaves `$b` without a value, as it has no default.
    for (const std::string_view argument : c.arguments) {
      call.arguments.push_back({.value = std::string(argument)});
    }
    const auto answer = scss_evaluation::resolve_static_scss_function_call_abstract_value(
        call, sheet.context(), c.fuel);
    // Outcome and reason are checked apart because neither implies the other: `raw` and
    // `none-true` share a reason but differ in outcome, while `missing` and `self` share an
    // outcome but differ in reason.
    EXPECT_EQ(answer.outcome, c.outcome);
    EXPECT_EQ(answer.reason, c.reason);
  }
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet
