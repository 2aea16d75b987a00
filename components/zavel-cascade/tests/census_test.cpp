/*
 * Feeds hand-built cascade outcomes to the process-wide census and checks what it counts and which
 * rows it keeps. Capture is switched on, outcomes are observed directly or through
 * cascade_property, and then counters are read as growth while taking the rows also empties the
 * list. Because that state outlives a test, the tests that observe outcomes share a fixture that
 * drains it before and after. The label and loss-class tests call their functions directly and
 * need no capture.
 */
#include "zavel-cascade/src/census.hpp"

#include "zavel-cascade/src/ranking.hpp"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

namespace zavel_cascade::census {
namespace {

using model::CascadeDeclaration;
using model::CascadeKey;
using model::CascadeLevel;
using model::CascadeOutcome;
using model::SpecificityExactness;

constexpr SpecificityExactness EXACT = SpecificityExactness::Exact;
constexpr SpecificityExactness INEXACT = SpecificityExactness::Inexact;

// An empty key means the defaults: AuthorNormal level, layer rank 0 and scope proximity 0, as the
// row check for "runner" shows. Tests name only the key members that matter to them.
CascadeDeclaration candidate(std::string id, CascadeKey key, SpecificityExactness exactness) {
  return {.id = std::move(id), .property = "color", .key = key, .specificity_exactness = exactness};
}

CascadeOutcome ranked_set(std::vector<CascadeDeclaration> candidates) {
  return {CascadeOutcome::RankedSet{std::move(candidates)}};
}

// The initialisers are positional, so they must follow the member order of the counters struct.
// Literals such as {1, 1, 1, 0} below read the same way: invocations, ranked sets, inexact sets of
// several candidates, capture state recoveries.
CascadeCensusCountersV0 minus(CascadeCensusCountersV0 after, CascadeCensusCountersV0 before) {
  return {after.measurement_invocation_count - before.measurement_invocation_count,
          after.ranked_set_outcome_count - before.ranked_set_outcome_count,
          after.multi_candidate_inexact_ranked_set_count -
              before.multi_candidate_inexact_ranked_set_count,
          after.capture_state_recovery_count - before.capture_state_recovery_count};
}

// The census is process-wide: each test starts from an empty row list and
// leaves capture off, and reads counters as differences.
class CensusCapture : public testing::Test {
protected:
  void SetUp() override {
    take_cascade_census_rows();
    // Taking the rows does not reset the counters, so growth is measured from this snapshot.
    before_ = read_cascade_census_counters();
  }
  void TearDown() override {
    // TearDown also runs after a failed ASSERT has left the test body, so capture and leftover
    // rows do not reach the next test. Capture goes off before the final drain.
    set_cascade_census_capture(false);
    take_cascade_census_rows();
  }
  CascadeCensusCountersV0 counted() const { return minus(read_cascade_census_counters(), before_); }

private:
  CascadeCensusCountersV0 before_{};
};

TEST_F(CensusCapture, CountsOnlyWhileOnAndRecordsOnlyInexactRankedSets) {
  const CascadeOutcome winner{CascadeOutcome::Winner{.winner = candidate("w", {}, EXACT)}};
  const CascadeOutcome inexact_pair =
      ranked_set({candidate("a", {.source_order = 2}, EXACT), candidate("b", {}, INEXACT)});
  // A ranked set handed over without any inexact candidate is counted as a
  // ranked set but yields no row (and is not classified).
  const CascadeOutcome all_exact = ranked_set({candidate("e", {}, EXACT)});
  const CascadeOutcome nothing{CascadeOutcome::NoDeclarations{}};
  const CascadeCallSite site(CascadeRankingSite::Unclassified);

  // Capture is still off here. The observer hands its first argument back unchanged in either
  // state, 0 here and 7 in the loop below, and with capture off it leaves no other trace.
  for (const CascadeOutcome* outcome : {&winner, &inexact_pair, &all_exact, &nothing}) {
    EXPECT_EQ(observe_cascade_outcome(0, site, *outcome), 0);
  }
  EXPECT_EQ(counted(), CascadeCensusCountersV0{});
  EXPECT_TRUE(take_cascade_census_rows().empty());

  set_cascade_census_capture(true);
  struct Case {
    const char* name;
    const CascadeOutcome* outcome;
    CascadeCensusCountersV0 growth;
    std::size_t rows;
  };
  // The third counter needs both an inexact candidate and more than one candidate, so of these
  // outcomes only the pair of "a" and "b" raises it.
  const Case cases[] = {
      {"winner", &winner, {1, 0, 0, 0}, 0},
      {"no declarations", &nothing, {1, 0, 0, 0}, 0},
      {"all exact ranked set", &all_exact, {1, 1, 0, 0}, 0},
      {"inexact pair", &inexact_pair, {1, 1, 1, 0}, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh snapshot for each case keeps the growth of earlier cases out of the difference. The
    // rows need none, since taking them at the end of the case empties the list.
    const CascadeCensusCountersV0 start = read_cascade_census_counters();
    EXPECT_EQ(observe_cascade_outcome(7, site, *c.outcome), 7);
    EXPECT_EQ(minus(read_cascade_census_counters(), start), c.growth);
    EXPECT_EQ(take_cascade_census_rows().size(), c.rows);
  }
}

TEST_F(CensusCapture, RowCopiesTheRankedSet) {
  set_cascade_census_capture(true);
  const CascadeOutcome outcome = ranked_set({
      candidate("top", {.level = CascadeLevel::AuthorImportant, .layer_rank = -2}, EXACT),
      candidate("runner", {.scope_proximity = 4}, INEXACT),
  });
  // The observing call has to stay on the very next line, because the expected location is this
  // line number plus one. Even a comment put between the two would make the check fail.
  const int line = __LINE__ + 1;
  observe_cascade_outcome(3, CascadeRankingSite::QueryRuntimeStateScenarioEvaluation, outcome);
  const std::vector<CascadeRankedSetLossCensusRowV0> rows = take_cascade_census_rows();
  // A fatal check, since rows[0] would be out of bounds on an empty list.
  ASSERT_EQ(rows.size(), 1u);
  const CascadeRankedSetLossCensusRowV0& row = rows[0];
  // Only the end of the path is compared, as the compiler may put any build directory in front of
  // the file name.
  EXPECT_TRUE(row.caller_location.ends_with("census_test.cpp:" + std::to_string(line)))
      << row.caller_location;
  EXPECT_EQ(row.property, "color");
  EXPECT_EQ(row.candidate_ids, (std::vector<std::string>{"top", "runner"}));
  // The members are id, level, layer rank, scope proximity and exactness. Source order and
  // specificity are not among them.
  EXPECT_EQ(row.candidates, (std::vector<CascadeRankedSetLossCandidateV0>{
                                {"top", CascadeLevel::AuthorImportant, -2, 0, EXACT},
                                {"runner", CascadeLevel::AuthorNormal, 0, 4, INEXACT}}));
  EXPECT_EQ(row.site_label, "queryRuntimeStateScenarioEvaluation");
  EXPECT_EQ(row.candidate_count, 2u);
  EXPECT_EQ(row.flag, 3);
  EXPECT_EQ(row.loss_class, CascadeRankedSetLossClassV0::DecidedByLevel);
}

TEST_F(CensusCapture, CascadeEntryReportsWithItsCallersSite) {
  set_cascade_census_capture(true);
  const std::vector<CascadeDeclaration> declarations{
      candidate("a", {.source_order = 1}, INEXACT),
      candidate("b", {.source_order = 2}, EXACT),
  };
  // On one line: g++ names a call's first line, clang the line of its ")".
  const CascadeRankingSite site = CascadeRankingSite::ComputeCascadeComputedValue;
  const int line = __LINE__ + 1;
  const CascadeOutcome outcome = zavel_cascade::cascade_property(declarations, "color", site);
  // The plain ranking function must agree with the census entry point. It is not counted itself:
  // the next check sees one invocation, not two.
  EXPECT_EQ(outcome, ranking::cascade_property(declarations, "color"));
  EXPECT_EQ(counted(), (CascadeCensusCountersV0{1, 1, 1, 0}));
  const std::vector<CascadeRankedSetLossCensusRowV0> rows = take_cascade_census_rows();
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].site_label, "computeCascadeComputedValue");
  EXPECT_EQ(rows[0].flag, 0);
  // The ids come in rank order, not in the order given: "b" has source order 2 and beats "a" with
  // 1.
  EXPECT_EQ(rows[0].candidate_ids, (std::vector<std::string>{"b", "a"}));
  EXPECT_TRUE(rows[0].caller_location.ends_with("census_test.cpp:" + std::to_string(line)))
      << rows[0].caller_location;
  // Both keys have the same level and layer rank, and source order, which did rank "b" first,
  // plays no part in the loss class.
  EXPECT_EQ(rows[0].loss_class, CascadeRankedSetLossClassV0::PrefixTie);
}

TEST_F(CensusCapture, ConcurrentObserversLoseNothing) {
  set_cascade_census_capture(true);
  const CascadeOutcome outcome = ranked_set({candidate("a", {}, INEXACT)});
  constexpr int THREADS = 4;
  constexpr int EACH = 250;
  std::vector<std::thread> threads;
  for (int t = 0; t < THREADS; ++t) {
    threads.emplace_back([&] {
      for (int i = 0; i < EACH; ++i) {
        observe_cascade_outcome(0, CascadeRankingSite::Unclassified, outcome);
      }
    });
  }
  // The threads use outcome by reference, and the totals are final only once all of them have
  // ended, so the joins come before any check.
  for (std::thread& thread : threads) thread.join();
  // 4 threads times 250 rounds make 1000 observations. The set has a single candidate, so the
  // third counter stays 0 although each observation yields a row.
  EXPECT_EQ(counted(), (CascadeCensusCountersV0{THREADS * EACH, THREADS * EACH, 0, 0}));
  EXPECT_EQ(take_cascade_census_rows().size(), std::size_t{THREADS * EACH});
}

TEST(CensusSiteLabels, EveryCallingModuleHasItsLabel) {
  // Each label is the enumerator's name with its first letter in lower case.
  const std::pair<CascadeRankingSite, std::string_view> cases[] = {
      {CascadeRankingSite::ComputeCascadeComputedValue, "computeCascadeComputedValue"},
      {CascadeRankingSite::TransformWinnerEqualityFromCascadeOutcome,
       "transformWinnerEqualityFromCascadeOutcome"},
      {CascadeRankingSite::QueryCascadeMarginForEvaluation, "queryCascadeMarginForEvaluation"},
      {CascadeRankingSite::CollectQueryReplicaEnsembleSiteOutcomes,
       "collectQueryReplicaEnsembleSiteOutcomes"},
      {CascadeRankingSite::QueryRuntimeStateScenarioEvaluation,
       "queryRuntimeStateScenarioEvaluation"},
      {CascadeRankingSite::Unclassified, "unclassified"},
  };
  for (const auto& [site, label] : cases) EXPECT_EQ(cascade_ranking_site_label(site), label);
}

TEST(ClassifyRankedSetLoss, ByTheTopTwoCandidates) {
  const CascadeKey author{.level = CascadeLevel::AuthorNormal};
  const CascadeKey important{.level = CascadeLevel::AuthorImportant};
  const CascadeKey layered{.level = CascadeLevel::AuthorNormal, .layer_rank = 1};
  struct Case {
    const char* name;
    std::vector<CascadeDeclaration> candidates;
    CascadeRankedSetLossClassV0 expected;
  };
  // Together the cases pin which test wins. A lone candidate is SingleCandidate even though it is
  // inexact, and an inexact top is reported as such even when level alone would separate the two.
  // The case given out of rank order shows that the classifier finds the top two itself: taken as
  // given, inexact "b" would be on top.
  const std::vector<Case> cases{
      {"single inexact",
       {candidate("a", author, INEXACT)},
       CascadeRankedSetLossClassV0::SingleCandidate},
      {"inexact runner-up beaten on level",
       {candidate("a", important, EXACT), candidate("b", author, INEXACT)},
       CascadeRankedSetLossClassV0::DecidedByLevel},
      {"given out of rank order",
       {candidate("b", author, INEXACT), candidate("a", important, EXACT)},
       CascadeRankedSetLossClassV0::DecidedByLevel},
      {"beaten on layer rank",
       {candidate("a", layered, EXACT), candidate("b", author, INEXACT)},
       CascadeRankedSetLossClassV0::DecidedByLayerRank},
      {"inexact top candidate",
       {candidate("a", important, INEXACT), candidate("b", author, EXACT)},
       CascadeRankedSetLossClassV0::InexactTopCandidate},
      {"equal level and layer: specificity would decide",
       {candidate("a", {.specificity = {5, 0, 0}}, INEXACT), candidate("b", author, EXACT)},
       CascadeRankedSetLossClassV0::PrefixTie},
      {"equal prefix with exact top",
       {candidate("a", {.source_order = 9}, EXACT), candidate("b", author, INEXACT)},
       CascadeRankedSetLossClassV0::PrefixTie},
      {"only the top two count",
       {candidate("a", important, EXACT), candidate("b", layered, EXACT),
        candidate("c", layered, INEXACT)},
       CascadeRankedSetLossClassV0::DecidedByLevel},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(classify_cascade_ranked_set_loss(c.candidates), c.expected);
  }
}

// GoogleTest runs suites whose name ends in DeathTest before the others, so the child process is
// started before the concurrency test has created threads. The precondition fails alike for an
// exact-only list and for an empty one.
TEST(ClassifyRankedSetLossDeathTest, RequiresAnInexactCandidate) {
  const std::vector<CascadeDeclaration> exact{candidate("a", {}, EXACT)};
  EXPECT_DEATH(classify_cascade_ranked_set_loss(exact),
               "ranked-set loss classification requires an inexact declaration");
  EXPECT_DEATH(classify_cascade_ranked_set_loss({}),
               "ranked-set loss classification requires an inexact declaration");
}

}  // namespace
}  // namespace zavel_cascade::census
