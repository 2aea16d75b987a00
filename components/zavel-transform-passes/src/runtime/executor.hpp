// The transform executor: plans the requested passes and runs each planned
// pass in its lane (text-local token windows, structural IR transactions,
// module-evaluation output, the print boundary), each on the previous one's
// output, lowering the current text to the transform IR only when a pass
// reads the IR. Before a pass it gathers the pass's cascade proof
// obligations and refuses it when its evidence is missing (ledger
// discharges for flattening, a closed world for tree shaking, the axes a
// strict policy requires, complete closed-world evidence before a
// destructive rewrite); after a structural rewrite that
// can change meaning it compares the semantic observation of the IR before
// and after and, under a strict policy, the cascade winners, and rolls back
// what fails. After each pass it records a decision, an outcome and the
// mutation spans that tie the output back to the input, and it ends with a
// summary that accounts for every planned pass.
//
// Invariant: an execution never fails; every refusal is a decision of its
// pass, and a pass that does not keep its edit leaves the text and the IR
// exactly as it found them. An execution runs on the calling thread inside
// a lex cache of its own and resets that thread's transaction and IR
// counters when it starts; nothing is shared between executions.
#pragma once

#include "zavel-abstract-value/src/domain.hpp"
#include "zavel-parser/src/closed_world/contract.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-passes/src/model.hpp"
#include "zavel-transform-passes/src/runtime/dispatch.hpp"
#include "zavel-transform-passes/src/runtime/pass_collectors.hpp"
#include "zavel-transform-passes/src/runtime/structural.hpp"
#include "zavel-transform-passes/src/runtime/text_local.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::runtime::executor {

using model::FactPrecision;
using model::TransformExecutionContextV0;
using model::TransformExecutionSummaryV0;
using model::TransformProvenanceMutationSpanV0;
using zavel_parser::closed_world::contract::ClosedWorldBundleV0;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::TransformPassKind;

/// The strict verification policy of the caller, as far as the executor
/// reads it. No policy means no strict profile; with the switch off the
/// profile is only recorded.
struct TransformStrictVerificationPolicy {
  std::string profile_id{};
  bool strict = false;
  bool operator==(const TransformStrictVerificationPolicy&) const = default;
};

/// The pass operations an execution runs: the text-local steps and the
/// structural entry points bound to their passes, and the readers its
/// verification asks of the pass domains (the landed ones unless given).
struct TransformPassOperationsV0 {
  std::span<const text_local::TextLocalOperationBindingV0> text_local{};
  structural::StructuralOperationsV0 structural{};
  const pass_collectors::TransformPassCollectorsV0* collectors =
      &pass_collectors::default_transform_pass_collectors();
  /// For tests only: lower the IR of every new text at once and cut every
  /// pass's windows from it, so that a test can check that an IR lowered
  /// only when read gives the same summary. Off by default.
  bool lowers_after_every_text_pass = false;
};

/// The operations bound so far.
TransformPassOperationsV0 default_transform_pass_operations();

/// What an execution runs with besides its source and passes. Each field
/// defaults to what the entry points that do not take it pass, so that an
/// option a caller does not name is off.
struct TransformExecutionOptionsV0 {
  StyleDialect dialect = StyleDialect::Css;
  /// Null: an empty context.
  const TransformExecutionContextV0* context = nullptr;
  /// Null: no closed world.
  const ClosedWorldBundleV0* bundle = nullptr;
  /// The precision the caller asks of the reachability evidence (see
  /// `classify_transform_reachability_precision`); none: no request.
  std::optional<FactPrecision> requested_precision{};
  /// Null: no strict profile.
  const TransformStrictVerificationPolicy* policy = nullptr;
  /// Null: the operations bound so far. A pass whose operation these do not
  /// bind is refused as unimplemented.
  const TransformPassOperationsV0* operations = nullptr;
};

/// Runs `requested` (repeats allowed; the plan runs each once) over `source`
/// with `options`; the entry points below name a few of its fields.
TransformExecutionSummaryV0 execute_transform_passes(std::string_view source,
                                                     std::span<const TransformPassKind> requested,
                                                     const TransformExecutionOptionsV0& options);

/// With `dialect` alone.
TransformExecutionSummaryV0
execute_transform_passes_on_source_with_dialect(std::string_view source, StyleDialect dialect,
                                                std::span<const TransformPassKind> requested);

/// With `dialect` and `context`.
TransformExecutionSummaryV0 execute_transform_passes_on_source_with_dialect_and_context(
    std::string_view source, StyleDialect dialect, std::span<const TransformPassKind> requested,
    const TransformExecutionContextV0& context);

/// With `dialect`, `context` and `policy`.
TransformExecutionSummaryV0 execute_transform_passes_on_source_with_dialect_context_and_policy(
    std::string_view source, StyleDialect dialect, std::span<const TransformPassKind> requested,
    const TransformExecutionContextV0& context, const TransformStrictVerificationPolicy* policy);

/// With every option but the operations.
TransformExecutionSummaryV0
execute_transform_passes_on_source_with_dialect_context_closed_world_bundle_precision_and_policy(
    std::string_view source, StyleDialect dialect, std::span<const TransformPassKind> requested,
    const TransformExecutionContextV0& context, const ClosedWorldBundleV0* bundle,
    std::optional<FactPrecision> requested_precision,
    const TransformStrictVerificationPolicy* policy);

/// With every option: for tests and for callers that bind operations of
/// their own.
TransformExecutionSummaryV0 execute_transform_passes_with_operations(
    const TransformPassOperationsV0& operations, std::string_view source, StyleDialect dialect,
    std::span<const TransformPassKind> requested, const TransformExecutionContextV0& context,
    const ClosedWorldBundleV0* bundle, std::optional<FactPrecision> requested_precision,
    const TransformStrictVerificationPolicy* policy);

/// Whether the pass at `at` of `ordered_pass_ids` splices the lex cache after
/// changing the text: when the next pass with a text-local row rewrites the
/// whole source, which is when a whole-source token list is asked for next.
bool transform_splice_look_ahead(std::span<const std::string> ordered_pass_ids, std::size_t at);

/// Carries what one pass produced over into `summary`: its module
/// evaluation and each non-empty list of @import inlines, composes exports
/// and design-token routes replace the summary's (an empty list leaves the
/// earlier one), its semantic removals are appended.
void carry_over_transform_pass_result(TransformExecutionSummaryV0& summary,
                                      dispatch::TransformPassDispatchResultV0& result);

/// The spans of one structural pass from its commits' span batches (in
/// commit order; each batch's source offsets in the text before its commit,
/// generated ones in the text after it): source offsets in the pass input of
/// `input_byte_len` bytes, generated offsets in the text of
/// `output_byte_len` bytes the last commit left. None when a batch is empty,
/// a later commit cuts into what an earlier one wrote, or a span leaves the
/// output.
std::optional<std::vector<TransformProvenanceMutationSpanV0>> compose_structural_mutation_spans(
    std::span<const std::vector<TransformProvenanceMutationSpanV0>> batches,
    uint64_t input_byte_len, uint64_t output_byte_len);

}  // namespace zavel_transform_passes::runtime::executor
