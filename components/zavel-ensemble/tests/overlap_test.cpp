/*
 * Checks how cascade outcomes become comparable strings, how two replicas are compared site by
 * site, and how the resulting overlaps are selected, ranked, summarised and written as JSON. Small
 * builders make outcomes and sites, and most tests run a table of named cases through one
 * function. The direct pair comparison is pinned down first by hand-worked cases, then serves as
 * the reference for the index that answers the same question for a list of snapshots. Later tests
 * feed overlap values into the histogram, modality and distribution functions. Two snapshot
 * fixtures are shared between tests, so changing one moves the expected numbers in several places.
 */
#include "zavel-ensemble/src/overlap.hpp"

#include "base/src/enum_text.hpp"
#include "base/src/fnv1a.hpp"
#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zavel_ensemble::overlap::overlap_test {

using zavel_cascade::model::CascadeDeclaration;
using zavel_cascade::model::CascadeOutcome;

constexpr auto DEFINITE_ONLY = OutcomeProjectionPolicy::DefiniteOnly;
constexpr auto DEFINITE_AND_RANKED = OutcomeProjectionPolicy::DefiniteAndRanked;
constexpr auto ALL_OUTCOMES = OutcomeProjectionPolicy::AllOutcomes;
// The index test loops over this list, so a policy missing here is not compared against the direct
// pair computation.
constexpr OutcomeProjectionPolicy POLICIES[] = {DEFINITE_ONLY, DEFINITE_AND_RANKED, ALL_OUTCOMES};

CascadeOutcome winner(std::string id) {
  return {CascadeOutcome::Winner{.winner = CascadeDeclaration{.id = std::move(id)}}};
}

// Candidates keep the order given, which lets a test pass the same ids in two orders. An empty
// list gives a ranked set without candidates, a different outcome from having no declarations.
CascadeOutcome ranked(const std::vector<std::string>& ids) {
  CascadeOutcome::RankedSet set;
  for (const std::string& id : ids) set.candidates.push_back(CascadeDeclaration{.id = id});
  return {set};
}

CascadeOutcome no_declarations() { return {CascadeOutcome::NoDeclarations{}}; }

// The property is fixed, so two sites built here share a key exactly when their selectors are
// equal.
ReplicaSiteOutcomeV0 site(std::string selector, CascadeOutcome outcome,
                          std::optional<std::string> detail = std::nullopt) {
  return {.key = {.selector = std::move(selector), .property = "color"},
          .detail = std::move(detail),
          .outcome = std::move(outcome)};
}

// The compact layout matters because the JSON tests compare the whole text, where any added
// whitespace would count as a difference.
template <class Record> std::string json_text(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// Reduces bins to their counts, in bin order, so a table row can state its expectation as plain
// integers; edges and fractions are checked apart from this.
std::vector<std::size_t> bin_counts(const std::vector<HistogramBinV0>& bins) {
  std::vector<std::size_t> counts;
  for (const HistogramBinV0& bin : bins) counts.push_back(bin.count);
  return counts;
}

TEST(ProjectOutcome, ProjectsEachKindUnderEachPolicy) {
  struct Case {
    std::string name;
    CascadeOutcome outcome;
    // An empty optional means the outcome has no projection under that policy and so takes no part
    // in a comparison. That differs from an empty ranked set, which still projects, to "ranked:".
    std::optional<std::string> definite_only;
    std::optional<std::string> definite_and_ranked;
    std::optional<std::string> all_outcomes;
  };
  // Bytewise order puts "B" (0x42) before "a" (0x61), and "a" before the longer "a|". Joining with
  // a bar then gives "B|a|a||b": the first of the two adjacent bars belongs to the id and the
  // second is the separator, since ids are not escaped.
  const std::vector<Case> cases = {
      {"winner", winner("d7"), "definite:d7", "definite:d7", "definite:d7"},
      {"ranked ids sorted bytewise", ranked({"b", "a|", "B", "a"}), std::nullopt, "ranked:B|a|a||b",
       "ranked:B|a|a||b"},
      {"ranked without candidates", ranked({}), std::nullopt, "ranked:", "ranked:"},
      {"no declarations", no_declarations(), std::nullopt, std::nullopt, "top"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(project_outcome(c.outcome, DEFINITE_ONLY), c.definite_only);
    EXPECT_EQ(project_outcome(c.outcome, DEFINITE_AND_RANKED), c.definite_and_ranked);
    EXPECT_EQ(project_outcome(c.outcome, ALL_OUTCOMES), c.all_outcomes);
  }
}

TEST(ComputeReplicaOverlap, ComparesSharedSitesThatBothProject) {
  // The expected overlap is agreeing divided by compared, and 0 when nothing could be compared. A
  // site counts as compared when both replicas list its key and both outcomes project under the
  // policy.
  struct Case {
    std::string name;
    std::vector<ReplicaSiteOutcomeV0> a;
    std::vector<ReplicaSiteOutcomeV0> b;
    OutcomeProjectionPolicy policy;
    uint64_t compared;
    uint64_t agreeing;
    double overlap;
    std::vector<std::string> disagreeing_selectors;
  };
  // For repeated keys the later entry wins before projection is considered. In the twice-listed
  // case, ".a" ends as "new" on both sides and ".b" as "1" on both, giving 2 of 2. In the case
  // after it, the later ranked outcome does not project under the definite-only policy, and the
  // earlier winner is not brought back, so nothing is compared.
  const std::vector<Case> cases = {
      {"no shared key",
       {site(".a", winner("1"))},
       {site(".b", winner("1"))},
       ALL_OUTCOMES,
       0,
       0,
       0,
       {}},
      {"ranked in the first replica, definite only",
       {site(".a", ranked({"1"})), site(".b", winner("2"))},
       {site(".a", winner("1")), site(".b", winner("2"))},
       DEFINITE_ONLY,
       1,
       1,
       1,
       {}},
      {"ranked in the second replica, definite only",
       {site(".a", winner("1"))},
       {site(".a", ranked({"1"}))},
       DEFINITE_ONLY,
       0,
       0,
       0,
       {}},
      {"ranked in different orders agree",
       {site(".a", ranked({"x", "y", "z"}))},
       {site(".a", ranked({"z", "x", "y"}))},
       DEFINITE_AND_RANKED,
       1,
       1,
       1,
       {}},
      {"ranked against definite differ",
       {site(".a", ranked({"1"}))},
       {site(".a", winner("1"))},
       ALL_OUTCOMES,
       1,
       0,
       0,
       {".a"}},
      {"no declarations compare only under all outcomes",
       {site(".a", no_declarations()), site(".b", winner("1"))},
       {site(".a", no_declarations()), site(".b", winner("2"))},
       ALL_OUTCOMES,
       2,
       1,
       0.5,
       {".b"}},
      {"a key listed twice keeps its later outcome, in either replica",
       {site(".a", winner("old")), site(".b", winner("1")), site(".a", winner("new"))},
       {site(".b", winner("2")), site(".a", winner("new")), site(".b", winner("1"))},
       DEFINITE_ONLY,
       2,
       2,
       1,
       {}},
      {"a later outcome that does not project removes the site",
       {site(".a", winner("1")), site(".a", ranked({"1"}))},
       {site(".a", winner("1"))},
       DEFINITE_ONLY,
       0,
       0,
       0,
       {}},
      {"attributions in key order, not list order",
       {site(".c", winner("1")), site(".a", winner("1")), site(".b", winner("1"))},
       {site(".b", winner("2")), site(".c", winner("2")), site(".a", winner("1"))},
       DEFINITE_ONLY,
       3,
       1,
       1.0 / 3.0,
       {".b", ".c"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const ReplicaOverlapV0 result = compute_replica_overlap("A", "B", c.a, c.b, c.policy);
    EXPECT_EQ(result.replica_a, "A");
    EXPECT_EQ(result.replica_b, "B");
    EXPECT_EQ(result.compared_site_count, c.compared);
    EXPECT_EQ(result.agreeing_site_count, c.agreeing);
    // Exact equality works even for one third, because a single division of 1 by 3 rounds to the
    // same double on both sides.
    EXPECT_EQ(result.overlap, c.overlap);
    EXPECT_EQ(result.projection_policy, c.policy);
    // Collecting the selectors in the order received also tests the sorting of attributions: ".c"
    // is listed first in one replica, yet ".b" must come out ahead of it.
    std::vector<std::string> selectors;
    for (const OverlapAttributionV0& attribution : result.attributions) {
      selectors.push_back(attribution.selector);
    }
    EXPECT_EQ(selectors, c.disagreeing_selectors);
  }
}

TEST(ComputeReplicaOverlap, AttributesADisagreementWithBothProjectionsAndDetails) {
  const std::vector<ReplicaSiteOutcomeV0> a = {site(".x", winner("1"), "in a")};
  const std::vector<ReplicaSiteOutcomeV0> b = {site(".x", ranked({"3", "2"}))};
  // This policy is needed for the ranked side to project; under the definite-only one the site
  // would be skipped and leave no attribution. The candidates "3", "2" appear sorted in the
  // projection, and the detail that was not given stays empty instead of becoming an empty string.
  const ReplicaOverlapV0 result = compute_replica_overlap("A", "B", a, b, DEFINITE_AND_RANKED);
  const std::vector<OverlapAttributionV0> expected = {{.selector = ".x",
                                                       .property = "color",
                                                       .projection_a = "definite:1",
                                                       .projection_b = "ranked:2|3",
                                                       .detail_a = "in a",
                                                       .detail_b = std::nullopt}};
  EXPECT_EQ(result.attributions, expected);
}

// Snapshots with repeated keys, keys only some share, keys that differ only
// in their property, and each outcome kind, so that every policy compares
// a different set of sites.
std::vector<ReplicaSnapshotV0> varied_snapshots() {
  // Takes the property as well, unlike the simpler site builder, because ".item-1" must appear
  // under both "color" and "margin" as two separate keys.
  const auto keyed = [](std::string selector, std::string property, CascadeOutcome outcome,
                        std::optional<std::string> detail = std::nullopt) {
    return ReplicaSiteOutcomeV0{.key = {std::move(selector), std::move(property)},
                                .detail = std::move(detail),
                                .outcome = std::move(outcome)};
  };
  // In "r0" the key ".item-1" with "color" appears twice, so its outcome is "b" with detail
  // "second". "r2" repeats ".item-2" with a winner followed by a ranked set, so under the
  // definite-only policy that site drops out. "r3" has no sites, which makes every pair with it
  // compare nothing.
  return {
      {"r0",
       {keyed(".item-1", "color", winner("a")), keyed(".item-2", "color", ranked({"p", "q"})),
        keyed(".item-1", "margin", winner("m")), keyed(".item-3", "color", no_declarations()),
        keyed(".item-1", "color", winner("b"), "second"), keyed(".only-0", "color", winner("z"))}},
      {"r1",
       {keyed(".item-3", "color", no_declarations(), "top"),
        keyed(".item-2", "color", ranked({"q", "p"})), keyed(".item-1", "color", winner("b")),
        keyed(".item-1", "margin", ranked({"m"}))}},
      {"r2",
       {keyed(".item-1", "margin", winner("m")), keyed(".item-2", "color", winner("p")),
        keyed(".item-1", "color", winner("c"), "c"), keyed(".item-3", "color", winner("t")),
        keyed(".item-2", "color", ranked({"p"}))}},
      {"r3", {}},
      {"r4",
       {keyed(".item-3", "color", winner("t")), keyed(".item-2", "color", no_declarations()),
        keyed(".item-1", "color", winner("a")), keyed(".item-1", "color", winner("b"))}},
  };
}

// The direct function rebuilds each answer from the raw site lists, so it acts as the reference
// for the index. A change to key handling or projection has to reach both, or this test fails.
TEST(ReplicaOverlapIndex, AgreesWithThePairOverlapOnEveryPairUnderEveryPolicy) {
  const std::vector<ReplicaSnapshotV0> snapshots = varied_snapshots();
  for (const OutcomeProjectionPolicy policy : POLICIES) {
    const ReplicaOverlapIndex index(snapshots, policy);
    for (std::size_t i = 0; i < snapshots.size(); ++i) {
      // Starting from 0 rather than i + 1 covers a replica against itself and both orders of a
      // pair. Swapping the two must swap the ids, projections and details of the A and B sides.
      for (std::size_t j = 0; j < snapshots.size(); ++j) {
        SCOPED_TRACE(std::string(base::enum_text(policy)) + " " + std::to_string(i) + "-" +
                     std::to_string(j));
        const ReplicaOverlapV0 expected =
            compute_replica_overlap(snapshots[i].replica_id, snapshots[j].replica_id,
                                    snapshots[i].site_outcomes, snapshots[j].site_outcomes, policy);
        // Compares the full record, attributions and details included; the next check covers the
        // method that returns just the number.
        EXPECT_EQ(index.overlap_record(i, j), expected);
        EXPECT_EQ(index.overlap(i, j), expected.overlap);
      }
    }
  }
  // The fixture does exercise disagreements and partial comparisons.
  const ReplicaOverlapV0 sample = ReplicaOverlapIndex(snapshots, ALL_OUTCOMES).overlap_record(0, 2);
  // Between "r0" and "r2", ".item-1" differs on "color" (b against c) and agrees on "margin" (m).
  // ".item-2" differs because "ranked:p|q" is not "ranked:p", and ".item-3" because "top" is not
  // "definite:t". ".only-0" is not shared, which leaves 4 compared and 1 agreeing.
  EXPECT_EQ(sample.compared_site_count, 4u);
  EXPECT_EQ(sample.agreeing_site_count, 1u);
}

// The snapshots hold 1, 3, 2 and 2 sites, chosen so that pair sums tie and the tie-break by joined
// ids becomes visible.
TEST(SelectedPairIndices, OrdersAndLimitsPairsByMode) {
  const std::vector<ReplicaSnapshotV0> snapshots = {
      {"a", {site(".1", winner("1"))}},
      {"b", {site(".1", winner("1")), site(".2", winner("1")), site(".3", winner("1"))}},
      {"c", {site(".1", winner("1")), site(".2", winner("1"))}},
      {"d", {site(".1", winner("1")), site(".2", winner("1"))}},
  };
  // Four snapshots give six pairs, each with the smaller index first, ordered by first index and
  // then by second.
  const std::vector<IndexPair> index_order = {{0, 1}, {0, 2}, {0, 3}, {1, 2}, {1, 3}, {2, 3}};
  // Sums 5, 5, 4, 4, 3, 3; ties by "b|c" < "b|d", "a|b" < "c|d", "a|c" < "a|d".
  const std::vector<IndexPair> most_sites = {{1, 2}, {1, 3}, {0, 1}, {2, 3}, {0, 2}, {0, 3}};
  struct Case {
    std::string name;
    PairSelectionV0 selection;
    std::vector<IndexPair> expected;
  };
  // The limit cuts the list in two of the modes, where 0 means no pairs and a limit above six
  // returns all six. The other two modes return the full index order whatever the limit says.
  const std::vector<Case> cases = {
      {"all pairs ignore the limit", {PairSelectionMode::AllPairs, 1}, index_order},
      {"exhaustive ignores the limit", {PairSelectionMode::Exhaustive, 2}, index_order},
      {"hash order with limit 0", {PairSelectionMode::HashOrder, 0}, {}},
      {"most sites first with limit 0", {PairSelectionMode::MostSitesFirst, 0}, {}},
      {"most sites first above the pair count",
       {PairSelectionMode::MostSitesFirst, 100},
       most_sites},
      {"most sites first limited",
       {PairSelectionMode::MostSitesFirst, 3},
       {most_sites.begin(), most_sites.begin() + 3}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(selected_pair_indices(snapshots, c.selection), c.expected);
  }

  // Recomputes the sort key from the two ids joined by a bar, so the test can check the order
  // without hard-coding hash values. Changing the separator or the order of the ids in the key
  // would change which pairs a limited selection keeps.
  const auto hash_of = [&](IndexPair pair) {
    base::Fnv1a64 hash;
    hash.add(snapshots[pair.first].replica_id + "|" + snapshots[pair.second].replica_id);
    return hash.state;
  };
  // A limit of 100 exceeds the six pairs, so this is the complete hash order that the limited call
  // below is measured against.
  const std::vector<IndexPair> by_hash =
      selected_pair_indices(snapshots, {PairSelectionMode::HashOrder, 100});
  // Has to stop the test on failure: a shortened list could still be sorted, and the prefix taken
  // below needs at least two elements.
  ASSERT_EQ(by_hash.size(), index_order.size());
  EXPECT_TRUE(std::is_sorted(by_hash.begin(), by_hash.end(),
                             [&](IndexPair a, IndexPair b) { return hash_of(a) < hash_of(b); }));
  // A smaller limit must yield a prefix of the full order, not a different choice of pairs.
  EXPECT_EQ(selected_pair_indices(snapshots, {PairSelectionMode::HashOrder, 2}),
            std::vector<IndexPair>(by_hash.begin(), by_hash.begin() + 2));
  // One snapshot has no partner, so there are no pairs to select.
  EXPECT_TRUE(selected_pair_indices({snapshots.begin(), 1}, {}).empty());
}

// Seven snapshots where replica "r<k>" disagrees with every other on k of
// six shared sites, listed in a shuffled id order.
std::vector<ReplicaSnapshotV0> disagreeing_snapshots() {
  std::vector<ReplicaSnapshotV0> snapshots;
  // This order fixes the indices that later expectations rely on: "r3" is 0, "r0" 1, "r6" 2, "r1"
  // 3, "r5" 4, "r2" 5 and "r4" 6. In a pair, replica A is the one with the lower index, not the
  // lower id.
  for (const int k : {3, 0, 6, 1, 5, 2, 4}) {
    ReplicaSnapshotV0 snapshot{.replica_id = "r" + std::to_string(k)};
    for (int s = 0; s < 6; ++s) {
      // Two replicas agree on the sites numbered at or above the larger of their two k values. For
      // "r3" and "r5" that is site 5 alone, an overlap of 1/6; for "r3" and "r0" it is sites 3 to
      // 5, or 0.5. "r6" agrees with no other replica.
      const std::string id = s < k ? "own-" + std::to_string(k) : "shared";
      snapshot.site_outcomes.push_back(site(".item-" + std::to_string(s), winner(id)));
    }
    snapshots.push_back(std::move(snapshot));
  }
  return snapshots;
}

TEST(TopDisagreementPairs, KeepsTheFiveLowestOverlapsTiesByReplicaIds) {
  // Seven snapshots make 21 pairs, well above the five that are kept, and equal overlaps leave the
  // ids as the sole ordering rule.
  std::vector<ReplicaSnapshotV0> same(7);
  for (std::size_t at = 0; at < same.size(); ++at) {
    // Ids run downwards while indices run upwards, so an ordering by index would start with "s6s5"
    // and be told apart from the expected ordering by id.
    same[at] = {"s" + std::to_string(6 - at), {site(".a", winner("1"))}};
  }
  const auto ids_of = [](const std::vector<ReplicaOverlapV0>& records) {
    std::vector<std::string> ids;
    for (const ReplicaOverlapV0& record : records)
      ids.push_back(record.replica_a + record.replica_b);
    return ids;
  };
  // Every pair overlaps 1; the pairs are (earlier index, later index), so
  // replica A holds the larger number.
  EXPECT_EQ(ids_of(top_disagreement_pairs(same, DEFINITE_ONLY, {})),
            (std::vector<std::string>{"s1s0", "s2s0", "s2s1", "s3s0", "s3s1"}));

  // "r6" sits at index 2, so it is replica B against "r3" and "r0" and replica A against the
  // remaining four. Sorted by ids, the sixth tied pair, "r6r5", falls just past the cut.
  const std::vector<ReplicaOverlapV0> top =
      top_disagreement_pairs(disagreeing_snapshots(), DEFINITE_ONLY, {});
  // Against r6 every site differs; its six pairs tie at 0 and sort by
  // replica A's id, then B's.
  EXPECT_EQ(ids_of(top), (std::vector<std::string>{"r0r6", "r3r6", "r6r1", "r6r2", "r6r4"}));
  for (const ReplicaOverlapV0& record : top) {
    SCOPED_TRACE(record.replica_a + record.replica_b);
    EXPECT_EQ(record.overlap, 0);
    // With no agreement at all, the returned record must carry one attribution for each of the six
    // sites.
    EXPECT_EQ(record.attributions.size(), 6u);
  }
}

// Here the selection supplies a budget, not an order. The first pairs in index order are examined
// up to that number, and the results are then sorted by overlap with ties broken by ids.
TEST(TopDisagreementPairs, WalksPairsInIndexOrderWithinTheBudget) {
  const std::vector<ReplicaSnapshotV0> snapshots = disagreeing_snapshots();
  const auto pairs_of = [](const std::vector<ReplicaOverlapV0>& records) {
    std::vector<std::string> ids;
    for (const ReplicaOverlapV0& record : records)
      ids.push_back(record.replica_a + record.replica_b);
    return ids;
  };
  struct Case {
    std::string name;
    PairSelectionV0 selection;
    std::vector<std::string> expected;
  };
  // With a budget of 2 the walk sees (0, 1) and (0, 2), which are "r3r0" at 0.5 and "r3r6" at 0,
  // and the lower overlap comes first. All snapshots have six sites, so a most-sites order would
  // tie throughout and begin with "r0" pairs, which do not appear in these results.
  const std::vector<Case> cases = {
      // r3 with r0 (overlap 0.5), r6 (0), r1 (0.5), r5 (1/6), r2 (0.5): the
      // first five index pairs, never the most-sites order.
      {"most sites first, budget 5",
       {PairSelectionMode::MostSitesFirst, 5},
       {"r3r6", "r3r5", "r3r0", "r3r1", "r3r2"}},
      {"hash order, budget 2", {PairSelectionMode::HashOrder, 2}, {"r3r6", "r3r0"}},
      {"hash order, budget 0", {PairSelectionMode::HashOrder, 0}, {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(pairs_of(top_disagreement_pairs(snapshots, DEFINITE_ONLY, c.selection)), c.expected);
  }
  EXPECT_TRUE(top_disagreement_pairs({snapshots.begin(), 1}, DEFINITE_ONLY, {}).empty());
}

TEST(Histogram, BinsClampedValuesWithTheLastBinClosed) {
  struct Case {
    std::string name;
    std::vector<double> values;
    std::vector<std::size_t> counts;
  };
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double infinity = std::numeric_limits<double>::infinity();
  // A value on an inner edge belongs to the bin that starts there, so 0.1 counts in bin 1 and 0.7
  // in bin 7. Values outside 0 to 1 go to the nearest end bin instead of being dropped. NaN of
  // either sign lands in bin 0 together with negative infinity, so the counts still add up to the
  // number of values.
  const std::vector<Case> cases = {
      {"1.0 in bin 9, 0.5 in bin 5", {1.0, 0.5}, {0, 0, 0, 0, 0, 1, 0, 0, 0, 1}},
      {"below 0 and above 1 clamp", {-0.3, 0.05, 1.0, 1.7}, {2, 0, 0, 0, 0, 0, 0, 0, 0, 2}},
      {"NaN and infinities", {nan, -nan, -infinity, infinity}, {3, 0, 0, 0, 0, 0, 0, 0, 0, 1}},
      {"bin edges", {0.0, 0.1, 0.7, 0.99}, {1, 1, 0, 0, 0, 0, 0, 1, 0, 1}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<HistogramBinV0> bins = histogram(c.values, 10);
    EXPECT_EQ(bin_counts(bins), c.counts);
    for (std::size_t at = 0; at < bins.size(); ++at) {
      // Edges must come from one division each. Adding 0.1 repeatedly would drift, reaching
      // 0.30000000000000004 where 3 / 10 gives 0.3, and fail this exact comparison.
      EXPECT_EQ(bins[at].lower, static_cast<double>(at) / 10);
      EXPECT_EQ(bins[at].upper, static_cast<double>(at + 1) / 10);
      EXPECT_EQ(bins[at].fraction, static_cast<double>(c.counts[at]) / c.values.size());
    }
  }
  // Without values the bins still exist and their fractions are 0, not the NaN that dividing zero
  // by zero would give.
  EXPECT_EQ(histogram({}, 4),
            (std::vector<HistogramBinV0>{
                {0, 0.25, 0, 0}, {0.25, 0.5, 0, 0}, {0.5, 0.75, 0, 0}, {0.75, 1, 0, 0}}));
  // Asking for zero bins returns an empty list even though there is a value to place.
  EXPECT_TRUE(histogram(std::vector<double>{0.5}, 0).empty());
}

TEST(DistributionFromOverlaps, SummarisesShapeAndLowOverlapWeight) {
  struct Case {
    std::string name;
    std::vector<double> overlaps;
    // When present, this weight is reported as it is and takes precedence over the local estimate,
    // whatever the modality.
    std::optional<double> external_weight;
    double mean;
    double variance;
    Modality modality;
    uint8_t weight_source;
    std::optional<double> weight;
    // Holds the smallest and largest overlap, or a single value when they coincide, as for three
    // overlaps of 0.8.
    std::vector<double> extremes;
    std::string message;
  };
  // Variance divides by the number of values: 0 and 1 give 0.25, where dividing by one less would
  // give 0.5. With no external weight, just the two-peak case gets a local one, 0.5 for two low
  // and two high values. An external weight changes the message for two peaks, while the undefined
  // case keeps its usual text.
  const std::vector<Case> cases = {
      {"no overlaps",
       {},
       std::nullopt,
       0,
       0,
       Modality::Undefined,
       WEIGHT_SOURCE_UNAVAILABLE,
       std::nullopt,
       {},
       "Fewer than 3 replica pairs available; modality undefined"},
      {"two overlaps",
       {0.0, 1.0},
       std::nullopt,
       0.5,
       0.25,
       Modality::Undefined,
       WEIGHT_SOURCE_UNAVAILABLE,
       std::nullopt,
       {0.0, 1.0},
       "Fewer than 3 replica pairs available; modality undefined"},
      {"two peaks",
       {0.1, 0.1, 0.9, 0.9},
       std::nullopt,
       0.5,
       0.16,
       Modality::TwoPeaks,
       WEIGHT_SOURCE_LOCAL,
       0.5,
       {0.1, 0.9},
       "Two peaks in P(q) histogram; local two-component EM estimates the low-overlap mixture "
       "weight"},
      {"all equal",
       {0.8, 0.8, 0.8},
       std::nullopt,
       0.8,
       0,
       Modality::SinglePeak,
       WEIGHT_SOURCE_UNAVAILABLE,
       std::nullopt,
       {0.8},
       "Single peak in P(q) histogram; replica-symmetric descriptive shape"},
      {"smooth",
       {0.5, 0.6, 0.8},
       std::nullopt,
       1.9 / 3,
       0.015555555555555553,
       Modality::Smooth,
       WEIGHT_SOURCE_UNAVAILABLE,
       std::nullopt,
       {0.5, 0.8},
       "Smooth P(q) histogram; peak detection fails the bimodal threshold"},
      {"an external weight wins over two peaks",
       {0.1, 0.1, 0.9, 0.9},
       0.25,
       0.5,
       0.16,
       Modality::TwoPeaks,
       WEIGHT_SOURCE_EXTERNAL,
       0.25,
       {0.1, 0.9},
       "Two peaks in P(q) with M4-alpha spin-glass Parisi estimate attached"},
      {"an external weight counts whatever the modality",
       {0.3},
       0.7,
       0.3,
       0,
       Modality::Undefined,
       WEIGHT_SOURCE_EXTERNAL,
       0.7,
       {0.3},
       "Fewer than 3 replica pairs available; modality undefined"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The replica count of 9 is unrelated to the number of overlaps, which shows it is passed
    // through and not derived.
    const ReplicaOverlapDistributionV0 distribution =
        distribution_from_overlaps("/ws", 9, DEFINITE_AND_RANKED, c.overlaps, c.external_weight);
    EXPECT_EQ(distribution.workspace_root, "/ws");
    EXPECT_EQ(distribution.replica_count, 9u);
    EXPECT_EQ(distribution.overlap_count, c.overlaps.size());
    EXPECT_EQ(distribution.bin_count, 10u);
    EXPECT_EQ(distribution.bins.size(), 10u);
    EXPECT_EQ(distribution.projection_policy, DEFINITE_AND_RANKED);
    EXPECT_DOUBLE_EQ(distribution.mean, c.mean);
    // An absolute tolerance is used because some expected variances are 0. A comparison scaled to
    // the size of the expected value would reject even the tiniest rounding residue there.
    EXPECT_NEAR(distribution.variance, c.variance, 1e-15);
    EXPECT_EQ(distribution.modality, c.modality);
    EXPECT_EQ(distribution.weight_source, c.weight_source);
    // Stops the test on a mismatch, since the optional is dereferenced below whenever a weight is
    // expected.
    ASSERT_EQ(distribution.low_overlap_weight.has_value(), c.weight.has_value());
    if (c.weight) {
      EXPECT_NEAR(*distribution.low_overlap_weight, *c.weight, 1e-12);
    }
    EXPECT_EQ(distribution.extremes, c.extremes);
    EXPECT_EQ(distribution.message, c.message);
  }
}

TEST(DistributionFromOverlaps, EstimatesTheLowComponentOfAnUnevenMixture) {
  // Three of five overlaps sit low: the weight leans to the low component,
  // and coinciding clamped extremes leave no weight.
  const ReplicaOverlapDistributionV0 uneven =
      distribution_from_overlaps("", 0, DEFINITE_ONLY, std::vector{0.1, 0.15, 0.1, 0.9, 0.95}, {});
  ASSERT_EQ(uneven.modality, Modality::TwoPeaks);
  ASSERT_TRUE(uneven.low_overlap_weight);
  // Three of five values are low, hence 0.6. The tolerance is wider than in the table above
  // because the values within each group differ and the weight comes from an iterative estimate.
  EXPECT_NEAR(*uneven.low_overlap_weight, 0.6, 1e-3);
}

TEST(ClassifyModality, NeedsAPopulatedBinOnEachSide) {
  struct Case {
    std::string name;
    std::vector<double> values;
    Modality modality;
  };
  // A low bin must end at or below 0.5 and a high bin must start at or above 0.7. The value 0.5
  // falls in bin 5, which ends at 0.6, so it does not count as low; 0.69 falls in bin 6 and does
  // not count as high. Fewer than three values are undefined however far apart they lie.
  const std::vector<Case> cases = {
      {"two values, far apart", {0.0, 1.0}, Modality::Undefined},
      {"ten equal values", std::vector<double>(10, 0.9), Modality::SinglePeak},
      {"low and high", {0.1, 0.2, 0.95, 0.9}, Modality::TwoPeaks},
      {"nothing at or below 0.5", {0.5, 0.6, 0.8}, Modality::Smooth},
      {"nothing at or above 0.7", {0.0, 0.3, 0.69}, Modality::Smooth},
      {"bin 4 ends at 0.5, bin 7 starts at 0.7", {0.45, 0.7, 0.7}, Modality::TwoPeaks},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // The variance is passed separately because bins alone cannot tell equal values from merely
    // close ones that share a bin.
    const double spread = variance(c.values, mean(c.values));
    EXPECT_EQ(classify_modality(c.values.size(), histogram(c.values, 10), spread), c.modality);
  }
}

TEST(ExtremeValues, GivesTheSmallestAndLargestInTheTotalOrder) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    std::string name;
    std::vector<double> values;
    std::vector<double> expected;
  };
  // The two ends merge when their gap is strictly below epsilon. The double after 0.5 is half an
  // epsilon away, so one value remains, while 1 and 1 plus epsilon are exactly epsilon apart and
  // both stay. Between the two zeros the gap is 0, and the one kept is the smaller in the total
  // order, negative zero.
  const std::vector<Case> cases = {
      {"none", {}, {}},
      {"one", {0.4}, {0.4}},
      {"closer than epsilon", {0.5, std::nextafter(0.5, 1.0), 0.5}, {0.5}},
      {"apart by epsilon",
       {1.0 + std::numeric_limits<double>::epsilon(), 1.0},
       {1.0, 1.0 + std::numeric_limits<double>::epsilon()}},
      {"apart", {0.2, 0.8, 0.5}, {0.2, 0.8}},
      {"negative zero before zero", {0.0, -0.0}, {-0.0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const std::vector<double> extremes = extreme_values(c.values);
    ASSERT_EQ(extremes.size(), c.expected.size());
    for (std::size_t at = 0; at < extremes.size(); ++at) {
      // Ordinary equality treats -0.0 and 0.0 as the same, so it could not show which zero was
      // returned.
      EXPECT_EQ(std::strong_order(extremes[at], c.expected[at]), std::strong_ordering::equal);
    }
  }
  // The total order places negative NaN before all numbers and positive NaN after them, so both
  // become extremes and are not merged. They are checked by sign bit because NaN compares unequal
  // to itself.
  const std::vector<double> with_nan = extreme_values(std::vector{0.3, nan, -nan, 0.6});
  ASSERT_EQ(with_nan.size(), 2u);
  EXPECT_TRUE(std::isnan(with_nan[0]) && std::signbit(with_nan[0]));
  EXPECT_TRUE(std::isnan(with_nan[1]) && !std::signbit(with_nan[1]));
}

TEST(OverlapJson, WritesEveryKeyInOrderWithNullForAbsent) {
  ReplicaOverlapDistributionV0 distribution =
      distribution_from_overlaps("/ws", 2, ALL_OUTCOMES, std::vector{1.0}, std::nullopt);
  // Keeps the expected text short. The bin count is a field of its own and stays 10, and the one
  // overlap of 1 was counted in the last bin, so the remaining first bin shows a count of 0.
  distribution.bins.resize(1);
  // JSON has no NaN, so a mean that is not a number must be written as null, just like the absent
  // weight.
  distribution.mean = std::numeric_limits<double>::quiet_NaN();
  EXPECT_EQ(json_text(distribution),
            R"({"schemaVersion":"0","product":"zavel-ensemble.replica-overlap-distribution",)"
            R"("layerMarker":"replica-ensemble","featureGate":"replica-ensemble",)"
            R"("lowOverlapWeight":null,"workspaceRoot":"/ws","bins":[{"schemaVersion":"0",)"
            R"("product":"zavel-ensemble.histogram-bin","layerMarker":"replica-ensemble",)"
            R"("featureGate":"replica-ensemble","lower":0,"upper":0.1,"count":0,"fraction":0}],)"
            R"("extremes":[1],"message":"Fewer than 3 replica pairs available; modality )"
            R"(undefined","replicaCount":2,"overlapCount":1,"binCount":10,"mean":null,)"
            R"("variance":0,"projectionPolicy":"allOutcomes","weightSource":2,)"
            R"("modality":"undefined"})");

  const std::vector<ReplicaSiteOutcomeV0> a = {site(".x", winner("1"), "here")};
  const std::vector<ReplicaSiteOutcomeV0> b = {site(".x", winner("2"))};
  EXPECT_EQ(json_text(compute_replica_overlap("A", "B", a, b, DEFINITE_ONLY)),
            R"({"schemaVersion":"0","product":"zavel-ensemble.replica-overlap",)"
            R"("layerMarker":"replica-ensemble","featureGate":"replica-ensemble",)"
            R"("replicaA":"A","replicaB":"B","attributions":[{"schemaVersion":"0",)"
            R"("product":"zavel-ensemble.overlap-attribution","layerMarker":"replica-ensemble",)"
            R"("featureGate":"replica-ensemble","selector":".x","property":"color",)"
            R"("projectionA":"definite:1","projectionB":"definite:2","detailA":"here",)"
            R"("detailB":null}],"unit":"unitless","comparedSiteCount":1,"agreeingSiteCount":0,)"
            R"("overlap":0,"projectionPolicy":"definiteOnly"})");

  // The site carries a winner, but the expected text has just its key and detail: the outcome is
  // not written.
  const ReplicaSnapshotV0 snapshot{"r", a};
  EXPECT_EQ(
      json_text(snapshot),
      R"({"schemaVersion":"0","product":"zavel-ensemble.replica-snapshot",)"
      R"("layerMarker":"replica-ensemble","featureGate":"replica-ensemble","replicaId":"r",)"
      R"("siteOutcomes":[{"schemaVersion":"0","product":"zavel-ensemble.replica-site-outcome",)"
      R"("layerMarker":"replica-ensemble","featureGate":"replica-ensemble","key":{)"
      R"("schemaVersion":"0","product":"zavel-ensemble.cascade-site-key",)"
      R"("layerMarker":"replica-ensemble","featureGate":"replica-ensemble",)"
      R"("selector":".x","property":"color"},"detail":"here"}]})");
}

TEST(OverlapJson, IsTheSameForTheSameInputAndForReorderedSites) {
  std::vector<ReplicaSnapshotV0> snapshots = disagreeing_snapshots();
  // Joins the distribution and the top disagreements into one text, so a change in numbers,
  // ordering or attributions anywhere along the way shows up in a single comparison.
  const auto written = [](const std::vector<ReplicaSnapshotV0>& input) {
    std::string text;
    const ReplicaOverlapIndex index(input, ALL_OUTCOMES);
    std::vector<double> overlaps;
    for (const IndexPair& pair : selected_pair_indices(input, {})) {
      overlaps.push_back(index.overlap(pair.first, pair.second));
    }
    text += json_text(distribution_from_overlaps("/ws", input.size(), ALL_OUTCOMES, overlaps, {}));
    for (const ReplicaOverlapV0& record : top_disagreement_pairs(input, ALL_OUTCOMES, {})) {
      text += json_text(record);
    }
    return text;
  };
  const std::string first = written(snapshots);
  EXPECT_EQ(written(snapshots), first);
  // Keys are unique within each snapshot, so the order of its sites is free.
  for (ReplicaSnapshotV0& snapshot : snapshots) {
    // Where a key repeats, the last entry wins, so reversing such a list could change the result.
    // The snapshots themselves keep their order, since that decides which replica is A and which
    // is B.
    std::reverse(snapshot.site_outcomes.begin(), snapshot.site_outcomes.end());
  }
  EXPECT_EQ(written(snapshots), first);
}

}  // namespace zavel_ensemble::overlap::overlap_test
