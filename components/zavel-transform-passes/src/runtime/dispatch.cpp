/*
 * Packs the result of one pass into the matching alternative of the draft variant. The four
 * builders share one helper for the outcome record and differ in the alternative, the status and
 * the lengths they hand it. Nothing is kept between calls, and the accessor reads the outcome back
 * whichever alternative is held.
 */
#include "zavel-transform-passes/src/runtime/dispatch.hpp"

#include <utility>

namespace zavel_transform_passes::runtime::dispatch {
namespace {

using model::TransformPassRuntimeStatus;

// The three counts share one type, so swapped arguments would still compile. Both views are copied
// into strings, so the outcome may outlive the caller's text.
TransformPassExecutionOutcomeV0 outcome_of(std::string_view pass_id, std::string_view detail,
                                           TransformPassRuntimeStatus status,
                                           uint64_t input_byte_len, uint64_t output_byte_len,
                                           uint64_t mutation_count) {
  return {.pass_id = std::string(pass_id),
          .status = status,
          .input_byte_len = input_byte_len,
          .output_byte_len = output_byte_len,
          .mutation_count = mutation_count,
          .provenance_preserved = true,
          .detail = std::string(detail)};
}

}  // namespace

const TransformPassExecutionOutcomeV0& TransformDecisionDraftV0::outcome() const {
  // The spelled-out return type keeps this a reference into the draft, valid while the draft lives
  // and its shape is unchanged; a deduced type would copy the outcome.
  return std::visit(
      [](const auto& draft) -> const TransformPassExecutionOutcomeV0& { return draft.outcome; },
      shape);
}

TransformDecisionDraftV0 counted_draft(std::string_view pass_id, std::string_view detail,
                                       uint64_t input_byte_len, uint64_t output_byte_len,
                                       uint64_t mutation_count) {
  // The count decides, not the lengths: one mutation turning 10 bytes into 10 others is still
  // applied.
  if (mutation_count > 0) {
    return {TransformDecisionDraftV0::Applied{
        outcome_of(pass_id, detail, TransformPassRuntimeStatus::Applied, input_byte_len,
                   output_byte_len, mutation_count)}};
  }
  return {TransformDecisionDraftV0::NoChange{{TransformNoChangeReasonV0::NoMutation{}},
                                             outcome_of(pass_id, detail,
                                                        TransformPassRuntimeStatus::NoChange,
                                                        input_byte_len, output_byte_len, 0)}};
}

TransformDecisionDraftV0 unchanged_draft(std::string_view pass_id, std::string_view detail,
                                         uint64_t byte_len, TransformNoChangeReasonV0 reason,
                                         TransformPassRuntimeStatus status) {
  return {TransformDecisionDraftV0::NoChange{
      std::move(reason), outcome_of(pass_id, detail, status, byte_len, byte_len, 0)}};
}

TransformDecisionDraftV0 blocked_draft(std::string_view pass_id, std::string_view detail,
                                       uint64_t byte_len, TransformBlockedReasonV0 reason) {
  return {TransformDecisionDraftV0::Blocked{
      std::move(reason),
      outcome_of(pass_id, detail, TransformPassRuntimeStatus::PlannedOnly, byte_len, byte_len, 0)}};
}

TransformDecisionDraftV0 rejected_draft(std::string_view pass_id, std::string_view detail,
                                        uint64_t byte_len, TransformRejectionReasonV0 reason) {
  // Given equal arguments this outcome equals a blocked one, so only the variant's alternative
  // tells the two apart.
  return {TransformDecisionDraftV0::Rejected{
      std::move(reason),
      outcome_of(pass_id, detail, TransformPassRuntimeStatus::PlannedOnly, byte_len, byte_len, 0)}};
}

}  // namespace zavel_transform_passes::runtime::dispatch
