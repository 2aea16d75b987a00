/*
 * Checks how a module graph is split into blocks, how each split is scored as a block model, and
 * how the winning score joins replica overlaps in a consistency report. Small builders turn
 * literals into graphs, labels and snapshots, which go through one helper for detectability and
 * one for the report. The early tests pin the building blocks (canonical pairs, root finding,
 * partitions, edge probabilities, log-likelihood) that the later ones rely on when they compare
 * whole results. Expected numbers are worked out by hand from module pairs. The last part compares
 * compact JSON text byte for byte, so key order and number format count as behavior there.
 */
#include "zavel-ensemble/src/sbm.hpp"

#include "json_writer/src/json_writer.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

namespace zavel_ensemble::sbm::sbm_test {

using Kind = PartitionHypothesisKind;
using overlap::Modality;
using overlap::OutcomeProjectionPolicy;
using overlap::PairSelectionMode;
using overlap::ReplicaSnapshotV0;
using types::ReportOptionsV0;
using zavel_cascade::model::CascadeDeclaration;
using zavel_cascade::model::CascadeOutcome;
using Edges = std::vector<std::pair<std::string, std::string>>;

// Edges are stored just as given, with self-loops, repeats and unlisted ends left in, so the code
// under test has to deal with them. The root "/ws" is the same one that detect and report pass.
ModuleGraphV0 graph(std::vector<std::string> modules, const Edges& edges) {
  ModuleGraphV0 graph{.workspace_root = "/ws", .modules = std::move(modules), .edges = {}};
  for (const auto& [from, to] : edges) {
    graph.edges.push_back({.from_module = from, .to_module = to, .edge_kind = "import"});
  }
  return graph;
}

// Labels are compared as a whole, kind and text together, so a fixed kind is built without text
// here to equal the label that comes back in a result.
PartitionHypothesisLabel label(Kind kind, std::string custom_text = "") {
  return {.kind = kind, .custom_text = std::move(custom_text)};
}

// The kinds that need no text. Custom is left out because its partition depends on the text that
// comes with it.
const std::vector<PartitionHypothesisLabel> EVERY_FIXED_KIND = {
    label(Kind::TopLevelDirectory), label(Kind::ConnectedComponents), label(Kind::Brand),
    label(Kind::DegreeAboveMedian)};

// Passes no exponent handle, so results from here carry no critical_exponent; a test that wants
// the annotation calls compute_sbm_detectability directly.
SBMDetectabilityThresholdV0 detect(const ModuleGraphV0& graph,
                                   const std::vector<PartitionHypothesisLabel>& labels,
                                   SampleRegime regime = SampleRegime::Auto) {
  return compute_sbm_detectability("/ws", graph, regime, labels, std::nullopt);
}

TEST(CanonicalPair, PutsTheBytewiseSmallerNameFirst) {
  struct Case {
    std::string a;
    std::string b;
    CanonicalPair expected;
  };
  // The two-byte name starts with 0xc3, which is 195 unsigned but negative as a signed char. A
  // signed comparison would put it before "z" (0x7a, 122) and swap the expected pair.
  const std::vector<Case> cases = {
      {"b.css", "a.css", {"a.css", "b.css"}},   {"a.css", "b.css", {"a.css", "b.css"}},
      {"src/ab", "src/a", {"src/a", "src/ab"}},  // a proper prefix is smaller
      {"\xc3\xa9", "z", {"z", "\xc3\xa9"}},      // bytes compare unsigned
      {"same", "same", {"same", "same"}},
  };
  for (const Case& c : cases) {
    // The trace adds the row to a failure message; without it, failures in a table loop would all
    // point at the same line.
    SCOPED_TRACE(c.a + " " + c.b);
    EXPECT_EQ(canonical_pair(c.a, c.b), c.expected);
  }
}

TEST(Find, FollowsParentsToARoot) {
  // Three shapes in one map: the chain c, b, a, which ends at a because a is its own parent; d,
  // whose parent e has no entry; and the loop of x and y, where no name is its own parent.
  const ParentMap parents = {{"a", "a"}, {"b", "a"}, {"c", "b"},
                             {"d", "e"}, {"x", "y"}, {"y", "x"}};
  struct Case {
    std::string name;
    std::string root;
  };
  const std::vector<Case> cases = {
      {"a", "a"},
      {"c", "a"},
      {"d", "e"},  // a parent outside the map is a root
      {"unknown", "unknown"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(find(parents, c.name), c.root);
  }
  // A walk that stops only at a self-parent would go round x and y for good, so the check is
  // mainly that the call returns. Which of the two names it gives is left open.
  const std::string in_cycle = find(parents, "x");  // ends, whatever it answers
  EXPECT_TRUE(in_cycle == "x" || in_cycle == "y");
}

// Directory and component blocks are numbered by first appearance in the module list. In the row
// joined through "ghost", a opens block 0, c opens block 1, and b falls back into block 0; "ghost"
// links them but gets no number and no place in the sizes.
TEST(PartitionHypothesis, BuildsTheBlocksOfEachKind) {
  struct Case {
    std::string name;
    PartitionHypothesisLabel label;
    ModuleGraphV0 graph;
    PartitionAssignment assignment;
    // Sizes count distinct modules and have no entry for a block nobody is in. With modules a, b,
    // a, c and the edge from c to b, a counts once and the sizes are {1, 2}; with two modules of
    // equal degree they are {2}, not {2, 0}.
    std::vector<uint64_t> block_sizes;
  };
  // Matching rows use fixed numbers, 1 for a match and 0 for the rest, whatever comes first. For
  // the degree kind, hub has degree 2 only because its edge to "phantom" counts; without it all
  // four degrees would be 1 and nobody would be above the median. In the next row the degrees of
  // a, b, c, d are 0, 1, 2, 3: the lower middle is 1, so c and d are above it, while the upper
  // middle, 2, would leave only d.
  const std::vector<Case> cases = {
      {"components without edges: one block per module, in module order",
       label(Kind::ConnectedComponents),
       graph({"c", "a", "b"}, {}),
       {{"c", 0}, {"a", 1}, {"b", 2}},
       {1, 1, 1}},
      {"components joined through a module that is not listed",
       label(Kind::ConnectedComponents),
       graph({"a", "c", "b"}, {{"a", "ghost"}, {"ghost", "b"}}),
       {{"a", 0}, {"c", 1}, {"b", 0}},
       {2, 1}},
      {"a module listed twice keeps one block",
       label(Kind::ConnectedComponents),
       graph({"a", "b", "a", "c"}, {{"c", "b"}}),
       {{"a", 0}, {"b", 1}, {"c", 1}},
       {1, 2}},
      {"top-level directory skips src and empty segments",
       label(Kind::TopLevelDirectory),
       graph({"src/button/a.css", "src/card/c.css", "button/b.css"}, {}),
       {{"src/button/a.css", 0}, {"src/card/c.css", 1}, {"button/b.css", 0}},
       {2, 1}},
      {"a path without a qualifying segment is its own key",
       label(Kind::TopLevelDirectory),
       graph({"src", "/", "src/", "//x", "x/y.css"}, {}),
       {{"src", 0}, {"/", 1}, {"src/", 2}, {"//x", 3}, {"x/y.css", 3}},
       {1, 1, 1, 2}},
      {"brand in the path",
       label(Kind::Brand),
       graph({"ui/brand-a.css", "ui/b.css", "brand"}, {}),
       {{"ui/brand-a.css", 1}, {"ui/b.css", 0}, {"brand", 1}},
       {1, 2}},
      {"a custom text in the path",
       label(Kind::Custom, "card"),
       graph({"src/card.css", "src/list.css"}, {}),
       {{"src/card.css", 1}, {"src/list.css", 0}},
       {1, 1}},
      {"the empty custom text is in every path: one block numbered 1",
       label(Kind::Custom, ""),
       graph({"a", "b"}, {}),
       {{"a", 1}, {"b", 1}},
       {2}},
      {"degree above the lower median, an unlisted end counting",
       label(Kind::DegreeAboveMedian),
       graph({"hub", "x", "y", "z"}, {{"hub", "x"}, {"hub", "phantom"}, {"z", "y"}}),
       {{"hub", 1}, {"x", 0}, {"y", 0}, {"z", 0}},
       {3, 1}},
      {"degree above the lower of two middle degrees",
       label(Kind::DegreeAboveMedian),
       graph({"a", "b", "c", "d"}, {{"d", "c"}, {"d", "b"}, {"d", "x"}, {"c", "y"}}),
       {{"a", 0}, {"b", 0}, {"c", 1}, {"d", 1}},
       {2, 2}},
      {"degree of equal modules: nobody above the median",
       label(Kind::DegreeAboveMedian),
       graph({"a", "b"}, {{"a", "b"}}),
       {{"a", 0}, {"b", 0}},
       {2}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PartitionHypothesisResultV0 result = evaluate_partition_hypothesis(c.label, c.graph);
    EXPECT_EQ(result.label, c.label);
    EXPECT_EQ(result.estimate.assignment, c.assignment);
    EXPECT_EQ(result.estimate.block_sizes, c.block_sizes);
    // Holds for these graphs, which all have modules. For an empty graph the count is 1 while the
    // sizes stay empty, as the test on no modules shows.
    EXPECT_EQ(result.block_count, c.block_sizes.size());
  }
}

// Each probability is the number of linked pairs over the number of pairs of that sort, inside a
// block or across blocks. Where there are no such pairs the result is 0, not a division by zero.
TEST(EdgeProbabilities, CountsModulePairsInListOrder) {
  struct Case {
    std::string name;
    ModuleGraphV0 graph;
    PartitionAssignment assignment;
    EdgeProbabilities expected;
  };
  // With only a assigned, b and c share the block of absent modules. The pair b, c is then inside
  // and linked, giving 1 of 1; of the two pairs across, only a, b is linked, giving 1/2. For the
  // list a, b, a the three pairs are a-b, a-a and b-a, all inside; the two with both names are
  // linked and a-a is not, giving 2/3.
  const std::vector<Case> cases = {
      {"no modules", graph({}, {}), {}, {0, 0}},
      {"two blocks, edges inside only",
       graph({"a", "b", "c", "d"}, {{"a", "b"}, {"d", "c"}}),
       {{"a", 0}, {"b", 0}, {"c", 1}, {"d", 1}},
       {1, 0}},
      {"an empty assignment is one block", graph({"a", "b", "c"}, {{"a", "b"}}), {}, {1.0 / 3, 0}},
      {"absent modules share a block, apart from assigned ones",
       graph({"a", "b", "c"}, {{"a", "b"}, {"b", "c"}}),
       {{"a", 0}},
       {1, 0.5}},
      {"a module listed twice is two entries of one block, never its own edge",
       graph({"a", "b", "a"}, {{"a", "b"}}),
       {{"a", 0}, {"b", 0}},
       {2.0 / 3, 0}},
      {"edges to unlisted modules are no module pairs",
       graph({"a", "b", "c"}, {{"a", "ghost"}, {"ghost", "b"}}),
       {},
       {0, 0}},
      {"self-loops, repeats and reversals are one edge",
       graph({"a", "b", "c"}, {{"a", "a"}, {"a", "b"}, {"b", "a"}, {"a", "b"}}),
       {},
       {1.0 / 3, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const EdgeProbabilities found = edge_probabilities(c.graph, c.assignment);
    // Compared within a few units in the last place, since 1/3 and 2/3 have no exact double.
    EXPECT_DOUBLE_EQ(found.within, c.expected.within);
    EXPECT_DOUBLE_EQ(found.between, c.expected.between);
  }
}

// A linked pair adds log(p) and an unlinked pair log(1 - p), where p is the inside or the across
// probability, depending on the blocks of the two modules.
TEST(LogLikelihood, SumsClampedLogarithmsOverModulePairs) {
  struct Case {
    std::string name;
    ModuleGraphV0 graph;
    PartitionAssignment assignment;
    double within;
    double between;
    double expected;
  };
  // In the one-block row each of the three pairs adds log(0.5), linked or not, and the across
  // value 0.9 must not show up in the sum. In the last row 0.0 is raised to 0.000001 and 1.5
  // lowered to 0.999999. Without the clamp, the unlinked pair across would take the logarithm of 1
  // - 1.5, a negative number, and turn the sum into NaN.
  const std::vector<Case> cases = {
      {"one module has no pair", graph({"a"}, {}), {}, 0.5, 0.5, 0},
      {"one block at one half",
       graph({"a", "b", "c"}, {{"a", "b"}}),
       {},
       0.5,
       0.9,
       3 * std::log(0.5)},
      {"probabilities 0 and 1 are clamped",
       graph({"a", "b", "c"}, {{"a", "b"}}),
       {{"a", 0}, {"b", 1}, {"c", 1}},
       0.0,
       1.5,
       // an edge across, a pair across without one, a pair inside without one
       std::log(0.999999) + std::log(1 - 0.999999) + std::log(1 - 0.000001)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // An absolute tolerance, because terms such as 1 - 0.999999 carry rounding error that the
    // logarithm enlarges.
    EXPECT_NEAR(log_likelihood(c.graph, c.assignment, c.within, c.between), c.expected, 1e-9);
  }
}

TEST(PartitionHypothesis, ScoresTwoSeparateClustersAgainstOneBlock) {
  const ModuleGraphV0 clusters =
      graph({"x/a", "x/b", "y/c", "y/d"}, {{"x/a", "x/b"}, {"y/c", "y/d"}});
  // Two of the six pairs are inside and both are linked; the four across are not. So each pair
  // fits its probability exactly, and what is left of the log-likelihood comes from the clamp
  // alone.
  const PartitionHypothesisResultV0 result =
      evaluate_partition_hypothesis(label(Kind::ConnectedComponents), clusters);
  // Inside probability 1 and outside 0, each clamped 1e-6 off: six pairs.
  EXPECT_NEAR(result.log_likelihood, -6e-6, 1e-9);
  EXPECT_EQ(result.block_count, 2u);
  // Both scores charge three parameters here, one more than the number of blocks: AIC is 2 * 3 and
  // BIC is 3 * ln 4 for four modules, about 4.159, each plus minus twice the log-likelihood, which
  // is the 12e-6.
  EXPECT_NEAR(result.aic, 6 + 12e-6, 1e-9);
  EXPECT_NEAR(result.bic, 3 * std::log(4.0) + 12e-6, 1e-9);
  // Against one block of density 1/3, D = 7.638 on one degree of freedom,
  // whose chi-square tail is 0.005715.
  ASSERT_TRUE(result.p_value.has_value());
  // The one-block model has 2 linked and 4 unlinked pairs, so its log-likelihood is 2 ln(1/3) + 4
  // ln(2/3) = -3.819. Twice the gap to the split's value near 0 gives the 7.638.
  EXPECT_NEAR(*result.p_value, 0.005715, 1e-4);
  // (1 - 0)^2 times the mean block size 2, over 1 + (2 - 1) 0.
  EXPECT_DOUBLE_EQ(result.signal_to_noise_ratio, 2);

  // The labels go in with the later kind first, so a result that merely kept the input order would
  // name ConnectedComponents as best.
  const SBMDetectabilityThresholdV0 threshold =
      detect(clusters, {label(Kind::ConnectedComponents), label(Kind::TopLevelDirectory)});
  // Both build the same partition, so the smaller kind wins the tie.
  EXPECT_EQ(threshold.best_hypothesis, label(Kind::TopLevelDirectory));
  // Exact equality is right here: equal partitions go through the same arithmetic, and the tie
  // rule applies only when the two values are truly equal.
  EXPECT_EQ(threshold.hypotheses[0].bic, threshold.hypotheses[1].bic);
  EXPECT_EQ(threshold.phase, DetectabilityPhase::Detectable);
  // The reported probabilities are the raw ones. The clamp to 0.999999 and 0.000001 touches only
  // the log-likelihood.
  EXPECT_EQ(threshold.within_block_probability, 1);
  EXPECT_EQ(threshold.between_block_probability, 0);
  EXPECT_EQ(threshold.edge_count, 2u);
  EXPECT_EQ(threshold.regime, SampleRegime::Standard);
}

TEST(PartitionHypothesis, ApproximatesTheChiSquareTailAndWeighsBlocksBySize) {
  struct Case {
    std::string name;
    ModuleGraphV0 graph;
    double signal_to_noise_ratio;
    double chi_square_tail;  // of the likelihood-ratio statistic, one degree of freedom
    double tolerance;        // of the normal approximation there
  };
  // In the chain, the split's log-likelihood is 2 ln(1/2) = -1.386 and that of one block with
  // density 2/3 is 2 ln(2/3) + ln(1/3) = -1.910; twice the gap gives the 1.0465. In the weak
  // split, one of the two pairs inside and one of the four across are linked, which gives the 1/2
  // and 1/4.
  const std::vector<Case> cases = {
      // Inside 1, across 1/2, blocks of 3/2 on average: (1/2)^2 3/2 / (1 + 1/2).
      // D = 1.0465.
      {"a chain of three over two directories",
       graph({"x/a", "x/b", "y/c"}, {{"x/a", "x/b"}, {"x/b", "y/c"}}), 0.25, 0.3063, 0.002},
      // Inside 1/2, across 1/4: (1/4)^2 2 / (1/2 + 1/4). D = 0.3669 leaves the
      // approximation below the mean, where its tail is one minus the
      // polynomial's.
      {"a weak split", graph({"x/a", "x/b", "y/c", "y/d"}, {{"x/a", "x/b"}, {"x/a", "y/c"}}),
       1.0 / 6, 0.5447, 0.01},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const PartitionHypothesisResultV0 result =
        evaluate_partition_hypothesis(label(Kind::TopLevelDirectory), c.graph);
    EXPECT_DOUBLE_EQ(result.signal_to_noise_ratio, c.signal_to_noise_ratio);
    // Must be an ASSERT: the next check dereferences the optional, so the test has to stop when it
    // is empty.
    ASSERT_TRUE(result.p_value.has_value());
    EXPECT_NEAR(*result.p_value, c.chi_square_tail, c.tolerance);
  }
}

// An empty graph must still give finite numbers. It has no pairs and no modules, so each density,
// mean or logarithm in the scoring meets a zero that has to be handled.
TEST(SbmDetectability, OfNoModulesIsUndetectable) {
  const SBMDetectabilityThresholdV0 threshold =
      detect(graph({}, {}), {label(Kind::DegreeAboveMedian), label(Kind::ConnectedComponents),
                             label(Kind::TopLevelDirectory)});
  EXPECT_EQ(threshold.workspace_root, "/ws");
  EXPECT_EQ(threshold.module_count, 0u);
  EXPECT_EQ(threshold.edge_count, 0u);
  // The block count does not fall below 1 even though the estimate lists no sizes, so it cannot be
  // taken as the length of block_sizes.
  EXPECT_EQ(threshold.block_count, 1u);
  EXPECT_EQ(threshold.detectability_ratio, 0);
  EXPECT_EQ(threshold.within_block_probability, 0);
  EXPECT_EQ(threshold.between_block_probability, 0);
  EXPECT_EQ(threshold.phase, DetectabilityPhase::Undetectable);
  EXPECT_EQ(threshold.regime, SampleRegime::SmallGraph);
  EXPECT_FALSE(threshold.critical_exponent.has_value());
  // All three tie at BIC 0, so they come in label order.
  ASSERT_EQ(threshold.hypotheses.size(), 3u);
  EXPECT_EQ(threshold.best_hypothesis, label(Kind::TopLevelDirectory));
  EXPECT_EQ(threshold.hypotheses[1].label, label(Kind::ConnectedComponents));
  EXPECT_EQ(threshold.hypotheses[2].label, label(Kind::DegreeAboveMedian));
  for (const PartitionHypothesisResultV0& result : threshold.hypotheses) {
    EXPECT_EQ(result.log_likelihood, 0);
    // Compares the optional with a plain value, which also fails if the optional is empty.
    EXPECT_EQ(result.p_value, 1.0);
    EXPECT_EQ(result.block_count, 1u);
    // One block counts as two parameters, so AIC is 2 * 2 with a log-likelihood of 0.
    EXPECT_EQ(result.aic, 4);
    EXPECT_EQ(result.bic, 0);
    EXPECT_EQ(result.signal_to_noise_ratio, 0);
    EXPECT_TRUE(result.estimate.assignment.empty());
    EXPECT_TRUE(result.estimate.block_sizes.empty());
  }
}

// An empty label list does not lead to an empty ranking; one hypothesis is put in its place, so
// there is still a best one to report.
TEST(SbmDetectability, EvaluatesDegreeAboveMedianWithoutLabels) {
  const SBMDetectabilityThresholdV0 threshold = detect(graph({"a", "b"}, {{"a", "b"}}), {});
  ASSERT_EQ(threshold.hypotheses.size(), 1u);
  EXPECT_EQ(threshold.best_hypothesis, label(Kind::DegreeAboveMedian));
}

TEST(SbmDetectability, OrdersEqualBicByKindThenCustomText) {
  // Without edges every pair adds the same term, so partitions of two blocks
  // tie and one of four scores worse.
  const ModuleGraphV0 modules =
      graph({"brand/a.css", "core/b.css", "core/c.css", "core/d.css"}, {});
  // "bra", "ran" and Brand all pick out only brand/a.css, and the directories separate the same
  // module from the three under core. ConnectedComponents gives four blocks of one. The labels go
  // in out of order, with "ran" before "bra", so the result shows the sorting.
  const SBMDetectabilityThresholdV0 threshold = detect(
      modules, {label(Kind::Custom, "ran"), label(Kind::ConnectedComponents),
                label(Kind::Custom, "bra"), label(Kind::Brand), label(Kind::TopLevelDirectory)});
  std::vector<PartitionHypothesisLabel> order;
  for (const PartitionHypothesisResultV0& result : threshold.hypotheses) {
    order.push_back(result.label);
  }
  // The first four rows are ordered by label alone. ConnectedComponents comes last because of its
  // score: five parameters cost 5 ln 4 = 6.93 against 3 ln 4 = 4.16 for two blocks, with the same
  // log-likelihood.
  const std::vector<PartitionHypothesisLabel> expected = {
      label(Kind::TopLevelDirectory), label(Kind::Brand), label(Kind::Custom, "bra"),
      label(Kind::Custom, "ran"), label(Kind::ConnectedComponents)};
  EXPECT_EQ(order, expected);
  EXPECT_EQ(threshold.hypotheses[0].bic, threshold.hypotheses[3].bic);
  EXPECT_LT(threshold.hypotheses[3].bic, threshold.hypotheses[4].bic);
}

TEST(SbmDetectability, PicksTheRegimeByModuleCountUnlessOverridden) {
  struct Case {
    std::string name;
    ModuleGraphV0 graph;
    SampleRegime override_regime;
    SampleRegime expected;
  };
  // Auto switches from SmallGraph to Standard at four entries in the module list. Entries are
  // counted, not distinct names, so a, b, c, a is already Standard. The forced rows use sizes for
  // which Auto would choose the other regime.
  const std::vector<Case> cases = {
      {"three modules with edges", graph({"a", "b", "c"}, {{"a", "b"}, {"b", "c"}}),
       SampleRegime::Auto, SampleRegime::SmallGraph},
      {"four modules", graph({"a", "b", "c", "d"}, {}), SampleRegime::Auto, SampleRegime::Standard},
      {"a repeated module counts", graph({"a", "b", "c", "a"}, {}), SampleRegime::Auto,
       SampleRegime::Standard},
      {"standard forced", graph({}, {}), SampleRegime::Standard, SampleRegime::Standard},
      {"small forced", graph({"a", "b", "c", "d", "e"}, {}), SampleRegime::SmallGraph,
       SampleRegime::SmallGraph},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(detect(c.graph, EVERY_FIXED_KIND, c.override_regime).regime, c.expected);
  }
}

TEST(SbmDetectability, IgnoresSelfLoopsRepeatsAndReversals) {
  const std::vector<std::string> modules = {"a/brand.css", "a/y.css", "b/z.css", "b/w.css",
                                            "c/v.css"};
  const Edges edges = {{"a/brand.css", "a/y.css"}, {"b/z.css", "b/w.css"}, {"a/y.css", "b/z.css"}};
  Edges noisy = edges;
  // Adds two self-loops, two reversals and one repeat. None of them links a new pair, so the edge
  // count has to stay at 3.
  noisy.insert(noisy.end(), {{"a/brand.css", "a/brand.css"},
                             {"a/y.css", "a/brand.css"},
                             {"b/w.css", "b/z.css"},
                             {"a/brand.css", "a/y.css"},
                             {"c/v.css", "c/v.css"}});
  std::vector<PartitionHypothesisLabel> labels = EVERY_FIXED_KIND;
  labels.push_back(label(Kind::Custom, "b/"));
  const SBMDetectabilityThresholdV0 plain = detect(graph(modules, edges), labels);
  EXPECT_EQ(plain.edge_count, 3u);
  // Compares whole results, so an extra edge that leaked into a degree, a probability or a score
  // of one of the five hypotheses would show.
  EXPECT_EQ(detect(graph(modules, noisy), labels), plain);
}

TEST(SbmDetectability, CountsEdgesToUnlistedModulesInTheNullDensity) {
  // The listed pairs are the same and hold no edge either way; only the
  // density of the one-block model, and so the p-value, sees the edges.
  const std::vector<std::string> modules = {"a", "b", "c", "d"};
  const SBMDetectabilityThresholdV0 listed_only =
      detect(graph(modules, {}), {label(Kind::TopLevelDirectory)});
  const SBMDetectabilityThresholdV0 with_ghosts = detect(
      graph(modules, {{"a", "ghost"}, {"ghost", "phantom"}}), {label(Kind::TopLevelDirectory)});
  EXPECT_EQ(with_ghosts.edge_count, 2u);
  EXPECT_EQ(with_ghosts.within_block_probability, 0);
  EXPECT_EQ(with_ghosts.between_block_probability, 0);
  EXPECT_EQ(with_ghosts.hypotheses[0].log_likelihood, listed_only.hypotheses[0].log_likelihood);
  // Without edges, the one-block model has the same clamped density as the split, so both fit
  // equally well and the test statistic is 0.
  EXPECT_EQ(listed_only.hypotheses[0].p_value, 1.0);
  EXPECT_LT(*with_ghosts.hypotheses[0].p_value, 1.0);
}

TEST(SbmDetectability, ClassifiesTheRatioAroundTheThreshold) {
  struct Case {
    double ratio;
    DetectabilityPhase phase;
    ThresholdSide side;
    CriticalityClass band;
  };
  // Both band edges belong to the better class: 1.1 is already Detectable and 0.9 still
  // NearThreshold. The side changes inside the band, at 1.0, so side and band must be checked
  // separately. NaN compares false with any number and has to end in the lowest class, not in
  // Detectable.
  const std::vector<Case> cases = {
      {2.0, DetectabilityPhase::Detectable, ThresholdSide::AtOrAbove, CriticalityClass::AboveBand},
      {1.1, DetectabilityPhase::Detectable, ThresholdSide::AtOrAbove, CriticalityClass::AboveBand},
      {1.0999, DetectabilityPhase::NearThreshold, ThresholdSide::AtOrAbove,
       CriticalityClass::WithinBand},
      {1.0, DetectabilityPhase::NearThreshold, ThresholdSide::AtOrAbove,
       CriticalityClass::WithinBand},
      {0.9999, DetectabilityPhase::NearThreshold, ThresholdSide::Below,
       CriticalityClass::WithinBand},
      {0.9, DetectabilityPhase::NearThreshold, ThresholdSide::Below, CriticalityClass::WithinBand},
      {0.8999, DetectabilityPhase::Undetectable, ThresholdSide::Below, CriticalityClass::BelowBand},
      {0.0, DetectabilityPhase::Undetectable, ThresholdSide::Below, CriticalityClass::BelowBand},
      {std::nan(""), DetectabilityPhase::Undetectable, ThresholdSide::Below,
       CriticalityClass::BelowBand},
  };
  const RgExponentHandleV0 handle{
      .exponents = {"nu", "beta"}, .universality_class = "ising", .source = std::nullopt};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.ratio);
    EXPECT_EQ(detectability_phase(c.ratio), c.phase);
    const CriticalExponentAnnotationV0 annotation = annotate_critical_exponent(handle, c.ratio);
    EXPECT_EQ(annotation.handle, handle);
    EXPECT_EQ(annotation.threshold_side, c.side);
    EXPECT_EQ(annotation.criticality_class, c.band);
    // The distance for NaN is left out because EXPECT_DOUBLE_EQ can never succeed with a NaN
    // operand.
    if (!std::isnan(c.ratio)) {
      EXPECT_DOUBLE_EQ(annotation.distance_to_criticality, std::abs(c.ratio - 1));
    }
  }
}

TEST(SbmDetectability, AnnotatesOnlyWithAHandle) {
  const RgExponentHandleV0 handle{
      .exponents = {"nu"}, .universality_class = "potts", .source = "fit"};
  const ModuleGraphV0 clusters =
      graph({"x/a", "x/b", "y/c", "y/d"}, {{"x/a", "x/b"}, {"y/c", "y/d"}});
  const SBMDetectabilityThresholdV0 threshold =
      compute_sbm_detectability("/ws", clusters, SampleRegime::Auto, EVERY_FIXED_KIND, handle);
  ASSERT_TRUE(threshold.critical_exponent.has_value());
  EXPECT_EQ(threshold.critical_exponent->handle, handle);
  // The plain difference works without an absolute value only while the ratio is at least 1. That
  // holds here: the split into x and y wins with a BIC near 4.16, against about 10.41 for the
  // kinds that put all four modules in one block.
  EXPECT_DOUBLE_EQ(threshold.critical_exponent->distance_to_criticality,
                   threshold.detectability_ratio - 1);
  EXPECT_FALSE(detect(clusters, EVERY_FIXED_KIND).critical_exponent.has_value());
}

// The compact layout puts no spaces or line breaks between tokens, so expected texts can be joined
// from raw string pieces.
template <class Record> std::string json_text(const Record& record) {
  json_writer::TextWriter writer(json_writer::Layout::Compact);
  write_json(writer, record);
  return writer.take_text();
}

// Returns the keys that open each record, without the brace before them or the comma after, so
// callers can use it for nested records as well as for the outermost one.
std::string head(std::string_view product) {
  return R"("schemaVersion":"0","product":")" + std::string(product) +
         R"(","layerMarker":"replica-ensemble","featureGate":"replica-ensemble")";
}

// A replica whose site .item-N has the winner `winners[N]`.
ReplicaSnapshotV0 snapshot(std::string id, const std::vector<std::string>& winners) {
  // Sites are named by position, so two replicas share site N when both lists are longer than N,
  // and agree there when the entries at N are equal. A shorter list makes a replica with fewer
  // sites.
  ReplicaSnapshotV0 replica{.replica_id = std::move(id), .site_outcomes = {}};
  for (std::size_t n = 0; n < winners.size(); ++n) {
    replica.site_outcomes.push_back(
        {.key = {.selector = ".item-" + std::to_string(n), .property = "color"},
         .detail = "line " + std::to_string(n),
         .outcome = {CascadeOutcome::Winner{.winner = CascadeDeclaration{.id = winners[n]}}}});
  }
  return replica;
}

// Two linked pairs with no link between them: a graph whose split is clearly Detectable, so in the
// report tests the recommendation turns on the overlaps.
const ModuleGraphV0 CLUSTERS =
    graph({"x/a", "x/b", "y/c", "y/d"}, {{"x/a", "x/b"}, {"y/c", "y/d"}});

// Fixes the policy to DefiniteOnly. The external weight is absent unless a test passes one, which
// only the byte comparison at the end does.
CrossFileInconsistencyReportV0 report(const std::vector<ReplicaSnapshotV0>& snapshots,
                                      const ModuleGraphV0& graph,
                                      const ReportOptionsV0& options = {},
                                      std::optional<double> external_weight = std::nullopt) {
  return build_cross_file_inconsistency_report(
      "/ws", snapshots, graph, OutcomeProjectionPolicy::DefiniteOnly, options, external_weight);
}

TEST(ReportOptions, DefaultToEveryPairAndThreeHypotheses) {
  EXPECT_EQ(json_text(ReportOptionsV0{}),
            "{" + head(REPORT_OPTIONS_PRODUCT) +
                R"(,"pairSelection":"exhaustive","hypotheses":["degreeAboveMedian",)"
                R"("connectedComponents","topLevelDirectory"],"rgExponent":null,)"
                R"("regimeOverride":"auto"})");
  // Moves each option off its default, since some change shape in the output: a pair selection
  // with a limit becomes an object holding the number, a custom label becomes an object holding
  // its text, and a present but blank handle is written as an object and not as null.
  const ReportOptionsV0 limited{
      .pair_selection = {.mode = PairSelectionMode::HashOrder, .pair_limit = 3},
      .hypotheses = {label(Kind::Custom, "brand")},
      .rg_exponent = RgExponentHandleV0{},
      .regime_override = SampleRegime::SmallGraph};
  EXPECT_EQ(json_text(limited),
            "{" + head(REPORT_OPTIONS_PRODUCT) +
                R"(,"pairSelection":{"hashOrder":3},"hypotheses":[{"custom":"brand"}],)"
                R"("rgExponent":{)" +
                head(RG_EXPONENT_HANDLE_PRODUCT) +
                R"(,"exponents":[],"universalityClass":"","source":null},)"
                R"("regimeOverride":"smallGraph"})");
}

TEST(SbmDetectability, WritesEveryKeyAfterTheHead) {
  const RgExponentHandleV0 handle{.exponents = {"nu"}, .universality_class = "ising"};
  // With the single module "a" and the text "x" there is no match, so a sits alone in block 0. No
  // pairs means a log-likelihood of 0, AIC is 2 * 2, and BIC is 2 ln 1 = 0. The ratio 0 lies 1
  // away from the threshold, below it and below the band.
  const SBMDetectabilityThresholdV0 threshold = compute_sbm_detectability(
      "/ws", graph({"a"}, {}), SampleRegime::Auto, {{label(Kind::Custom, "x")}}, handle);
  // Used twice in the expected text, because the top-level estimate repeats that of the best
  // hypothesis and there is only one.
  const std::string estimate =
      "{" + head(PARTITION_ESTIMATE_PRODUCT) + R"(,"assignment":{"a":0},"blockSizes":[1]})";
  EXPECT_EQ(
      json_text(threshold),
      "{" + head(SBM_DETECTABILITY_THRESHOLD_PRODUCT) + R"(,"workspaceRoot":"/ws","estimate":)" +
          estimate + R"(,"bestHypothesis":{"custom":"x"},"hypotheses":[{)" +
          head(PARTITION_HYPOTHESIS_RESULT_PRODUCT) + R"(,"label":{"custom":"x"},"estimate":)" +
          estimate +
          R"(,"pValue":1,"signalToNoiseRatio":0,"logLikelihood":0,"aic":4,"bic":0,)"
          R"("blockCount":1}],"criticalExponent":{)" +
          head(CRITICAL_EXPONENT_ANNOTATION_PRODUCT) + R"(,"handle":{)" +
          head(RG_EXPONENT_HANDLE_PRODUCT) +
          R"(,"exponents":["nu"],"universalityClass":"ising","source":null},)"
          R"("distanceToCriticality":1,"thresholdSide":"below","criticalityClass":"belowBand"},)"
          R"("moduleCount":1,"edgeCount":0,"withinBlockProbability":0,)"
          R"("betweenBlockProbability":0,"signalToNoiseRatio":0,"blockCount":1,)"
          R"("detectabilityRatio":0,"phase":"undetectable","regime":"smallGraph"})");
}

TEST(ModuleGraph, WritesItsEdgesUnderTheRunnersKeys) {
  EXPECT_EQ(json_text(graph({"a.css", "b.css"}, {{"a.css", "b.css"}})),
            "{" + head(MODULE_GRAPH_PRODUCT) +
                R"(,"workspaceRoot":"/ws","modules":["a.css","b.css"],"edges":[{)" +
                head(MODULE_GRAPH_EDGE_PRODUCT) +
                R"(,"fromModule":"a.css","toModule":"b.css","edgeKind":"import"}]})");
  // The policy goes out as a record of flags and not as a name, so a reader of the JSON does not
  // need to know the enum.
  EXPECT_EQ(json_text(projection_policy_flags(OutcomeProjectionPolicy::DefiniteAndRanked)),
            "{" + head(OUTCOME_PROJECTION_POLICY_PRODUCT) +
                R"(,"reserved":false,"projectsInherited":false,"projectsRanked":true,)"
                R"("projectsOtherKinds":false})");
}

TEST(ProjectionPolicyFlags, FollowThePolicy) {
  struct Case {
    OutcomeProjectionPolicy policy;
    OutcomeProjectionPolicyV0 flags;
  };
  // The flags are listed by position: reserved, inherited, ranked, other kinds. The first stays
  // false even for AllOutcomes.
  const std::vector<Case> cases = {
      {OutcomeProjectionPolicy::DefiniteOnly, {false, false, false, false}},
      {OutcomeProjectionPolicy::DefiniteAndRanked, {false, false, true, false}},
      {OutcomeProjectionPolicy::AllOutcomes, {false, true, true, true}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.policy));
    EXPECT_EQ(projection_policy_flags(c.policy), c.flags);
  }
}

TEST(Recommendation, NeedsADetectableStructureAndTwoPeaksToInvestigate) {
  struct Case {
    DetectabilityPhase phase;
    Modality modality;
    InconsistencyRecommendation expected;
  };
  using enum InconsistencyRecommendation;
  // The phase decides first: an undetectable structure gives UndetectablePhase whatever the
  // modality, even with two peaks. NearThreshold is not enough to investigate, and neither is a
  // detectable structure with any other modality.
  const std::vector<Case> cases = {
      {DetectabilityPhase::Detectable, Modality::TwoPeaks, InvestigateRsbBroken},
      {DetectabilityPhase::Detectable, Modality::SinglePeak, NoActionNeeded},
      {DetectabilityPhase::Detectable, Modality::Smooth, NoActionNeeded},
      {DetectabilityPhase::Detectable, Modality::Undefined, NoActionNeeded},
      {DetectabilityPhase::NearThreshold, Modality::TwoPeaks, NoActionNeeded},
      {DetectabilityPhase::Undetectable, Modality::TwoPeaks, UndetectablePhase},
      {DetectabilityPhase::Undetectable, Modality::Undefined, UndetectablePhase},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.phase) * 10 + static_cast<int>(c.modality));
    EXPECT_EQ(recommend_for(c.phase, c.modality), c.expected);
  }
}

TEST(CrossFileInconsistencyReport, OfNothingIsUndetectableWithFixedFields) {
  const CrossFileInconsistencyReportV0 empty = report({}, graph({}, {}));
  EXPECT_EQ(empty.workspace_root, "/ws");
  EXPECT_EQ(empty.recommendation, InconsistencyRecommendation::UndetectablePhase);
  // The report must carry the same detectability result as a direct call with the default
  // hypotheses, so the two ways in cannot drift apart.
  EXPECT_EQ(empty.detectability,
            compute_sbm_detectability("/ws", graph({}, {}), SampleRegime::Auto,
                                      types::default_report_hypotheses(), std::nullopt));
  EXPECT_EQ(empty.detectability.regime, SampleRegime::SmallGraph);
  EXPECT_EQ(empty.distribution.overlap_count, 0u);
  EXPECT_EQ(empty.distribution.workspace_root, "/ws");
  EXPECT_TRUE(empty.top_disagreement_pairs.empty());
  EXPECT_EQ(empty.reference_hypothesis, label(Kind::TopLevelDirectory));
  // DefiniteOnly sets no flag, so it equals a default-constructed record.
  EXPECT_EQ(empty.projection_policy, OutcomeProjectionPolicyV0{});
  EXPECT_EQ(empty.mechanism_scope, "productWiredCrossFileConsistencyHintSubstrate");
  EXPECT_EQ(empty.product_surface, "defaultCrossFileConsistencyHint");
  EXPECT_FALSE(empty.default_product_decision_mechanism);
}

TEST(CrossFileInconsistencyReport, InvestigatesTwoPeaksOverDetectableBlocks) {
  // Replicas r0 and r1 agree everywhere, r2 with neither: overlaps 1, 0, 0.
  const std::vector<ReplicaSnapshotV0> snapshots = {
      snapshot("r0", {"d1", "d2"}), snapshot("r1", {"d1", "d2"}), snapshot("r2", {"e1", "e2"})};
  const CrossFileInconsistencyReportV0 split = report(snapshots, CLUSTERS);
  EXPECT_EQ(split.detectability.phase, DetectabilityPhase::Detectable);
  EXPECT_EQ(split.distribution.modality, Modality::TwoPeaks);
  EXPECT_EQ(split.distribution.replica_count, 3u);
  EXPECT_EQ(split.recommendation, InconsistencyRecommendation::InvestigateRsbBroken);
  // Stops the test before the indexing below if there are fewer than three pairs.
  ASSERT_EQ(split.top_disagreement_pairs.size(), 3u);
  // The list starts with the lowest overlap. Both pairs with r2 are at 0, so the ids settle it: r0
  // with r2 comes before r1 with r2, and the agreeing pair r0, r1 is last.
  EXPECT_EQ(split.top_disagreement_pairs[0].replica_a, "r0");
  EXPECT_EQ(split.top_disagreement_pairs[0].replica_b, "r2");
  EXPECT_EQ(split.top_disagreement_pairs[2].overlap, 1);

  // The same replicas over modules without structure.
  EXPECT_EQ(report(snapshots, graph({"a", "b", "c", "d"}, {})).recommendation,
            InconsistencyRecommendation::UndetectablePhase);
}

TEST(CrossFileInconsistencyReport, KeepsTheFivePairsFirstByIdsAmongEqualOverlaps) {
  std::vector<ReplicaSnapshotV0> snapshots;
  // The ids run backwards, so index order would begin with g and f. Seven equal replicas make 7 *
  // 6 / 2 = 21 pairs, all with overlap 1, which leaves only the ids to choose the five that are
  // kept.
  for (const char* id : {"g", "f", "e", "d", "c", "b", "a"}) {
    snapshots.push_back(snapshot(id, {"d1", "d2", "d3"}));
  }
  const CrossFileInconsistencyReportV0 same = report(snapshots, CLUSTERS);
  std::vector<std::pair<std::string, std::string>> pairs;
  for (const overlap::ReplicaOverlapV0& pair : same.top_disagreement_pairs) {
    pairs.emplace_back(pair.replica_a, pair.replica_b);
  }
  // Within a pair the replica that comes earlier in the input stays first, hence b before a.
  // Sorting the pairs by id does not swap the two names inside one.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"b", "a"}, {"c", "a"}, {"c", "b"}, {"d", "a"}, {"d", "b"}};
  EXPECT_EQ(pairs, expected);
  EXPECT_EQ(same.distribution.overlap_count, 21u);
  EXPECT_EQ(same.distribution.modality, Modality::SinglePeak);
  EXPECT_EQ(same.recommendation, InconsistencyRecommendation::NoActionNeeded);
}

TEST(CrossFileInconsistencyReport, SelectsPairsForTheDistributionAndWalksIndexOrderForTheTop) {
  // More sites later, so the most-sites order starts where index order ends.
  const std::vector<ReplicaSnapshotV0> snapshots = {
      snapshot("r0", {"a"}), snapshot("r1", {"a", "b"}), snapshot("r2", {"b", "b", "c"}),
      snapshot("r3", {"a", "b", "c", "d"})};
  struct Case {
    std::string name;
    overlap::PairSelectionV0 selection;
    uint64_t overlap_count;
    std::vector<std::pair<std::string, std::string>> top_pairs;
  };
  // Overlap is the agreeing share of the common sites. r0 and r2 give 0 of 1, r1 and r2 give 1 of
  // 2, r2 and r3 give 2 of 3; the pairs among r0, r1 and r3 give 1, and of these r1, r3 falls off
  // as the sixth. In the last row the limit of 2 applies twice: the distribution takes the pairs
  // with most sites, while the top list takes r0, r1 and r0, r2 by index and then puts the lower
  // overlap first.
  const std::vector<Case> cases = {
      {"every pair",
       {PairSelectionMode::Exhaustive, 0},
       6,
       {{"r0", "r2"}, {"r1", "r2"}, {"r2", "r3"}, {"r0", "r1"}, {"r0", "r3"}}},
      {"hash order with no pair", {PairSelectionMode::HashOrder, 0}, 0, {}},
      {"the two pairs with most sites; the first two by index on top",
       {PairSelectionMode::MostSitesFirst, 2},
       2,
       {{"r0", "r2"}, {"r0", "r1"}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const CrossFileInconsistencyReportV0 selected =
        report(snapshots, CLUSTERS, {.pair_selection = c.selection});
    EXPECT_EQ(selected.distribution.overlap_count, c.overlap_count);
    std::vector<std::pair<std::string, std::string>> pairs;
    for (const overlap::ReplicaOverlapV0& pair : selected.top_disagreement_pairs) {
      pairs.emplace_back(pair.replica_a, pair.replica_b);
    }
    EXPECT_EQ(pairs, c.top_pairs);
  }
}

TEST(CrossFileInconsistencyReport, WritesTheSameBytesWhateverTheOrderOfUnorderedLists) {
  // The last edge ends at a path that is not listed, so the comparison also covers an edge that
  // counts toward degrees and density but forms no module pair.
  const ModuleGraphV0 modules = graph({"src/button/a.css", "src/button/b.css", "src/card/brand.css",
                                       "src/card/d.css", "src/list/e.css"},
                                      {{"src/button/a.css", "src/button/b.css"},
                                       {"src/card/brand.css", "src/card/d.css"},
                                       {"src/card/d.css", "src/list/e.css"},
                                       {"src/list/e.css", "src/outside.css"}});
  const std::vector<ReplicaSnapshotV0> snapshots = {
      snapshot("r0", {"d1", "d2", "d3"}), snapshot("r1", {"d1", "x2", "d3"}),
      snapshot("r2", {"y1", "d2", "d3"}), snapshot("r3", {"y1", "x2", "z3"})};
  const ReportOptionsV0 options{
      .pair_selection = {},
      .hypotheses = {label(Kind::Custom, "card"), label(Kind::Brand),
                     label(Kind::ConnectedComponents), label(Kind::TopLevelDirectory),
                     label(Kind::DegreeAboveMedian)},
      .rg_exponent = RgExponentHandleV0{.exponents = {"nu"}, .universality_class = "ising"},
      .regime_override = SampleRegime::Auto};
  // JSON has no NaN. The weight must come out as null, or the text could not be parsed.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const std::string text = json_text(report(snapshots, modules, options, nan));
  // The same input twice must give the same text, which rules out output that depends on addresses
  // or leftover state.
  EXPECT_EQ(json_text(report(snapshots, modules, options, nan)), text);
  EXPECT_NE(text.find(R"("lowOverlapWeight":null)"), std::string::npos);
  EXPECT_EQ(text.find("nan"), std::string::npos);
  // rfind with position 0 can match only at the start, so this checks the prefix without searching
  // the rest of the text.
  EXPECT_EQ(
      text.rfind("{" + head(CROSS_FILE_INCONSISTENCY_REPORT_PRODUCT) + R"(,"distribution":{)", 0),
      0u);

  // The edge set, a snapshot's sites and the hypotheses, which are ranked,
  // carry no order of their own.
  ModuleGraphV0 reversed = modules;
  std::reverse(reversed.edges.begin(), reversed.edges.end());
  // Swapping the ends as well as the list order shows that edges are undirected. The module list
  // and the list of replicas keep their order, because block numbers follow the first and the two
  // names in an overlap pair follow the second.
  for (ModuleGraphEdgeV0& edge : reversed.edges) std::swap(edge.from_module, edge.to_module);
  std::vector<ReplicaSnapshotV0> reversed_sites = snapshots;
  for (ReplicaSnapshotV0& replica : reversed_sites) {
    std::reverse(replica.site_outcomes.begin(), replica.site_outcomes.end());
  }
  ReportOptionsV0 reversed_options = options;
  std::reverse(reversed_options.hypotheses.begin(), reversed_options.hypotheses.end());
  EXPECT_EQ(json_text(report(reversed_sites, reversed, reversed_options, nan)), text);
}

}  // namespace zavel_ensemble::sbm::sbm_test
