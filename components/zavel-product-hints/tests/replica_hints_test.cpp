/*
 * Checks the replica hint functions on small hand-made ensembles whose overlaps can be worked out
 * on paper. The builders at the top make snapshots in which the replica indices fix the overlap of
 * a pair, and the tests follow the order of a diagnostics run: select pairs, rank them by
 * disagreement, bin and classify the overlaps, estimate a weight, pick the peak values. The last
 * test chains these steps under the default options. The tests share no mutable state, so they can
 * run in any order.
 */
#include "zavel-product-hints/src/replica_hints.hpp"

#include <gtest/gtest.h>

#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zavel_product_hints::replica_hints_test {

using zavel_cascade::model::CascadeDeclaration;
using zavel_cascade::model::CascadeOutcome;
using zavel_ensemble::overlap::ReplicaSiteOutcomeV0;

// Under this policy a winner counts as an outcome, while a site without declarations or with a
// ranked set projects to none and is not compared.
constexpr auto DEFINITE_ONLY = OutcomeProjectionPolicy::DefiniteOnly;

CascadeOutcome winner(std::string id) {
  return {CascadeOutcome::Winner{.winner = CascadeDeclaration{.id = std::move(id)}}};
}

// The property is the same for all sites, so the selector alone decides whether two replicas share
// a site.
ReplicaSiteOutcomeV0 site(std::string selector, CascadeOutcome outcome) {
  return {.key = {.selector = std::move(selector), .property = "color"},
          .outcome = std::move(outcome)};
}

// `count` replicas "r0", "r1", ...; replica k differs from the shared
// outcome on its first k of `sites` shared sites and holds k unshared sites
// of its own, so that the later replicas are the larger ones.
std::vector<ReplicaSnapshotV0> replicas(int count, int sites = 4) {
  std::vector<ReplicaSnapshotV0> snapshots;
  for (int k = 0; k < count; ++k) {
    ReplicaSnapshotV0 snapshot{.replica_id = "r" + std::to_string(k)};
    for (int s = 0; s < sites; ++s) {
      // For k = 2 the outcomes are own-2, own-2, shared, shared. The index in the winner's id
      // keeps two replicas from agreeing on a site that both changed, so a pair i < j agrees
      // exactly on the sites s >= j.
      snapshot.site_outcomes.push_back(site(".item-" + std::to_string(s),
                                            winner(s < k ? "own-" + std::to_string(k) : "shared")));
    }
    // The selector carries k, so no other replica has these sites. They enlarge the replica
    // without touching its overlaps, which count shared sites only: r1 holds five sites, yet
    // overlaps r0 at 3/4.
    for (int extra = 0; extra < k; ++extra) {
      snapshot.site_outcomes.push_back(
          site(".extra-" + std::to_string(k) + "-" + std::to_string(extra), winner("x")));
    }
    snapshots.push_back(std::move(snapshot));
  }
  return snapshots;
}

// Joins the two ids without a separator, which is unambiguous for the single-digit replicas used
// here: r0 and r4 give "r0r4". The record order is kept, so a comparison checks the ranking as
// well as the membership.
std::vector<std::string> pair_ids(const std::vector<ReplicaOverlapV0>& records) {
  std::vector<std::string> ids;
  for (const ReplicaOverlapV0& record : records) ids.push_back(record.replica_a + record.replica_b);
  return ids;
}

// Pins the walk (0, 1), (0, 2), ..., (1, 2), ... for the modes tried, with the limit cutting off
// its tail. Four replicas with a limit of 2 stop after (0, 2), and a limit above the pair count
// changes nothing.
TEST(ReplicaHintsPairs, SelectsPairsInIndexOrderWithinTheBudget) {
  struct Case {
    std::string name;
    int replica_count;
    PairSelectionV0 selection;
    std::vector<IndexPair> expected;
  };
  const std::vector<Case> cases = {
      {"two replicas", 2, {}, {{0, 1}}},
      {"one replica", 1, {}, {}},
      {"no replica", 0, {}, {}},
      // The largest replicas are 2 and 3; no reordering puts them first.
      {"most sites first, limit 2", 4, {PairSelectionMode::MostSitesFirst, 2}, {{0, 1}, {0, 2}}},
      {"hash order, limit 0", 4, {PairSelectionMode::HashOrder, 0}, {}},
      {"hash order, limit above the pair count",
       3,
       {PairSelectionMode::HashOrder, 9},
       {{0, 1}, {0, 2}, {1, 2}}},
      {"all pairs ignore the limit", 3, {PairSelectionMode::AllPairs, 1}, {{0, 1}, {0, 2}, {1, 2}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(
        selected_pair_indices(replicas(c.replica_count), c.selection.mode, c.selection.pair_limit),
        c.expected);
  }
}

TEST(ReplicaHintsTopPairs, GivesTheLowestOverlapsOfTheWalkedPairs) {
  EXPECT_EQ(pair_ids(top_disagreement_pairs(replicas(2), DEFINITE_ONLY, {})),
            (std::vector<std::string>{"r0r1"}));
  EXPECT_TRUE(top_disagreement_pairs(replicas(1), DEFINITE_ONLY, {}).empty());
  EXPECT_TRUE(top_disagreement_pairs(replicas(0), DEFINITE_ONLY, {}).empty());

  // Seven pairs of five replicas walked: (0, 1) … (0, 4), (1, 2) … (1, 4);
  // the overlap of (i, j) is (4 - j) / 4, so the unwalked (2, 4) and (3, 4)
  // would have come first.
  const std::vector<ReplicaOverlapV0> top =
      top_disagreement_pairs(replicas(5), DEFINITE_ONLY, {PairSelectionMode::MostSitesFirst, 7});
  // The walked overlaps are 0.75, 0.5, 0.25, 0, 0.5, 0.25, 0. Ranking them ascending, with ties in
  // walk order, and keeping five leaves out r1r2 at 0.5 and r0r1 at 0.75.
  EXPECT_EQ(pair_ids(top), (std::vector<std::string>{"r0r4", "r1r4", "r0r3", "r1r3", "r0r2"}));
  std::vector<double> overlaps;
  for (const ReplicaOverlapV0& record : top) overlaps.push_back(record.overlap);
  // Exact comparison of doubles holds because quarters have exact binary forms.
  EXPECT_EQ(overlaps, (std::vector<double>{0, 0, 0.25, 0.25, 0.5}));

  // Shared sites whose outcomes all project to none.
  const std::vector<ReplicaSnapshotV0> undecided = {
      {"a", {site(".x", CascadeOutcome{CascadeOutcome::NoDeclarations{}})}},
      {"b", {site(".x", CascadeOutcome{CascadeOutcome::RankedSet{}})}},
  };
  const std::vector<ReplicaOverlapV0> none = top_disagreement_pairs(undecided, DEFINITE_ONLY, {});
  ASSERT_EQ(none.size(), 1u);
  // The pair is still reported although nothing could be compared, and its overlap is 0 rather
  // than the 1 of full agreement.
  EXPECT_EQ(none[0].overlap, 0);
  EXPECT_EQ(none[0].compared_site_count, 0u);
  EXPECT_TRUE(none[0].attributions.empty());
}

TEST(ReplicaHintsShape, BinsAndClassifiesOverlaps) {
  std::vector<std::size_t> counts;
  // Out-of-range values land in the end bins: -0.3 joins 0.05 in the first, and 1.7 joins 1.0 in
  // the last. With ten bins 1.0 would scale to index 10, one past the end, so it too belongs to
  // bin 9.
  for (const HistogramBinV0& bin : histogram(std::vector{-0.3, 0.05, 1.0, 1.7}, 10)) {
    counts.push_back(bin.count);
  }
  EXPECT_EQ(counts, (std::vector<std::size_t>{2, 0, 0, 0, 0, 0, 0, 0, 0, 2}));

  struct Case {
    std::string name;
    std::vector<double> values;
    Modality modality;
  };
  const std::vector<Case> cases = {
      {"two values", {0.0, 1.0}, Modality::Undefined},
      {"ten values of 0.9", std::vector<double>(10, 0.9), Modality::SinglePeak},
      {"low and high", {0.1, 0.2, 0.95, 0.9}, Modality::TwoPeaks},
      {"no populated bin at or below 0.5", {0.5, 0.6, 0.8}, Modality::Smooth},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const double spread = variance(c.values, mean(c.values));
    // The count, histogram and spread must describe the same values, since the classifier gets
    // nothing else. Too few values win over shape: 0.0 and 1.0 lie at the extremes and are still
    // Undefined.
    EXPECT_EQ(classify_modality(c.values.size(), histogram(c.values, 10), spread), c.modality);
  }
}

TEST(ReplicaHintsParisiEstimate, IsTheSuppliedWeightOrTheFixedLocalOne) {
  struct Case {
    std::string name;
    Modality modality;
    std::optional<double> supplied;
    std::vector<double> values;
    ParisiEstimateV0 expected;
  };
  const std::vector<Case> cases = {
      {"equal values",
       Modality::TwoPeaks,
       std::nullopt,
       {0.3, 0.3, 0.3},
       {std::nullopt, WEIGHT_SOURCE_LOCAL}},
      {"spread, the largest clamped",
       Modality::TwoPeaks,
       std::nullopt,
       {0.1, 0.4, 1.3},
       {0.5, WEIGHT_SOURCE_LOCAL}},
      {"equal once clamped",
       Modality::TwoPeaks,
       std::nullopt,
       {1.2, 1.0, 3.0},
       {std::nullopt, WEIGHT_SOURCE_LOCAL}},
      {"fewer than 3 values",
       Modality::TwoPeaks,
       std::nullopt,
       {0.1, 0.9},
       {std::nullopt, WEIGHT_SOURCE_LOCAL}},
      {"supplied wins", Modality::Smooth, 0.125, {}, {0.125, WEIGHT_SOURCE_EXTERNAL}},
      {"another modality",
       Modality::SinglePeak,
       std::nullopt,
       {0.1, 0.4, 1.3},
       {std::nullopt, WEIGHT_SOURCE_UNAVAILABLE}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A supplied weight is taken whatever the modality and even without values. Otherwise TwoPeaks
    // gives the local source, with a weight only if at least three values still differ after
    // clamping: 0.1, 0.4, 1.3 do, while 1.2, 1.0, 3.0 all become 1.
    EXPECT_EQ(parisi_estimate(c.modality, c.supplied, c.values), c.expected);
  }
}

// The two extremes come back lowest first whatever the input order, and the 0.5 between them is
// dropped.
TEST(ReplicaHintsPeaks, GivesOneValueOrTheTwoExtremes) {
  EXPECT_EQ(peak_q_values(std::vector{0.4}), std::vector{0.4});
  EXPECT_EQ(peak_q_values(std::vector{0.2, 0.8, 0.5}), (std::vector{0.2, 0.8}));
  EXPECT_TRUE(peak_q_values({}).empty());
}

// The diagnostics' sequence under the default options, on replicas whose
// overlaps are 1, 0.75, 0.5 for pairs with r0 and so on.
TEST(ReplicaHintsDefaults, ServeTheDiagnosticsSequence) {
  const ReportOptionsV0 options;
  EXPECT_EQ(options.hypotheses,
            (std::vector<uint8_t>{HYPOTHESIS_DEGREE_ABOVE_MEDIAN, HYPOTHESIS_CONNECTED_COMPONENTS,
                                  HYPOTHESIS_TOP_LEVEL_DIRECTORY}));
  EXPECT_EQ(options.regime_override, SAMPLE_REGIME_AUTO);

  const std::vector<ReplicaSnapshotV0> snapshots = replicas(4);
  const std::vector<IndexPair> pairs = selected_pair_indices(snapshots, options.pair_selection.mode,
                                                             options.pair_selection.pair_limit);
  // Four replicas have 4 * 3 / 2 = 6 pairs, so the default limit must not cut any of them.
  ASSERT_EQ(pairs.size(), 6u);
  std::vector<double> overlaps;
  for (const auto& [i, j] : pairs) {
    overlaps.push_back(zavel_ensemble::overlap::compute_replica_overlap(
                           snapshots[i].replica_id, snapshots[j].replica_id,
                           snapshots[i].site_outcomes, snapshots[j].site_outcomes, DEFINITE_ONLY)
                           .overlap);
  }
  // In pair order (0, 1), (0, 2), (0, 3), (1, 2), (1, 3), (2, 3), the higher index j alone gives
  // the overlap (4 - j) / 4.
  EXPECT_EQ(overlaps, (std::vector<double>{0.75, 0.5, 0.25, 0.5, 0.25, 0.25}));
  const double average = mean(overlaps);
  // Unlike the quarters above, 2.5 / 6 has no exact binary form, so this comparison allows for
  // rounding.
  EXPECT_DOUBLE_EQ(average, 2.5 / 6);
  const double spread = variance(overlaps, average);
  const Modality modality = classify_modality(overlaps.size(), histogram(overlaps, 10), spread);
  // Bins 2, 5 and 7 hold three, two and one of the overlaps.
  EXPECT_EQ(modality, Modality::TwoPeaks);
  EXPECT_EQ(parisi_estimate(modality, std::nullopt, overlaps),
            (ParisiEstimateV0{0.5, WEIGHT_SOURCE_LOCAL}));
  EXPECT_EQ(peak_q_values(overlaps), (std::vector{0.25, 0.75}));
  // Five of the six pairs are kept; r0r1, the most alike at 0.75, is the one left out.
  EXPECT_EQ(pair_ids(top_disagreement_pairs(snapshots, DEFINITE_ONLY, options.pair_selection)),
            (std::vector<std::string>{"r0r3", "r1r3", "r2r3", "r0r2", "r1r2"}));
}

}  // namespace zavel_product_hints::replica_hints_test
