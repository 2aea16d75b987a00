/*
 * Exercises the search for the cheapest set of edits that changes which guarded declaration wins.
 * Small builders make declarations, gather their condition keys into an alphabet and admit both as
 * a fragment; the fragment, one on/off value per condition and a cost model then go into the
 * search. The results are checked from several sides: radius and witness edits, counts of the sets
 * tried, the realisability model and the errors. The last two tests leave the search and check how
 * a numeric bound is read out of a condition text and how one edit is written as JSON.
 */
#include "zavel-cascade/src/robustness_radius.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zavel_cascade::robustness_radius {
namespace {

using first_witness::GuardedCascadeCandidateV0;
using first_witness::GuardedCascadeFragmentV0;
using model::CascadeKey;
using model::CascadeLevel;
using Error = GuardedCascadeRobustnessError;
using Kind = GuardedCascadePerturbationKindV0;
using Radius = GuardedCascadeRadiusV0;

// The three widths are chosen for how they relate: WIDER cannot hold without WIDE, since 60em is
// above 40em, and NEVER cannot hold at all, since no width is both at least 50em and at most 30em.
constexpr std::string_view WIDE = "@media (min-width: 40em)";
constexpr std::string_view WIDER = "@media (min-width: 60em)";
constexpr std::string_view NEVER = "@media (min-width: 50em) and (max-width: 30em)";

// An author declaration of "a" / "color" at `source_order` with `classes`
// classes, under `conditions`.
GuardedCascadeCandidateV0 declaration(uint32_t id, uint32_t source_order, uint32_t classes = 0,
                                      const std::vector<std::string_view>& conditions = {}) {
  // The cascade level and layer rank keep their defaults, so two results of this builder differ
  // only in class count, source order and conditions. Classes fill the middle specificity column:
  // classes = 3 gives {0, 3, 0}.
  GuardedCascadeCandidateV0 result{
      .element_signature = "a",
      .property = "color",
      .key = {.specificity = {0, classes, 0}, .source_order = source_order},
      .declaration_id = id};
  for (const std::string_view condition : conditions) {
    result.atoms.push_back(
        first_witness::guarded_cascade_condition_atom_v0(std::string(condition), {0}));
  }
  return result;
}

// Admits the candidates with an alphabet made of their own condition keys. A key is pushed once
// for each candidate that carries it, so a condition shared by two candidates would be handed to
// admit twice.
GuardedCascadeFragmentV0 fragment_of(std::vector<GuardedCascadeCandidateV0> candidates) {
  std::vector<std::string> alphabet;
  for (const auto& c : candidates) {
    for (const auto& atom : c.atoms) alphabet.push_back(atom.key);
  }
  // The loop above copied the keys, so moving the candidates here leaves the alphabet intact; the
  // alphabet has to be complete before this move.
  auto fragment = GuardedCascadeFragmentV0::admit(std::move(alphabet), std::move(candidates));
  // EXPECT rather than ASSERT, because ASSERT returns without a value and this function has to
  // return one. A refused fragment is recorded as a failure, and the empty fragment below lets the
  // caller go on.
  EXPECT_TRUE(fragment.has_value());
  return fragment.value_or(GuardedCascadeFragmentV0{});
}

// Condition edits cost 1, declaration edits `declaration_cost`.
GuardedCascadePerturbationCostModel cheap_conditions(uint32_t declaration_cost) {
  GuardedCascadePerturbationCostModel model{.label = "test", .calibrated = true};
  // The fill has to come before the single override below, or it would wipe out the cost of 1 for
  // condition toggles.
  model.costs.fill(declaration_cost);
  model.costs[static_cast<std::size_t>(Kind::ToggleCondition)] = 1;
  return model;
}

// For the kinds that act on a declaration; atom stays empty. Whole edits are compared with ==, so
// a witness that filled the unused field would not be equal to this.
GuardedCascadePerturbationV0 edit(Kind kind, uint32_t declaration_id) {
  return {.kind = kind, .declaration_id = declaration_id};
}

GuardedCascadePerturbationV0 toggle(std::string_view atom) {
  return {.kind = Kind::ToggleCondition, .atom = std::string(atom)};
}

// Each case states the smallest total cost that unseats the baseline winner and the exact edits
// that do it. Where several sets cost the same, the expected witness also pins which one is
// reported: in the second case turning WIDE off would unseat declaration 1 for 1 as well, yet the
// added class is the answer.
TEST(RobustnessRadius, CheapestWinnerChangingSet) {
  // In 32 bits two of these add up to 4294967298 - 4294967296 = 2, far below one alone. A wrapped
  // sum would make a pair of edits look cheaper than the single edit that is the right answer.
  constexpr uint32_t HUGE_COST = 2147483649u;  // two of them overflow 32 bits
  struct Case {
    const char* name;
    std::vector<GuardedCascadeCandidateV0> candidates;
    // One value per condition of the fragment, 1 for on and 0 for off; empty when no candidate has
    // a condition.
    std::vector<uint8_t> assignment;
    GuardedCascadePerturbationCostModel costs;
    Radius radius;
    std::vector<GuardedCascadePerturbationV0> witness;
    // The id of the declaration that wins before any edit, not the one that wins after the witness
    // is applied.
    uint32_t baseline;
  };
  // In the transition case declaration 4 wins by its level alone, so neither the three classes and
  // later source order of declaration 5 nor making it important can beat it. With no set that
  // changes the winner the radius is unbounded and the witness empty.
  const Case cases[] = {
      // Adding a class to the runner-up (or raising its specificity) only
      // ties the keys, which admission refuses; importance flips the winner.
      {"one class apart",
       {declaration(1, 5, 1), declaration(2, 5, 0)},
       {},
       unit_perturbation_cost_model(),
       {Radius::Finite{1}},
       {edit(Kind::ToggleImportant, 2)},
       1},
      {"the guarded winner loses to a runner-up with one more class",
       {declaration(1, 2, 0, {WIDE}), declaration(2, 1)},
       {1},
       unit_perturbation_cost_model(),
       {Radius::Finite{1}},
       {edit(Kind::AddClass, 2)},
       1},
      // Only turning both widths off unseats the winner: turning off the
      // smaller alone would leave the larger on, which cannot be.
      {"an implication forces a second toggle",
       {declaration(1, 3, 0, {WIDE}), declaration(2, 2, 0, {WIDER}), declaration(3, 1)},
       {1, 1},
       cheap_conditions(100),
       {Radius::Finite{2}},
       {toggle(WIDE), toggle(WIDER)},
       1},
      {"a sum that would wrap is not cheap",
       {declaration(1, 5, 1), declaration(2, 5, 0)},
       {},
       {.label = "huge",
        .costs = {HUGE_COST, HUGE_COST, HUGE_COST, HUGE_COST, HUGE_COST, HUGE_COST, HUGE_COST}},
       {Radius::Finite{HUGE_COST}},
       {edit(Kind::ToggleImportant, 2)},
       1},
      {"transitions have no importance to toggle",
       {{.element_signature = "a",
         .property = "color",
         .key = {.level = CascadeLevel::Transition},
         .declaration_id = 4},
        declaration(5, 9, 3)},
       {},
       unit_perturbation_cost_model(),
       {Radius::Unbounded{}},
       {},
       4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = compute_guarded_cascade_robustness_radius_v0(fragment_of(c.candidates),
                                                                     c.assignment, c.costs);
    // ASSERT guards the dereferences below. It leaves the whole test, so the cases after a refused
    // one do not run.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->radius, c.radius);
    EXPECT_EQ(result->perturbations, c.witness);
    EXPECT_EQ(result->baseline_winner, c.baseline);
    // The label and the calibrated flag have to come back just as the model gave them. The table
    // holds both a model that sets calibrated to true and one that does not mention it, so a
    // constant flag would be noticed.
    EXPECT_EQ(result->cost_model_label, c.costs.label);
    EXPECT_EQ(result->calibrated, c.costs.calibrated);
  }
}

// Moving to the next layer raises a normal declaration's rank and lowers an
// important one's, within the ranks the move may reach.
TEST(RobustnessRadius, MoveLayer) {
  // No specificity is given, so within one level the layer rank decides and the source order
  // breaks a tie of ranks.
  const auto keyed = [](uint32_t id, CascadeLevel level, int32_t layer_rank,
                        uint32_t source_order) {
    return GuardedCascadeCandidateV0{
        .element_signature = "a",
        .property = "color",
        .key = {.level = level, .layer_rank = layer_rank, .source_order = source_order},
        .declaration_id = id};
  };
  constexpr CascadeLevel NORMAL = CascadeLevel::AuthorNormal;
  constexpr CascadeLevel IMPORTANT = CascadeLevel::AuthorImportant;
  GuardedCascadePerturbationCostModel cheap_layers{.label = "layers"};
  cheap_layers.costs.fill(100);
  // With a layer move at 1 and everything else at 100, the radius alone tells whether a move did
  // it: 1 means one layer move was enough, 100 means that no layer moves helped and another edit
  // was needed.
  cheap_layers.costs[static_cast<std::size_t>(Kind::MoveLayer)] = 1;
  struct Case {
    const char* name;
    std::vector<GuardedCascadeCandidateV0> candidates;
    Radius radius;
    std::vector<GuardedCascadePerturbationV0> witness;
  };
  // In the first case both ranks are 0 and order 1 beats order 0; moving declaration 2 to rank 1
  // lets it win. In the second, the important winner drops from rank 1 to 0, ties, and loses on
  // source order. In the third, a drop from 2 to 1 would have done the same, so the radius of 100
  // shows that rank 2 does not move. In the fourth, 2147483647 becomes 0, which is below 1.
  const Case cases[] = {
      {"a normal runner-up moves up",
       {keyed(1, NORMAL, 0, 1), keyed(2, NORMAL, 0, 0)},
       {Radius::Finite{1}},
       {edit(Kind::MoveLayer, 2)}},
      {"an important winner moves down",
       {keyed(1, IMPORTANT, 1, 0), keyed(2, IMPORTANT, 0, 1)},
       {Radius::Finite{1}},
       {edit(Kind::MoveLayer, 1)}},
      {"an important rank above 1 stays",
       {keyed(1, IMPORTANT, 2, 0), keyed(2, IMPORTANT, 1, 1)},
       {Radius::Finite{100}},
       {edit(Kind::ToggleImportant, 1)}},
      {"the highest normal rank starts over at 0",
       {keyed(1, NORMAL, 2147483647, 0), keyed(2, NORMAL, 1, 1)},
       {Radius::Finite{1}},
       {edit(Kind::MoveLayer, 1)}},
      {"a normal rank with no higher one to reach stays",
       {keyed(1, NORMAL, 2147483646, 0), keyed(2, NORMAL, 0, 1)},
       {Radius::Finite{100}},
       {edit(Kind::ToggleImportant, 2)}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result =
        compute_guarded_cascade_robustness_radius_v0(fragment_of(c.candidates), {}, cheap_layers);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->radius, c.radius);
    EXPECT_EQ(result->perturbations, c.witness);
  }
}

// Pins how much of the search is carried out, not just its answer. A change to the order of the
// edits or to the pruning can leave every radius right and still alter these numbers.
TEST(RobustnessRadius, Counts) {
  struct Case {
    const char* name;
    std::vector<GuardedCascadeCandidateV0> candidates;
    std::vector<uint8_t> assignment;
    GuardedCascadePerturbationCostModel costs;
    Radius radius;
    // Sets whose winner was worked out. Unrealisable sets and sets refused for tied keys are not
    // among them: eleven edits give 2047 sets, and 2047 - 1024 - 24 = 999.
    uint64_t evaluated;
    // Sets that keep the winner and cost less than the final radius. When the radius is unbounded
    // no cost is too high, so this equals the evaluated count; with a radius of 2, the 31 sets at
    // 100 or more drop out again.
    uint64_t preserved_below_radius;
    uint64_t unrealisable;
  };
  const Case cases[] = {
      // Five edits of the one candidate, 31 sets, none unseats it.
      {"a lone unguarded candidate",
       {declaration(1, 0)},
       {},
       unit_perturbation_cost_model(),
       {Radius::Unbounded{}},
       31,
       31,
       0},
      // Eleven edits; every set that turns the impossible condition on is
      // unrealisable (1024 of them), 24 others tie the two keys (both moved
      // last in the source, as many classes, importance and layer alike),
      // and no other unseats the runner-up.
      {"an unsatisfiable condition never holds",
       {declaration(1, 2, 0, {NEVER}), declaration(2, 1)},
       {0},
       cheap_conditions(100),
       {Radius::Unbounded{}},
       999,
       999,
       1024},
      // Edits 0-4 are the winner's, 5-9 the second's, 10-14 the third's,
      // 15 and 16 the toggles. The 31 sets of the winner's edits keep it; set
      // 32 (a class for the second) unseats it at 100, after which only the
      // nine other single edits, the two toggles alone (one unrealisable, one
      // keeping the winner at cost 1) and both toggles (cost 2) are cheap
      // enough to build: 43 evaluated, one kept below the radius of 2.
      {"pruned by the best cost",
       {declaration(1, 3, 0, {WIDE}), declaration(2, 2, 0, {WIDER}), declaration(3, 1)},
       {1, 1},
       cheap_conditions(100),
       {Radius::Finite{2}},
       43,
       1,
       1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto result = compute_guarded_cascade_robustness_radius_v0(fragment_of(c.candidates),
                                                                     c.assignment, c.costs);
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(result->radius, c.radius);
    EXPECT_EQ(result->evaluated_count, c.evaluated);
    EXPECT_EQ(result->preserved_below_radius_count, c.preserved_below_radius);
    EXPECT_EQ(result->unrealisable_count, c.unrealisable);
    // Without a winner-changing set there must be no leftover witness from the search.
    if (std::holds_alternative<Radius::Unbounded>(c.radius.variant)) {
      EXPECT_TRUE(result->perturbations.empty());
    }
  }
}

// Checks which conditions are found impossible and which imply another. The unsatisfiable
// condition is switched on in the assignment too, and the call still gives a result.
TEST(RobustnessRadius, RealisabilityModel) {
  const std::string wide(WIDE);
  const std::string wide_hover = "@media (min-width: 40em) and (hover: hover)";
  const std::string narrow_upper = "@media (MIN-WIDTH: 20EM)";
  const std::string pixels = "@media (min-width: 600px)";
  const std::string never(NEVER);
  const auto result = compute_guarded_cascade_robustness_radius_v0(
      fragment_of({declaration(1, 1, 0, {wide, wide_hover, narrow_upper, pixels, never})}),
      std::vector<uint8_t>{1, 1, 1, 1, 1}, unit_perturbation_cost_model());
  ASSERT_TRUE(result.has_value());
  // Widths in em are compared with one another whatever the case of the feature and unit, so 40em
  // implies 20EM. The px condition is in no pair, as its unit differs. The pairs are written in
  // byte order, where "MIN" sorts before "min".
  const GuardedCascadeRealisabilityModelV0 expected{.unsatisfiable = {never},
                                                    .implications = {{wide, narrow_upper},
                                                                     {wide, wide_hover},
                                                                     {wide_hover, narrow_upper},
                                                                     {wide_hover, wide},
                                                                     {never, narrow_upper},
                                                                     {never, wide},
                                                                     {never, wide_hover}}};
  EXPECT_EQ(result->realisability, expected);
}

TEST(RobustnessRadius, Refusals) {
  // Starts from the unit costs and makes a single kind free, so that this kind alone can be the
  // cause of the refusal.
  const auto zero_cost = [](Kind kind) {
    GuardedCascadePerturbationCostModel model = unit_perturbation_cost_model();
    model.costs[static_cast<std::size_t>(kind)] = 0;
    return model;
  };
  // One class-free declaration under as many distinct conditions as the limit allows. It offers
  // five edits of its own and one toggle per condition, hence the + 5 in the expected count.
  GuardedCascadeCandidateV0 every_condition = declaration(1, 1);
  for (std::size_t i = 0; i < first_witness::MAX_GUARDED_CONDITIONS; ++i) {
    every_condition.atoms.push_back(first_witness::guarded_cascade_condition_atom_v0(
        "@media (min-width: " + std::to_string(i) + "px)", {0}));
  }
  struct Case {
    const char* name;
    // Holds a ready fragment instead of candidates, so that the last case can build one directly,
    // without admit, and the search itself has to report the invalid id.
    GuardedCascadeFragmentV0 fragment;
    std::vector<uint8_t> assignment;
    GuardedCascadePerturbationCostModel costs;
    Error expected;
  };
  // The length error carries the number of conditions first and the number of values given second.
  // In the count error 21 is 3 * 6 + 3: a declaration with a class offers six edits, one more than
  // a declaration without, and 20 is the highest number accepted.
  const Case cases[] = {
      {"a short assignment",
       fragment_of({declaration(1, 1, 0, {WIDE})}),
       {},
       unit_perturbation_cost_model(),
       {Error::AssignmentLengthMismatch{1, 0}}},
      {"a long assignment",
       fragment_of({declaration(1, 1, 0, {WIDE})}),
       {1, 0},
       unit_perturbation_cost_model(),
       {Error::AssignmentLengthMismatch{1, 2}}},
      {"no winner",
       fragment_of({declaration(1, 1, 0, {WIDE})}),
       {0},
       unit_perturbation_cost_model(),
       {Error::NoBaselineWinner{}}},
      {"a free source move",
       fragment_of({declaration(1, 1)}),
       {},
       zero_cost(Kind::MoveSourceOrder),
       {Error::ZeroPerturbationCost{Kind::MoveSourceOrder}}},
      {"a free condition toggle",
       fragment_of({declaration(1, 1, 0, {WIDE})}),
       {1},
       zero_cost(Kind::ToggleCondition),
       {Error::ZeroPerturbationCost{Kind::ToggleCondition}}},
      // Three candidates of six edits each and three conditions.
      {"twenty-one edits",
       fragment_of({declaration(1, 3, 1, {WIDE}), declaration(2, 2, 1, {WIDER}),
                    declaration(3, 1, 1, {NEVER})}),
       {1, 1, 0},
       unit_perturbation_cost_model(),
       {Error::TooManyPerturbations{21, 20}}},
      // Refused before the pairwise realisability model is built.
      {"as many conditions as there can be",
       fragment_of({every_condition}),
       std::vector<uint8_t>(first_witness::MAX_GUARDED_CONDITIONS, 1),
       unit_perturbation_cost_model(),
       {Error::TooManyPerturbations{first_witness::MAX_GUARDED_CONDITIONS + 5, 20}}},
      {"a candidate outside the manager's terminals",
       GuardedCascadeFragmentV0{
           .candidates = {declaration(first_witness::INVALID_DECLARATION_ID, 1)}},
       {},
       unit_perturbation_cost_model(),
       {Error::FirstWitness{{first_witness::FirstWitnessErrorV0::InvalidDeclarationId{
           first_witness::INVALID_DECLARATION_ID}}}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Compares the payload as well as the kind of error, so the right error with swapped or wrong
    // numbers fails.
    EXPECT_EQ(compute_guarded_cascade_robustness_radius_v0(c.fragment, c.assignment, c.costs),
              tl::make_unexpected(c.expected));
  }

  // A kind priced 0 that the fragment does not offer is no error.
  EXPECT_TRUE(compute_guarded_cascade_robustness_radius_v0(fragment_of({declaration(1, 1, 0)}), {},
                                                           zero_cost(Kind::RemoveClass))
                  .has_value());
}

// A bound is read only as a whole number that fits 32 bits, followed by a unit: 4294967295px is
// accepted and 4294967296px, one more, is refused rather than wrapped. A fraction, a missing
// number or a bare 0 gives nothing.
TEST(RobustnessRadius, NumericBoundary) {
  struct Case {
    std::string_view text;
    std::string_view feature;
    std::optional<NumericBoundaryV0> expected;
  };
  // In the last case the first "min-width" has no number, and the search does not go on to the
  // second one, which has.
  const Case cases[] = {
      {"@media (min-width: 48em)", "min-width", NumericBoundaryV0{48, "em"}},
      {"(min-width:48px)", "min-width", NumericBoundaryV0{48, "px"}},
      {"(max-width : : 50%)", "max-width", NumericBoundaryV0{50, "%"}},
      {"(min-width: 4294967295px)", "min-width", NumericBoundaryV0{4294967295u, "px"}},
      {"(min-width: 4294967296px)", "min-width", std::nullopt},
      {"(min-width: 48.5em)", "min-width", std::nullopt},
      {"(min-width: 0)", "min-width", std::nullopt},
      {"(min-width: em)", "min-width", std::nullopt},
      {"(min-width:\t48em)", "min-width", std::nullopt},  // only ":" and " " are skipped
      {"(max-width: 48em)", "min-width", std::nullopt},
      {"(min-width: auto) or (min-width: 5em)", "min-width", std::nullopt},  // the first one
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(numeric_boundary(c.text, c.feature), c.expected);
  }
}

// Each kind of edit writes only the field it uses: a declaration edit has no "atom" and a
// condition toggle has no "declarationId".
TEST(RobustnessRadius, PerturbationJson) {
  const auto compact = [](const GuardedCascadePerturbationV0& perturbation) {
    json_writer::TextWriter writer(json_writer::Layout::Compact);
    write_json(writer, perturbation);
    return writer.take_text();
  };
  EXPECT_EQ(compact(edit(Kind::MoveLayer, 7)), R"({"kind":"moveLayer","declarationId":7})");
  // The json delimiter on the raw string is needed because the text contains )" after 40em, which
  // would end a plain R"( literal early.
  EXPECT_EQ(compact(toggle(WIDE)),
            R"json({"kind":"toggleCondition","atom":"@media (min-width: 40em)"})json");
  EXPECT_EQ(guarded_cascade_perturbation_kind_name(Kind::IncreaseSpecificity),
            "increaseSpecificity");
}

}  // namespace
}  // namespace zavel_cascade::robustness_radius
