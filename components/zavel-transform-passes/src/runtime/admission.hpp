// What the executor checks of a pass before letting it run and after it
// ran: fresh ledger discharges for the flatten rewrites, a closed-world
// bundle for tree shaking, the winner axes a strict policy requires, and
// complete closed-world evidence before a destructive rewrite; after a
// rewrite under the strict policy, the winner changes and the observations
// that were missing. Each check is a pure function of its evidence; the
// executor records the first refusal and rolls back what fails.
//
// Invariant: pure; nothing fails. Messages are fixed texts, never built
// from the input.
#pragma once

#include "zavel-parser/src/closed_world/contract.hpp"
#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-passes/src/model.hpp"
#include "zavel-transform-passes/src/runtime/winner_equality.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::runtime::admission {

using model::FactPrecision;
using model::TransformBlockedReasonV0;
using model::TransformCascadeProofObligationV0;
using model::TransformDischargeEvidenceV0;
using model::TransformExecutionContextV0;
using model::TransformStrictPolicyReasonV0;
using zavel_parser::closed_world::contract::ClosedWorldBundleV0;
using zavel_parser::closed_world::contract::ModuleInstanceKeyV0;
using zavel_transform_cst::TransformPassKind;

/// The outcome details of a pass the checks stopped.
inline constexpr std::string_view STRICT_REFUSAL =
    "strict verification evidence was unavailable before dispatch";
inline constexpr std::string_view CLOSED_WORLD_REFUSAL =
    "closed-world admission evidence was incomplete before destructive dispatch";
inline constexpr std::string_view DISCHARGE_REFUSAL =
    "fresh discharge ledger evidence required for flatten rewrite";
inline constexpr std::string_view PRECONDITION_REFUSAL =
    "closed-world bundle required before mutation";
inline constexpr std::string_view NO_LANE = "unknown pass id in execution plan";
inline constexpr std::string_view SEMANTIC_REJECTION =
    "semantic preservation check refused a structural rewrite";
inline constexpr std::string_view STRICT_ROLLBACK =
    "strict verification rolled back a winner-sensitive rewrite";

/// The "evidenceScope" of a bundle whose source set is open.
inline constexpr std::string_view SOURCE_SET_OPEN = "sourceSetOpen";

/// The eleven passes whose rewrites the semantic observation verifies.
bool is_observed_pass(TransformPassKind kind);

/// scope-flatten and layer-flatten.
bool is_flatten_pass(TransformPassKind kind);

/// The four tree-shaking passes.
bool is_tree_shaking_pass(TransformPassKind kind);

/// nesting-unwrap and the two flatten passes, whose output is read again
/// from its text before it is observed.
bool observes_reparsed_output(TransformPassKind kind);

/// The discharge evidence of the obligations that carry one, in order.
std::vector<TransformDischargeEvidenceV0>
discharge_evidence_of(std::span<const TransformCascadeProofObligationV0> obligations);

/// Why a flatten pass may not run: with no obligation, a discharge missing
/// without lookup; otherwise that of the first obligation that is not
/// accepted, not matched and accepted in the ledger, without ledger-backed
/// evidence, or whose evidence names another cell or boundedness than its
/// lookup. None when every obligation is discharged.
std::optional<TransformBlockedReasonV0::DischargeMissing>
discharge_finding(std::span<const TransformCascadeProofObligationV0> obligations);

/// Why a tree-shaking pass without a bundle may not run: the observed
/// precision, the requested one when less precise than what the context's
/// names give, against the pass's `floor`.
model::TransformBlockedPrecisionBelowFloor
closed_world_precondition_finding(FactPrecision floor, const TransformExecutionContextV0& context,
                                  std::optional<FactPrecision> requested);

/// The strict reasons of `kind`: each required axis the cascade does not
/// drive, then a missing cascade environment when the level is required.
std::vector<TransformStrictPolicyReasonV0>
strict_refusal_reasons(TransformPassKind kind, const TransformExecutionContextV0& context);

/// What a bundle lacks before a destructive rewrite.
struct ClosedWorldAdmissionFindingV0 {
  /// "moduleInstance" or "interfaceHash", "moduleReachabilityInputAbsent",
  /// "sourcePrecision", in this order, each when it applies.
  std::vector<std::string> missing{};
  /// The bundle's one module instance, none when it has another count.
  std::optional<ModuleInstanceKeyV0> module_instance{};
  bool source_set_open = false;
  bool operator==(const ClosedWorldAdmissionFindingV0&) const = default;
};

/// The bundle's module instances are its reachable modules, each needing an
/// interface hash entry with a hash and exact reachability evidence; its
/// source set is open, and its source precision incomplete, when an
/// open-world module takes part in it.
ClosedWorldAdmissionFindingV0 closed_world_admission_finding(const ClosedWorldBundleV0& bundle);

/// The reasons to roll a strict pass back after its winner-equality
/// evaluation: the changed axes of its differing observations, then the
/// missing observations of the `required` axes.
std::vector<TransformStrictPolicyReasonV0>
strict_rollback_reasons(const winner_equality::TransformWinnerEqualityEvaluationV0& evaluation,
                        std::span<const model::TransformWinnerEqualityAxisV0> required);

}  // namespace zavel_transform_passes::runtime::admission
