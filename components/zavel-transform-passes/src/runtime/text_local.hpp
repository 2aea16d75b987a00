// The text-local lane: the twenty passes that rewrite the style text token
// by token. Each has one row in the dispatch table (its message, how the
// text is cut into windows, and whether its operation rewrites each window
// or the whole source). The operations themselves belong to the pass
// domains and are bound to their passes through a binding table, one row per
// operation step; a pass whose operation is not bound has no lane yet. A pass
// whose cascade-proof obligations are made of the candidates it rewrites by
// can hand those on with its output. The table, its lookup and the default
// bindings are read out of the one row per pass of `bindings.hpp`.
//
// Invariant: nothing fails and nothing is kept between calls; a window that
// its operation leaves as it was adds no rewrite and no span.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-passes/src/domains/shorthand.hpp"
#include "zavel-transform-passes/src/domains/vendor_prefix.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"
#include "zavel-transform-passes/src/pass/mutation_span.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::model {
struct TransformExecutionContextV0;
}  // namespace zavel_transform_passes::model

namespace zavel_transform_passes::runtime::text_local {

using helpers::source_rewrite::RewriteResult;
using model::TransformExecutionContextV0;
using model::TransformProvenanceMutationSpanV0;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::TransformPassKind;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// One step of a pass's rewrite: `text` (a window or the whole source) in
/// `dialect`, rewritten, with the number of rewrites; pass-specific inputs
/// come from `context`. Lexes through the calling thread's lex cache.
using TextLocalOperation = RewriteResult (*)(std::string_view text, StyleDialect dialect,
                                             const TransformExecutionContextV0& context);

/// The cascade-proof candidates a pass decides its rewrite on, which its
/// obligations are made of: the stale prefixed declarations of
/// stale-prefix-removal, the longhand merges of shorthand-combining.
struct TextLocalProofCandidatesV0 {
  std::vector<domains::vendor_prefix::StaleVendorPrefixRemovalProofCandidateV0> stale_prefixes{};
  std::vector<domains::shorthand::LonghandMergeProofCandidateV0> longhand_merges{};
  bool operator==(const TextLocalProofCandidatesV0&) const = default;
};

/// A step's rewrite of a text and the candidates it read there, offsets into
/// that text.
struct TextLocalCandidateStepV0 {
  RewriteResult rewrite{};
  TextLocalProofCandidatesV0 candidates{};
};

/// A step that hands on the proof candidates it read with its rewrite.
using TextLocalCandidateOperation = TextLocalCandidateStepV0 (*)(
    std::string_view text, StyleDialect dialect, const TransformExecutionContextV0& context);

/// Binds one step to a pass; a pass with two rows runs both, in table
/// order, the second on the first one's output.
struct TextLocalOperationBindingV0 {
  TransformPassKind kind = TransformPassKind::WhitespaceStrip;
  TextLocalOperation operation = nullptr;
  /// The same step handing on its proof candidates, for a pass whose
  /// obligations are made of them; null for the others.
  TextLocalCandidateOperation operation_with_candidates = nullptr;
};

/// The operations bound so far: the trivia, number, unit, calc, colour
/// compression, colour lowering, quote and font text, selector compression,
/// vendor prefix, logical-to-physical, shorthand-combining and @value
/// resolution passes.
std::span<const TextLocalOperationBindingV0> default_text_local_operation_bindings();

/// The operations `bindings` bind to `kind`, in their order.
std::vector<TextLocalOperation>
text_local_operations_of(TransformPassKind kind,
                         std::span<const TextLocalOperationBindingV0> bindings);

/// The step of `kind` that hands on its proof candidates: that of its one
/// binding in `bindings`; null when the pass has no such step or more than
/// one step.
TextLocalCandidateOperation
text_local_candidate_operation_of(TransformPassKind kind,
                                  std::span<const TextLocalOperationBindingV0> bindings);

/// Every step of `operations` over `text`, each on the previous one's
/// output; the counts add up. The text unchanged when there is no step.
RewriteResult run_text_local_steps(std::span<const TextLocalOperation> operations,
                                   std::string_view text, StyleDialect dialect,
                                   const TransformExecutionContextV0& context);

/// Whether the operation rewrites the whole source once or each window.
enum class TextLocalRewriteMode : uint8_t { WholeSource = 0, PerWindow = 1 };

/// One row of the text-local dispatch table.
struct TransformTextLocalDispatchRowV0 {
  std::string_view message{};
  TransformPassKind kind = TransformPassKind::WhitespaceStrip;
  /// 0 and 1: the whole source is the one window; 2 and 3: the windows of
  /// the IR's root rules. The classes of a pair behave alike.
  uint8_t window_class = 0;
  TextLocalRewriteMode rewrite_mode = TextLocalRewriteMode::WholeSource;
};

/// The twenty rows, in kind order.
std::span<const TransformTextLocalDispatchRowV0> text_local_dispatch_table();

/// The row of `kind`; null for a pass outside the lane.
const TransformTextLocalDispatchRowV0* text_local_dispatch_row(TransformPassKind kind);

/// A byte range of the source a runner reads.
struct TransformTextLocalWindowV0 {
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const TransformTextLocalWindowV0&) const = default;
};

/// The windows of `ir` for `window_class`: the whole source for the whole
/// classes; else one window per root rule or at-rule, sorted by start then
/// end, all dropped when two overlap (touching is fine); the whole source
/// when none remains.
std::vector<TransformTextLocalWindowV0> text_local_windows(const TransformIrV0& ir,
                                                           uint8_t window_class);

/// The windows of a source of `source_size` bytes whose root rules and
/// at-rules span `roots` (in any order), as `text_local_windows` cuts them.
std::vector<TransformTextLocalWindowV0>
text_local_windows_of_roots(std::vector<TransformTextLocalWindowV0> roots, uint64_t source_size);

/// The text of `window` in `source`; empty when reversed or off a character
/// boundary.
std::string_view text_local_window_text(std::string_view source, TransformTextLocalWindowV0 window);

/// What a runner returns: the new text (always), its spans in whole-source
/// coordinates without node keys, the input length and the sum of the
/// counts the operation reported.
struct TransformTextLocalRunOutputV0 {
  std::string output{};
  std::vector<TransformProvenanceMutationSpanV0> mutation_spans{};
  uint64_t input_byte_len = 0;
  uint64_t mutation_count = 0;
  /// The candidates a step handed on, in whole-source offsets and window
  /// order; none from steps that hand none on.
  std::optional<TextLocalProofCandidatesV0> proof_candidates{};
  bool operator==(const TransformTextLocalRunOutputV0&) const = default;
};

/// Runs the steps `operations` of `row` over `source`: once over the whole
/// source in whole-source mode (the windows unread), else over each window
/// in list order, a window whose text or count changed becoming a rewrite.
TransformTextLocalRunOutputV0
run_text_local_pass(const TransformTextLocalDispatchRowV0& row,
                    std::span<const TextLocalOperation> operations,
                    std::span<const TransformTextLocalWindowV0> windows, std::string_view source,
                    const TransformExecutionContextV0& context, StyleDialect dialect);

/// The same with the one step `operation`, whose candidates the output
/// carries.
TransformTextLocalRunOutputV0 run_text_local_pass_with_candidates(
    const TransformTextLocalDispatchRowV0& row, TextLocalCandidateOperation operation,
    std::span<const TransformTextLocalWindowV0> windows, std::string_view source,
    const TransformExecutionContextV0& context, StyleDialect dialect);

}  // namespace zavel_transform_passes::runtime::text_local
