// Checked e-graph rewrites: which e-graph passes a source needs (planned
// through the pass runtime's planner), the proof a producer hands in for one
// rewrite (three claims, a computed-value mark, the before and after terms
// and the pass), the decision that admits or refuses it with the proof
// kernel's tokens, and the execution of an admitted rewrite: equality
// saturation under the pass's rules, extraction of the smallest term and its
// comparison with the expected one.
//
// Invariants: every refusal is data, one fixed reason text in the record;
// nothing here fails otherwise, whatever the terms hold. An e-graph is built
// only for an admitted decision, after every cheaper check, and it lives for
// one execution; no state survives a call. Any thread.
#pragma once

#include "zavel-cascade-proof/src/proof_kernel.hpp"
#include "zavel-transform-cst/src/pass_runtime.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace json_writer {
class JsonSink;
}  // namespace json_writer

namespace zavel_transform_egraph::checked_rewrite {

using zavel_cascade_proof::proof_kernel::RewriteIssuanceTokenV0;
using zavel_cascade_proof::proof_kernel::RewriteTermV0;

/// Which e-graph passes were asked for and how the planner ordered them.
struct TransformEgraphPlanV0 {
  std::vector<std::string> requested_pass_ids{};
  std::vector<std::string> planned_pass_ids{};  // the plan's ordered ids
  zavel_transform_cst::pass_runtime::TransformPassPlanV0 pass_plan{};
  bool operator==(const TransformEgraphPlanV0&) const = default;
};

/// Writes "schemaVersion", "product" ("zavel-transform-egraph.plan"),
/// "requestedPassIds", "plannedPassIds" and "passPlan".
void write_json(json_writer::JsonSink& sink, const TransformEgraphPlanV0& plan);

/// Plans "selector-is-where-compression" when `selector_wanted`, then
/// "calc-reduction" when `calc_wanted`, through `runtime`'s planner; neither
/// gives the planner's plan for no passes.
TransformEgraphPlanV0
plan_egraph_rewrite_passes(const zavel_transform_cst::pass_runtime::TransformPassRuntime& runtime,
                           bool selector_wanted, bool calc_wanted);

/// Plans for `source`: the selector pass when it holds ":is(" or ":where(",
/// the calc pass when it holds "calc(" (case-sensitive, anywhere, comments
/// and strings included).
TransformEgraphPlanV0 plan_egraph_rewrite_passes_for_source(
    const zavel_transform_cst::pass_runtime::TransformPassRuntime& runtime,
    std::string_view source);

/// A claim nobody checked independently: who owns the gap and what must be
/// supplied before the claim counts as checked.
struct IndependentCheckGapV0 {
  std::string owner{};
  std::string reentry_condition{};
  bool operator==(const IndependentCheckGapV0&) const = default;
};

/// The evidence for one claim: a token the proof kernel issued for a checked
/// certificate, or a declared gap.
using EgraphRewriteClaimEvidenceV0 = std::variant<RewriteIssuanceTokenV0, IndependentCheckGapV0>;

/// A gap owned by "zavel-transform-egraph maintainers".
IndependentCheckGapV0 not_independently_checked(std::string reentry_condition);

/// The gap a producer's own cascade-safety claim leaves: same owner, the
/// re-entry condition "replace producer claim \"…\" with a matching S1
/// certificate before tightening cascade-safety admission", with `claim`
/// quoted (a backslash before each `"` and `\` in it).
IndependentCheckGapV0 declared_cascade_safety_gap_v0(std::string_view claim);

/// The input of one checked rewrite.
struct CheckedEgraphRewriteProofV0 {
  EgraphRewriteClaimEvidenceV0 specificity{};
  EgraphRewriteClaimEvidenceV0 provenance{};
  EgraphRewriteClaimEvidenceV0 cascade_safety{};
  bool computed_value_preserved = false;
  std::string before_term{};
  std::string after_term{};  // the term the rewrite is expected to give
  std::string pass_id{};
  bool operator==(const CheckedEgraphRewriteProofV0&) const = default;
};

/// Whether a proof is admitted; handed from the decision to the execution.
struct EgraphRewriteDecisionV0 {
  std::string pass_id{};
  bool accepted = false;
  std::optional<std::string> blocked_reason{};  // absent when accepted
  bool operator==(const EgraphRewriteDecisionV0&) const = default;
};

/// What one checked rewrite did. With no e-graph run, `after` is the before
/// term and the limit and counts are 0.
struct EgraphRewriteExecutionV0 {
  std::string pass_id{};
  bool accepted = false;
  std::optional<std::string> blocked_reason{};  // absent when accepted
  std::string before{};
  std::string after{};  // the extracted term, printed
  std::string expected_after{};
  bool after_matches_candidate = false;
  uint64_t iteration_limit = 0;
  uint64_t iteration_count = 0;
  uint64_t eclass_count = 0;
  uint64_t enode_count = 0;
  bool operator==(const EgraphRewriteExecutionV0&) const = default;
};

/// Writes "schemaVersion", "product" ("zavel-transform-egraph.execution"),
/// "passId", "accepted", "blockedReason" (null when absent), "before",
/// "after", "expectedAfter", "afterMatchesCandidate", "engine" ("egraph"),
/// "iterationLimit", "iterationCount", "eclassCount" and "enodeCount".
void write_json(json_writer::JsonSink& sink, const EgraphRewriteExecutionV0& execution);

/// The runner's bounds for one execution.
inline constexpr uint64_t EGRAPH_ITERATION_LIMIT = 8;
inline constexpr uint64_t EGRAPH_NODE_LIMIT = 10'000;
inline constexpr uint64_t EGRAPH_TIME_LIMIT_MILLISECONDS = 5'000;

/// The proof-kernel term of a selector term text: symbols become atoms, `is`,
/// `where` and `list` the applications "selectorIs", "selectorWhere" and
/// "selectorList2". None for an unreadable text or any other node (numbers,
/// calc, box and declaration terms).
std::optional<RewriteTermV0> selector_kernel_term_v0(std::string_view term);

/// Admits `proof` or refuses it with the first failing check: the pass is
/// managed, no gap lacks an owner or re-entry condition, a selector rewrite
/// carries catalogue tokens for specificity and cascade safety, every token
/// matches the endpoints (or, without kernel endpoints, there is none), and
/// the other passes declare their computed values preserved.
EgraphRewriteDecisionV0 decide_checked_egraph_rewrite(const CheckedEgraphRewriteProofV0& proof);

/// Runs an admitted rewrite of `before_term` under the rules of `pass_id`
/// and compares the extracted term with `expected_after_term`, both as read
/// terms, so that quoting does not decide ("(unit 30 %)" equals the printed
/// "(unit 30 \"%\")"). A refused decision, an unreadable before term or a
/// pass without rules is recorded without running anything.
EgraphRewriteExecutionV0
execute_egraph_rewrite_after_decision(std::string_view pass_id, std::string_view before_term,
                                      std::string_view expected_after_term,
                                      const EgraphRewriteDecisionV0& decision);

/// The decision on `proof`, then its execution.
EgraphRewriteExecutionV0 execute_checked_egraph_rewrite(CheckedEgraphRewriteProofV0 proof);

}  // namespace zavel_transform_egraph::checked_rewrite
