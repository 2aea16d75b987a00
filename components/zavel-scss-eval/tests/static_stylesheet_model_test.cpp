/*
 * Pins the plain data behind a static stylesheet evaluation: how a text becomes an abstract value
 * with a rendering, how a resolution answer is built on that, and how the records are written as
 * JSON. The tests climb in that order, from one replacement through single answers to the value
 * resolution report and the whole evaluation. Inputs are built by hand, and expected JSON is
 * compared as literal text, so key order, nulls and derived counts are part of the contract.
 */
#include "zavel-scss-eval/src/static_stylesheet/model.hpp"

#include "zavel-abstract-value/src/property_value.hpp"
#include "zavel-scss-eval/src/scss/scss_variables.hpp"
#include "zavel-scss-eval/src/static_stylesheet/reports.hpp"
#include "zavel-scss-eval/src/static_stylesheet/value_resolution_model.hpp"
#include "zavel-scss-eval/tests/abstract_value_printer.hpp"
#include "zavel-scss-eval/tests/record_json.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet {
namespace {

using model::StaticStylesheetNativeEditKind;
using model::StaticValueResolutionOutcome;
using model::StaticValueResolutionReason;
using testing::json_text;
using value_resolution_model::StaticStylesheetAbstractResolution;
using Value = zavel_abstract_value::AbstractCssValueV0;

// A text the CSS value canonicaliser refuses, so its abstract value is raw.
constexpr std::string_view REFUSED = "  1px +  ";

// The replacement keeps its text exactly as given and derives the rest from it. "RED" stays "RED"
// in `text` but renders as "red"; the refused text keeps its outer blanks in `text` while its raw
// rendering is trimmed to "1px +".
TEST(ResolvedReplacement, RendersTheAbstractValueOfItsText) {
  struct Case {
    std::string_view text;
    std::string_view kind;
    std::optional<std::string> rendered;
  };
  const Case cases[] = {
      {"", "bottom", ""},      {"   ", "bottom", ""},     {"10px", "exact", "10px"},
      {"RED", "exact", "red"}, {REFUSED, "raw", "1px +"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto replacement = reports::resolved_replacement_value("$x", 4, 6, std::string(c.text));
    EXPECT_EQ(replacement.text, c.text);
    EXPECT_EQ(replacement.rendered_value, c.rendered);
    const std::string text = json_text(replacement);
    // Key and value are searched for together, closing quote included, so that neither a kind
    // under another key nor a longer word with the same start can match.
    EXPECT_NE(text.find(R"("abstractValueKind":")" + std::string(c.kind) + "\""), std::string::npos)
        << text;
  }
}

TEST(ResolvedReplacement, WritesEveryKeyInOrder) {
  EXPECT_EQ(json_text(reports::resolved_replacement_value("function:double", 3, 12, "")),
            R"({"name":"function:double","start":3,"end":12,"text":"","renderedValue":"",)"
            R"("abstractValue":{"kind":"bottom"},"abstractValueKind":"bottom"})");
}

TEST(RenderedStaticValue, FollowsTheKind) {
  struct Case {
    std::string_view name;
    Value value;
    std::optional<std::string> rendered;
  };
  // A finite set is rendered by its first member, so {"a", "b"} gives "a" and the order of the
  // members matters. An empty set has no first member and top stands for no particular text, so
  // both give nullopt, which differs from the blank rendering of bottom.
  const Case cases[] = {
      {"bottom", Value{Value::Bottom{}}, ""},
      {"exact", Value{Value::Exact{.value = "1px"}}, "1px"},
      {"set", Value{Value::FiniteSet{.values = {"a", "b"}}}, "a"},
      {"empty set", Value{Value::FiniteSet{}}, std::nullopt},
      {"raw", Value{Value::Raw{.value = "x y"}}, "x y"},
      {"top", Value{Value::Top{}}, std::nullopt},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(model::rendered_static_value(c.value), c.rendered);
  }
}

// Outcome and reason move together: blank text and text the canonicaliser takes are Resolved in
// both fields, while the refused text becomes Raw with UnsupportedDynamic. A change to one of the
// two has to keep the other in step.
TEST(ValueResolutionAnswer, ResolvedAnswerIsRawOnlyForRefusedText) {
  struct Case {
    std::string_view text;
    Value value;
    std::optional<std::string> rendered;
    StaticValueResolutionOutcome outcome;
    StaticValueResolutionReason reason;
  };
  const Case cases[] = {
      {"10px", zavel_abstract_value::property_value::abstract_css_value_from_text("10px"), "10px",
       StaticValueResolutionOutcome::Resolved, StaticValueResolutionReason::Resolved},
      {" \t", Value{Value::Bottom{}}, "", StaticValueResolutionOutcome::Resolved,
       StaticValueResolutionReason::Resolved},
      {REFUSED, Value{Value::Raw{.value = "1px +"}}, "1px +", StaticValueResolutionOutcome::Raw,
       StaticValueResolutionReason::UnsupportedDynamic},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const StaticStylesheetAbstractResolution answer =
        value_resolution_model::resolved_static_abstract_value(c.text);
    EXPECT_EQ(answer.abstract_value, c.value);
    EXPECT_EQ(answer.rendered_value, c.rendered);
    EXPECT_EQ(answer.outcome, c.outcome);
    EXPECT_EQ(answer.reason, c.reason);
  }
}

TEST(ValueResolutionAnswer, RawAnswerKeepsTheTextAndReasonAsGiven) {
  // Untrimmed: the raw answer is the text as the resolver had it.
  const StaticStylesheetAbstractResolution answer =
      value_resolution_model::raw_static_abstract_value(" $a + $b",
                                                        StaticValueResolutionReason::FuelExhausted);
  // The reason is the caller's FuelExhausted, not the UnsupportedDynamic that a refused text gets
  // from the resolved builder, and the leading blank survives in the value as well as in its
  // rendering.
  EXPECT_EQ(answer, (StaticStylesheetAbstractResolution{
                        .abstract_value = Value{Value::Raw{.value = " $a + $b"}},
                        .rendered_value = " $a + $b",
                        .outcome = StaticValueResolutionOutcome::Raw,
                        .reason = StaticValueResolutionReason::FuelExhausted}));
}

// The function gets the expression as written and its value after substitution, and chooses which
// of them to report. "double($w) + 1px" becomes "double(2px) + 1px", which is raw and still holds
// a call, so the answer falls back to the source. If either condition fails, the answer is the
// ordinary one for the value.
TEST(ValueResolutionAnswer, CallableKeepingAnswerShowsTheCallAsWritten) {
  using scss_variables::resolved_static_abstract_value_preserving_callable_raw;
  using value_resolution_model::resolved_static_abstract_value;
  struct Case {
    std::string_view name;
    std::string_view source;
    std::string_view value;
    // Made with the two plain builders tested above, so a failure here points to the choice
    // between source and value rather than to the fields of an answer.
    StaticStylesheetAbstractResolution expected;
  };
  // The if() row ends in "+" to keep its value raw; otherwise it would not test how the call is
  // judged. The "scale($x)" row shows that a call in the source alone does not count once the
  // value is "4px".
  const Case cases[] = {
      {"a raw value that still calls a function reports the source", "double($w) + 1px",
       "double(2px) + 1px",
       value_resolution_model::raw_static_abstract_value(
           "double($w) + 1px", StaticValueResolutionReason::UnsupportedDynamic)},
      {"a call to if() alone is no call", "if($c, a, b) +", "if(true, a, b) +",
       resolved_static_abstract_value("if(true, a, b) +")},
      {"a value that is not raw is answered from the value", "scale($x)", "4px",
       resolved_static_abstract_value("4px")},
      {"a raw value without a call", "$a +", "1px +", resolved_static_abstract_value("1px +")},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(resolved_static_abstract_value_preserving_callable_raw(c.source, c.value),
              c.expected);
  }
}

// Top is put together by hand, as neither builder above yields it. The record still carries the
// source text "$b" but writes null for the rendering, and the top object holds its kind and
// nothing else.
TEST(ValueResolutionRecord, TopAnswerHasNoRenderedValue) {
  const StaticStylesheetAbstractResolution top{.abstract_value = Value{Value::Top{}},
                                               .rendered_value = std::nullopt,
                                               .outcome = StaticValueResolutionOutcome::Top,
                                               .reason = StaticValueResolutionReason::Cycle};
  EXPECT_EQ(
      json_text(value_resolution_model::static_value_resolution_record("$a", 10, 12, "$b", top)),
      R"({"name":"$a","start":10,"end":12,"sourceText":"$b","renderedValue":null,)"
      R"("abstractValue":{"kind":"top"},"abstractValueKind":"top","outcome":"top",)"
      R"("reason":"cycle"})");
}

// Outcomes and reasons are tallied separately over the same values. The refused text counts as raw
// and as unsupportedDynamic, $c as top and as cycle. The three outcome counts add up to the
// reference count of 3, while the reason counts overlap them.
TEST(ValueResolutionReport, CountsByOutcomeReasonAndKind) {
  using value_resolution_model::static_value_resolution_record;
  const StaticStylesheetAbstractResolution top{.abstract_value = Value{Value::Top{}},
                                               .rendered_value = std::nullopt,
                                               .outcome = StaticValueResolutionOutcome::Top,
                                               .reason = StaticValueResolutionReason::Cycle};
  std::vector<model::ZavelScssEvalStaticValueResolutionV0> values{
      static_value_resolution_record("$a", 0, 2, "1px",
                                     value_resolution_model::resolved_static_abstract_value("1px")),
      static_value_resolution_record(
          "$b", 3, 5, std::string(REFUSED),
          value_resolution_model::resolved_static_abstract_value(REFUSED)),
      static_value_resolution_record("$c", 6, 8, "$c", top),
  };
  const std::string text =
      json_text(reports::build_static_value_resolution_report("scss", std::move(values)));
  // Cuts the text just before the list, which is why the head has no closing brace. If the key
  // were absent, find would give npos, substr would return the whole text and the comparison would
  // fail.
  const std::string head = text.substr(0, text.find(R"(,"values":)"));
  EXPECT_EQ(head,
            R"({"schemaVersion":"0","product":"zavel-scss-eval.static-value-resolution",)"
            R"("mode":"oracleOnly","dialect":"scss","fuelLimit":128,"referenceCount":3,)"
            R"("resolvedCount":1,"rawCount":1,"topCount":1,"cycleCount":1,)"
            R"("fuelExhaustedCount":0,"unresolvedReferenceCount":0,"unsupportedDynamicCount":1)");
  // The values keep the caller's order.
  EXPECT_LT(text.find(R"("name":"$a")"), text.find(R"("name":"$b")"));
  EXPECT_LT(text.find(R"("name":"$b")"), text.find(R"("name":"$c")"));
}

// Fixes what a record says before anything is filled in. The default dialect differs by level:
// scss for the evaluation, blank for the value resolution and css for the oracle, so the three are
// not derived from one another. The match flag is true because two unset texts are equal.
TEST(StaticStylesheetEvaluation, WritesEveryKeyInOrderWhenEmpty) {
  EXPECT_EQ(
      json_text(model::ZavelScssEvalStaticStylesheetEvaluationV0{}),
      R"({"schemaVersion":"0","product":"zavel-scss-eval.static-stylesheet-evaluation",)"
      R"("evaluator":"zavel-query-static-scss-variable-evaluator","dialect":"scss",)"
      R"("productOutputSource":"nativeEditOutput","legacyOutputRetainedAsOracle":true,)"
      R"("legacyOutputConsumedUntilCutover":false,"evaluatedCss":"","nativeEditOutput":"",)"
      R"("replacementCount":0,"nativeReplacementLegacyReflectionCount":0,)"
      R"("nativeReplacementLegacyUnreflectedCount":0,"nativeEditCount":0,)"
      R"("nativeValueEditCount":0,"nativeStructuralEditCount":0,)"
      R"("preservedDynamicBranchCount":0,"preservedDynamicLoopCount":0,)"
      R"("preservedRawCallCount":0,"preservedRawIncludeCount":0,)"
      R"("preservedDynamicInterpolationCount":0,"scssControlFlowValueTruthinessCount":0,)"
      R"("scssControlFlowContextualTruthinessFallbackCount":0,)"
      R"("scssControlFlowContextualTruthinessConflictCount":0,)"
      R"("nativeEditOutputMatchesEvaluatedCss":true,"resolvedReplacements":[],"nativeEdits":[],)"
      R"("valueResolution":{"schemaVersion":"0","product":"zavel-scss-eval.static-value-resolution",)"
      R"("mode":"oracleOnly","dialect":"","fuelLimit":128,"referenceCount":0,"resolvedCount":0,)"
      R"("rawCount":0,"topCount":0,"cycleCount":0,"fuelExhaustedCount":0,)"
      R"("unresolvedReferenceCount":0,"unsupportedDynamicCount":0,"values":[]},)"
      R"("oracle":{"schemaVersion":"0","product":"zavel-scss-eval.oracle","mode":"oracleOnly",)"
      R"("dialect":"css","sourceVariableFactCount":0,"sourceVariableReferenceCount":0,)"
      R"("legacyDeclarationValueCount":0,"exactValueCount":0,"rawValueCount":0,)"
      R"("bottomValueCount":0,"topValueCount":0,"divergenceCount":0,)"
      R"("allLegacyDeclarationValuesPreserved":true,"productOutputSource":"legacyEvaluatedCss",)"
      R"("values":[]}})");
}

// Several keys are worked out from other fields: the list sizes give counts of 2, the edit kinds
// split them into 1 and 1, the dialect picks the evaluator name, and one extra blank in the output
// turns the match flag false. With 3 reflected out of 2 replacements, a plain unsigned subtraction
// would wrap to a huge number.
TEST(StaticStylesheetEvaluation, CountsEditsAndReplacementsFromItsLists) {
  model::ZavelScssEvalStaticStylesheetEvaluationV0 evaluation{
      .dialect = zavel_syntax::StyleDialect::Less,
      .evaluated_css = "a{b:1px}",
      .native_edit_output = "a{b:1px }",
      // More than there are replacements: the unreflected count stops at 0.
      .reflected_replacement_count = 3,
      .resolved_replacements = {reports::resolved_replacement_value("@x", 4, 6, "1px"),
                                reports::resolved_replacement_value("@y", 7, 9, "2px")},
      .native_edits = {{.start = 4,
                        .end = 6,
                        .replacement = "1px",
                        .edit_kind = StaticStylesheetNativeEditKind::ValueReplacement,
                        .abstract_value = Value{Value::Raw{.value = "1px"}}},
                       {.start = 9,
                        .end = 20,
                        .replacement = "",
                        .edit_kind = StaticStylesheetNativeEditKind::StructuralRemoval,
                        .abstract_value = std::nullopt}},
  };
  // An edit without an abstract value still gets both keys, written as null. The raw "1px" is
  // written as stored; it is not worked out again from the replacement text.
  const std::string text = json_text(evaluation);
  for (const std::string_view expected : {
           R"("evaluator":"zavel-query-static-less-variable-evaluator","dialect":"less")",
           R"("replacementCount":2,"nativeReplacementLegacyReflectionCount":3,)"
           R"("nativeReplacementLegacyUnreflectedCount":0,"nativeEditCount":2,)"
           R"("nativeValueEditCount":1,"nativeStructuralEditCount":1,)",
           R"("nativeEditOutputMatchesEvaluatedCss":false,)",
           R"({"start":4,"end":6,"replacement":"1px","editKind":"valueReplacement",)"
           R"("abstractValue":{"kind":"raw","value":"1px"},"abstractValueKind":"raw"})",
           R"({"start":9,"end":20,"replacement":"","editKind":"structuralRemoval",)"
           R"("abstractValue":null,"abstractValueKind":null})",
       }) {
    EXPECT_NE(text.find(expected), std::string::npos) << expected << "\nin " << text;
  }
}

}  // namespace
}  // namespace zavel_scss_eval::static_stylesheet
