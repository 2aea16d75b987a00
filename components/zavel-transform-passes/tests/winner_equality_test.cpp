/*
 * Gives the winner equality evaluation small CSS rewrites and checks its verdict on whether the
 * same declaration still wins for an element and property. In most tests a sheet and its rewrite
 * go through `evaluate`, which lowers both, takes or derives the mutation spans and returns
 * obligations, absences and a tier; `observation_of` and `reasons_of` then pick out the part to
 * assert on. Three tests call the rank, sort and pass contract functions directly. The last one
 * draws pairs of sheets from seeds and requires the indexed candidate search to agree with the
 * exhaustive one. Shared state is limited to constants, so the tests can run in any order.
 */
#include "zavel-transform-passes/src/runtime/winner_equality.hpp"

#include "zavel-transform-cst/src/transform_ir/lowering.hpp"
#include "zavel-transform-passes/src/runtime/provenance.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdint>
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

// Both sides of a rewrite are lowered with the same dialect and path, so the evaluation sees them
// differ in their text alone.
TransformIrV0 lower(std::string_view css) {
  return zavel_transform_cst::transform_ir::lowering::lower_transform_ir_from_source(
      css, zavel_syntax::StyleDialect::Css, "test");
}

// An environment that exists but declares nothing, which is not the same as a null one: with null,
// the cascade level has no driver and the pairs stay open. It stands at namespace scope because
// the default argument of `evaluate` takes its address.
const TransformCascadeEnvironmentV0 NO_DECLARATIONS{};

// Evaluates a rewrite of `input` into `output`, with spans from their diff
// unless given.
TransformWinnerEqualityEvaluationV0
evaluate(std::string_view input, std::string_view output,
         const TransformCascadeEnvironmentV0* environment = &NO_DECLARATIONS,
         std::optional<std::vector<TransformProvenanceMutationSpanV0>> spans = std::nullopt) {
  // Only a missing value is derived from the diff; an empty vector counts as given. Tests whose
  // two texts are equal pass `whole`, since they need spans that touch the pairs although nothing
  // changed.
  if (!spans) spans = provenance::derive_transform_mutation_spans(input, output);
  // The spans are offsets into these two texts, so they must be derived from exactly the strings
  // that are lowered here.
  return evaluate_transform_winner_equality(Kind::RuleMerging, lower(input), lower(output), *spans,
                                            zavel_syntax::StyleDialect::Css,
                                            {.environment = environment});
}

// One span over both texts whole: a rewrite that touched everything.
std::vector<TransformProvenanceMutationSpanV0> whole(std::string_view input,
                                                     std::string_view output) {
  // The outer braces make the vector, the inner ones its single span: input start and end, then
  // output start and end, in bytes.
  return {{0, input.size(), 0, output.size()}};
}

// The observation of the pair whose property is `property` and whose
// element has the class `class_name`.
const Observation& observation_of(const TransformWinnerEqualityEvaluationV0& evaluation,
                                  std::string_view class_name, std::string_view property) {
  // The first match in obligation order is returned, so a sheet should give only one pair for the
  // class and property asked for. The result refers into `evaluation`, which must outlive it; the
  // tests keep the evaluation in a named variable.
  for (const auto& obligation : evaluation.obligations) {
    if (obligation.affected_pair.property == property &&
        obligation.affected_pair.element_signature.classes.contains(std::string(class_name))) {
      return obligation.observation;
    }
  }
  // The function returns a reference, so the fallback has to be static. `ADD_FAILURE` marks the
  // test failed but lets it run on, and the caller then reads this default observation instead of
  // a missing one.
  static const Observation none{};
  ADD_FAILURE() << "no pair ." << class_name << " " << property;
  return none;
}

// An observation that is not absent gives an empty list. Comparing the result with a list of
// reasons therefore also fails when the pair was decided after all.
std::vector<TransformWinnerEqualityAbsenceV0> reasons_of(const Observation& observation) {
  const auto* absent = std::get_if<Observation::Absent>(&observation.shape);
  return absent ? absent->reasons : std::vector<TransformWinnerEqualityAbsenceV0>{};
}

TransformWinnerEqualityAbsenceV0 absence(Axis axis, Reason reason) {
  return {.axis = axis, .reason = std::move(reason)};
}

// The sheet has 18 bytes and the span starts at 100, so it touches no pair. With no obligation to
// carry the reason, the evaluation itself reports one absence, on the specificity axis, and the
// tier repeats it.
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

// In the first rewrite `.a` is more specific than `*`, so red wins in either order and moving the
// rules changes nothing. In the second the winner's own value goes from red to blue.
TEST(WinnerEquality, KeepsAMovedWinnerEqualAndFlagsAChangedOne) {
  const auto moved =
      evaluate(".a { color: red } * { color: green }", "* { color: green } .a { color: red }");
  EXPECT_TRUE(std::holds_alternative<Observation::ObservedEqual>(
      observation_of(moved, "a", "color").shape));
  EXPECT_EQ(moved.tier, (TransformSemanticGuaranteeTierV0{
                            TransformSemanticGuaranteeTierV0::WinnerEqualityObserved{
                                driven_winner_equality_axes()}}));
  // An assertion rather than an expectation, because the next line reads the first element.
  ASSERT_EQ(moved.obligations.size(), 2u);
  EXPECT_EQ(moved.obligations[0].pass_id, "rule-merging");

  const auto changed = evaluate(".a { color: red }", ".a { color: blue }");
  EXPECT_TRUE(std::holds_alternative<Observation::ObservedDifferent>(
      observation_of(changed, "a", "color").shape));
  // A changed winner is reported once for each axis the evaluation drives, not only for the axis
  // that decided it. The expected list is put in canonical order, so this test does not depend on
  // the order in which the axes are listed.
  std::vector<TransformWinnerEqualityAbsenceV0> every_axis;
  for (const Axis axis : driven_winner_equality_axes()) {
    every_axis.push_back(absence(axis, {Reason::WinnerChanged{}}));
  }
  canonicalize_winner_absences(every_axis);
  EXPECT_EQ(changed.tier, (TransformSemanticGuaranteeTierV0{
                              TransformSemanticGuaranteeTierV0::Absent{every_axis}}));
}

// The value changes here as well, yet the pair is reported as lacking a driver and not as
// different: without an environment no winner is compared. The reason names no particular level.
TEST(WinnerEquality, WithoutAnEnvironmentNoLevelIsDriven) {
  const auto evaluation = evaluate(".a { color: red }", ".a { color: blue }", nullptr);
  for (const auto& obligation : evaluation.obligations) {
    EXPECT_EQ(reasons_of(obligation.observation),
              (std::vector{absence(Axis::CascadeLevel, {Reason::DriverUnavailable{}})}));
  }
  // Without this the loop above would pass on an evaluation that has no obligations at all.
  EXPECT_FALSE(evaluation.obligations.empty());
  EXPECT_TRUE(
      std::holds_alternative<TransformSemanticGuaranteeTierV0::Absent>(evaluation.tier.shape));
}

// With the same `@media print` on both sides the winners can be compared under that condition.
// Once print becomes screen, neither winner holds under the other's condition, and the pair is
// left open as not definite.
TEST(WinnerEquality, ComparesGuardedWinnersUnderConditions) {
  const std::string_view css = "@media print { .a { color: red } } .b { c: d }";
  const auto same = evaluate(css, css, &NO_DECLARATIONS, whole(css, css));
  const Observation& guarded = observation_of(same, "a", "color");
  ASSERT_TRUE(std::holds_alternative<Observation::ObservedGuardedEqual>(guarded.shape))
      << reasons_of(guarded).size();
  // Where print does not apply, `.a` has no color declaration, so there is no winner for that
  // assignment even though the guarded winners are equal.
  EXPECT_TRUE(std::get<Observation::ObservedGuardedEqual>(guarded.shape)
                  .authority.winner_defined_for_all_assignments == false);

  const auto moved =
      evaluate("@media print { .a { color: red } }", "@media screen { .a { color: red } }");
  EXPECT_EQ(reasons_of(observation_of(moved, "a", "color")),
            (std::vector{absence(Axis::CascadeLevel, {Reason::WinnerNotDefinite{}})}));
}

// The spans come from the diff, so what is touched follows from the one word that differs: a color
// value within a single rule, or the layer name that governs both rules.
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

// A higher rank wins. Normal layers count up from 0 and important ones down from 4294967295, so
// layer 1 ranks 1 when normal and 4294967294 when important. Declarations outside any layer take
// the two middle values: 2147483647 when normal, above the layers, and 2147483648 when important,
// below them.
TEST(WinnerEquality, RanksLayersWithTheFirstLayersImportantDeclarationsOnTop) {
  EXPECT_EQ(winner_layer_rank(0, true), 4294967295u);
  EXPECT_EQ(winner_layer_rank(1, true), 4294967294u);
  EXPECT_EQ(winner_layer_rank(std::nullopt, true), 2147483648u);
  EXPECT_EQ(winner_layer_rank(std::nullopt, false), 2147483647u);
  EXPECT_EQ(winner_layer_rank(5, false), 5u);

  // The same ranks seen through whole sheets. In the first, red in `l0` has 4294967295 against
  // 4294967294 for blue in `l1`; in the second, layered red beats the unlayered important green at
  // 2147483648. The last two are normal declarations: unlayered beats layered, and the later layer
  // beats the earlier.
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
    // Leaves the test before the null pointer would be read; the cases after this one are then not
    // run.
    ASSERT_TRUE(equal);
    // The winner is recognised by its value inside the id, which works because the declarations
    // within one sheet have different colors. Both sides are the same text, so looking at the
    // input side is enough.
    EXPECT_NE(equal->input.winner.id.find(c.winner), std::string::npos) << equal->input.winner.id;
  }
}

// An element known by class `a` may or may not also have `x` or `y`, so neither `:not` rule can be
// settled. Two such rules on each side must still leave a single specificity entry, not one per
// rule or side.
TEST(WinnerEquality, AnUndecidableMatchLeavesThePairOpenOnce) {
  const auto evaluation =
      evaluate(".a { color: green } .a:not(.x) { color: red } .a:not(.y) { color: blue }",
               ".a { color: green } .a:not(.x) { color: red } .a:not(.y) { color: pink }");
  const auto reasons = reasons_of(observation_of(evaluation, "a", "color"));
  EXPECT_EQ(std::ranges::count(reasons, absence(Axis::Specificity, {Reason::WinnerNotDefinite{}})),
            1);
}

// The equal entries stand first and last, so they become neighbours only through sorting, and five
// entries come out as four. On the same axis and reason, the entry without a level goes before the
// one that names a level.
TEST(WinnerEquality, SortsAbsencesByAxisNameThenReason) {
  std::vector<TransformWinnerEqualityAbsenceV0> absences{
      absence(Axis::Specificity, {Reason::WinnerNotDefinite{}}),
      absence(Axis::SourceOrder, {Reason::WinnerChanged{}}),
      absence(Axis::CascadeLevel, {Reason::DriverUnavailable{CascadeLevel::AuthorNormal}}),
      absence(Axis::CascadeLevel, {Reason::DriverUnavailable{}}),
      absence(Axis::Specificity, {Reason::WinnerNotDefinite{}}),
  };
  canonicalize_winner_absences(absences);
  // The extra parentheses keep the preprocessor from reading the commas between the braces as
  // separators of macro arguments.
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

// A little generator of sheets, the same for a given seed.
class Draw {
public:
  explicit Draw(uint32_t seed) : state_(seed) {}
  // `bound` must not be zero, and since the value taken has 16 bits, no result exceeds 65535. Seed
  // 1 gives the state 1103527590, whose upper half is 16838, so `below(5)` returns 3.
  std::size_t below(std::size_t bound) {
    // Unsigned arithmetic wraps modulo 2^32, which makes the sequence the same on every platform.
    // The upper half is used because the low bits of such a generator repeat after short periods.
    state_ = state_ * 1103515245u + 12345u;
    return (state_ >> 16) % bound;
  }
  // One of the first `count` of `choices`.
  template <class T, std::size_t N>
  const T& one_of(const std::array<T, N>& choices, std::size_t count = N) {
    // `count` must lie between 1 and N. A smaller count restricts the draw to the leading entries,
    // so the order of an array decides what a tame sheet can contain.
    return choices[below(count)];
  }

private:
  uint32_t state_;
};

// A sheet of `rules` rules drawn by `seed` from shapes that share a few
// classes, ids and types: compounds, lists, complex and functional
// selectors, nested rules, conditional, layer and scope wrappers,
// !important and a property written in capitals. A `tame` sheet keeps to
// compounds and leaves out nested descendants and @scope, so that its
// winners are decided rather than all open. With `edited`, the same rules
// as a rewrite leaves them: some dropped, some with another value or
// importance.
std::string generated_sheet(uint32_t seed, std::size_t rules, bool tame, bool edited) {
  constexpr std::array<std::string_view, 18> selectors{
      ".A",          ".A.B",  "#I",       "T",           "T.A",        "DIV",
      ".A, .B",      ".A, T", "#I, .A.B", ":is(.A, .B)", ":where(.A)", ".A .B",
      ".A > .B, .B", "*",     "[data-x]", ".A:hover",    ".A::before", ".A:not(.B)"};
  // The empty wrapper is listed twice to make plain rules more common: two draws in six for a tame
  // sheet. `@scope` has to stay last, since a tame sheet leaves it out by drawing from the first
  // six only.
  constexpr std::array<std::string_view, 7> wrappers{"",
                                                     "",
                                                     "@media (min-width: 10px)",
                                                     "@supports (display: grid)",
                                                     "@layer L",
                                                     "@container (min-width: 5px)",
                                                     "@scope (.A)"};
  constexpr std::array<std::string_view, 3> properties{"color", "margin", "Color"};
  constexpr std::array<std::string_view, 4> values{"red", "blue", "0", "1px"};
  // Two separate streams: `shape` decides the rules and `edit` only what the rewrite does to them.
  // A sheet and its edited twin must take the same draws from `shape`, or every rule after the
  // first difference would be unrelated.
  Draw shape(seed);
  Draw edit(seed ^ 0x9e3779b9u);
  // Each placeholder is drawn on its own, so `.A.B` can name the same class twice. The small
  // ranges, five classes and three ids or layers, make rules meet on the same elements.
  const auto fill = [&](std::string_view pattern) {
    std::string text;
    for (const char c : pattern) {
      if (c == 'A' || c == 'B')
        text += "c" + std::to_string(shape.below(5));
      else if (c == 'I')
        text += "i" + std::to_string(shape.below(3));
      else if (c == 'T')
        text += shape.below(2) ? "div" : "span";
      else if (c == 'L')
        text += "l" + std::to_string(shape.below(3));
      else
        text += c;
    }
    return text;
  };
  const auto declaration = [&] {
    std::string value(shape.one_of(values));
    bool important = shape.below(5) == 0;
    // The edit replaces a value already drawn from `shape` rather than skipping that draw, which
    // keeps the two streams in step. Green is not among the drawn values, so such an edit always
    // changes the declaration.
    if (edited && edit.below(4) == 0) value = "green";
    if (edited && edit.below(6) == 0) important = !important;
    return std::string(shape.one_of(properties)) + ": " + value + (important ? " !important" : "");
  };
  std::string sheet;
  for (std::size_t rule = 0; rule < rules; ++rule) {
    const std::string wrapper = fill(shape.one_of(wrappers, tame ? 6 : 7));
    std::string text = fill(shape.one_of(selectors, tame ? 6 : 18)) + " { " + declaration() + "; ";
    if (!tame && shape.below(3) == 0) text += "& " + fill(".A") + " { " + declaration() + " } ";
    if (shape.below(4) == 0) text += "&:hover { " + declaration() + " } ";
    text += "}";
    if (!wrapper.empty()) text = wrapper + " { " + text + " }";
    // A dropped rule is skipped only after it was built in full, so its draws from `shape` are
    // used up and the rules after it come out as in the unedited sheet.
    if (edited && edit.below(6) == 0) continue;
    sheet += text + "\n";
  }
  return sheet;
}

// The evaluation through the index, checked against the one that tests
// every candidate of a pair's property.
TransformWinnerEqualityEvaluationV0
evaluate_both_ways(std::string_view input_css, std::string_view output_css,
                   std::span<const TransformProvenanceMutationSpanV0> spans,
                   const TransformCascadeEnvironmentV0* environment) {
  // The sides below hold pointers to these lowered sheets, so both must live until the two
  // evaluations are done.
  const TransformIrV0 input = lower(input_css);
  const TransformIrV0 output = lower(output_css);
  // The candidates are collected once and given to both searches, so a difference in the results
  // can come only from the search.
  const auto input_candidates = semantic_preservation::semantic_declaration_candidates(input, {});
  const auto output_candidates = semantic_preservation::semantic_declaration_candidates(output, {});
  const auto evaluate_by = [&](WinnerCandidateSearchV0 search) {
    return evaluate_transform_winner_equality_of_sides(
        Kind::NestingUnwrap, {.ir = &input, .candidates = input_candidates},
        {.ir = &output, .candidates = output_candidates}, spans, zavel_syntax::StyleDialect::Css,
        environment, search);
  };
  const auto indexed = evaluate_by(WinnerCandidateSearchV0::Indexed);
  // This does not stop the caller, which asks `HasFailure` after each pair of sheets.
  EXPECT_EQ(indexed, evaluate_by(WinnerCandidateSearchV0::EveryCandidate));
  return indexed;
}

TEST(WinnerEquality, TheIndexFindsWhatTestingEveryCandidateFinds) {
  // The selectors use classes and a type the generator also draws, and the properties are those of
  // the sheets, so these declarations compete with the generated rules.
  const TransformCascadeEnvironmentV0 with_declarations{
      .declarations = {
          {.declaration_id = "ua-color", .selector = ".c0", .property = "color", .value = "black"},
          {.declaration_id = "user-margin",
           .selector = "div, .c1",
           .property = "margin",
           .value = "2px",
           .origin = zavel_cascade::origin::CascadeOriginV0::User},
          {.declaration_id = "nested",
           .selector = ".c1 .c2",
           .property = "color",
           .value = "gray",
           .important = true}}};
  const TransformCascadeEnvironmentV0* environments[] = {&NO_DECLARATIONS, &with_declarations,
                                                         nullptr};
  // Totals over all seeds. Comparing the searches would say little if the sheets only ever led to
  // one kind of outcome.
  std::size_t absent = 0;
  std::size_t equal = 0;
  std::size_t different = 0;
  std::size_t guarded = 0;
  for (uint32_t seed = 1; seed <= 80; ++seed) {
    // Remainders 0 and 1 give tame sheets, and odd seeds further down give whole spans, so the
    // four remainders cover each pairing of the two. With the environment chosen by `seed % 3`,
    // twelve seeds in a row run through all twelve combinations. Seed 5, for example, is tame with
    // 17 rules, whole spans and the null environment.
    const bool tame = seed % 4 < 2;
    const std::string input_css = generated_sheet(seed, 12 + seed % 20, tame, false);
    // Seed, rule count and tameness must equal those of the input, since only then is this sheet
    // an edit of it.
    const std::string output_css = generated_sheet(seed, 12 + seed % 20, tame, true);
    SCOPED_TRACE(input_css + "=>\n" + output_css);
    // Every rule touched, or only what the diff touched.
    const auto spans = seed % 2
                           ? whole(input_css, output_css)
                           : provenance::derive_transform_mutation_spans(input_css, output_css);
    const auto evaluation =
        evaluate_both_ways(input_css, output_css, spans, environments[seed % 3]);
    // Stops at the first pair on which the searches disagree, so that the output shows one pair of
    // sheets and not up to eighty.
    if (HasFailure()) return;
    for (const auto& obligation : evaluation.obligations) {
      const auto& shape = obligation.observation.shape;
      // `holds_alternative` adds 0 or 1, so an obligation raises at most one of the four totals.
      absent += std::holds_alternative<Observation::Absent>(shape);
      equal += std::holds_alternative<Observation::ObservedEqual>(shape);
      different += std::holds_alternative<Observation::ObservedDifferent>(shape);
      guarded += std::holds_alternative<Observation::ObservedGuardedEqual>(shape);
    }
  }
  // The sheets reach every kind of observation.
  EXPECT_GT(absent, 0u);
  EXPECT_GT(equal, 0u);
  EXPECT_GT(different, 0u);
  EXPECT_GT(guarded, 0u);
}

}  // namespace
}  // namespace winner_equality_test
}  // namespace zavel_transform_passes::runtime::winner_equality
