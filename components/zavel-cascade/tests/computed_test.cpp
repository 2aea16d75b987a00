/*
 * Checks how the computed value of one property is derived from its declarations, syntax verdicts,
 * registration, parent value and environment. Most tests build tables of inputs with the expected
 * result and hand each row to check, which compares the value, status, reasons, flags and the
 * exact sequence of derivation steps. That sequence shows which path led to a value, since
 * different paths often end in the same one. The later tests cover deep nesting, the report to the
 * process-wide census, and the resolvers called on their own.
 */
#include "zavel-cascade/src/computed.hpp"

#include "zavel-cascade/src/census.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavel_cascade::computed {
namespace {

using model::CascadeDeclaration;
using model::CascadeValue;
using Reason = CascadeComputedValueIndeterminateReason;
using Status = CascadeComputedValueStatus;
using Verdict = CascadeStandardValueVerdictV0;

// The id is what verdict maps are keyed by and what the result reports as winner. Between
// declarations that differ in nothing else of the key, the higher source order wins.
CascadeDeclaration declaration(std::string id, std::string property, CascadeValue value,
                               uint32_t source_order = 0) {
  return {.id = std::move(id),
          .property = std::move(property),
          .value = std::move(value),
          .key = {.source_order = source_order}};
}

const CascadeValue INITIAL{CascadeValue::Initial{}};
const CascadeValue INHERIT{CascadeValue::Inherit{}};
const CascadeValue UNSET{CascadeValue::Unset{}};
const CascadeValue INDETERMINATE{CascadeValue::Indeterminate{}};
const CascadeValue GUARANTEED_INVALID{CascadeValue::GuaranteedInvalid{}};

/// What a case expects of the result; the flags follow from the status,
/// except that an invalid-at-computed-value-time fallback keeps the initial
/// or inherited flag of the value it fell back to.
struct Expected {
  // Rows fill these members by position, so their order matters: steps, value, status, winner,
  // reason, fallback reason, initial, inherited. A row ending in "w", {}, {}, true therefore
  // expects no reasons and the initial flag, and one ending in false, true expects the inherited
  // flag.
  std::vector<std::string_view> steps;
  CascadeValue value;
  Status status;
  std::optional<std::string> winner{};
  std::optional<Reason> reason{};
  // Set when the value is invalid at computed-value time and the fallback could not be determined
  // either. The status then stays InvalidAtComputedValueTime and the main reason stays empty.
  std::optional<Reason> fallback_reason{};
  bool initial = false;
  bool inherited = false;
};

struct Case {
  const char* name;
  CascadeComputedValueInput input;
  Expected expected;
};

void check(const Case& c) {
  SCOPED_TRACE(c.name);
  const std::string property = c.input.property;
  const CascadeComputedValueResultV0 result = compute_cascade_computed_value(c.input);
  // Steps are compared by name, which pins the name strings along with the steps and their order.
  std::vector<std::string_view> steps;
  for (CascadeDerivationStep step : result.derivation_steps) {
    steps.push_back(cascade_derivation_step_name(step));
  }
  EXPECT_EQ(steps, c.expected.steps);
  EXPECT_EQ(result.value, c.expected.value);
  EXPECT_EQ(result.status, c.expected.status);
  EXPECT_EQ(result.winner_declaration_id, c.expected.winner);
  EXPECT_EQ(result.indeterminate_reason, c.expected.reason);
  EXPECT_EQ(result.fallback_indeterminate_reason, c.expected.fallback_reason);
  // The status alone implies the flag for Inherited and, in the next check, for Initial. The
  // members of Expected only add it for rows whose status is InvalidAtComputedValueTime.
  EXPECT_EQ(result.inherited, c.expected.inherited || c.expected.status == Status::Inherited);
  EXPECT_EQ(result.initial, c.expected.initial || c.expected.status == Status::Initial);
  EXPECT_EQ(result.invalid_at_computed_value_time,
            c.expected.status == Status::InvalidAtComputedValueTime);
  EXPECT_EQ(result.property, property);
  EXPECT_EQ(result.schema_version, "0");
  EXPECT_EQ(result.product, "zavel-cascade.computed-value");
}

TEST(ComputedValue, WithoutDeclarationsTheKeywordOfTheInheritanceStandsIn) {
  // Without a winner, the inheritance of the property chooses the keyword: display resolves as
  // initial, color as inherit. If the parent is missing, inherit goes on to the initial value and
  // the status is Initial, not Inherited, so color gives "canvastext". Custom properties skip the
  // standard syntax step. Names must match exactly, so a declaration of "Display" does not count
  // for display.
  const Case cases[] = {
      // Not "inline": the table holds the value browsers start from.
      {"display",
       {.property = "display"},
       {{"noCascadeWinner", "inheritanceOrInitialSelected",
         "standardPropertySyntaxVerdictUnavailable", "initialKeywordResolved",
         "initialValueTableConsulted"},
        CascadeValue::literal("none"),
        Status::Initial}},
      {"unknown property",
       {.property = "not-a-property"},
       {{"noCascadeWinner", "propertyInheritanceMetadataUnavailable"},
        INDETERMINATE,
        Status::Indeterminate,
        {},
        Reason::PropertyInheritanceMetadataUnavailable}},
      {"property names are not case folded",
       {.property = "Display"},
       {{"noCascadeWinner", "propertyInheritanceMetadataUnavailable"},
        INDETERMINATE,
        Status::Indeterminate,
        {},
        Reason::PropertyInheritanceMetadataUnavailable}},
      {"inherited property takes the parent's value",
       {.property = "color", .parent = CascadeValue::literal("red")},
       {{"noCascadeWinner", "inheritanceOrInitialSelected",
         "standardPropertySyntaxVerdictUnavailable", "inheritKeywordResolved",
         "parentComputedValueUsed"},
        CascadeValue::literal("red"),
        Status::Inherited}},
      {"inherited property without a parent",
       {.property = "color"},
       {{"noCascadeWinner", "inheritanceOrInitialSelected",
         "standardPropertySyntaxVerdictUnavailable", "inheritKeywordResolved",
         "missingParentFallsBackToInitial", "initialValueTableConsulted"},
        CascadeValue::literal("canvastext"),
        Status::Initial}},
      {"inherited from an indeterminate parent",
       {.property = "font-size", .parent = INDETERMINATE},
       {{"noCascadeWinner", "inheritanceOrInitialSelected",
         "standardPropertySyntaxVerdictUnavailable", "inheritKeywordResolved",
         "inheritedFromIndeterminateParent"},
        INDETERMINATE,
        Status::Indeterminate,
        {},
        Reason::InheritedFromIndeterminateParent}},
      // A custom property inherits, and its initial value is the
      // guaranteed-invalid value.
      {"unregistered custom property",
       {.property = "--gap"},
       {{"noCascadeWinner", "inheritanceOrInitialSelected", "inheritKeywordResolved",
         "missingParentFallsBackToInitial", "initialValueTableConsulted"},
        GUARANTEED_INVALID,
        Status::Initial}},
      {"shorthand without an initial value",
       {.property = "transition"},
       {{"noCascadeWinner", "inheritanceOrInitialSelected",
         "standardPropertySyntaxVerdictUnavailable", "initialKeywordResolved",
         "initialValueTableConsulted", "propertyInitialValueMetadataUnavailable"},
        INDETERMINATE,
        Status::Indeterminate,
        {},
        Reason::PropertyInitialValueMetadataUnavailable}},
      {"declarations of other properties do not count",
       {.property = "display",
        .declarations = {declaration("d1", "Display", CascadeValue::literal("block")),
                         declaration("d2", "display-x", CascadeValue::literal("block"))}},
       {{"noCascadeWinner", "inheritanceOrInitialSelected",
         "standardPropertySyntaxVerdictUnavailable", "initialKeywordResolved",
         "initialValueTableConsulted"},
        CascadeValue::literal("none"),
        Status::Initial}},
  };
  for (const Case& c : cases) check(c);
}

TEST(ComputedValue, StandardVerdictOfTheWinner) {
  // Source order 2 makes "w" win over "loser" in each row, and the verdict is filed under the
  // winner's id. There is no parent value, and width is not inherited, so every fallback ends at
  // its initial value "auto".
  const auto width = [](CascadeValue value, std::optional<Verdict> verdict) {
    CascadeComputedValueInput input{
        .property = "width",
        .declarations = {declaration("loser", "width", CascadeValue::literal("1px"), 1),
                         declaration("w", "width", std::move(value), 2)},
        .environment = {{"--w", CascadeValue::literal("5px")}}};
    // Leaving the entry out is not the same as an Indeterminate verdict. With no entry the literal
    // 10px still resolves, while Indeterminate stops the derivation unless the value holds a
    // reference.
    if (verdict) input.standard_verdicts.emplace("w", *verdict);
    return input;
  };
  const std::vector<std::string_view> winner_steps{"cascadeWinnerSelected",
                                                   "computedValueResolutionStarted"};
  // Puts the two steps shared by all rows with a winner in front of the ones given, so a row lists
  // only what follows the selection.
  const auto steps = [&](std::initializer_list<std::string_view> rest) {
    std::vector<std::string_view> all = winner_steps;
    all.insert(all.end(), rest);
    return all;
  };
  // A reference inside a composite, not at the top level. Substitution replaces the part in place:
  // the result is a composite of "calc(" and "5px", not one joined literal.
  const CascadeValue with_var =
      CascadeValue::composite({CascadeValue::literal("calc("), CascadeValue::var("--w")});
  // Several rows end in "auto" and differ only in how they got there. Unmatched syntax and a
  // missing custom property are both invalid at computed-value time, with the initial flag from
  // the fallback. Declared initial, inherit and unset have the plain status Initial, each with its
  // own keyword step.
  const Case cases[] = {
      {"matched",
       width(CascadeValue::literal("10px"), Verdict::Matched),
       {steps({"standardPropertySyntaxMatched", "computedValueResolved"}),
        CascadeValue::literal("10px"), Status::Cascade, "w"}},
      {"no verdict",
       width(CascadeValue::literal("10px"), std::nullopt),
       {steps({"standardPropertySyntaxVerdictUnavailable", "computedValueResolved"}),
        CascadeValue::literal("10px"), Status::Cascade, "w"}},
      // Invalid at computed-value time: "unset" of a non-inherited property.
      {"unmatched",
       width(CascadeValue::literal("red"), Verdict::Unmatched),
       {steps({"standardPropertySyntaxUnmatched", "invalidAtComputedValueTimeFallsBackAsUnset",
               "unsetForNonInheritedPropertyUsesInitial", "initialValueTableConsulted"}),
        CascadeValue::literal("auto"),
        Status::InvalidAtComputedValueTime,
        "w",
        {},
        {},
        true}},
      {"indeterminate without references",
       width(CascadeValue::literal("10px"), Verdict::Indeterminate),
       {steps({"standardPropertySyntaxIndeterminate"}), INDETERMINATE, Status::Indeterminate, "w",
        Reason::StandardPropertySyntaxIndeterminate}},
      // The grammar can only be judged after substitution.
      {"indeterminate with a nested reference",
       width(with_var, Verdict::Indeterminate),
       {steps({"standardPropertySyntaxDeferredByVarReference", "computedValueResolved"}),
        CascadeValue::composite({CascadeValue::literal("calc("), CascadeValue::literal("5px")}),
        Status::Cascade, "w"}},
      {"reference to a missing custom property",
       width(CascadeValue::var("--missing"), std::nullopt),
       {steps({"standardPropertySyntaxVerdictUnavailable", "substitutionProducedGuaranteedInvalid",
               "invalidAtComputedValueTimeFallsBackAsUnset",
               "unsetForNonInheritedPropertyUsesInitial", "initialValueTableConsulted"}),
        CascadeValue::literal("auto"),
        Status::InvalidAtComputedValueTime,
        "w",
        {},
        {},
        true}},
      // The derivation passes on what it is given: a value the caller
      // already knew to be indeterminate is the cascade's value.
      {"declared indeterminate",
       width(INDETERMINATE, Verdict::Matched),
       {steps({"standardPropertySyntaxMatched", "computedValueResolved"}), INDETERMINATE,
        Status::Cascade, "w"}},
      {"declared initial",
       width(INITIAL, Verdict::Matched),
       {steps({"standardPropertySyntaxMatched", "initialKeywordResolved",
               "initialValueTableConsulted"}),
        CascadeValue::literal("auto"), Status::Initial, "w"}},
      {"declared inherit without a parent",
       width(INHERIT, Verdict::Matched),
       {steps({"standardPropertySyntaxMatched", "inheritKeywordResolved",
               "missingParentFallsBackToInitial", "initialValueTableConsulted"}),
        CascadeValue::literal("auto"), Status::Initial, "w"}},
      {"declared unset",
       width(UNSET, Verdict::Matched),
       {steps({"standardPropertySyntaxMatched", "unsetKeywordResolved",
               "unsetForNonInheritedPropertyUsesInitial", "initialValueTableConsulted"}),
        CascadeValue::literal("auto"), Status::Initial, "w"}},
  };
  for (const Case& c : cases) check(c);
}

TEST(ComputedValue, FindsAReferenceNestedDeepInComposites) {
  // The reference is wrapped from the inside out, so after the loop it lies under 2000 composites,
  // each with a blank literal before it.
  CascadeValue value = CascadeValue::var("--w");
  for (int depth = 0; depth < 2000; ++depth) {
    value = CascadeValue::composite({CascadeValue::literal(" "), std::move(value)});
  }
  // The Indeterminate verdict is what makes the search visible. If the reference were not found,
  // the third step would be StandardPropertySyntaxIndeterminate and the derivation would end
  // there.
  const CascadeComputedValueResultV0 result =
      compute_cascade_computed_value({.property = "width",
                                      .declarations = {declaration("w", "width", std::move(value))},
                                      .environment = {{"--w", CascadeValue::literal("5px")}},
                                      .standard_verdicts = {{"w", Verdict::Indeterminate}}});
  // Fatal, because the next check reads index 2. The two steps before it are the winner's
  // selection and the start of the resolution.
  ASSERT_GE(result.derivation_steps.size(), 3u);
  EXPECT_EQ(result.derivation_steps[2],
            CascadeDerivationStep::StandardPropertySyntaxDeferredByVarReference);
}

TEST(ComputedValue, UnsetWithoutInheritanceMetadata) {
  // No inheritance metadata is known for grid-gap, so unset cannot be turned into either inherit
  // or initial.
  const auto grid_gap = [](CascadeValue value, Verdict verdict) {
    return CascadeComputedValueInput{
        .property = "grid-gap",
        .declarations = {declaration("g", "grid-gap", std::move(value))},
        .standard_verdicts = {{"g", verdict}}};
  };
  // The same gap is reported in two ways. For a declared unset nothing is known of the value, so
  // the status is Indeterminate and the main reason is set. For unmatched "red" the invalidity is
  // certain: the status says so, the value is guaranteed-invalid, and the missing metadata appears
  // only as the fallback reason.
  const Case cases[] = {
      {"declared unset stays indeterminate",
       grid_gap(UNSET, Verdict::Matched),
       {{"cascadeWinnerSelected", "computedValueResolutionStarted", "standardPropertySyntaxMatched",
         "unsetKeywordResolved", "propertyInheritanceMetadataUnavailable"},
        INDETERMINATE,
        Status::Indeterminate,
        "g",
        Reason::PropertyInheritanceMetadataUnavailable}},
      // Known to be invalid even though its fallback is unknown.
      {"invalid at computed-value time becomes guaranteed-invalid",
       grid_gap(CascadeValue::literal("red"), Verdict::Unmatched),
       {{"cascadeWinnerSelected", "computedValueResolutionStarted",
         "standardPropertySyntaxUnmatched", "invalidAtComputedValueTimeFallsBackAsUnset",
         "propertyInheritanceMetadataUnavailable"},
        GUARANTEED_INVALID,
        Status::InvalidAtComputedValueTime,
        "g",
        {},
        Reason::PropertyInheritanceMetadataUnavailable}},
  };
  for (const Case& c : cases) check(c);
}

TEST(ComputedValue, RegisteredCustomProperty) {
  // Each possible source has its own colour, so the value tells which one was used: "green" is the
  // declaration, "blue" the registered initial value, "gold" the parent.
  const auto registered = [](std::string name, std::optional<Verdict> verdict, bool inherits) {
    CascadeRegisteredCustomPropertyV0 registration{.name = std::move(name),
                                                   .initial_value = CascadeValue::literal("blue"),
                                                   .inherits = inherits};
    // Verdicts for a registered property belong to the registration, again under the declaration's
    // id, and not to the standard verdicts of the input.
    if (verdict) registration.syntax_verdicts.emplace("b", *verdict);
    return CascadeComputedValueInput{
        .property = "--brand",
        .declarations = {declaration("b", "--brand", CascadeValue::literal("green"))},
        .registration = std::move(registration),
        .parent = CascadeValue::literal("gold")};
  };
  // A parent value is still present here. As the registration says the property does not inherit,
  // the result must be "blue" and not "gold".
  CascadeComputedValueInput undeclared = registered("--brand", std::nullopt, false);
  undeclared.declarations.clear();
  // A winner without a verdict counts as indeterminate here, whereas a standard property without
  // one still resolves. After an unmatched verdict the inherits flag decides the fallback: false
  // gives "blue" with the initial flag, true gives "gold" with the inherited flag. In both cases
  // the status stays InvalidAtComputedValueTime.
  const Case cases[] = {
      {"matched",
       registered("--brand", Verdict::Matched, false),
       {{"cascadeWinnerSelected", "computedValueResolutionStarted", "computedValueResolved"},
        CascadeValue::literal("green"),
        Status::Cascade,
        "b"}},
      {"unmatched, not inherited",
       registered("--brand", Verdict::Unmatched, false),
       {{"cascadeWinnerSelected", "computedValueResolutionStarted",
         "registeredPropertySyntaxUnmatched", "invalidAtComputedValueTimeFallsBackAsUnset",
         "unsetForNonInheritedPropertyUsesInitial", "registeredPropertyInitialValueUsed"},
        CascadeValue::literal("blue"),
        Status::InvalidAtComputedValueTime,
        "b",
        {},
        {},
        true}},
      {"unmatched, inherited",
       registered("--brand", Verdict::Unmatched, true),
       {{"cascadeWinnerSelected", "computedValueResolutionStarted",
         "registeredPropertySyntaxUnmatched", "invalidAtComputedValueTimeFallsBackAsUnset",
         "unsetForInheritedPropertyUsesInheritance", "parentComputedValueUsed"},
        CascadeValue::literal("gold"),
        Status::InvalidAtComputedValueTime,
        "b",
        {},
        {},
        false,
        true}},
      {"no verdict for the winner",
       registered("--brand", std::nullopt, false),
       {{"cascadeWinnerSelected", "computedValueResolutionStarted",
         "registeredPropertySyntaxIndeterminate"},
        INDETERMINATE,
        Status::Indeterminate,
        "b",
        Reason::RegisteredPropertySyntaxIndeterminate}},
      {"indeterminate verdict",
       registered("--brand", Verdict::Indeterminate, false),
       {{"cascadeWinnerSelected", "computedValueResolutionStarted",
         "registeredPropertySyntaxIndeterminate"},
        INDETERMINATE,
        Status::Indeterminate,
        "b",
        Reason::RegisteredPropertySyntaxIndeterminate}},
      // A registration of another name is ignored: no verdict is looked up.
      {"registration of another property",
       registered("--other", Verdict::Unmatched, false),
       {{"cascadeWinnerSelected", "computedValueResolutionStarted", "computedValueResolved"},
        CascadeValue::literal("green"),
        Status::Cascade,
        "b"}},
      {"not inherited without declarations",
       undeclared,
       {{"noCascadeWinner", "inheritanceOrInitialSelected", "initialKeywordResolved",
         "registeredPropertyInitialValueUsed"},
        CascadeValue::literal("blue"),
        Status::Initial}},
  };
  for (const Case& c : cases) check(c);
}

TEST(ComputedValue, InexactRankingIsIndeterminateAndReportedAsTheComputedValueSite) {
  // The inexact declaration has the higher source order, yet it is not taken as winner. One
  // inexact candidate leaves the whole outcome open, so no winner id is reported, and neither
  // "red", "blue" nor the parent's "gold" is used.
  CascadeDeclaration inexact = declaration("i", "color", CascadeValue::literal("red"), 2);
  inexact.specificity_exactness = model::SpecificityExactness::Inexact;
  const Case ranked_set{
      "inexact candidate",
      {.property = "color",
       .declarations = {declaration("e", "color", CascadeValue::literal("blue"), 1), inexact},
       .parent = CascadeValue::literal("gold")},
      {{"cascadeOutcomeIndeterminate"},
       INDETERMINATE,
       Status::Indeterminate,
       {},
       Reason::CascadeOutcomeIndeterminate}};

  census::set_cascade_census_capture(true);
  // The census is shared by the whole process, so rows left by earlier code are dropped before the
  // one computation that is to be observed.
  census::take_cascade_census_rows();
  check(ranked_set);
  const std::vector<census::CascadeRankedSetLossCensusRowV0> rows =
      census::take_cascade_census_rows();
  // Capture goes off before the ASSERT below, because a fatal failure returns from the test at
  // once and would leave it on for later tests.
  census::set_cascade_census_capture(false);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].site_label, "computeCascadeComputedValue");
  // Rank order puts "i" with source order 2 before "e" with 1, although "e" was declared first.
  EXPECT_EQ(rows[0].candidate_ids, (std::vector<std::string>{"i", "e"}));
}

TEST(ComputedValue, ResolversKeepTheStepsTheyAreGiven) {
  const std::vector<CascadeDerivationStep> earlier{CascadeDerivationStep::CascadeWinnerSelected};
  // The parent value 9px is a decoy: margin-top is not inherited, so its initial value "0" must be
  // used. The final true marks the unset as a fallback for an invalid value, which shows in the
  // status checked below.
  const CascadeComputedValueResultV0 unset = computed_value_from_unset(
      "margin-top", std::string("m"), earlier, nullptr, CascadeValue::literal("9px"), true);
  // The steps passed in stay at the front, and the resolver appends its own after them.
  EXPECT_EQ(unset.derivation_steps,
            (std::vector{CascadeDerivationStep::CascadeWinnerSelected,
                         CascadeDerivationStep::UnsetForNonInheritedPropertyUsesInitial,
                         CascadeDerivationStep::InitialValueTableConsulted}));
  EXPECT_EQ(unset.value, CascadeValue::literal("0"));
  EXPECT_EQ(unset.winner_declaration_id, "m");
  EXPECT_EQ(unset.status, Status::InvalidAtComputedValueTime);

  // With a parent value at hand, inherit takes it directly, and neither a winner nor earlier steps
  // are needed.
  const CascadeComputedValueResultV0 inherit =
      computed_value_from_inherit("--x", std::nullopt, {}, nullptr, CascadeValue::literal("1"));
  EXPECT_EQ(inherit.value, CascadeValue::literal("1"));
  EXPECT_EQ(inherit.status, Status::Inherited);
  EXPECT_TRUE(inherit.inherited);
}

}  // namespace
}  // namespace zavel_cascade::computed
