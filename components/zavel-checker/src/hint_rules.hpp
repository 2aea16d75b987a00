// The rule families over the statistical and categorical product hints: the
// multiscale complexity heuristic and the RG-flow family read the coupling
// spaces of a change, the categorical family checks primitive-to-role
// mappings for functoriality, the replica-ensemble family reads digests of
// cross-file inconsistency reports and the demand-sliced family digests of
// the demand-sliced fact propagation.
//
// Invariants: every function is pure and may be called from any thread; each
// maps its items, in order, to findings, and an item yields one finding or
// none; every finding is a hint, and multiscale and RG-flow findings are never
// a default product decision mechanism. The RG-flow family is the multiscale
// family relabelled, so the two report the same items.
#pragma once

#include "zavel-checker/src/evaluations.hpp"
#include "zavel-checker/src/inputs.hpp"

#include <string>
#include <utility>
#include <vector>

namespace zavel_checker::hint_rules {

/// Canonical code 1 for each item whose coupling Jacobian, from the space
/// before the change to the one after, has a spectral radius strictly above
/// 1; a radius of exactly 1 settles and reports nothing.
std::vector<evaluations::ZavelCheckerMultiscaleComplexityHeuristicEvaluationV0>
evaluate_zavel_checker_multiscale_complexity_heuristic_rules(
    const std::vector<inputs::ZavelCheckerMultiscaleComplexityHeuristicCouplingItemV0>& items);

/// The multiscale findings of the same items as rule 27: code, code name and
/// message differ, every other field is the multiscale finding's.
std::vector<evaluations::ZavelCheckerRgFlowEvaluationV0>
evaluate_zavel_checker_rg_flow_rules(const inputs::ZavelCheckerRgFlowInputV0& input);

/// Rule 29 for each mapping whose role-mapping functor is not accepted; a
/// mapping with fewer than three pairs never is.
std::vector<evaluations::ZavelCheckerCategoricalEvaluationV0>
evaluate_zavel_checker_categorical_rules(const inputs::ZavelCheckerCategoricalInputV0& input);

/// Rule 28 for each digest but those that recommend exactly "noActionNeeded",
/// have no top disagreement pair and a mean overlap not below 1 (a NaN mean
/// is not below).
std::vector<evaluations::ZavelCheckerReplicaEnsembleEvaluationV0>
evaluate_zavel_checker_replica_ensemble_rules(
    const inputs::ZavelCheckerReplicaEnsembleInputV0& input);

/// Canonical code 0 for each digest without precision parity with the batch
/// analysis, whatever its fallback flags.
std::vector<evaluations::ZavelCheckerDemandSlicedMonotoneFactPropagationEvaluationV0>
evaluate_zavel_checker_demand_sliced_monotone_fact_propagation_rules(
    const std::vector<inputs::ZavelCheckerDemandSlicedReportDigestV0>& digests);

/// The engine's cascade primitives as (primitive name, categorical role)
/// pairs, in catalogue order: what a caller builds a role mapping from.
std::vector<std::pair<std::string, std::string>> checker_cascade_primitive_role_catalog_v0();

}  // namespace zavel_checker::hint_rules
