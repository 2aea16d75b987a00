/*
 * Compares the evidence handed in for a pass with what that pass needs and answers what stands in
 * its way. The kind predicates are single reads of the admission table in the bindings. The
 * findings for the time before a run look at ledger obligations, reachability precision, winner
 * axes or the bundle, while the rollback reasons read the evaluation made after one. The code
 * keeps no state of its own between calls, and an empty optional or an empty list of reasons
 * stands for no objection.
 */
#include "zavel-transform-passes/src/runtime/admission.hpp"

#include "zavel-transform-passes/src/runtime/bindings.hpp"
#include "zavel-transform-passes/src/runtime/structural.hpp"

#include <algorithm>

namespace zavel_transform_passes::runtime::admission {
namespace {

using Kind = TransformPassKind;
using Axis = model::TransformWinnerEqualityAxisV0;
using zavel_cascade_proof::discharge_ledger::DischargeLedgerLookupStatusV0;
using zavel_cascade_proof::discharge_ledger::DischargeLedgerVerdictV0;

}  // namespace

bool is_observed_pass(Kind kind) { return bindings::transform_pass_admission(kind).observed; }

bool is_flatten_pass(Kind kind) { return bindings::transform_pass_admission(kind).flatten; }

bool is_tree_shaking_pass(Kind kind) {
  return bindings::transform_pass_admission(kind).tree_shaking;
}

bool observes_reparsed_output(Kind kind) {
  return bindings::transform_pass_admission(kind).reparses_output;
}

std::vector<TransformDischargeEvidenceV0>
discharge_evidence_of(std::span<const TransformCascadeProofObligationV0> obligations) {
  std::vector<TransformDischargeEvidenceV0> evidence;
  for (const TransformCascadeProofObligationV0& obligation : obligations) {
    // Obligations without evidence are passed over, so positions do not carry across: with
    // evidence on the first and third of three, the answer holds two records.
    if (obligation.discharge_evidence) evidence.push_back(*obligation.discharge_evidence);
  }
  return evidence;
}

std::optional<TransformBlockedReasonV0::DischargeMissing>
discharge_finding(std::span<const TransformCascadeProofObligationV0> obligations) {
  // One value filled in place: returning a fresh record into the optional
  // trips a false uninitialised-read warning of the compiler.
  std::optional<TransformBlockedReasonV0::DischargeMissing> finding;
  // The loop below would raise no objection to an empty list, so it is refused first: having
  // nothing to prove does not count as proof.
  if (obligations.empty()) {
    finding.emplace();
    return finding;
  }
  for (const TransformCascadeProofObligationV0& obligation : obligations) {
    const auto& lookup = obligation.discharge_ledger_lookup;
    const auto& evidence = obligation.discharge_evidence;
    // Each optional is tested before the member access that relies on it, so the order of the
    // terms matters. The later terms tie the evidence to this very lookup: evidence for cell A
    // beside an accepted lookup of cell B is no discharge.
    const bool discharged =
        obligation.accepted && lookup && lookup->status == DischargeLedgerLookupStatusV0::Matched &&
        lookup->verdict == DischargeLedgerVerdictV0::Accepted && evidence &&
        evidence->guarantee_family == model::GuaranteeFamilyV0::LedgerBackedObligationDischarge &&
        evidence->ledger_cell_key == lookup->cell_key && lookup->boundedness_kind &&
        *lookup->boundedness_kind == evidence->boundedness_kind;
    if (discharged) continue;
    finding.emplace();
    // The status may read Matched and the verdict Accepted here, when it was the evidence or the
    // obligation's own acceptance that fell short.
    if (lookup) {
      finding->lookup_status = lookup->status;
      finding->verdict = lookup->verdict;
    }
    return finding;
  }
  return finding;
}

// Does not compare the two precisions, so a finding comes back even when the observed one meets
// the floor; the decision to refuse lies with the caller.
model::TransformBlockedPrecisionBelowFloor
closed_world_precondition_finding(FactPrecision floor, const TransformExecutionContextV0& context,
                                  std::optional<FactPrecision> requested) {
  return {.required = floor,
          .observed =
              structural::classify_transform_reachability_precision(context, false, requested)};
}

std::vector<TransformStrictPolicyReasonV0>
strict_refusal_reasons(Kind kind, const TransformExecutionContextV0& context) {
  const std::vector<Axis> required = winner_equality::strict_required_winner_axes(kind);
  const std::vector<Axis> available = winner_equality::driven_winner_equality_axes();
  std::vector<TransformStrictPolicyReasonV0> reasons;
  for (const Axis axis : required) {
    if (std::ranges::find(available, axis) == available.end()) {
      reasons.emplace_back().shape = TransformStrictPolicyReasonV0::RequiredAxisUnavailable{axis};
    }
  }
  // Driving the level axis is not enough without an environment, so CascadeLevel can give both
  // reasons at once.
  if (std::ranges::find(required, Axis::CascadeLevel) != required.end() &&
      !context.cascade_environment) {
    reasons.emplace_back()
        .shape.emplace<TransformStrictPolicyReasonV0::CascadeEnvironmentUnavailable>();
  }
  return reasons;
}

ClosedWorldAdmissionFindingV0 closed_world_admission_finding(const ClosedWorldBundleV0& bundle) {
  using zavel_parser::closed_world::contract::ClosedWorldModuleReachabilityEvidenceV0;
  ClosedWorldAdmissionFindingV0 finding{.source_set_open = bundle.open_world_modules_present};
  const std::vector<ModuleInstanceKeyV0>& instances = bundle.reachable_modules;
  // all_of holds for an empty range and would pass the hashes of a bundle without modules, so that
  // case has its own entry; the evidence test further down then adds nothing.
  if (instances.empty()) {
    finding.missing.emplace_back("moduleInstance");
  } else {
    const auto hashed = [&](const ModuleInstanceKeyV0& instance) {
      return std::ranges::any_of(bundle.interface_hashes.entries, [&](const auto& entry) {
        return entry.instance == instance && entry.interface_hash.has_value();
      });
    };
    if (!std::ranges::all_of(instances, hashed)) finding.missing.emplace_back("interfaceHash");
  }
  if (std::ranges::any_of(instances, [&](const ModuleInstanceKeyV0& instance) {
        return bundle.module_reachability_evidence(instance) !=
               ClosedWorldModuleReachabilityEvidenceV0::Exact;
      })) {
    finding.missing.emplace_back("moduleReachabilityInputAbsent");
  }
  if (bundle.open_world_modules_present) finding.missing.emplace_back("sourcePrecision");
  if (instances.size() == 1) finding.module_instance = instances.front();
  return finding;
}

std::vector<TransformStrictPolicyReasonV0>
strict_rollback_reasons(const winner_equality::TransformWinnerEqualityEvaluationV0& evaluation,
                        std::span<const Axis> required) {
  using Observation = model::TransformWinnerEqualityObservationV0;
  std::vector<TransformStrictPolicyReasonV0> reasons;
  std::vector<Axis> changed;
  std::vector<model::TransformWinnerEqualityAbsenceV0> unavailable;
  const auto note_unavailable = [&](const model::TransformWinnerEqualityAbsenceV0& absence) {
    // Keeps the order of first sight and drops repeats, so an absence told by an obligation and
    // again by the evaluation is reported once.
    if (std::ranges::find(required, absence.axis) != required.end() &&
        std::ranges::find(unavailable, absence) == unavailable.end()) {
      unavailable.push_back(absence);
    }
  };
  for (const auto& obligation : evaluation.obligations) {
    if (const auto* different =
            std::get_if<Observation::ObservedDifferent>(&obligation.observation.shape)) {
      // Changed axes are not filtered by the required list: a change on an axis outside it still
      // gives a rollback reason.
      changed.insert(changed.end(), different->axes.begin(), different->axes.end());
    } else if (const auto* absent =
                   std::get_if<Observation::Absent>(&obligation.observation.shape)) {
      std::ranges::for_each(absent->reasons, note_unavailable);
    }
  }
  std::ranges::for_each(evaluation.absences, note_unavailable);
  // unique drops only equal neighbours, so the sort comes first: B, A, B becomes A, B, B and then
  // A, B.
  std::ranges::sort(changed);
  changed.erase(std::unique(changed.begin(), changed.end()), changed.end());
  if (!changed.empty()) {
    reasons.emplace_back().shape = TransformStrictPolicyReasonV0::WinnerChanged{std::move(changed)};
  }
  if (!unavailable.empty()) {
    reasons.emplace_back().shape =
        TransformStrictPolicyReasonV0::ObservationUnavailable{std::move(unavailable)};
  }
  return reasons;
}

}  // namespace zavel_transform_passes::runtime::admission
