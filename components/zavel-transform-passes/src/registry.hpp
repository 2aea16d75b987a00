// The IR entry points of the passes whose work spans a whole CSS Module:
// what the structural lane of the pass runtime calls with a sheet's IR and
// the inputs its caller resolved, and what queries call them by.
//
// Invariant: an entry point commits through IR transactions only, and a
// failure leaves the IR as it was before the call. The dialect is taken by
// every entry point for one shape, whether it reads it or not.
// Threading: the caller's thread; an IR belongs to one thread.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/pass/records.hpp"

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zavel_transform_passes::registry {

using helpers::ir_transaction::IrHelperResult;
using model::TransformClassNameRewriteV0;
using model::TransformCssModuleComposesResolutionV0;
using model::TransformSemanticRemovalCandidate;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// "css-modules-class-hashing": renames the local classes of `ir`, a sheet
/// in `dialect`, by `rewrites` (original to rewritten name) and turns its
/// scope syntax into plain CSS: one IR transaction for the renames outside
/// the rules rewritten whole, one that puts the rules lowered from each of
/// those (an outermost scope wrapper, a rule whose renamed selector holds a
/// nested selector), renamed, in its place. Answers the number of edits applied, 0 without a
/// transaction when there is nothing to edit; or the first refusal, with
/// `ir`, the transaction counter and the span batches as before the call.
IrHelperResult<uint64_t>
rewrite_css_module_class_names_in_ir(TransformIrV0& ir, StyleDialect dialect,
                                     std::span<const TransformClassNameRewriteV0> rewrites);

/// The composes resolutions of `ir`'s local classes, followed through the
/// local classes, merged with `given` (their names appended to a class's
/// own, or added), sorted by class name.
std::vector<TransformCssModuleComposesResolutionV0> css_module_composes_resolutions_for_ir(
    const TransformIrV0& ir, StyleDialect dialect,
    std::span<const TransformCssModuleComposesResolutionV0> given);

/// "composes-resolution": deletes, in one IR transaction, the composes
/// declarations of every rule whose classes `resolutions` all resolve;
/// answers their number.
IrHelperResult<uint64_t> resolve_css_module_composes_in_ir(
    TransformIrV0& ir, StyleDialect dialect,
    std::span<const TransformCssModuleComposesResolutionV0> resolutions);

/// "tree-shake-class": the branches and rules none of whose owner classes is
/// in `reachable_class_names` removed; answers one removal candidate per
/// rule edited, or the refusal with the IR, the transaction counter and the
/// span batches as they were.
IrHelperResult<std::vector<TransformSemanticRemovalCandidate>>
tree_shake_css_class_rules_in_ir(TransformIrV0& ir, StyleDialect dialect,
                                 std::span<const std::string> reachable_class_names);

/// "tree-shake-keyframes": the keyframes rules that no rule kept for
/// `reachable_class_names` references and `reachable_keyframe_names` does
/// not list deleted, in one IR transaction; nothing when a reference cannot
/// be read statically. Answers one removal candidate per rule deleted, or
/// the refusal with the IR as it was.
IrHelperResult<std::vector<TransformSemanticRemovalCandidate>>
tree_shake_css_keyframes_in_ir(TransformIrV0& ir, StyleDialect dialect,
                               std::span<const std::string> reachable_keyframe_names,
                               std::span<const std::string> reachable_class_names);

/// "layer-flatten": each top-level @layer block the cascade proof accepts
/// with `closed_bundle` as the witness replaced by its contents, in one IR
/// transaction; answers the number of blocks unwrapped. The dialect is
/// not read.
IrHelperResult<uint64_t> flatten_css_layers_in_ir(TransformIrV0& ir, StyleDialect dialect,
                                                  bool closed_bundle);

/// "scope-flatten": the same for the top-level @scope blocks.
IrHelperResult<uint64_t> flatten_css_scopes_in_ir(TransformIrV0& ir, StyleDialect dialect);

}  // namespace zavel_transform_passes::registry
