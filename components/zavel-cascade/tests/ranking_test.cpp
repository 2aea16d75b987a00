/*
 * Tests how competing declarations for one property are ranked, how far the winner leads, and how
 * candidates from two sources are merged by key and module rank. cascade_property drops other
 * properties and orders the rest; its outcome is a winner with a shadowed list, a ranked set when
 * a specificity is inexact, or nothing. cascade_margin_for_outcome then works on that outcome
 * alone and compares the winner with the first shadowed declaration. Input order matters
 * throughout, because it settles full ties.
 */
#include "zavel-cascade/src/ranking.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace zavel_cascade::ranking {
namespace {

using model::CascadeDeclaration;
using model::CascadeKey;
using model::CascadeLevel;
using model::CascadeOutcome;
using model::SpecificityExactness;

// The value is the same everywhere, so rows differ just in id, key, exactness and property. Key
// fields a test leaves out keep their defaults, which many rows rely on.
CascadeDeclaration declaration(std::string id, CascadeKey key,
                               SpecificityExactness exactness = SpecificityExactness::Exact,
                               std::string property = "color") {
  return {.id = std::move(id),
          .property = std::move(property),
          .value = model::CascadeValue::literal("red"),
          .key = key,
          .specificity_exactness = exactness};
}

// Reduces declarations to their ids, so a wrong order shows up as a short list before whole
// declarations are compared.
std::vector<std::string> ids_of(const std::vector<CascadeDeclaration>& declarations) {
  std::vector<std::string> ids;
  for (const CascadeDeclaration& d : declarations) ids.push_back(d.id);
  return ids;
}

// The outcome in one comparable line: its variant and the ids in rank order,
// the winner first.
std::string shape_of(const CascadeOutcome& outcome) {
  std::string text;
  // Puts a space before each id. A lone winner therefore reads "winner a |" with nothing after the
  // bar, and two shadowed ones read "winner x | y z".
  const auto join = [&](const std::vector<CascadeDeclaration>& declarations) {
    for (const CascadeDeclaration& d : declarations) text += " " + d.id;
  };
  if (const auto* winner = std::get_if<CascadeOutcome::Winner>(&outcome.variant)) {
    text = "winner " + winner->winner.id + " |";
    join(winner->shadowed);
  } else if (const auto* set = std::get_if<CascadeOutcome::RankedSet>(&outcome.variant)) {
    text = "rankedSet";
    join(set->candidates);
  } else {
    text = "none";
  }
  return text;
}

TEST(CascadeProperty, RanksOneProperty) {
  // Common starting key; a row that changes one field isolates that axis.
  const CascadeKey author{.level = CascadeLevel::AuthorNormal, .specificity = {0, 1, 0}};
  const auto with = [&](auto change) {
    CascadeKey key = author;
    change(key);
    return key;
  };
  struct Case {
    const char* name;
    std::vector<CascadeDeclaration> declarations;
    std::string property;
    std::string shape;
  };
  // A smaller scope proximity wins, while on the other axes the greater value does. The inexact
  // declaration of width in the third row is dropped before exactness is considered, so it does
  // not turn the result into a ranked set. An inexact declaration of the same property does, even
  // when it ranks last.
  const std::vector<Case> cases{
      {"empty list", {}, "color", "none"},
      {"letter case differs: nothing matches", {declaration("a", author)}, "Color", "none"},
      {"other properties are dropped",
       {declaration("w", author, SpecificityExactness::Inexact, "width"), declaration("a", author)},
       "color",
       "winner a |"},
      {"closer scope wins",
       {declaration("far", with([](auto& k) { k.scope_proximity = 3; })),
        declaration("near", with([](auto& k) { k.scope_proximity = 1; }))},
       "color",
       "winner near | far"},
      {"specificity before proximity",
       {declaration("close", with([](auto& k) { k.scope_proximity = 0; })),
        declaration("specific", with([](auto& k) {
                      // Two classes against one decide the matter, although the proximity of 5 set
                      // next is worse than the rival's 0.
                      k.specificity = {0, 2, 0};
                      k.scope_proximity = 5;
                    }))},
       "color",
       "winner specific | close"},
      {"layer -1 loses to 0",
       {declaration("low", with([](auto& k) { k.layer_rank = -1; })), declaration("zero", author)},
       "color",
       "winner zero | low"},
      {"important beats inline whatever the rest",
       {declaration("inline", with([](auto& k) {
                      k.level = CascadeLevel::InlineNormal;
                      // Specificity and source order are made larger than the important rival's to
                      // show that they are not consulted once the levels differ.
                      k.specificity = {9, 9, 9};
                      k.source_order = 9;
                    })),
        declaration("important", with([](auto& k) { k.level = CascadeLevel::AuthorImportant; }))},
       "color",
       "winner important | inline"},
      {"transition beats every level",
       {declaration("ua", with([](auto& k) { k.level = CascadeLevel::UserAgentImportant; })),
        declaration("transition", with([](auto& k) { k.level = CascadeLevel::Transition; }))},
       "color",
       "winner transition | ua"},
      {"identical keys: the first given wins, ties keep input order",
       {declaration("x", author), declaration("y", author), declaration("z", author)},
       "color",
       "winner x | y z"},
      {"one inexact anywhere: the whole set, ranked",
       {declaration("mid", with([](auto& k) { k.source_order = 2; })),
        declaration("top", with([](auto& k) { k.source_order = 5; })),
        declaration("low", author, SpecificityExactness::Inexact)},
       "color",
       "rankedSet top mid low"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(shape_of(cascade_property(c.declarations, c.property)), c.shape);
  }
}

TEST(CascadeProperty, WinnerCarriesItsProofAndWholeDeclarations) {
  std::vector<CascadeDeclaration> declarations{
      declaration("a", {.source_order = 1}),
      declaration("b", {.source_order = 2}),
  };
  // The second declaration already wins by source order 2 over 1. This extra evidence makes the
  // comparison below notice if the winner were returned with part of its data lost.
  declarations[1].open_world_tie_evidence.module_rank.import_order_priority = 4;
  const CascadeOutcome outcome = cascade_property(declarations, "color");
  const auto& winner = std::get<CascadeOutcome::Winner>(outcome.variant);
  EXPECT_EQ(winner.winner, declarations[1]);
  EXPECT_EQ(winner.shadowed, std::vector{declarations[0]});
  // The proof has to be present before it is dereferenced in the next check.
  ASSERT_TRUE(winner.proof);
  EXPECT_EQ(*winner.proof, model::CascadeProof::from_declaration(declarations[1]));
}

TEST(CascadeProperty, LargeInputsKeepStableOrder) {
  // Many ties and a reversed run exercise the permutation cycles of the
  // in-place reorder, not only swaps of two.
  std::vector<CascadeDeclaration> declarations;
  for (uint32_t i = 0; i < 200; ++i) {
    // The division makes groups of ties: i of 0 and 1 both give 66, then 2, 3 and 4 give 65, and
    // so on down to 0 for the last.
    declarations.push_back(declaration(std::to_string(i), {.source_order = (199 - i) / 3}));
  }
  const CascadeOutcome outcome = cascade_property(declarations, "color");
  const auto& winner = std::get<CascadeOutcome::Winner>(outcome.variant);
  // Puts the winner back in front of the shadowed ones to get the full ranking as one list.
  std::vector<CascadeDeclaration> ranked{winner.winner};
  ranked.insert(ranked.end(), winner.shadowed.begin(), winner.shadowed.end());
  std::vector<CascadeDeclaration> expected = declarations;
  // The reference order. The swapped operands sort the greatest key first, and stable_sort leaves
  // equal keys in input order, which is the tie rule the ranking has to meet.
  std::stable_sort(expected.begin(), expected.end(),
                   [](const auto& a, const auto& b) { return b.key < a.key; });
  EXPECT_EQ(ids_of(ranked), ids_of(expected));
  // Equal ids alone would not show that each declaration kept its own key and value while being
  // moved.
  EXPECT_EQ(ranked, expected);
}

TEST(CascadeMargin, LeadOnTheFirstDifferingAxis) {
  const CascadeKey base{.level = CascadeLevel::AuthorNormal, .specificity = {0, 1, 0}};
  const auto with = [&](auto change) {
    CascadeKey key = base;
    change(key);
    return key;
  };
  struct Case {
    const char* name;
    std::vector<CascadeDeclaration> declarations;
    std::string axis;
    // 64 bits wide because a lead can reach 4294967295, which a signed 32-bit integer cannot hold.
    int64_t distance;
    std::optional<std::string> challenger;
  };
  // The distance is the winner's lead on the first axis that differs. For proximity it is taken
  // the other way round, since smaller wins: 3 - 1 gives 2. A negative layer rank adds to the
  // lead: 2 - (-3) gives 5. Identical keys fall through to sourceOrder with distance 0 and still
  // name a challenger, whereas a single declaration has none and reports "uncontested".
  const std::vector<Case> cases{
      {"single declaration", {declaration("only", base)}, "uncontested", 0, std::nullopt},
      {"closer scope",
       {declaration("far", with([](auto& k) { k.scope_proximity = 3; })),
        declaration("near", with([](auto& k) { k.scope_proximity = 1; }))},
       "scopeProximity",
       2,
       "far"},
      {"identical keys", {declaration("x", base), declaration("y", base)}, "sourceOrder", 0, "y"},
      {"level",
       {declaration("ua", with([](auto& k) { k.level = CascadeLevel::UserAgentNormal; })),
        declaration("transition", with([](auto& k) { k.level = CascadeLevel::Transition; }))},
       "level",
       9,
       "ua"},
      {"layer rank from below zero",
       {declaration("low", with([](auto& k) { k.layer_rank = -3; })),
        declaration("high", with([](auto& k) { k.layer_rank = 2; }))},
       "layerRank",
       5,
       "low"},
      {"ids",
       {declaration("a", base), declaration("b", with([](auto& k) { k.specificity.ids = 2; }))},
       "specificityIds",
       2,
       "a"},
      {"classes",
       {declaration("a", base), declaration("b", with([](auto& k) { k.specificity.classes = 4; }))},
       "specificityClasses",
       3,
       "a"},
      {"elements",
       {declaration("a", base),
        declaration("b", with([](auto& k) { k.specificity.elements = 1; }))},
       "specificityElements",
       1,
       "a"},
      {"source order",
       {declaration("a", base), declaration("b", with([](auto& k) { k.source_order = 7; }))},
       "sourceOrder",
       7,
       "a"},
      {"unsigned counters widen without wrapping",
       {declaration("a", base),
        declaration("b", with([](auto& k) { k.source_order = UINT32_MAX; }))},
       "sourceOrder",
       int64_t{UINT32_MAX},
       "a"},
      {"proximity across the full range",
       {declaration("far", with([](auto& k) { k.scope_proximity = UINT32_MAX; })),
        declaration("near", base)},
       "scopeProximity",
       int64_t{UINT32_MAX},
       "far"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CascadeOutcome outcome = cascade_property(c.declarations, "color");
    const std::optional<CascadeMarginV0> margin = cascade_margin_for_outcome(outcome);
    // The margin is dereferenced below, and each row here has exact declarations of color, so a
    // winner is expected.
    ASSERT_TRUE(margin);
    const auto& winner = std::get<CascadeOutcome::Winner>(outcome.variant);
    EXPECT_EQ(margin->dominant_axis, c.axis);
    EXPECT_EQ(margin->signed_distance, c.distance);
    // Despite its name the distance must not be negative, whichever direction the axis prefers.
    EXPECT_GE(margin->signed_distance, 0);
    EXPECT_EQ(margin->winner_declaration_id, winner.winner.id);
    EXPECT_EQ(margin->winner_key, winner.winner.key);
    EXPECT_EQ(margin->challenger_declaration_id, c.challenger);
    EXPECT_EQ(margin->challenger_key.has_value(), c.challenger.has_value());
    if (c.challenger) {
      // The challenger is the first shadowed declaration, meaning the runner-up in rank order.
      EXPECT_EQ(*margin->challenger_key, winner.shadowed.front().key);
    }
    EXPECT_EQ(margin->schema_version, "0");
    EXPECT_EQ(margin->product, "zavel-cascade.margin");
    EXPECT_EQ(margin->margin_kind, "lexicographicCascadeKeyDelta");
    EXPECT_EQ(margin->calibration_stage, "schemaOnlyUncalibrated");
  }
}

// A margin needs a winner. One inexact declaration among three gives a ranked set, and asking for
// width matches nothing, so neither outcome has one.
TEST(CascadeMargin, NoneWithoutAProvedWinner) {
  const std::vector<CascadeDeclaration> declarations{
      declaration("a", {}), declaration("b", {}),
      declaration("c", {}, SpecificityExactness::Inexact)};
  EXPECT_EQ(cascade_margin_for_outcome(cascade_property(declarations, "color")), std::nullopt);
  EXPECT_EQ(cascade_margin_for_outcome(cascade_property(declarations, "width")), std::nullopt);
}

TEST(CascadeMargin, SchemaNamesTheAxesInComparisonOrder) {
  const CascadeMarginSchemaV0 schema = summarize_cascade_margin_schema_v0();
  // The position in this list is the order of comparison, and the names are the ones a margin
  // reports as its dominant axis. Uncontested is not among them.
  EXPECT_EQ(schema.axis_names,
            (std::vector<std::string>{"level", "layerRank", "specificityIds", "specificityClasses",
                                      "specificityElements", "scopeProximity", "sourceOrder"}));
  EXPECT_EQ(schema.schema_version, "0");
  EXPECT_EQ(schema.product, "zavel-cascade.margin-schema");
  EXPECT_EQ(schema.margin_kind, "lexicographicCascadeKeyDelta");
  EXPECT_EQ(schema.calibration_stage, "schemaOnlyUncalibrated");
}

TEST(OpenWorldRanking, KeyFirstThenModuleRanks) {
  const CascadeKey key{.specificity = {0, 1, 0}};
  struct Case {
    const char* name;
    OpenWorldCascadeKey first;
    OpenWorldCascadeKey second;
  };
  // In every row `first` ranks before `second`.
  const std::vector<Case> cases{
      {"greater key", {.key = {.specificity = {1, 0, 0}}}, {.key = key, .module_rank = {9, 9, 9}}},
      {"distance 2 before 1", {key, {2, 0, 0}}, {key, {1, 5, 5}}},
      {"import order", {key, {1, 3, 0}}, {key, {1, 2, 9}}},
      {"file order", {key, {1, 1, 1}}, {key, {1, 1, 0}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Less means ranked earlier, so the candidate with the greater key or rank is the lesser one
    // here. The reversed call checks that the order is antisymmetric.
    EXPECT_EQ(compare_open_world_cascade_keys(c.first, c.second), std::strong_ordering::less);
    EXPECT_EQ(compare_open_world_cascade_keys(c.second, c.first), std::strong_ordering::greater);
  }
  EXPECT_EQ(compare_open_world_cascade_keys({key, {1, 2, 3}}, {key, {1, 2, 3}}),
            std::strong_ordering::equal);
}

// A stand-alone candidate type: selection gets its key through the function passed in, so
// candidates need not be declarations.
struct Token {
  std::string name;
  OpenWorldCascadeKey key;
};

TEST(OpenWorldRanking, SelectsAcrossBothSources) {
  const Token a{"a", {.key = {.source_order = 1}}};
  const Token b{"b", {.key = {.source_order = 3}}};
  const Token c{"c", {.key = {.source_order = 1}}};  // ties with a
  const Token d{"d", {.key = {.source_order = 1}, .module_rank = {.distance_priority = 1}}};
  // The context of the key function: a boost in source order per name.
  const std::string boosted = "a";
  const auto key_of = [&](const Token& token) {
    OpenWorldCascadeKey key = token.key;
    // Works on a copy of the key, so the token itself is unchanged. The boost lifts a from 1 to
    // 11, past the 3 of b.
    if (token.name == boosted) key.key.source_order += 10;
    return key;
  };
  // Writes the ranking as text with the source after each name, so "b/2 c/2 " means both came from
  // the second list. No selection gives an empty text.
  const auto names = [](const std::optional<OpenWorldSelection<Token>>& selection) {
    std::string text;
    if (!selection) return text;
    const auto add = [&](const OpenWorldRankedCandidate<Token>& ranked) {
      text += ranked.candidate->name +
              (ranked.source == OpenWorldCandidateSource::First ? "/1 " : "/2 ");
    };
    add(selection->winner);
    for (const auto& ranked : selection->rest) add(ranked);
    return text;
  };
  using Refs = std::vector<const Token*>;
  struct Case {
    const char* name;
    Refs first;
    Refs second;
    std::string expected;
  };
  // The same token offered in both lists is kept twice, with the first source ahead: "c/1 c/2 ".
  // That preference applies to full ties alone, since d comes from the second source and still
  // beats c through its distance priority. In the last row the boosted key of a wins, then b with
  // 3 and c with 1.
  const std::vector<Case> cases{
      {"both empty", {}, {}, ""},
      {"only second", {}, {&b, &c}, "b/2 c/2 "},
      {"equal keys: first source wins", {&c}, {&c}, "c/1 c/2 "},
      {"module rank breaks the tie", {&c}, {&d}, "d/2 c/1 "},
      {"context changes the key", {&b, &c}, {&a}, "a/2 b/1 c/1 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(names(select_open_world_cascade_winner<Token>(c.first, c.second, key_of)),
              c.expected);
  }
}

}  // namespace
}  // namespace zavel_cascade::ranking
