/*
 * Applies CSS Modules class renaming and composes resolution, tree shaking of class rules and
 * keyframes, and layer and scope flattening to a transform IR. Each entry point that changes the
 * IR works in two steps: a domain helper reads it and lists edits, nodes or removals, and a second
 * call commits that list. Edits are byte ranges of the text they were collected from, so a commit
 * that changes its length puts later ranges out of place. Class renaming can chain several commits
 * and therefore moves the pending ranges between them; the other entry points commit once.
 */
#include "zavel-transform-passes/src/registry.hpp"

#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-passes/src/domains/cascade_flatten.hpp"
#include "zavel-transform-passes/src/domains/css_modules_classes.hpp"
#include "zavel-transform-passes/src/domains/css_modules_composes.hpp"
#include "zavel-transform-passes/src/domains/keyframes.hpp"
#include "zavel-transform-passes/src/domains/reachability.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::registry {

using helpers::ir_transaction::TransformIrSourceReplacementV0;

// `edits` moved by the length changes of those of `before` (sorted by
// start, none inside one of them) that come before each.
template <class Before>
static std::vector<TransformIrSourceReplacementV0>
shifted_past(std::vector<TransformIrSourceReplacementV0> edits, std::span<const Before> before) {
  // The shift and the cursor into `before` carry over from one edit to the next, so `edits` must
  // be in ascending order of start too. Replacing 10..14 with a two-byte text gives a shift of -2,
  // and an edit at 20..30 moves to 18..28. The sum is signed because a replacement may be shorter
  // than what it replaces.
  int64_t shift = 0;
  auto edit = before.begin();
  for (TransformIrSourceReplacementV0& moved : edits) {
    for (; edit != before.end() && edit->end <= moved.start; ++edit) {
      shift +=
          static_cast<int64_t>(edit->text.size()) - static_cast<int64_t>(edit->end - edit->start);
    }
    // Both ends move by the same amount, which holds only while no entry of `before` lies within
    // the edit.
    moved.start = static_cast<uint64_t>(static_cast<int64_t>(moved.start) + shift);
    moved.end = static_cast<uint64_t>(static_cast<int64_t>(moved.end) + shift);
  }
  return edits;
}

namespace classes = domains::css_modules_classes;
namespace transaction = helpers::ir_transaction;

// The span replacements of a hashing, then the rules rewritten whole taking
// their places in a second commit, which undoes the first should it refuse.
static IrHelperResult<uint64_t>
commit_class_name_edits(TransformIrV0& ir, StyleDialect dialect, std::string_view pass_id,
                        const classes::CssModuleClassNameEditsV0& edits) {
  if (edits.relowered.empty()) {
    return transaction::replace_ir_node_spans_in_ir(ir, pass_id, edits.outside,
                                                    transaction::OnPrintingFailure::RestoreIr);
  }
  // The callback runs on the IR with the span replacements already in it, so the whole-rule edits,
  // collected before them, are first moved past them.
  return transaction::replace_ir_node_spans_then_in_ir(
      ir, pass_id, edits.outside, [&](TransformIrV0& renamed) {
        std::optional<TransformIrV0> previous;
        const IrHelperResult<uint64_t> unwrapped =
            transaction::replace_ir_nodes_with_texts_or_inserted_ir_roots_in_ir(
                renamed, pass_id,
                shifted_past(edits.relowered,
                             std::span<const TransformIrSourceReplacementV0>(edits.outside)),
                {}, dialect, &previous);
        // `previous` is the IR handed back by the refused commit; moving it in happens before the
        // failure is returned, so that the caller of this callback sees the refusal together with
        // that IR.
        if (!unwrapped && previous) renamed = std::move(*previous);
        return unwrapped;
      });
}

IrHelperResult<uint64_t>
rewrite_css_module_class_names_in_ir(TransformIrV0& ir, StyleDialect dialect,
                                     std::span<const TransformClassNameRewriteV0> rewrites) {
  const std::string_view pass_id = zavel_transform_cst::transform_pass_id(
      zavel_transform_cst::TransformPassKind::HashCssModuleClassNames);
  const classes::CssModuleClassRenames renames(rewrites);
  classes::CssModuleClassNameEditsV0 edits = classes::css_module_class_name_edits_from_ir(
      ir, dialect, renames, classes::CssModuleClassNameCommit::InPlaceNames);
  if (!edits.names.empty()) {
    // The names go first, in place; the other edits then move past them.
    const std::span<const transaction::IrClassNameRenameV0> names = edits.names;
    // Stays empty when the names are the only edits, so nothing follows the renaming.
    transaction::IrFollowingCommit then;
    if (!edits.outside.empty() || !edits.relowered.empty()) {
      then = [&](TransformIrV0& renamed) {
        // Both lists are moved past the names here, and the rules once more past `outside` in the
        // commit. If a name grows by 2 bytes at 5 and an outside span by 2 at 20, a rule at 40..60
        // goes to 42..62 and then to 44..64.
        classes::CssModuleClassNameEditsV0 moved{
            .outside = shifted_past(std::move(edits.outside), names),
            .relowered = shifted_past(std::move(edits.relowered), names)};
        return commit_class_name_edits(renamed, dialect, pass_id, moved);
      };
    }
    // A result that is present is final, whether it succeeded or failed; only an absent one leads
    // to the second way below.
    if (std::optional<IrHelperResult<uint64_t>> renamed =
            transaction::rename_ir_class_names_then_in_ir(ir, names, then)) {
      return *renamed;
    }
    // Collected afresh, since the first lists were made for in-place names and the callback moves
    // out of them. The commit below reads only `outside` and `relowered`, so the names have to
    // arrive through those.
    edits = classes::css_module_class_name_edits_from_ir(
        ir, dialect, renames, classes::CssModuleClassNameCommit::Transactions);
  }
  return commit_class_name_edits(ir, dialect, pass_id, edits);
}

namespace composes = domains::css_modules_composes;

// Reads the IR without changing it. The local resolutions come from the composes edges still in
// the sheet, so this has to run before `resolve_css_module_composes_in_ir` deletes the
// declarations they are read from.
std::vector<TransformCssModuleComposesResolutionV0> css_module_composes_resolutions_for_ir(
    const TransformIrV0& ir, StyleDialect,
    std::span<const TransformCssModuleComposesResolutionV0> given) {
  const auto blocks = domains::css_modules_classes::collect_css_module_scope_blocks_from_ir(ir);
  return composes::merge_css_module_composes_resolutions(
      composes::local_css_module_composes_resolutions_from_edges(
          composes::collect_local_css_module_composes_edges_from_ir(ir, blocks)),
      given);
}

// Only deletes the declarations that `resolutions` covers; the exported names are not written into
// the IR, so a caller that needs them keeps the resolutions.
IrHelperResult<uint64_t> resolve_css_module_composes_in_ir(
    TransformIrV0& ir, StyleDialect,
    std::span<const TransformCssModuleComposesResolutionV0> resolutions) {
  const auto blocks = domains::css_modules_classes::collect_css_module_scope_blocks_from_ir(ir);
  const std::vector<zavel_transform_cst::transform_ir::IrNodeIdV0> declarations =
      composes::collect_resolved_css_module_composes_declarations_from_ir(ir, blocks, resolutions);
  return helpers::ir_transaction::delete_ir_nodes_in_ir(
      ir,
      zavel_transform_cst::transform_pass_id(
          zavel_transform_cst::TransformPassKind::ResolveCssModulesComposes),
      declarations, helpers::ir_transaction::OnPrintingFailure::RestoreIr);
}

// The removals are collected in full before the first edit, as an argument of the applying call,
// so reachability is judged on the unchanged sheet.
IrHelperResult<std::vector<TransformSemanticRemovalCandidate>>
tree_shake_css_class_rules_in_ir(TransformIrV0& ir, StyleDialect,
                                 std::span<const std::string> reachable_class_names) {
  return domains::reachability::apply_css_class_tree_shake_edits_in_ir(
      ir,
      domains::reachability::collect_css_class_tree_shake_edits_from_ir(ir, reachable_class_names));
}

IrHelperResult<std::vector<TransformSemanticRemovalCandidate>>
tree_shake_css_keyframes_in_ir(TransformIrV0& ir, StyleDialect,
                               std::span<const std::string> reachable_keyframe_names,
                               std::span<const std::string> reachable_class_names) {
  return domains::keyframes::delete_css_keyframe_removals_in_ir(
      ir, domains::keyframes::collect_tree_shake_css_keyframe_removals_from_ir(
              ir, reachable_keyframe_names, reachable_class_names));
}

// The unwrapped blocks' rules take the blocks' places as top-level nodes,
// so that a later pass reads them as the sheet's own rules and not as
// children of an at-rule whose text is no longer one.
static IrHelperResult<uint64_t>
unwrap_blocks(TransformIrV0& ir, StyleDialect dialect, zavel_transform_cst::TransformPassKind kind,
              std::span<const TransformIrSourceReplacementV0> edits) {
  // With nothing to unwrap, no transaction is started and the count is 0.
  if (edits.empty()) return 0;
  return transaction::replace_ir_nodes_with_texts_or_inserted_ir_roots_in_ir(
      ir, zavel_transform_cst::transform_pass_id(kind), edits, {}, dialect);
}

// `closed_bundle` affects only which replacements are collected; the commit is the same as for
// scopes.
IrHelperResult<uint64_t> flatten_css_layers_in_ir(TransformIrV0& ir, StyleDialect dialect,
                                                  bool closed_bundle) {
  return unwrap_blocks(
      ir, dialect, zavel_transform_cst::TransformPassKind::LayerFlatten,
      domains::cascade_flatten::layer_flatten_replacements_from_ir(ir, closed_bundle));
}

IrHelperResult<uint64_t> flatten_css_scopes_in_ir(TransformIrV0& ir, StyleDialect dialect) {
  return unwrap_blocks(ir, dialect, zavel_transform_cst::TransformPassKind::ScopeFlatten,
                       domains::cascade_flatten::scope_flatten_replacements_from_ir(ir));
}

}  // namespace zavel_transform_passes::registry
