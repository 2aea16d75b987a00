// What a lane hands back to the executor after running one pass: the draft of
// the pass's decision, the new text or module evaluation it produced, its
// mutation spans and what it carries over to later passes. The executor turns
// the draft into the public decision; the lanes build drafts through the few
// constructors here, so that every lane writes outcomes the same way.
//
// Invariant: plain values; an outcome built here always has provenance
// preserved, and a blocked or rejected draft is always planned-only with
// equal byte lengths and no mutation.
#pragma once

#include "zavel-transform-passes/src/model.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zavel_transform_passes::runtime::dispatch {

using model::TransformBlockedReasonV0;
using model::TransformCssModuleComposesResolutionV0;
using model::TransformDesignTokenRouteV0;
using model::TransformImportInlineV0;
using model::TransformModuleEvaluationV0;
using model::TransformNoChangeReasonV0;
using model::TransformPassExecutionOutcomeV0;
using model::TransformProvenanceMutationSpanV0;
using model::TransformRejectionReasonV0;
using model::TransformSemanticRemovalV0;

// Stands before the record, so that the variant's default can use its
// member initialisers.
struct TransformDecisionDraftApplied {
  TransformPassExecutionOutcomeV0 outcome{};
  bool operator==(const TransformDecisionDraftApplied&) const = default;
};

/// The decision a lane proposes for its pass; the executor makes it public.
struct TransformDecisionDraftV0 {
  using Applied = TransformDecisionDraftApplied;
  // As the decision has them.
  using NoChange = model::TransformDecision::NoChange;
  using Blocked = model::TransformDecision::Blocked;
  struct Rejected {
    TransformRejectionReasonV0 reason{};
    TransformPassExecutionOutcomeV0 outcome{};
    bool operator==(const Rejected&) const = default;
  };
  std::variant<Applied, NoChange, Blocked, Rejected> shape{};

  const TransformPassExecutionOutcomeV0& outcome() const;

  bool operator==(const TransformDecisionDraftV0&) const = default;
};

/// What one lane run returns. A structural runner fills at most one of the
/// four lists and never the text, evaluation or spans; `ir_kept` tells that
/// its IR edit stands.
struct TransformPassDispatchResultV0 {
  std::vector<TransformImportInlineV0> import_inlines{};
  std::vector<TransformCssModuleComposesResolutionV0> composes_exports{};
  std::vector<TransformDesignTokenRouteV0> design_token_routes{};
  std::vector<TransformSemanticRemovalV0> semantic_removals{};
  std::optional<std::string> text{};
  std::optional<TransformModuleEvaluationV0> module_evaluation{};
  std::optional<std::vector<TransformProvenanceMutationSpanV0>> mutation_spans{};
  TransformDecisionDraftV0 draft{};
  bool ir_kept = false;
  bool operator==(const TransformPassDispatchResultV0&) const = default;
};

/// Applied when `mutation_count` is above 0, else no change for want of a
/// mutation; the outcome's status matches.
TransformDecisionDraftV0 counted_draft(std::string_view pass_id, std::string_view detail,
                                       uint64_t input_byte_len, uint64_t output_byte_len,
                                       uint64_t mutation_count);

/// No change for `reason`, with equal byte lengths and no mutation; the
/// outcome's status is `status` (no change, or planned-only for a pass that
/// does not apply to the source at all).
TransformDecisionDraftV0 unchanged_draft(
    std::string_view pass_id, std::string_view detail, uint64_t byte_len,
    TransformNoChangeReasonV0 reason,
    model::TransformPassRuntimeStatus status = model::TransformPassRuntimeStatus::NoChange);

/// Blocked for `reason`: planned-only, equal byte lengths, no mutation.
TransformDecisionDraftV0 blocked_draft(std::string_view pass_id, std::string_view detail,
                                       uint64_t byte_len, TransformBlockedReasonV0 reason);

/// Rejected for `reason`: planned-only, equal byte lengths, no mutation.
TransformDecisionDraftV0 rejected_draft(std::string_view pass_id, std::string_view detail,
                                        uint64_t byte_len, TransformRejectionReasonV0 reason);

}  // namespace zavel_transform_passes::runtime::dispatch
