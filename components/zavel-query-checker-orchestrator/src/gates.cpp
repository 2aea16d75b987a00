/*
 * Runs a rule family of the checker and wraps its findings in a gate record that tells whether the
 * catalogue knows all the rule code names they carry. Each entry point pairs a row of fixed texts
 * with the evaluations of its family and hands both to one shared template, which fills the
 * record. The cascade gate goes through a separate finishing step, open to callers that already
 * hold findings, which also lists the gated codes that were not emitted. No state is kept between
 * calls.
 */
#include "zavel-query-checker-orchestrator/src/gates.hpp"

#include "zavel-query-checker-orchestrator/src/rule_codes.hpp"

#include "zavel-checker/src/hint_rules.hpp"
#include "zavel-checker/src/rule_metadata.hpp"
#include "zavel-checker/src/smt_rules.hpp"

#include <algorithm>
#include <utility>

namespace zavel_query_checker_orchestrator::gates {

namespace {

using zavel_checker::rule_metadata::rule_code_name;
using Code = zavel_checker::rule_metadata::ZavelCheckerRuleCodeV0;

// The fixed texts of one gate. The mechanism texts stay empty for the gates
// whose records have no such fields.
struct GateRow {
  // The row and the gate record hold views, not copies, so the texts put here must outlive the
  // returned gate. String literals do.
  std::vector<std::string_view> gated_rule_codes{};
  std::vector<std::string_view> product_lanes{};
  std::string_view product{};
  std::string_view mechanism_scope{};
  std::string_view product_surface{};
};

// Both SMT gates share this row and differ in the third lane and the product. The two arguments
// end up in the gate as views, so pass literals, not temporary strings.
GateRow smt_gate_row(std::string_view lane, std::string_view product) {
  return {.gated_rule_codes = {rule_code_name(Code::CascadeSmtViolation)},
          .product_lanes = {"checkerRuleRegistry", "activeSmtBackendScope", lane,
                            "registeredRuleDiagnosticGate", "queryDiagnosticHandoff"},
          .product = product,
          .mechanism_scope = "stub",
          .product_surface = "defaultSolverFreeStubProductGate"};
}

GateRow rg_flow_gate_row() {
  return {.gated_rule_codes = {rule_code_name(Code::RgFlowRelevantOperator)},
          .product_lanes = {"checkerRuleRegistry", "rgFlowCouplingSpectrum",
                            "rgFlowOptInDeepAnalysisHintScope", "registeredRuleDiagnosticGate",
                            "queryDiagnosticHandoff"},
          .product = "zavel-query-checker-orchestrator.rg-flow-gate",
          .mechanism_scope = "optInDeepAnalysisJacobianSpectrumHintSubstrate",
          .product_surface = "deepAnalysisCascadeSensitivityHint"};
}

// The mechanism texts are left empty, and the template does not read them for this gate because
// its record lacks the fields.
GateRow categorical_gate_row() {
  return {.gated_rule_codes = {rule_code_name(Code::CategoricalCascadeEvidenceInconsistency)},
          .product_lanes = {"checkerRuleRegistry", "categoricalCascadeRoleFunctor",
                            "registeredRuleDiagnosticGate", "queryDiagnosticHandoff"},
          .product = "zavel-query-checker-orchestrator.categorical-gate"};
}

GateRow replica_ensemble_gate_row() {
  return {.gated_rule_codes = {rule_code_name(Code::ReplicaEnsembleInconsistency)},
          .product_lanes = {"checkerRuleRegistry", "crossFileReplicaOverlap",
                            "crossFileReplicaEnsembleHintScope", "registeredRuleDiagnosticGate",
                            "queryDiagnosticHandoff"},
          .product = "zavel-query-checker-orchestrator.replica-ensemble-gate",
          .mechanism_scope = "productWiredCrossFileConsistencyHintSubstrate",
          .product_surface = "defaultCrossFileConsistencyHint"};
}

// The order of these eight codes is also the order of `clear_rule_codes`, so reordering them
// changes the record.
GateRow cascade_gate_row() {
  return {.gated_rule_codes = {rule_code_name(Code::UnreachableDeclaration),
                               rule_code_name(Code::DeadCascadeLayer),
                               rule_code_name(Code::IacvtProne), rule_code_name(Code::CircularVar),
                               rule_code_name(Code::RegisteredPropertyTypeMismatch),
                               rule_code_name(Code::InvalidPropertyValue),
                               rule_code_name(Code::UnspecifiedCascadeTie),
                               rule_code_name(Code::DesignerIntentInconsistency)},
          .product_lanes = {"checkerRuleRegistry", "checkerCascadeEvaluation",
                            "registeredRuleDiagnosticGate", "queryDiagnosticHandoff"},
          .product = "zavel-query-checker-orchestrator.cascade-gate"};
}

// The steps every registered-rule gate shares: the catalogue's set, the
// distinct emitted names, the unknown ones among them and the row's texts.
template <class Gate, class Evaluation>
Gate gate_evaluations(GateRow row, std::vector<Evaluation> evaluations) {
  // Callers name `Gate` explicitly, while `Evaluation` is deduced from the family's result. The
  // catalogue set is built once and serves both the count and the lookup below.
  const rule_codes::RuleCodeNameSet registered = rule_codes::registered_rule_code_names();
  rule_codes::RuleCodeNameSet emitted;
  rule_codes::add_emitted_rule_code_names(emitted, evaluations);
  Gate gate;
  gate.gated_rule_codes = std::move(row.gated_rule_codes);
  // Makes owned strings of the collected names, so the record does not lean on the local set or on
  // texts inside the findings.
  gate.emitted_rule_codes = rule_codes::owned_rule_code_names(emitted);
  gate.product_lanes = std::move(row.product_lanes);
  gate.product = row.product;
  // Chosen at compile time by whether the record has the field. The assignments are discarded for
  // the categorical and cascade gates, which would not compile with a plain `if`.
  if constexpr (requires { gate.mechanism_scope; }) {
    gate.mechanism_scope = row.mechanism_scope;
    gate.product_surface = row.product_surface;
  }
  gate.registered_rule_code_count = registered.size();
  // Counts names, not findings. Three findings with the names A, A and an unknown B give two
  // emitted names, one unregistered name and an evaluation count of 3, and the gate does not pass.
  gate.unregistered_rule_code_count =
      rule_codes::count_unregistered_rule_code_names(emitted, registered);
  // Has to be read before the findings are moved into the gate below, as the vector would be empty
  // afterwards.
  gate.evaluation_count = evaluations.size();
  // A run without findings has no unknown names, so it passes.
  gate.gate_passed = gate.unregistered_rule_code_count == 0;
  gate.evaluations = std::move(evaluations);
  return gate;
}

}  // namespace

ZavelQueryCheckerSmtGateV0
run_zavel_query_checker_smt_gate_v0(inputs::ZavelCheckerSmtInputV0 input) {
  return gate_evaluations<ZavelQueryCheckerSmtGateV0>(
      smt_gate_row("smtCascadeProofObligation", "zavel-query-checker-orchestrator.smt-gate"),
      zavel_checker::smt_rules::evaluate_zavel_checker_smt_rules(std::move(input)));
}

ZavelQueryCheckerSmtGateV0 run_zavel_query_checker_smt_layer_inversion_gate_v0(
    inputs::ZavelCheckerSmtLayerInversionInputV0 input) {
  // Gated under the same rule code as the SMT gate above; the lane and the product tell the two
  // records apart.
  return gate_evaluations<ZavelQueryCheckerSmtGateV0>(
      smt_gate_row("smtZ3LayerInversionProductLane",
                   "zavel-query-checker-orchestrator.smt-layer-inversion-gate"),
      zavel_checker::smt_rules::evaluate_zavel_checker_smt_layer_inversion_rules(std::move(input)));
}

ZavelQueryCheckerRgFlowGateV0
run_zavel_query_checker_rg_flow_gate_v0(const inputs::ZavelCheckerRgFlowInputV0& input) {
  return gate_evaluations<ZavelQueryCheckerRgFlowGateV0>(
      rg_flow_gate_row(), zavel_checker::hint_rules::evaluate_zavel_checker_rg_flow_rules(input));
}

ZavelQueryCheckerRgFlowGateV0
run_zavel_query_checker_multiscale_complexity_heuristic_compatibility_gate_v0(
    std::vector<inputs::ZavelCheckerMultiscaleComplexityHeuristicCouplingItemV0> items) {
  // The input is a temporary bound to a const reference, which lives until the call has returned.
  return run_zavel_query_checker_rg_flow_gate_v0({.items = std::move(items)});
}

ZavelQueryCheckerCategoricalGateV0
run_zavel_query_checker_categorical_gate_v0(const inputs::ZavelCheckerCategoricalInputV0& input) {
  return gate_evaluations<ZavelQueryCheckerCategoricalGateV0>(
      categorical_gate_row(),
      zavel_checker::hint_rules::evaluate_zavel_checker_categorical_rules(input));
}

ZavelQueryCheckerReplicaEnsembleGateV0 run_zavel_query_checker_replica_ensemble_gate_v0(
    const inputs::ZavelCheckerReplicaEnsembleInputV0& input) {
  return gate_evaluations<ZavelQueryCheckerReplicaEnsembleGateV0>(
      replica_ensemble_gate_row(),
      zavel_checker::hint_rules::evaluate_zavel_checker_replica_ensemble_rules(input));
}

ZavelQueryCheckerCascadeGateV0
run_zavel_query_checker_cascade_gate_with_standard_property_value_verdicts_v0(
    const inputs::ZavelCheckerCascadeInputV0& input,
    const zavel_checker::cascade_rules::StandardPropertyValueVerdicts& verdicts) {
  // Shares the finishing step with callers that bring their own findings, so both routes build the
  // same record for the same findings.
  return finish_zavel_query_checker_cascade_gate(
      zavel_checker::cascade_rules::
          evaluate_zavel_checker_cascade_rules_with_standard_property_value_verdicts(input,
                                                                                     verdicts));
}

ZavelQueryCheckerCascadeGateV0 finish_zavel_query_checker_cascade_gate(
    std::vector<evaluations::ZavelCheckerCascadeEvaluationV0> evaluations) {
  // Takes over the findings, so from here on the code reads them through `gate` only.
  ZavelQueryCheckerCascadeGateV0 gate =
      gate_evaluations<ZavelQueryCheckerCascadeGateV0>(cascade_gate_row(), std::move(evaluations));
  for (std::string_view code : gate.gated_rule_codes) {
    // The binary search relies on `emitted_rule_codes` being ascending by bytes, the order in
    // which `std::less<>` compares; an unsorted list could miss a code and report it as clear. The
    // transparent comparison takes a string and a view together without building a string. If
    // CircularVar is the only code emitted, the other seven are listed, and with no findings all
    // eight are.
    if (!std::ranges::binary_search(gate.emitted_rule_codes, code, std::less<>{}))
      gate.clear_rule_codes.push_back(code);
  }
  return gate;
}

}  // namespace zavel_query_checker_orchestrator::gates
