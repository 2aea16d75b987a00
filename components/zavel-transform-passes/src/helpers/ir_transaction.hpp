// The six ways a structural pass edits the transform IR: it describes the
// change (node deletions, span replacements, a node replaced by new sibling
// nodes, nodes replaced by parsed fragments, by texts or fragments at once)
// and one helper resolves it against the IR, applies it as one IR
// transaction, commits, re-materialises the printed source and records the
// committed span in per-thread telemetry for the executor's provenance.
//
// Invariant: a helper commits its whole request or leaves the IR, the
// transaction counter and the span batches as they were and answers with an
// error; edits that overlap an earlier kept edit are dropped and not counted.
// Threading: the telemetry is per thread; an IR belongs to one thread.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/commit.hpp"
#include "zavel-transform-cst/src/transform_ir/rename_commit.hpp"
#include "zavel-transform-cst/src/transform_ir/transaction.hpp"
#include "zavel-transform-cst/src/transform_ir/value_commit.hpp"
#include "zavel-transform-passes/src/pass/mutation_span.hpp"
#include "zavel-transform-passes/src/pass/records.hpp"

#include <tl/expected.hpp>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace zavel_transform_passes::helpers::ir_transaction {

using model::TransformProvenanceMutationSpanV0;
using model::TransformStructuralIrTransactionTelemetryV0;
using zavel_transform_cst::transform_ir::IrByteSpanV0;
using zavel_transform_cst::transform_ir::IrClassNameRenameV0;
using zavel_transform_cst::transform_ir::IrDeclarationRewriteV0;
using zavel_transform_cst::transform_ir::IrNodeIdV0;
using zavel_transform_cst::transform_ir::IrNodeKindV0;
using zavel_transform_cst::transform_ir::IrRenderErrorV0;
using zavel_transform_cst::transform_ir::IrTransactionErrorV0;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// One requested edit: `text` replaces [`start`, `end`) of the IR's current
/// source. `target_kind` names the node kind the edit belongs to in this
/// numbering: 0 rule, 1 at-rule, 2 selector, 3 declaration; 4 and above name
/// none, and such an edit never finds a target.
struct TransformIrSourceReplacementV0 {
  std::string text{};
  uint64_t start = 0;
  uint64_t end = 0;
  uint8_t target_kind = 0;
  bool operator==(const TransformIrSourceReplacementV0&) const = default;
};

/// What a resolved edit does to its node.
enum class IrReplacementOperationV0 : uint8_t {
  ReplaceText = 0,
  ReplaceTextCoveringSpan = 1,  // and widen the node to the cover span
  Delete = 2,
};

/// A node and the IR revision at which it was resolved.
struct IrNodeHandleV0 {
  IrNodeIdV0 id = 0;
  uint64_t revision = 0;
  bool operator==(const IrNodeHandleV0&) const = default;
};

/// One resolved edit on one node.
struct TransformIrReplacementTargetV0 {
  IrReplacementOperationV0 operation = IrReplacementOperationV0::ReplaceText;
  IrByteSpanV0 cover_span{};            // for `ReplaceTextCoveringSpan`
  std::string_view replacement_text{};  // a view into the edit's text
  std::string node_text{};              // the node's whole new text; empty for a deletion
  IrNodeHandleV0 handle{};
  IrNodeIdV0 node_id = 0;
  IrByteSpanV0 node_span{};
  IrByteSpanV0 replacement_span{};
  bool operator==(const TransformIrReplacementTargetV0&) const = default;
};

/// No live node of the requested kind fits the edit.
struct NoReplacementTarget {
  std::vector<IrByteSpanV0> candidates{};  // the live nodes of the kind, in node order
  uint64_t start = 0;
  uint64_t end = 0;
  uint8_t target_kind = 0;
  bool operator==(const NoReplacementTarget&) const = default;
};

/// An edit that reaches a node but whose text cannot be fitted to it, or
/// whose nodes do not share one parent, or that a merged edit would lose.
struct ReplacementSpanMismatch {
  IrByteSpanV0 edit_span{};
  IrByteSpanV0 node_span{};
  bool operator==(const ReplacementSpanMismatch&) const = default;
};

/// A target resolved at another revision of the IR.
struct StaleReplacementTarget {
  uint64_t target_revision = 0;
  uint64_t ir_revision = 0;
  bool operator==(const StaleReplacementTarget&) const = default;
};

/// An IR operation or the commit refused.
struct TransactionFailure {
  IrTransactionErrorV0 error{};
  bool operator==(const TransactionFailure&) const = default;
};

/// Printing the committed IR failed; the commit stands.
struct MaterializationFailure {
  IrRenderErrorV0 error{};
  bool operator==(const MaterializationFailure&) const = default;
};

/// Why a helper refused.
struct IrTransactionHelperError {
  std::variant<NoReplacementTarget, ReplacementSpanMismatch, StaleReplacementTarget,
               TransactionFailure, MaterializationFailure>
      shape{};
  bool operator==(const IrTransactionHelperError&) const = default;
};

template <class T> using IrHelperResult = tl::expected<T, IrTransactionHelperError>;

/// What a helper leaves when printing the committed IR fails: the commit
/// (the invariant's exception), or the IR as it was, at no cost of a copy.
enum class OnPrintingFailure : uint8_t { KeepCommit, RestoreIr };

/// Deletes the nodes `ids` (duplicates once); answers their number.
IrHelperResult<uint64_t>
delete_ir_nodes_in_ir(TransformIrV0& ir, std::string_view pass_id, std::span<const IrNodeIdV0> ids,
                      OnPrintingFailure on_printing_failure = OnPrintingFailure::KeepCommit);

/// The nodes a structural pass's planned deletions remove, found in one walk
/// of the IR for all of them: each pass maps its own target numbers to node
/// kinds with `kinds`.
class IrDeletionTargets {
public:
  using TargetKinds = std::optional<IrNodeKindV0> (*)(uint8_t target_kind);

  IrDeletionTargets(const TransformIrV0& ir,
                    std::span<const TransformIrSourceReplacementV0> deletions, TargetKinds kinds);

  /// For one of the deletions: the first live node in node order of its
  /// target's kind whose span is exactly the deletion's; otherwise
  /// `missing_ir_deletion_target`.
  IrHelperResult<IrNodeIdV0> find(const TransformIrSourceReplacementV0& deletion) const;

  /// `find` of each of `deletions` (some of those the index was built for),
  /// in order; the error of the first that has no node.
  IrHelperResult<std::vector<IrNodeIdV0>>
  find_all(std::span<const TransformIrSourceReplacementV0> deletions) const;

private:
  struct Key {
    IrNodeKindV0 kind{};
    uint64_t start = 0;
    uint64_t end = 0;
    auto operator<=>(const Key&) const = default;
  };
  struct Target {
    Key key{};
    std::optional<IrNodeIdV0> node{};
  };
  const TransformIrV0& ir_;
  TargetKinds kinds_;
  std::vector<Target> targets_;  // sorted by key, each once
};

/// The target-not-found error of `deletion`: its span and target kind, with
/// the spans of the live nodes of `kind` in node order (none without one).
IrTransactionHelperError missing_ir_deletion_target(const TransformIrV0& ir,
                                                    const TransformIrSourceReplacementV0& deletion,
                                                    std::optional<IrNodeKindV0> kind);

/// Each edit replaces the whole text of the first live node of its kind on
/// exactly its span; answers the number of edits kept.
IrHelperResult<uint64_t>
replace_ir_nodes_in_ir(TransformIrV0& ir, std::string_view pass_id,
                       std::span<const TransformIrSourceReplacementV0> edits);

/// Each edit replaces any span: it goes to the node of its kind on its span,
/// else the innermost one holding it, else the outermost ones inside it.
/// Edits inside one node merge into one replacement of that node; a merge
/// that would have to leave an edit out refuses the whole request. Answers
/// the number of edits kept.
IrHelperResult<uint64_t>
replace_ir_node_spans_in_ir(TransformIrV0& ir, std::string_view pass_id,
                            std::span<const TransformIrSourceReplacementV0> edits,
                            OnPrintingFailure on_printing_failure = OnPrintingFailure::KeepCommit);

/// A second commit of a pass, made on the IR its first commit left; it
/// leaves the IR as it found it when it refuses.
using IrFollowingCommit = std::function<IrHelperResult<uint64_t>(TransformIrV0& ir)>;

/// `replace_ir_node_spans_in_ir` with `edits` under `pass_id`, then `then`,
/// as one request: when either refuses, the IR, the transaction counter and
/// the span batches are as before the first, the IR put back from the one
/// the first commit replaced rather than from a copy. Answers the edits kept
/// and the count of `then`, together.
IrHelperResult<uint64_t>
replace_ir_node_spans_then_in_ir(TransformIrV0& ir, std::string_view pass_id,
                                 std::span<const TransformIrSourceReplacementV0> edits,
                                 const IrFollowingCommit& then);

/// `delete_ir_nodes_in_ir` of `ids` under `pass_id`, then `then`, as one
/// request: when either refuses, the IR, the transaction counter and the
/// span batches are as before the first, the IR put back from the one the
/// deletion replaced. Answers the nodes deleted and the count of `then`,
/// together.
IrHelperResult<uint64_t> delete_ir_nodes_then_in_ir(TransformIrV0& ir, std::string_view pass_id,
                                                    std::span<const IrNodeIdV0> ids,
                                                    const IrFollowingCommit& then);

/// `renames` committed in place (`commit_class_name_renames_in_place`) and
/// recorded as a commit of their spans, then `then` when one is given, as
/// one request: when `then` refuses, the IR, the transaction counter and
/// the span batches are as before. Answers the renames and the count of
/// `then`, together; none, with nothing changed, when the in-place commit
/// refuses.
std::optional<IrHelperResult<uint64_t>>
rename_ir_class_names_then_in_ir(TransformIrV0& ir, std::span<const IrClassNameRenameV0> renames,
                                 const IrFollowingCommit& then);

/// The span of the source a declaration rewrite replaces: its node's span
/// without the kept lead and tail.
inline IrByteSpanV0 declaration_rewrite_span(const IrDeclarationRewriteV0& rewrite) {
  return {rewrite.span.first + rewrite.kept_lead, rewrite.span.second - rewrite.kept_tail};
}

/// `replace_ir_node_spans_in_ir` with one declaration edit per rewrite, in
/// order, of its text on `declaration_rewrite_span`, with the same outcome
/// and answer; for a planner that read each declaration node (`span` is
/// that node's span) and keeps the texts alive. When the rewrites are by
/// span, apart and each within its node, they go to the in-place commit
/// as they are, without finding each edit's node again or copying its
/// text; only when that commit refuses are the edits built.
IrHelperResult<uint64_t> rewrite_ir_declarations_in_ir(
    TransformIrV0& ir, std::string_view pass_id, std::span<const IrDeclarationRewriteV0> rewrites,
    OnPrintingFailure on_printing_failure = OnPrintingFailure::KeepCommit);

/// Replaces node `id` by new sibling nodes of `kind`, one per text, in order;
/// answers 1 (0 without texts).
IrHelperResult<uint64_t>
replace_ir_node_with_inserted_nodes_in_ir(TransformIrV0& ir, std::string_view pass_id,
                                          IrNodeIdV0 id, IrNodeKindV0 kind,
                                          std::span<const std::string> texts);

/// Each edit names a node (its kind on exactly its span) and a fragment in
/// `dialect`: the fragment's top-level rules take the node's place, or its
/// text does when it is not a clean list of rules. Answers the number of
/// edits with text kept.
IrHelperResult<uint64_t> replace_ir_nodes_with_inserted_ir_roots_in_ir(
    TransformIrV0& ir, std::string_view pass_id,
    std::span<const TransformIrSourceReplacementV0> edits, zavel_syntax::StyleDialect dialect,
    OnPrintingFailure on_printing_failure = OnPrintingFailure::KeepCommit);

/// As the overload above for edits whose texts the pass wrote itself and
/// whose fragments it built as it wrote them: `built[i]`, when given, is
/// what lowering `edits[i].text` within the printed text yields, with the
/// blocks of that text of its own (`block_spans` in its coordinates, each
/// node's `block_index` and `enclosing_block_index` into them, as
/// `assign_fragment_enclosing_blocks` gives them, only its statements'
/// blocks: none of the sheet's) and `source_parses_cleanly` set (a fragment
/// without it is lowered). The request splices them and hands printing the printed text's
/// blocks (the untouched blocks moved, the fragments' blocks placed) without
/// parsing any text; where that cannot be told so, it lowers as the overload
/// above does. Requires `built`, when not empty, to hold one fragment per
/// edit, and `anchors`, when not empty, one node per edit: the one it names
/// when that is the only live node of its kind on its span (the caller who
/// knows them spares the look-up; a node not of that kind on that span is
/// looked up as without).
IrHelperResult<uint64_t> replace_ir_nodes_with_inserted_ir_roots_in_ir(
    TransformIrV0& ir, std::string_view pass_id,
    std::span<const TransformIrSourceReplacementV0> edits, std::vector<TransformIrV0> built,
    zavel_syntax::StyleDialect dialect,
    OnPrintingFailure on_printing_failure = OnPrintingFailure::KeepCommit,
    std::span<const IrNodeIdV0> anchors = {});

/// What a root insertion splices: the fragment of each edit with text, in
/// the order of the edits kept, and, when they were read within the whole
/// printed text, that text with its blocks (`language`, `source`,
/// `block_spans`, `source_parses_cleanly`; lowering fills in the rest).
struct IrInsertedFragmentsV0 {
  std::vector<TransformIrV0> fragments{};
  std::optional<TransformIrV0> printed{};
};

/// The fragments `replace_ir_nodes_with_inserted_ir_roots_in_ir` splices for
/// `edits` on `ir`: from `built` as that overload takes them when `built` is
/// not empty, else lowered. For tests that hold the two to one another.
IrInsertedFragmentsV0 inserted_ir_fragments(const TransformIrV0& ir, std::string_view pass_id,
                                            std::span<const TransformIrSourceReplacementV0> edits,
                                            std::vector<TransformIrV0> built,
                                            zavel_syntax::StyleDialect dialect);

/// Gives each node of `fragment` (in document order, its blocks by start,
/// nested or apart) the innermost of its blocks whose body holds the node,
/// as lowering does: of blocks with one body (a group's and the list of
/// rules in it), the one that starts first. `open` is scratch.
void assign_fragment_enclosing_blocks(TransformIrV0& fragment, std::vector<std::size_t>& open);

/// Each edit names a node (its kind on exactly its span), all in one
/// transaction: an edit of `parsed` puts the top-level rules of its text in
/// `dialect` in the node's place (or its text, as above), one of `replaced`
/// gives the node its text; an empty text deletes the node. Answers the
/// number of edits kept. With `previous`, a committed transaction leaves
/// there the IR as it was before, whatever materialising then answers (a
/// failure there leaves the IR committed), so that a caller who may undo
/// the edit needs no copy of its own.
IrHelperResult<uint64_t> replace_ir_nodes_with_texts_or_inserted_ir_roots_in_ir(
    TransformIrV0& ir, std::string_view pass_id,
    std::span<const TransformIrSourceReplacementV0> parsed,
    std::span<const TransformIrSourceReplacementV0> replaced, zavel_syntax::StyleDialect dialect,
    std::optional<TransformIrV0>* previous = nullptr);

/// Counts one structural transaction and appends its span batch: nothing
/// when `spans` is empty or only empty spans changed nothing, else one span
/// over them all whose generated end moves by the length change.
void record_ir_transaction_commit_with_spans(uint64_t old_length, uint64_t new_length,
                                             std::span<const IrByteSpanV0> spans);

/// The calling thread's structural transaction counters.
TransformStructuralIrTransactionTelemetryV0 structural_ir_transaction_telemetry();

/// Zeroes the calling thread's counters and empties its span batches: when
/// a run starts.
void reset_structural_ir_transaction_telemetry();

/// Moves out the calling thread's span batches, one per recorded commit,
/// leaving none: after each structural pass.
std::vector<std::vector<TransformProvenanceMutationSpanV0>>
take_structural_ir_transaction_mutation_span_batches();

/// The edits that do not overlap an earlier one, by start (equal starts in
/// request order); an empty edit at the previous end is kept.
std::vector<TransformIrSourceReplacementV0>
non_overlapping_replacements(std::span<const TransformIrSourceReplacementV0> edits);

/// The text a node on [`node_start`, `node_end`) has after `edit`; empty when
/// the edit deletes it.
IrHelperResult<std::string> canonical_text_for_node_span(std::string_view source,
                                                         const TransformIrSourceReplacementV0& edit,
                                                         uint64_t node_start, uint64_t node_end);

}  // namespace zavel_transform_passes::helpers::ir_transaction
