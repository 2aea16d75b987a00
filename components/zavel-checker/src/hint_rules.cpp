/*
 * Runs each hint family as a loop that skips the items with nothing to report and builds a finding
 * for the rest. The coupling and categorical families have the product-hints library compute a
 * result first, while the replica and demand-sliced families decide from the fields of ready-made
 * digests. The multiscale and RG-flow entry points share one loop, and RG-flow then converts its
 * results. No state is kept between calls, so the entry points can be called in any order.
 */
#include "zavel-checker/src/hint_rules.hpp"

#include "zavel-product-hints/src/categorical.hpp"
#include "zavel-product-hints/src/coupling_spectrum.hpp"

#include <string_view>

namespace zavel_checker::hint_rules {

using namespace evaluations;
using namespace inputs;

// Passed as the first argument of the multiscale and categorical constructors, so that those calls
// name the flag instead of showing a bare true.
static constexpr bool HINT = true;

// -- Coupling spectrum -----------------------------------------------------------------

static zavel_product_hints::CouplingSpaceV0
coupling_space(const ZavelCheckerMultiscaleComplexityHeuristicCouplingSpaceInputV0& couplings) {
  // Both spaces of an item go through this function, so they always carry the same marker and gate
  // and can differ only in the four k values.
  return {.layer_marker = std::string(zavel_product_hints::MULTISCALE_COMPLEXITY_LAYER_MARKER),
          .feature_gate = std::string(zavel_product_hints::MULTISCALE_COMPLEXITY_FEATURE_GATE),
          .k_env = couplings.k_env,
          .k_decl = couplings.k_decl,
          .k_cycle = couplings.k_cycle,
          .k_dirty = couplings.k_dirty};
}

// The findings of the items whose coupling Jacobian has a spectral radius
// strictly above 1, each carrying `message`. Both coupling families report
// through it, each with its own message, so that a finding is built once by
// its constructor and never patched afterwards.
static std::vector<ZavelCheckerMultiscaleComplexityHeuristicEvaluationV0> relevant_operators(
    const std::vector<ZavelCheckerMultiscaleComplexityHeuristicCouplingItemV0>& items,
    std::string_view message) {
  std::vector<ZavelCheckerMultiscaleComplexityHeuristicEvaluationV0> findings;
  for (const ZavelCheckerMultiscaleComplexityHeuristicCouplingItemV0& item : items) {
    const auto spectrum =
        zavel_product_hints::estimate_multiscale_complexity_heuristic_coupling_jacobian_spectrum_v0(
            coupling_space(item.before), coupling_space(item.after));
    // A NaN radius compares false and so reports nothing.
    if (!(spectrum.spectral_radius > 1.0)) {
      // Turning the test round into a skip on "<= 1.0" would change the result for NaN: that
      // comparison is false as well, so a NaN radius would go on to become a finding.
      continue;
    }
    // The spectrum lives for one iteration only, so its eigenvalues are copied into a vector that
    // the finding can keep.
    findings.push_back(multiscale_complexity_heuristic_evaluation(
        HINT, item.workspace_path, spectrum.spectral_radius,
        std::vector<double>(spectrum.eigenvalues.begin(), spectrum.eigenvalues.end()),
        "optInDeepAnalysisJacobianSpectrumHintSubstrate", "deepAnalysisCascadeSensitivityHint",
        message, {std::string(zavel_product_hints::COUPLING_JACOBIAN_SPECTRUM_PRODUCT)}));
  }
  return findings;
}

std::vector<ZavelCheckerMultiscaleComplexityHeuristicEvaluationV0>
evaluate_zavel_checker_multiscale_complexity_heuristic_rules(
    const std::vector<ZavelCheckerMultiscaleComplexityHeuristicCouplingItemV0>& items) {
  // The message is passed as a view of a string literal, which has static storage, so it stays
  // valid throughout the shared loop.
  return relevant_operators(
      items, "multiscale-complexity-heuristic opt-in deep-analysis hint found a relevant coupling "
             "operator; review custom-property fixed-point sensitivity. This is not a default "
             "product decision mechanism.");
}

std::vector<ZavelCheckerRgFlowEvaluationV0>
evaluate_zavel_checker_rg_flow_rules(const ZavelCheckerRgFlowInputV0& input) {
  std::vector<ZavelCheckerRgFlowEvaluationV0> findings;
  // The range-for keeps the returned vector alive until the loop ends, and the non-const reference
  // allows each finding to be moved into its conversion. Order and count carry over one to one.
  for (auto& finding : relevant_operators(
           input.items, "RG-flow opt-in deep-analysis hint found a relevant coupling operator; "
                        "review custom-property fixed-point sensitivity. This is not a default "
                        "product decision mechanism.")) {
    findings.push_back(into_rg_flow_evaluation_v0(std::move(finding)));
  }
  return findings;
}

// -- Categorical -----------------------------------------------------------------------

std::vector<ZavelCheckerCategoricalEvaluationV0>
evaluate_zavel_checker_categorical_rules(const ZavelCheckerCategoricalInputV0& input) {
  std::vector<ZavelCheckerCategoricalEvaluationV0> findings;
  std::vector<zavel_product_hints::CascadePrimitiveRolePairV0> pairs;
  for (const ZavelCheckerCategoricalRoleMappingInputV0& mapping : input.mappings) {
    // The buffer is shared by all mappings to reuse its storage, so it has to be emptied first.
    // Without this, a mapping of 3 pairs that follows one of 5 would be checked with 8.
    pairs.clear();
    for (const ZavelCheckerCategoricalPrimitiveRolePairInputV0& pair : mapping.pairs) {
      pairs.push_back({.primitive = pair.primitive_name, .role = pair.categorical_role});
    }
    // The prefix is for the functor's own id only: mapping "m1" is checked as
    // "checker-cascade-role-functor:m1", but its finding names plain "m1".
    const auto application = zavel_product_hints::apply_cascade_role_mapping_functor_v0(
        "checker-cascade-role-functor:" + mapping.mapping_id,
        "zavel-checker.categorical-cascade-role-functor", pairs);
    // Acceptance alone decides. The counts and the two preservation flags are not tested here,
    // only copied into the finding.
    if (application.accepted) {
      continue;
    }
    findings.push_back(categorical_evaluation(
        HINT, mapping.mapping_id, application.object_mapping_count,
        application.morphism_mapping_count, application.identity_preserved,
        application.composition_preserved,
        "Categorical cascade-role functor obligation failed: identity or composition is not "
        "preserved, so the cascade primitive-to-role mapping is not functorial.",
        {"zavel-categorical.cascade-primitive-role-functor"}));
  }
  return findings;
}

std::vector<std::pair<std::string, std::string>> checker_cascade_primitive_role_catalog_v0() {
  std::vector<std::pair<std::string, std::string>> catalog;
  // Nothing is filtered or merged, so the catalogue has exactly one entry for each role the engine
  // lists.
  for (auto& role : zavel_product_hints::cascade_primitive_roles_v0()) {
    catalog.emplace_back(std::move(role.primitive_name), std::move(role.categorical_role));
  }
  return catalog;
}

// -- Replica ensemble ------------------------------------------------------------------

// A digest is settled when nothing asks for action: the exact recommendation
// text, no disagreeing pair and full mean overlap (NaN is not below 1).
static bool is_settled(const ZavelCheckerReplicaEnsembleReportDigestV0& digest) {
  // All three conditions must hold. With the exact text and no disagreeing pair, a mean of 0.98
  // still leaves the digest unsettled, while 1.0 settles it. The text comparison is
  // case-sensitive, so a change to the producer's wording would make every digest count as
  // unsettled.
  return digest.recommendation == "noActionNeeded" && digest.top_disagreement_pair_count == 0 &&
         !(digest.mean_q < 1.0);
}

std::vector<ZavelCheckerReplicaEnsembleEvaluationV0>
evaluate_zavel_checker_replica_ensemble_rules(const ZavelCheckerReplicaEnsembleInputV0& input) {
  std::vector<ZavelCheckerReplicaEnsembleEvaluationV0> findings;
  for (const ZavelCheckerReplicaEnsembleReportDigestV0& digest : input.reports) {
    if (is_settled(digest)) {
      continue;
    }
    // The constructor gets the whole digest, since the message is the same whichever of the three
    // conditions failed.
    findings.push_back(replica_ensemble_evaluation(
        digest, "Replica-ensemble cross-file consistency hint found inconsistent cascade "
                "outcomes; this is not a default product decision mechanism."));
  }
  return findings;
}

// -- Demand-sliced ---------------------------------------------------------------------

std::vector<ZavelCheckerDemandSlicedMonotoneFactPropagationEvaluationV0>
evaluate_zavel_checker_demand_sliced_monotone_fact_propagation_rules(
    const std::vector<ZavelCheckerDemandSlicedReportDigestV0>& digests) {
  std::vector<ZavelCheckerDemandSlicedMonotoneFactPropagationEvaluationV0> findings;
  for (const ZavelCheckerDemandSlicedReportDigestV0& digest : digests) {
    // A digest with parity is dropped even if a fallback was applied. The fallback flags are only
    // passed on, to give context to a parity failure.
    if (digest.incremental_precision_parity_with_batch) {
      continue;
    }
    findings.push_back(demand_sliced_monotone_fact_propagation_evaluation(
        digest.report_id, false, digest.reachability_fallback_applied, digest.fact_fallback_applied,
        "demand-sliced monotone fact propagation analysis failed exact batch precision parity."));
  }
  return findings;
}

}  // namespace zavel_checker::hint_rules
