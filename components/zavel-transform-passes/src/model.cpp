/*
 * Implements the operations on the execution records that hold more than plain data. Some turn one
 * record into another, some append policy events, and the last derives a summary's totals and
 * provenance forest from its list of outcomes. That derivation reads the outcomes as they stand,
 * so they must be complete, and in execution order, before it is called.
 */
#include "zavel-transform-passes/src/model.hpp"

#include "base/src/saturating.hpp"

#include <algorithm>
#include <utility>

namespace zavel_transform_passes::model {

// An absent product output source compares unequal to the text, and an absent oracle stops the
// test before it is dereferenced, so either one gives false.
bool TransformModuleEvaluationV0::may_consume_native_product_output() const {
  return product_output_source == "nativeEditOutput" && oracle && oracle->mode == "oracleOnly" &&
         oracle->divergence_count == 0 && oracle->all_legacy_declaration_values_preserved;
}

// Callable only on an expiring candidate, because the name is moved out of it. The pass id comes
// from the caller, as the candidate supplies only the symbol, its span and the reason.
TransformSemanticRemovalV0
TransformSemanticRemovalCandidate::into_public(std::string_view pass_id) && {
  return {.pass_id = std::string(pass_id),
          .symbol_kind = std::string(symbol_kind),
          .name = std::move(name),
          .source_span_start = start,
          .source_span_end = end,
          .reason = std::string(reason)};
}

std::optional<TransformWinnerEqualityWitnessV0>
TransformWinnerEqualityWitnessV0::from_cascade_outcome(
    const zavel_cascade::model::CascadeOutcome& outcome) {
  const auto* won = std::get_if<zavel_cascade::model::CascadeOutcome::Winner>(&outcome.variant);
  // Two cases give none: the outcome holds another alternative than a winner, or it holds a winner
  // that came without a proof.
  if (!won || !won->proof) return std::nullopt;
  return TransformWinnerEqualityWitnessV0{.winner = won->winner, .proof = *won->proof};
}

// Each call appends one event, even with an empty reason list or a pass id already recorded. The
// refused count is taken from this list, so it counts calls, not distinct passes.
void TransformStrictPolicySummaryV0::record_refusal(
    std::string_view pass_id, std::vector<TransformStrictPolicyReasonV0> reasons) {
  refusal_reasons.push_back({.pass_id = std::string(pass_id), .reasons = std::move(reasons)});
}

// Kept in a list apart from the refusals, so recording a rollback does not change the refused
// count.
void TransformStrictPolicySummaryV0::record_rollback(
    std::string_view pass_id, std::vector<TransformStrictPolicyReasonV0> reasons) {
  rollback_reasons.push_back({.pass_id = std::string(pass_id), .reasons = std::move(reasons)});
}

void TransformClosedWorldAdmissionSummaryV0::record_refusal(
    std::string_view pass_id, std::optional<ModuleInstanceKeyV0> module_instance,
    std::vector<TransformStrictPolicyReasonV0> reasons) {
  refusal_reasons.push_back({.pass_id = std::string(pass_id),
                             .module_instance = std::move(module_instance),
                             .reasons = std::move(reasons)});
}

// Each node's parent is the node before it, so three outcomes give the parents none, 0 and 1. The
// mutation count is copied from the outcome and is not the number of spans.
TransformProvenanceDerivationForestV0 derive_provenance_derivation_forest(
    std::span<const TransformPassExecutionOutcomeV0> outcomes,
    std::span<const std::vector<TransformProvenanceMutationSpanV0>> mutation_spans) {
  TransformProvenanceDerivationForestV0 forest;
  forest.nodes.reserve(outcomes.size());
  for (std::size_t i = 0; i < outcomes.size(); ++i) {
    const TransformPassExecutionOutcomeV0& outcome = outcomes[i];
    // The span starts are left at their default of 0 and the ends are set to the byte lengths, so
    // a node without spans covers its whole input and output.
    TransformProvenanceDerivationNodeV0 node{
        .node_index = i,
        .parent_index = i == 0 ? std::nullopt : std::optional<uint64_t>(i - 1),
        .pass_id = outcome.pass_id,
        .status = outcome.status,
        .input_byte_len = outcome.input_byte_len,
        .output_byte_len = outcome.output_byte_len,
        .source_span_end = outcome.input_byte_len,
        .generated_span_end = outcome.output_byte_len,
        .mutation_count = outcome.mutation_count,
        .provenance_preserved = outcome.provenance_preserved,
        .detail = outcome.detail};
    // The index test allows fewer span lists than outcomes. The emptiness test is also what
    // permits the minimum and maximum below, which are undefined for an empty range.
    if (i < mutation_spans.size() && !mutation_spans[i].empty()) {
      const std::vector<TransformProvenanceMutationSpanV0>& spans = mutation_spans[i];
      node.mutation_spans = spans;
      // Each side covers its own spans; the two extents are taken apart.
      const auto least = [&](uint64_t TransformProvenanceMutationSpanV0::*member) {
        return std::ranges::min(spans, {}, member).*member;
      };
      const auto greatest = [&](uint64_t TransformProvenanceMutationSpanV0::*member) {
        return std::ranges::max(spans, {}, member).*member;
      };
      // The start and the end may come from different spans: source spans 10 to 20 and 5 to 8 give
      // 5 to 20. Bytes between the spans are covered too, so the extent can be wider than what
      // changed.
      node.source_span_start = least(&TransformProvenanceMutationSpanV0::source_span_start);
      node.source_span_end = greatest(&TransformProvenanceMutationSpanV0::source_span_end);
      node.generated_span_start = least(&TransformProvenanceMutationSpanV0::generated_span_start);
      node.generated_span_end = greatest(&TransformProvenanceMutationSpanV0::generated_span_end);
    }
    forest.nodes.push_back(std::move(node));
  }
  return forest;
}

void derive_summary_from_outcomes(
    TransformExecutionSummaryV0& summary,
    std::span<const std::vector<TransformProvenanceMutationSpanV0>> mutation_spans) {
  // The derived fields are reset first, so a repeated call replaces the earlier values instead of
  // adding to them.
  summary.executed_pass_ids.clear();
  summary.planned_only_pass_ids.clear();
  summary.mutation_count = 0;
  summary.provenance_preserved = true;
  // A pass that ran without changing anything is listed as executed; only the PlannedOnly status
  // sends an id to the other list.
  for (const TransformPassExecutionOutcomeV0& outcome : summary.outcomes) {
    (outcome.status == TransformPassRuntimeStatus::PlannedOnly ? summary.planned_only_pass_ids
                                                               : summary.executed_pass_ids)
        .push_back(outcome.pass_id);
    // The sum stops at the largest 64-bit value instead of wrapping to a small count.
    summary.mutation_count = base::saturating_add(summary.mutation_count, outcome.mutation_count);
    // One outcome that did not preserve provenance makes the result false for good, whatever
    // follows.
    summary.provenance_preserved = summary.provenance_preserved && outcome.provenance_preserved;
  }
  // Span lists are matched to outcomes by position, planned-only ones included. A pass without
  // spans therefore needs an empty list in its place, or later lists would attach to the wrong
  // nodes.
  summary.provenance_derivation_forest =
      derive_provenance_derivation_forest(summary.outcomes, mutation_spans);
}

}  // namespace zavel_transform_passes::model
