// The registered-rule gates between the checker's rule families and the
// diagnostics of the query layer. A gate runs one family on its input and
// checks every rule code name the findings carry against the checker's rule
// catalogue; the caller turns the findings into diagnostics only when the
// gate passes, and drops them otherwise. A gate never fails: an unknown code
// name only clears `gate_passed`, and the findings are handed over anyway so
// that the caller decides.
//
// The records are in-memory values with no JSON form. They share one base
// of common fields, and differ because the gates report different field
// sets: the SMT, RG-flow and replica-ensemble gates add their mechanism scope
// and product surface and say that they are no default product decision
// mechanism; the categorical gate adds nothing; the cascade gate adds the
// gated codes nothing emitted.
//
// Invariants: pure functions of their arguments, nothing cached (the
// catalogue is asked again on every call); gates compare code names, never
// JSON forms; `emitted_rule_codes` is ascending by bytes and distinct; the
// findings are the family's, unchanged and in its order; every fixed text is
// a constant of the program.
#pragma once

#include "zavel-query-checker-orchestrator/src/rule_codes.hpp"

#include "zavel-checker/src/cascade_rules.hpp"
#include "zavel-checker/src/evaluations.hpp"
#include "zavel-checker/src/inputs.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_query_checker_orchestrator::gates {

namespace evaluations = zavel_checker::evaluations;
namespace inputs = zavel_checker::inputs;

/// What every registered-rule gate records: the family's findings, the
/// distinct code names they carry, how many of those the catalogue does not
/// know, and whether the gate passed (none unknown). The gates of the
/// families below add their own fields to it.
template <class Evaluation> struct ZavelQueryCheckerGateV0 {
  std::vector<std::string_view> gated_rule_codes{};
  std::vector<std::string> emitted_rule_codes{};  // distinct, ascending by bytes
  std::vector<Evaluation> evaluations{};
  std::vector<std::string_view> product_lanes{};
  std::string_view schema_version = "0";
  std::string_view product{};
  std::string_view gate_kind = rule_codes::REGISTERED_RULE_GATE_KIND;
  uint64_t registered_rule_code_count = 0;
  uint64_t unregistered_rule_code_count = 0;
  uint64_t evaluation_count = 0;
  bool gate_passed = true;
  bool operator==(const ZavelQueryCheckerGateV0&) const = default;
};

/// The gate of a family whose findings are opt-in hints or stubs rather than
/// product decisions: it says so with its mechanism scope, its product
/// surface and a `default_product_decision_mechanism` that is always false.
template <class Evaluation>
struct ZavelQueryCheckerMechanismGateV0 : ZavelQueryCheckerGateV0<Evaluation> {
  std::string_view mechanism_scope{};
  std::string_view product_surface{};
  bool default_product_decision_mechanism = false;
  bool operator==(const ZavelQueryCheckerMechanismGateV0&) const = default;
};

using ZavelQueryCheckerSmtGateV0 =
    ZavelQueryCheckerMechanismGateV0<evaluations::ZavelCheckerSmtEvaluationV0>;
using ZavelQueryCheckerRgFlowGateV0 =
    ZavelQueryCheckerMechanismGateV0<evaluations::ZavelCheckerRgFlowEvaluationV0>;
using ZavelQueryCheckerReplicaEnsembleGateV0 =
    ZavelQueryCheckerMechanismGateV0<evaluations::ZavelCheckerReplicaEnsembleEvaluationV0>;

/// The categorical gate: the common fields only.
using ZavelQueryCheckerCategoricalGateV0 =
    ZavelQueryCheckerGateV0<evaluations::ZavelCheckerCategoricalEvaluationV0>;

/// The cascade gate: the common fields and the gated codes that no finding
/// emitted, so that a caller can clear stale diagnostics of those rules.
struct ZavelQueryCheckerCascadeGateV0
    : ZavelQueryCheckerGateV0<evaluations::ZavelCheckerCascadeEvaluationV0> {
  std::vector<std::string_view> clear_rule_codes{};  // in the order of `gated_rule_codes`
  bool operator==(const ZavelQueryCheckerCascadeGateV0&) const = default;
};

/// The SMT family's gate over `input`.
ZavelQueryCheckerSmtGateV0
run_zavel_query_checker_smt_gate_v0(inputs::ZavelCheckerSmtInputV0 input);

/// The SMT layer-inversion entry's gate over `input`.
ZavelQueryCheckerSmtGateV0 run_zavel_query_checker_smt_layer_inversion_gate_v0(
    inputs::ZavelCheckerSmtLayerInversionInputV0 input);

/// The RG-flow family's gate over `input`.
ZavelQueryCheckerRgFlowGateV0
run_zavel_query_checker_rg_flow_gate_v0(const inputs::ZavelCheckerRgFlowInputV0& input);

/// The RG-flow gate over the coupling items of a multiscale-complexity
/// input, which are the RG-flow family's items: the record is the RG-flow
/// gate's, its product id included, so that callers of the older multiscale
/// entry see the same gate.
ZavelQueryCheckerRgFlowGateV0
run_zavel_query_checker_multiscale_complexity_heuristic_compatibility_gate_v0(
    std::vector<inputs::ZavelCheckerMultiscaleComplexityHeuristicCouplingItemV0> items);

/// The categorical family's gate over `input`.
ZavelQueryCheckerCategoricalGateV0
run_zavel_query_checker_categorical_gate_v0(const inputs::ZavelCheckerCategoricalInputV0& input);

/// The replica-ensemble family's gate over `input`.
ZavelQueryCheckerReplicaEnsembleGateV0 run_zavel_query_checker_replica_ensemble_gate_v0(
    const inputs::ZavelCheckerReplicaEnsembleInputV0& input);

/// The cascade family over `input` with the standard-property verdicts
/// `verdicts`, gated by `finish_zavel_query_checker_cascade_gate`.
ZavelQueryCheckerCascadeGateV0
run_zavel_query_checker_cascade_gate_with_standard_property_value_verdicts_v0(
    const inputs::ZavelCheckerCascadeInputV0& input,
    const zavel_checker::cascade_rules::StandardPropertyValueVerdicts& verdicts);

/// The cascade gate over findings the caller already has (from the cascade
/// family, or from a cache of its results); they are kept in their order.
ZavelQueryCheckerCascadeGateV0 finish_zavel_query_checker_cascade_gate(
    std::vector<evaluations::ZavelCheckerCascadeEvaluationV0> evaluations);

}  // namespace zavel_query_checker_orchestrator::gates
