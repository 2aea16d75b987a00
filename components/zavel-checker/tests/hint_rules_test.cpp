/*
 * Checks the five hint families, multiscale, RG-flow, categorical, replica ensemble and
 * demand-sliced, by running their rules on small records and comparing the findings. Tables of
 * cases settle when an item is reported, and separate tests settle the fixed texts, the copied
 * fields and the input order. The multiscale and RG-flow tests are tied together: the second takes
 * the findings of the first as its reference. Small builder functions supply records in which only
 * the field under test needs to change, and no state is kept between tests.
 */
#include "zavel-checker/src/hint_rules.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace hint_rules_test {

using namespace zavel_checker::inputs;
using namespace zavel_checker::hint_rules;
using zavel_checker::evaluations::ZavelCheckerCanonicalRuleCodeV0;
using zavel_checker::evaluations::ZavelCheckerRuleCodeV0;
using zavel_checker::evaluations::ZavelCheckerSeverityV0;

using Couplings = ZavelCheckerMultiscaleComplexityHeuristicCouplingSpaceInputV0;
using CouplingItem = ZavelCheckerMultiscaleComplexityHeuristicCouplingItemV0;

// Apart from the opening word this is the same text as the RG-flow message below, so a change to
// the shared wording has to be made in both.
constexpr const char* MULTISCALE_MESSAGE =
    "multiscale-complexity-heuristic opt-in deep-analysis hint found a relevant coupling "
    "operator; review custom-property fixed-point sensitivity. This is not a default product "
    "decision mechanism.";
constexpr const char* RG_FLOW_MESSAGE =
    "RG-flow opt-in deep-analysis hint found a relevant coupling operator; review "
    "custom-property fixed-point sensitivity. This is not a default product decision mechanism.";

// Only the environment coupling changes, from `before` to `after`: the
// Jacobian's first block is then lower triangular and its radius the relative
// change itself, which lets a case pick a radius exactly.
CouplingItem environment_change(std::string path, uint64_t before, uint64_t after) {
  // The radius of such an item is the distance between the counts divided by `before`: 1 to 4
  // gives 3, 10 to 20 gives 1, and 9 to 2 gives 7/9. With `before` at 0 the divisor is 1 instead.
  return {
      .workspace_path = std::move(path), .before = {.k_env = before}, .after = {.k_env = after}};
}

// -- Multiscale and RG-flow ------------------------------------------------------------

TEST(MultiscaleRules, ReportsAnItemExactlyWhenItsRadiusExceedsOne) {
  struct Case {
    const char* name;
    Couplings before;
    Couplings after;
    // The first two values belong to the environment and declaration pair, the last two to the
    // cycle and dirty pair. In the rows below the larger value of a pair comes first, as in -0.5
    // before -1.5.
    std::optional<std::vector<double>> eigenvalues;  // none: no finding
  };
  // The limit is strict. Going from 10,000,000 to 20,000,000 is a relative change of exactly 1 and
  // stays silent, while one more unit gives 10,000,001 / 10,000,000 = 1.0000001 and is reported. A
  // single count that vanishes reaches -1, whose size is again 1, so it is silent too.
  const std::vector<Case> cases = {
      {"radius exactly 1", {.k_env = 10'000'000}, {.k_env = 20'000'000}, std::nullopt},
      {"radius 1.0000001",
       {.k_env = 10'000'000},
       {.k_env = 20'000'001},
       std::vector<double>{1.0000001, 0, 0, 0}},
      {"nothing changes", {1, 2, 3, 4}, {1, 2, 3, 4}, std::nullopt},
      {"all zero", {}, {}, std::nullopt},
      // A count that vanishes changes by -1 on its own.
      {"one count vanishes", {.k_dirty = 7}, {}, std::nullopt},
      // From 0 the change divides by 1; the cycle block grows by 3.
      {"cycles appear", {}, {.k_cycle = 3}, std::vector<double>{0, 0, 3, 0}},
      // Both counts of a pair vanish: each shares half of the pair's change,
      // and the radius comes from the negative eigenvalue.
      {"a whole pair vanishes",
       {.k_env = 10, .k_decl = 10},
       {},
       std::vector<double>{-0.5, -1.5, 0, 0}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto findings = evaluate_zavel_checker_multiscale_complexity_heuristic_rules(
        {{.workspace_path = "/ws", .before = c.before, .after = c.after}});
    // The optional itself tells whether a finding is expected. A mismatch ends the test before
    // findings[0] is read.
    ASSERT_EQ(findings.size(), c.eigenvalues ? 1U : 0U);
    if (c.eigenvalues) {
      // Compared without a tolerance, so a reworked formula that differs only in the last bit of a
      // value fails here. Apart from 1.0000001, the expected numbers are ones a double holds
      // exactly.
      EXPECT_EQ(findings[0].eigenvalues, *c.eigenvalues);
      // Works the radius out again from the expected values as the largest absolute value. For
      // -0.5 and -1.5 this gives 1.5; without fabs the starting 0 would win and the pair that
      // vanishes would seem harmless.
      double radius = 0;
      for (const double eigenvalue : *c.eigenvalues)
        radius = std::max(radius, std::fabs(eigenvalue));
      EXPECT_EQ(findings[0].spectral_radius, radius);
    }
  }
}

TEST(MultiscaleRules, FindingCarriesTheSpectrumAndTheFixedTexts) {
  // One environment coupling becomes four, a relative change of (4 - 1) / 1 = 3, which is the
  // radius and the only eigenvalue other than zero expected below.
  const auto findings = evaluate_zavel_checker_multiscale_complexity_heuristic_rules(
      {environment_change("/ws/app", 1, 4)});
  ASSERT_EQ(findings.size(), 1U);
  const auto& finding = findings[0];
  EXPECT_EQ(finding.rule_code,
            ZavelCheckerCanonicalRuleCodeV0::MultiscaleComplexityHeuristicRelevantOperator);
  EXPECT_EQ(finding.rule_code_name, "multiscale-complexity-heuristic-relevant-operator");
  EXPECT_EQ(finding.severity, ZavelCheckerSeverityV0::Hint);
  EXPECT_EQ(finding.severity_name, "hint");
  EXPECT_EQ(finding.workspace_path, "/ws/app");
  EXPECT_EQ(finding.spectral_radius, 3.0);
  // The parentheses keep the commas of the braced list from being taken as separators between
  // macro arguments.
  EXPECT_EQ(finding.eigenvalues, (std::vector<double>{3, 0, 0, 0}));
  EXPECT_EQ(finding.mechanism_scope, "optInDeepAnalysisJacobianSpectrumHintSubstrate");
  EXPECT_EQ(finding.product_surface, "deepAnalysisCascadeSensitivityHint");
  EXPECT_FALSE(finding.default_product_decision_mechanism);
  EXPECT_EQ(finding.message, MULTISCALE_MESSAGE);
  EXPECT_EQ(finding.mechanism_products,
            std::vector<std::string>{"zavel-rg-flow.coupling-jacobian-spectrum"});
}

// The RG-flow family reports the items the multiscale family reports, in
// the same order, and differs from it only in code, code name and message.
TEST(RgFlowRules, RelabelsTheMultiscaleFindingsOfTheSameItems) {
  // The items alternate between reported and silent ones: /grows changes by 7/2 = 3.5, /settles by
  // exactly 1, /cycles has a cycle count that goes from 1 to 5, and /shrinks changes by -7/9. Two
  // findings are left, and the silent item between them shows that the positions of findings are
  // not those of the items.
  const std::vector<CouplingItem> items = {
      environment_change("/grows", 2, 9),
      environment_change("/settles", 10, 20),
      {.workspace_path = "/cycles",
       .before = {.k_cycle = 1, .k_dirty = 1},
       .after = {.k_cycle = 5, .k_dirty = 2}},
      environment_change("/shrinks", 9, 2),
  };
  const auto multiscale = evaluate_zavel_checker_multiscale_complexity_heuristic_rules(items);
  const auto rg_flow = evaluate_zavel_checker_rg_flow_rules({.items = items});
  ASSERT_EQ(multiscale.size(), 2U);
  // The loop below reads both lists with one index, so their lengths have to agree first.
  ASSERT_EQ(rg_flow.size(), multiscale.size());
  for (size_t k = 0; k < rg_flow.size(); ++k) {
    SCOPED_TRACE(multiscale[k].workspace_path);
    const auto& relabelled = rg_flow[k];
    const auto& original = multiscale[k];
    // Code, code name and message are compared with RG-flow's own values, and the remaining fields
    // with the multiscale finding. A field added to both finding types needs a line here to be
    // covered.
    EXPECT_EQ(relabelled.rule_code, ZavelCheckerRuleCodeV0::RgFlowRelevantOperator);
    EXPECT_EQ(relabelled.rule_code_name, "rg-flow-relevant-operator");
    EXPECT_EQ(relabelled.message, RG_FLOW_MESSAGE);
    EXPECT_EQ(relabelled.severity, original.severity);
    EXPECT_EQ(relabelled.severity_name, original.severity_name);
    EXPECT_EQ(relabelled.workspace_path, original.workspace_path);
    EXPECT_EQ(relabelled.spectral_radius, original.spectral_radius);
    EXPECT_EQ(relabelled.eigenvalues, original.eigenvalues);
    EXPECT_EQ(relabelled.mechanism_scope, original.mechanism_scope);
    EXPECT_EQ(relabelled.product_surface, original.product_surface);
    EXPECT_FALSE(relabelled.default_product_decision_mechanism);
    EXPECT_EQ(relabelled.mechanism_products, original.mechanism_products);
  }
  // The loop only compares the two lists with each other, so it would accept the same wrong order
  // in both. These two checks tie the order to the input.
  EXPECT_EQ(rg_flow[0].workspace_path, "/grows");
  EXPECT_EQ(rg_flow[1].workspace_path, "/cycles");
}

// -- Categorical -----------------------------------------------------------------------

ZavelCheckerCategoricalRoleMappingInputV0
mapping(std::string id, const std::vector<std::pair<std::string, std::string>>& pairs) {
  // Pairs are appended in the order given and repeats are kept, so a case controls exactly what
  // the rules see.
  ZavelCheckerCategoricalRoleMappingInputV0 result{.mapping_id = std::move(id)};
  for (const auto& [primitive, role] : pairs) {
    result.pairs.push_back({.primitive_name = primitive, .categorical_role = role});
  }
  return result;
}

// Acceptance depends on having a composite to check. In these rows two pairs give one morphism,
// and composing takes two of them, so a mapping of zero, one or two pairs is reported and the one
// with three pairs is accepted.
TEST(CategoricalRules, ReportsEveryMappingTheFunctorDoesNotAccept) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> pairs;
    bool reported;
    // Read only for rows with `reported` set; in the accepted rows the 0 and the false after it
    // are fillers and say nothing about those mappings.
    uint64_t morphism_mapping_count;  // of the finding
    bool composition_preserved;
  };
  const std::vector<Case> cases = {
      {"no pairs", {}, true, 0, false},
      {"one pair", {{"a", "x"}}, true, 0, false},
      {"two pairs: no composite", {{"a", "x"}, {"b", "y"}}, true, 1, false},
      {"three pairs", {{"a", "x"}, {"b", "y"}, {"c", "z"}}, false, 0, false},
      {"the primitive catalogue", checker_cascade_primitive_role_catalog_v0(), false, 0, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto findings =
        evaluate_zavel_checker_categorical_rules({.mappings = {mapping("m", c.pairs)}});
    ASSERT_EQ(findings.size(), c.reported ? 1U : 0U);
    if (c.reported) {
      // The pairs of the reported rows have distinct names, so counting pairs and counting
      // distinct primitives would give the same number here.
      EXPECT_EQ(findings[0].object_mapping_count, c.pairs.size());
      EXPECT_EQ(findings[0].morphism_mapping_count, c.morphism_mapping_count);
      // Identity holds in all the reported rows, even the one without pairs. What fails in them is
      // composition alone, although the message names both.
      EXPECT_TRUE(findings[0].identity_preserved);
      EXPECT_EQ(findings[0].composition_preserved, c.composition_preserved);
    }
  }
}

TEST(CategoricalRules, FindingNamesItsMappingInInputOrder) {
  // The accepted mapping with three pairs stands between two that are reported, so "pair" must
  // move up to index 1 while keeping its own id.
  const auto findings = evaluate_zavel_checker_categorical_rules(
      {.mappings = {mapping("empty", {}), mapping("path", {{"a", "x"}, {"b", "y"}, {"c", "z"}}),
                    mapping("pair", {{"a", "x"}, {"b", "y"}})}});
  ASSERT_EQ(findings.size(), 2U);
  const auto& finding = findings[0];
  EXPECT_EQ(finding.rule_code, ZavelCheckerRuleCodeV0::CategoricalCascadeEvidenceInconsistency);
  EXPECT_EQ(finding.rule_code_name, "categorical-cascade-evidence-inconsistency");
  EXPECT_EQ(finding.severity, ZavelCheckerSeverityV0::Hint);
  EXPECT_EQ(finding.mapping_id, "empty");
  EXPECT_EQ(finding.object_mapping_count, 0U);
  EXPECT_EQ(finding.morphism_mapping_count, 0U);
  // A finding exists because its mapping was not accepted, so this flag is false whenever the
  // finding comes from a rejected mapping such as this one.
  EXPECT_FALSE(finding.functor_accepted);
  EXPECT_EQ(finding.message,
            "Categorical cascade-role functor obligation failed: identity or composition is not "
            "preserved, so the cascade primitive-to-role mapping is not functorial.");
  EXPECT_EQ(finding.mechanism_products,
            std::vector<std::string>{"zavel-categorical.cascade-primitive-role-functor"});
  EXPECT_EQ(findings[1].mapping_id, "pair");
}

TEST(CategoricalRules, CatalogueListsThePrimitivesWithTheirRoles) {
  // The comparison covers order and spelling, so moving an entry or rewording a role fails the
  // test. The table of cases above also passes this catalogue through the rules and expects it to
  // be accepted.
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"cascade_property", "cosheaf colimit witness"},
      {"prove_layer_flatten_candidate", "Beck-Chevalley origin inversion witness"},
      {"prove_scope_flatten_candidate", "scope stratification morphism witness"},
      {"prove_box_shorthand_combination", "shorthand invariant functor witness"},
      {"evaluate_static_supports_condition", "site-axis decidability witness"},
  };
  EXPECT_EQ(checker_cascade_primitive_role_catalog_v0(), expected);
}

// -- Replica ensemble ------------------------------------------------------------------

ZavelCheckerReplicaEnsembleReportDigestV0 settled_digest() {
  // A digest that yields no finding: the recommendation asks for nothing, the mean sits exactly at
  // 1 and there are no disagreement pairs. Tests start from it and change single fields, so its
  // values must stay on the silent side of all three conditions.
  return {.workspace_root = "/ws",
          .recommendation = "noActionNeeded",
          .mechanism_scope = "optInReplicaEnsembleHintSubstrate",
          .product_surface = "crossFileConsistencyHint",
          .mean_q = 1.0,
          .variance_q = 0.0,
          .top_disagreement_pair_count = 0,
          .default_product_decision_mechanism = false};
}

// Three conditions each suffice on their own: a recommendation other than "noActionNeeded", a mean
// below 1, or at least one disagreement pair. Each reported row breaks just one of them, so
// dropping a condition from the rule makes some row fail.
TEST(ReplicaEnsembleRules, ReportsEveryDigestThatAsksForAction) {
  struct Case {
    const char* name;
    std::string recommendation;
    double mean_q;
    uint64_t pairs;
    bool reported;
  };
  // A NaN mean is silent because `NaN < 1` is false. Writing the condition as "not at least 1"
  // would report it.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The recommendation is compared as exact text: "NoActionNeeded" with a capital N and the empty
  // string both count as asking for action. For the mean, 1.0 is still silent and 0.99 is
  // reported.
  const std::vector<Case> cases = {
      {"settled", "noActionNeeded", 1.0, 0, false},
      {"mean above 1", "noActionNeeded", 1.5, 0, false},
      {"NaN mean is not below 1", "noActionNeeded", nan, 0, false},
      {"mean 0.99", "noActionNeeded", 0.99, 0, true},
      {"one disagreement pair", "noActionNeeded", 1.0, 1, true},
      {"broken symmetry", "investigateRsbBroken", 1.0, 0, true},
      {"undetectable phase", "undetectablePhase", 1.0, 0, true},
      {"recommendation differently cased", "NoActionNeeded", 1.0, 0, true},
      {"no recommendation", "", 1.0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Takes a fresh copy for each row, so a value set by one row cannot leak into the next.
    auto digest = settled_digest();
    digest.recommendation = c.recommendation;
    digest.mean_q = c.mean_q;
    digest.top_disagreement_pair_count = c.pairs;
    const auto findings = evaluate_zavel_checker_replica_ensemble_rules({.reports = {digest}});
    EXPECT_EQ(findings.size(), c.reported ? 1U : 0U);
  }
}

TEST(ReplicaEnsembleRules, FindingCopiesTheDigestAndItsDecisionFlag) {
  // Meets all three conditions at once and must still give a single finding, not one per
  // condition.
  auto flagged = settled_digest();
  flagged.workspace_root = "/flagged";
  flagged.recommendation = "investigateRsbBroken";
  flagged.mean_q = 0.25;
  flagged.variance_q = 0.125;
  flagged.top_disagreement_pair_count = 3;
  // Set against the value in the settled digest, so that the check on the finding tells a copied
  // flag from a constant one.
  flagged.default_product_decision_mechanism = true;
  // Reported for its mean alone. It keeps the settled digest's false flag, which the last check
  // contrasts with the true one of the first finding.
  auto low_mean = settled_digest();
  low_mean.workspace_root = "/low";
  low_mean.mean_q = 0.5;
  const auto findings = evaluate_zavel_checker_replica_ensemble_rules(
      {.reports = {flagged, settled_digest(), low_mean}});
  ASSERT_EQ(findings.size(), 2U);
  const auto& finding = findings[0];
  EXPECT_EQ(finding.rule_code, ZavelCheckerRuleCodeV0::ReplicaEnsembleInconsistency);
  EXPECT_EQ(finding.rule_code_name, "replica-ensemble-inconsistency");
  EXPECT_EQ(finding.severity, ZavelCheckerSeverityV0::Hint);
  EXPECT_EQ(finding.workspace_root, "/flagged");
  EXPECT_EQ(finding.recommendation, "investigateRsbBroken");
  // 0.25 and 0.125 are held exactly by a double, so plain equality is a fair test that the numbers
  // were copied unchanged.
  EXPECT_EQ(finding.mean_q, 0.25);
  EXPECT_EQ(finding.variance_q, 0.125);
  EXPECT_EQ(finding.top_disagreement_pair_count, 3U);
  EXPECT_EQ(finding.mechanism_scope, "optInReplicaEnsembleHintSubstrate");
  EXPECT_EQ(finding.product_surface, "crossFileConsistencyHint");
  EXPECT_TRUE(finding.default_product_decision_mechanism);
  EXPECT_EQ(finding.message, "Replica-ensemble cross-file consistency hint found inconsistent "
                             "cascade outcomes; this is not a default product decision mechanism.");
  EXPECT_EQ(finding.mechanism_products,
            std::vector<std::string>{"zavel-ensemble.cross-file-inconsistency-report"});
  EXPECT_EQ(findings[1].workspace_root, "/low");
  EXPECT_FALSE(findings[1].default_product_decision_mechanism);
}

// -- Demand-sliced ---------------------------------------------------------------------

TEST(DemandSlicedRules, ReportsExactlyTheDigestsWithoutParity) {
  // Builds all eight combinations of the three flags. The order of the loops matters: digests with
  // parity take indexes 0 to 3 and those without take 4 to 7, which the checks below count on.
  std::vector<ZavelCheckerDemandSlicedReportDigestV0> digests;
  for (const bool parity : {true, false}) {
    for (const bool reachability : {false, true}) {
      for (const bool fact : {false, true}) {
        // The id spells out the flags, for example "drift-reach" for no parity, a reachability
        // fallback and no fact fallback. The first part is made a std::string because `+` does not
        // join two character pointers.
        digests.push_back({.report_id = std::string(parity ? "parity" : "drift") +
                                        (reachability ? "-reach" : "") + (fact ? "-fact" : ""),
                           .incremental_precision_parity_with_batch = parity,
                           .reachability_fallback_applied = reachability,
                           .fact_fallback_applied = fact});
      }
    }
  }
  const auto findings =
      evaluate_zavel_checker_demand_sliced_monotone_fact_propagation_rules(digests);
  // Half of the eight digests lack parity. The fallback flags neither cause nor prevent a report,
  // or the count would differ from four; it also bounds the reads of `ids` and `digests` below.
  ASSERT_EQ(findings.size(), 4U);
  // Follows the two inner loops, with the fact flag changing fastest, so this is input order.
  const std::vector<std::string> ids = {"drift", "drift-fact", "drift-reach", "drift-reach-fact"};
  for (size_t k = 0; k < findings.size(); ++k) {
    SCOPED_TRACE(ids[k]);
    const auto& finding = findings[k];
    // Skips the four digests with parity. Swapping the outer loop to {false, true} would break
    // this offset.
    const auto& digest = digests[4 + k];
    EXPECT_EQ(finding.report_id, ids[k]);
    EXPECT_EQ(finding.rule_code,
              ZavelCheckerCanonicalRuleCodeV0::DemandSlicedMonotoneFactPropagationPrecisionParity);
    EXPECT_EQ(finding.rule_code_name, "demand-sliced-monotone-fact-propagation-precision-parity");
    EXPECT_EQ(finding.severity, ZavelCheckerSeverityV0::Hint);
    EXPECT_FALSE(finding.incremental_precision_parity_with_batch);
    // The fallback flags are compared with the source digest because they vary between findings,
    // whereas the parity flag must be false in all four.
    EXPECT_EQ(finding.reachability_fallback_applied, digest.reachability_fallback_applied);
    EXPECT_EQ(finding.fact_fallback_applied, digest.fact_fallback_applied);
    EXPECT_EQ(finding.message,
              "demand-sliced monotone fact propagation analysis failed exact batch precision "
              "parity.");
    EXPECT_EQ(finding.mechanism_products,
              std::vector<std::string>{"zavel-streaming-ifds.analysis-report"});
  }
}

}  // namespace hint_rules_test
