// The IR entry points of the structural passes that other layers name: the
// pass runtime binds them to their passes, and queries call them by name.
// Each edits the IR it is handed only through IR transactions and answers
// as its pass domain does; the dialect is taken for a uniform shape.
//
// Threading: the caller's thread; the IR belongs to it.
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
using model::TransformCssModuleComposesResolutionV0;
using model::TransformSemanticRemovalCandidate;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// The composes resolutions of `ir`'s local classes, followed through the
/// local classes, merged with `given` (their names appended to a class's
/// own, or added), sorted by class name.
std::vector<TransformCssModuleComposesResolutionV0> css_module_composes_resolutions_for_ir(
    const TransformIrV0& ir, StyleDialect dialect,
    std::span<const TransformCssModuleComposesResolutionV0> given);

/// Deletes, in one transaction labelled "composes-resolution", the composes
/// declarations of every rule whose classes `resolutions` all resolve;
/// answers their number.
IrHelperResult<uint64_t> resolve_css_module_composes_in_ir(
    TransformIrV0& ir, StyleDialect dialect,
    std::span<const TransformCssModuleComposesResolutionV0> resolutions);

/// "tree-shake-class": the branches and rules none of whose owner classes is
/// in `reachable_class_names` removed; answers one removal candidate per
/// rule edited, or the refusal with the IR as it was.
IrHelperResult<std::vector<TransformSemanticRemovalCandidate>>
tree_shake_css_class_rules_in_ir(TransformIrV0& ir, StyleDialect dialect,
                                 std::span<const std::string> reachable_class_names);

}  // namespace zavel_transform_passes::registry
