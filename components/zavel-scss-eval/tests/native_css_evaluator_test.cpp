/*
 * Checks the outcome given to each dashed function call in native CSS: a reason, plus a value when
 * the result is static. Calls are gathered from the whole source in order, including those in the
 * results of declarations, and are matched to declarations by name. The tests cover the choice of
 * reason, the reuse of outcomes for repeated calls, the link back to the matched declaration, what
 * counts as a call, and the bound on nesting depth.
 */
#include "zavel-scss-eval/src/native_css/evaluator.hpp"

#include "base/src/enum_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_scss_eval::native_css::evaluator {
namespace {

using zavel_syntax::StyleDialect;
using Reason = NativeCssFunctionCallReasonV0;

// A missing surface is recorded as a failure and an empty list returned, so the calling test goes
// on without dereferencing nothing.
std::vector<ZavelScssEvalNativeCssFunctionCallEvaluationV0> calls_of(std::string_view css) {
  auto surface = summarize_native_css_function_call_evaluations(css, StyleDialect::Css);
  EXPECT_TRUE(surface.has_value());
  return surface ? surface->calls : std::vector<ZavelScssEvalNativeCssFunctionCallEvaluationV0>{};
}

TEST(NativeCssCallEvaluation, FirstApplyingRowDecides) {
  struct Case {
    std::string_view declarations;
    std::string_view call;
    Reason reason;
    std::optional<std::string> value;
  };
  // Name lookup is case-sensitive, so --F does not find --f. A result that is just another call is
  // followed, and coming back round is a cycle; with "+ 1" after the call it counts as
  // runtime-dependent instead. A plain var() of a parameter takes the argument, or the default
  // when none is given, but a var() with a fallback is not substituted. An empty slot is passed
  // over, so "--id(,1px)" gives 1px. Syntax is checked on arguments and on the returned value.
  const Case cases[] = {
      {"@function --double(--x) { result: 8px; }", "--double(4px)", Reason::StaticResult, "8px"},
      {"@function --double(--x) { result: 8px; }",
       "--double(4px, 5px)",
       Reason::TooManyArguments,
       {}},
      {"@function --double(--x) { result: 8px; }",
       "--double()",
       Reason::MissingRequiredArgument,
       {}},
      {"@function --f(--x) { result: 8px; }", "--F(1)", Reason::ResolutionUnavailable, {}},
      {"@function --f() { result: 1; } @function --f() { result: 2; }",
       "--f()",
       Reason::ResolutionAmbiguous,
       {}},
      {"@function --f() { }", "--f()", Reason::MissingResult, {}},
      {"@function --f() { result: 1; result: 2; }", "--f()", Reason::MultipleResults, {}},
      {"@function --f() { result: --f(); }", "--f()", Reason::ResultCycle, {}},
      {"@function --f() { result: --g(); } @function --g() { result: --f(); }",
       "--f()",
       Reason::ResultCycle,
       {}},
      {"@function --f() { result: --g() + 1; } @function --g() { result: --f(); }",
       "--f()",
       Reason::RuntimeDependentResult,
       {}},
      {"@function --id(--x) { result: var(--x); }", "--id(4px)", Reason::StaticResult, "4px"},
      {"@function --id(--x) { result: var(--x, 0px); }",
       "--id(4px)",
       Reason::RuntimeDependentResult,
       {}},
      {"@function --id(--x) { result: var(--x); }",
       "--id(var(--y))",
       Reason::RuntimeDependentArgument,
       {}},
      {"@function --id(--x: var(--y)) { result: 1; }",
       "--id()",
       Reason::RuntimeDependentArgument,
       {}},
      {"@function --id(--x: 3px) { result: var(--x); }", "--id()", Reason::StaticResult, "3px"},
      {"@function --id(--x) { result: var(--x); }", "--id(,1px)", Reason::StaticResult, "1px"},
      {"@function --id(--x <length>) { result: var(--x); }",
       "--id(red)",
       Reason::ArgumentSyntaxMismatch,
       {}},
      {"@function --id(--x <length>) { result: var(--x); }", "--id(2px)", Reason::StaticResult,
       "2px"},
      {"@function --f() returns <length> { result: red; }",
       "--f()",
       Reason::ReturnSyntaxMismatch,
       {}},
      {"@function --f() { result: calc(var(--x) * 2); }",
       "--f()",
       Reason::RuntimeDependentResult,
       {}},
      {"@function --f() { result: if(else: 2px); }", "--f()", Reason::StaticResult, "2px"},
  };
  for (const Case& c : cases) {
    const std::string css = std::string(c.declarations) + " a { b: " + std::string(c.call) + "; }";
    // The call in the rule comes after any in the declarations' results.
    const auto calls = calls_of(css);
    ASSERT_FALSE(calls.empty()) << css;
    const auto& call = calls.back();
    EXPECT_EQ(call.reason, c.reason) << css << ": " << base::enum_text(call.reason);
    EXPECT_EQ(call.evaluated_value, c.value) << css;
    // The span is half-open and covers the call from its name through the closing parenthesis, so
    // cutting it out of the source must give back the call text.
    EXPECT_EQ(css.substr(call.source_span_start, call.source_span_end - call.source_span_start),
              c.call);
  }
}

// A call with the declaration and argument texts of one before it takes that
// one's outcome; every other list of arguments is decided on its own.
TEST(NativeCssCallEvaluation, RepeatedCallsKeepTheOutcomeOfTheirArguments) {
  // The calls at b and d repeat each other, as do c and h, so both a value and a failure are seen
  // a second time. The calls at e and f share their first argument but not their list, and g adds
  // a third argument to two parameters, so none of these may borrow an earlier outcome.
  const auto calls = calls_of("@function --id(--x <length>, --y: 1px) { result: var(--x); } a { "
                              "b: --id(2px); c: --id(red); d: --id(2px); e: --id(3px, 4px); "
                              "f: --id(3px); g: --id(2px, 3px, 4px); h: --id(red) }");
  const std::pair<Reason, std::optional<std::string>> expected[] = {
      {Reason::StaticResult, "2px"},        {Reason::ArgumentSyntaxMismatch, {}},
      {Reason::StaticResult, "2px"},        {Reason::StaticResult, "3px"},
      {Reason::StaticResult, "3px"},        {Reason::TooManyArguments, {}},
      {Reason::ArgumentSyntaxMismatch, {}},
  };
  // A size mismatch must stop the test here, because the loop indexes the expected array by the
  // number of calls.
  ASSERT_EQ(calls.size(), std::size(expected));
  for (std::size_t at = 0; at < calls.size(); ++at) {
    SCOPED_TRACE(at);
    EXPECT_EQ(calls[at].reason, expected[at].first) << base::enum_text(calls[at].reason);
    EXPECT_EQ(calls[at].evaluated_value, expected[at].second);
  }
}

TEST(NativeCssCallEvaluation, MatchedDeclarationIsNamedOnlyWhenUnique) {
  const std::string one = "@function --f(--a) { result: 1; } a { b: --f(,1px); }";
  auto calls = calls_of(one);
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].matched_function_count, 1u);
  EXPECT_EQ(calls[0].matched_function_source_span_start, 0u);
  // The declaration's span ends right after its closing brace, which is where the text " a {"
  // begins.
  EXPECT_EQ(calls[0].matched_function_source_span_end, one.find(" a {"));
  ASSERT_EQ(calls[0].arguments.size(), 1u);
  // The index counts written slots: the empty one before the comma is number 0, so the sole listed
  // argument has index 1.
  EXPECT_EQ(calls[0].arguments[0].argument_index, 1u);
  EXPECT_EQ(calls[0].arguments[0].value, "1px");

  // Two declarations with the same body still count as two, and then no span is given, since
  // neither can be singled out.
  calls = calls_of("@function --f() { result: 1; } @function --f() { result: 1; } a { b: --f(); }");
  ASSERT_EQ(calls.size(), 1u);
  EXPECT_EQ(calls[0].matched_function_count, 2u);
  EXPECT_EQ(calls[0].matched_function_source_span_start, std::nullopt);
}

TEST(NativeCssCallEvaluation, DeclarationNamesAndDashedNamesWithoutCallsAreNoCalls) {
  // A dashed name needs its own parenthesis to be a call. The declared name, a property name, the
  // argument of var() and a bare value all fall short of that.
  EXPECT_TRUE(calls_of("@function --f() { result: 1; } a { --f: 1; b: var(--f); c: --f }").empty());
  // A call in a declaration's result is listed even though nothing declares --g.
  EXPECT_EQ(calls_of("@function --f() { result: --g(); }").size(), 1u);
  EXPECT_EQ(summarize_native_css_function_call_evaluations("a { b: --f() }", StyleDialect::Less),
            std::nullopt);
}

TEST(NativeCssCallEvaluation, CallsNestedPastTheDepthBoundAreLeftAsWritten) {
  std::string calls = "a { b: ";
  std::string ifs = "a { b: ";
  // Both texts nest 1000 calls, which must stay more than the bound plus one, or the counts below
  // would no longer show a cut.
  for (int level = 0; level < 1000; ++level) {
    calls += "--f(";
    ifs += "if(else: ";
  }
  calls += "1px" + std::string(1000, ')') + "; }";
  ifs += "1px" + std::string(1000, ')') + "; }";
  // The bound counts levels below the outermost call, so one more call than the bound is reported.
  // Both the dashed calls and the "if()" calls keep to the same bound.
  EXPECT_EQ(calls_of(calls).size(), MAX_NATIVE_CSS_CALL_DEPTH + 1);
  const auto decisions = summarize_native_css_if_function_decisions(ifs, StyleDialect::Css);
  ASSERT_TRUE(decisions.has_value());
  EXPECT_EQ(decisions->functions.size(), MAX_NATIVE_CSS_CALL_DEPTH + 1);
}

}  // namespace
}  // namespace zavel_scss_eval::native_css::evaluator
