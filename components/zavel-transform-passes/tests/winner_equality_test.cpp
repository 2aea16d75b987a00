#include "zavel-transform-passes/src/runtime/winner_equality.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/runtime/provenance.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::runtime::winner_equality {
namespace winner_equality_test {
namespace {

using model::TransformWinnerEqualityAbsenceReasonV0;
using model::TransformWinnerEqualityObservationV0;
using zavel_cascade::model::CascadeLevel;
using Axis = TransformWinnerEqualityAxisV0;
using Reason = TransformWinnerEqualityAbsenceReasonV0;
using Observation = TransformWinnerEqualityObservationV0;
using Kind = TransformPassKind;

TransformIrV0 lower(std::string_view css) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      css, zavel_syntax::StyleDialect::Css, "test");
}

const TransformCascadeEnvironmentV0 NO_DECLARATIONS{};

// Evaluates a rewrite of `input` into `output`, with spans from their diff
// unless given.
TransformWinnerEqualityEvaluationV0
evaluate(std::string_view input, std::string_view output,
         const TransformCascadeEnvironmentV0* environment = &NO_DECLARATIONS,
         std::optional<std::vector<TransformProvenanceMutationSpanV0>> spans = std::nullopt) {
  if (!spans) spans = provenance::derive_transform_mutation_spans(input, output);
  return evaluate_transform_winner_equality(Kind::RuleMerging, lower(input), lower(output), *spans,
                                            zavel_syntax::StyleDialect::Css,
                                            {.environment = environment});
}

// One span over both texts whole: a rewrite that touched everything.
std::vector<TransformProvenanceMutationSpanV0> whole(std::string_view input,
                                                     std::string_view output) {
  return {{0, input.size(), 0, output.size()}};
}

// The observation of the pair whose property is `property` and whose
// element has the class `class_name`.
const Observation& observation_of(const TransformWinnerEqualityEvaluationV0& evaluation,
                                  std::string_view class_name, std::string_view property) {
  for (const auto& obligation : evaluation.obligations) {
    if (obligation.affected_pair.property == property &&
        obligation.affected_pair.element_signature.classes.contains(std::string(class_name))) {
      return obligation.observation;
    }
  }
  static const Observation none{};
  ADD_FAILURE() << "no pair ." << class_name << " " << property;
  return none;
}

std::vector<TransformWinnerEqualityAbsenceV0> reasons_of(const Observation& observation) {
  const auto* absent = std::get_if<Observation::Absent>(&observation.shape);
  return absent ? absent->reasons : std::vector<TransformWinnerEqualityAbsenceV0>{};
}

TransformWinnerEqualityAbsenceV0 absence(Axis axis, Reason reason) {
  return {.axis = axis, .reason = std::move(reason)};
}

TEST(WinnerEquality, NeedsAPairTheSpansTouch) {
  const auto evaluation =
      evaluate(".a { color: red }\n", ".a { color: red }\n", &NO_DECLARATIONS,
               std::vector<TransformProvenanceMutationSpanV0>{{100, 110, 100, 110}});
  const auto unavailable = absence(Axis::Specificity, {Reason::AffectedPairUnavailable{}});
  EXPECT_EQ(evaluation.tier, (TransformSemanticGuaranteeTierV0{
                                 TransformSemanticGuaranteeTierV0::Absent{{unavailable}}}));
  EXPECT_TRUE(evaluation.obligations.empty());
  EXPECT_EQ(evaluation.absences, (std::vector{unavailable}));
}

TEST(WinnerEquality, KeepsAMovedWinnerEqualAndFlagsAChangedOne) {
  const auto moved =
      evaluate(".a { color: red } * { color: green }", "* { color: green } .a { color: red }");
  EXPECT_TRUE(std::holds_alternative<Observation::ObservedEqual>(
      observation_of(moved, "a", "color").shape));
  EXPECT_EQ(moved.tier, (TransformSemanticGuaranteeTierV0{
                            TransformSemanticGuaranteeTierV0::WinnerEqualityObserved{
                                driven_winner_equality_axes()}}));
  ASSERT_EQ(moved.obligations.size(), 2u);
  EXPECT_EQ(moved.obligations[0].pass_id, "rule-merging");

  const auto changed = evaluate(".a { color: red }", ".a { color: blue }");
  EXPECT_TRUE(std::holds_alternative<Observation::ObservedDifferent>(
      observation_of(changed, "a", "color").shape));
  std::vector<TransformWinnerEqualityAbsenceV0> every_axis;
  for (const Axis axis : driven_winner_equality_axes()) {
    every_axis.push_back(absence(axis, {Reason::WinnerChanged{}}));
  }
  canonicalize_winner_absences(every_axis);
  EXPECT_EQ(changed.tier, (TransformSemanticGuaranteeTierV0{
                              TransformSemanticGuaranteeTierV0::Absent{every_axis}}));
}

TEST(WinnerEquality, WithoutAnEnvironmentNoLevelIsDriven) {
  const auto evaluation = evaluate(".a { color: red }", ".a { color: blue }", nullptr);
  for (const auto& obligation : evaluation.obligations) {
    EXPECT_EQ(reasons_of(obligation.observation),
              (std::vector{absence(Axis::CascadeLevel, {Reason::DriverUnavailable{}})}));
  }
  EXPECT_FALSE(evaluation.obligations.empty());
  EXPECT_TRUE(
      std::holds_alternative<TransformSemanticGuaranteeTierV0::Absent>(evaluation.tier.shape));
}

TEST(WinnerEquality, ComparesGuardedWinnersUnderConditions) {
  const std::string_view css = "@media print { .a { color: red } } .b { c: d }";
  const auto same = evaluate(css, css, &NO_DECLARATIONS, whole(css, css));
  const Observation& guarded = observation_of(same, "a", "color");
  ASSERT_TRUE(std::holds_alternative<Observation::ObservedGuardedEqual>(guarded.shape))
      << reasons_of(guarded).size();
  EXPECT_TRUE(std::get<Observation::ObservedGuardedEqual>(guarded.shape)
                  .authority.winner_defined_for_all_assignments == false);

  const auto moved =
      evaluate("@media print { .a { color: red } }", "@media screen { .a { color: red } }");
  EXPECT_EQ(reasons_of(observation_of(moved, "a", "color")),
            (std::vector{absence(Axis::CascadeLevel, {Reason::WinnerNotDefinite{}})}));
}

TEST(WinnerEquality, PairsAreThoseOfWhatTheRewriteTouched) {
  const struct {
    std::string_view input;
    std::string_view output;
    std::vector<std::string_view> classes;
  } cases[] = {
      // One rule of a block: that rule's pairs only.
      {"@media print {\n.a { color: red }\n.b { color: red }\n}",
       "@media print {\n.a { color: blue }\n.b { color: red }\n}",
       {"a"}},
      // The block's own prelude: everything inside it.
      {"@layer x {\n.a { color: red }\n.b { color: red }\n}",
       "@layer y {\n.a { color: red }\n.b { color: red }\n}",
       {"a", "b"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.output);
    std::vector<std::string_view> classes;
    for (const auto& obligation : evaluate(c.input, c.output).obligations) {
      for (const std::string& name : obligation.affected_pair.element_signature.classes) {
        classes.push_back(name);
      }
    }
    EXPECT_EQ(classes, c.classes);
  }
}

TEST(WinnerEquality, RanksLayersWithTheFirstLayersImportantDeclarationsOnTop) {
  EXPECT_EQ(winner_layer_rank(0, true), 4294967295u);
  EXPECT_EQ(winner_layer_rank(1, true), 4294967294u);
  EXPECT_EQ(winner_layer_rank(std::nullopt, true), 2147483648u);
  EXPECT_EQ(winner_layer_rank(std::nullopt, false), 2147483647u);
  EXPECT_EQ(winner_layer_rank(5, false), 5u);

  const struct {
    std::string_view css;
    std::string_view winner;
  } cases[] = {
      {"@layer l0, l1; @layer l1 { .a { color: blue !important } } @layer l0 { .a { color: red "
       "!important } }",
       "red"},
      {"@layer l0 { .a { color: red !important } } .a { color: green !important }", "red"},
      {".a { color: green } @layer l0 { .a { color: red } }", "green"},
      {"@layer l0, l1; @layer l0 { .a { color: red } } @layer l1 { .a { color: blue } }", "blue"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.css);
    // A rewrite of everything that keeps it as it was.
    const auto evaluation = evaluate(c.css, c.css, &NO_DECLARATIONS, whole(c.css, c.css));
    const auto* equal =
        std::get_if<Observation::ObservedEqual>(&observation_of(evaluation, "a", "color").shape);
    ASSERT_TRUE(equal);
    EXPECT_NE(equal->input.winner.id.find(c.winner), std::string::npos) << equal->input.winner.id;
  }
}

TEST(WinnerEquality, AnUndecidableMatchLeavesThePairOpenOnce) {
  const auto evaluation =
      evaluate(".a { color: green } .a:not(.x) { color: red } .a:not(.y) { color: blue }",
               ".a { color: green } .a:not(.x) { color: red } .a:not(.y) { color: pink }");
  const auto reasons = reasons_of(observation_of(evaluation, "a", "color"));
  EXPECT_EQ(std::ranges::count(reasons, absence(Axis::Specificity, {Reason::WinnerNotDefinite{}})),
            1);
}

TEST(WinnerEquality, SortsAbsencesByAxisNameThenReason) {
  std::vector<TransformWinnerEqualityAbsenceV0> absences{
      absence(Axis::Specificity, {Reason::WinnerNotDefinite{}}),
      absence(Axis::SourceOrder, {Reason::WinnerChanged{}}),
      absence(Axis::CascadeLevel, {Reason::DriverUnavailable{CascadeLevel::AuthorNormal}}),
      absence(Axis::CascadeLevel, {Reason::DriverUnavailable{}}),
      absence(Axis::Specificity, {Reason::WinnerNotDefinite{}}),
  };
  canonicalize_winner_absences(absences);
  EXPECT_EQ(absences, (std::vector{absence(Axis::CascadeLevel, {Reason::DriverUnavailable{}}),
                                   absence(Axis::CascadeLevel,
                                           {Reason::DriverUnavailable{CascadeLevel::AuthorNormal}}),
                                   absence(Axis::SourceOrder, {Reason::WinnerChanged{}}),
                                   absence(Axis::Specificity, {Reason::WinnerNotDefinite{}})}));
}

TEST(WinnerEquality, RequiresTheAxesOfThePassContract) {
  const struct {
    Kind kind;
    std::vector<Axis> axes;
  } cases[] = {
      {Kind::RuleMerging,
       {Axis::CascadeLevel, Axis::LayerRank, Axis::Specificity, Axis::SourceOrder}},
      {Kind::ScopeFlatten, {Axis::ScopeProximity}},
      {Kind::SelectorMerging, {Axis::Specificity}},
      {Kind::CommentStrip, {Axis::CascadeLevel, Axis::SourceOrder}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.kind));
    EXPECT_EQ(strict_required_winner_axes(c.kind), c.axes);
  }
}

}  // namespace
}  // namespace winner_equality_test
}  // namespace zavel_transform_passes::runtime::winner_equality
