// The IR entry points of the passes whose work spans a whole CSS Module:
// what the structural lane of the pass runtime calls with a sheet's IR and
// the inputs its caller resolved.
//
// Invariant: an entry point commits through IR transactions only, and a
// failure leaves the IR as it was before the call.
// Threading: the caller's thread; an IR belongs to one thread.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/pass/records.hpp"

#include <cstdint>
#include <span>

namespace zavel_transform_passes::registry {

using helpers::ir_transaction::IrHelperResult;
using model::TransformClassNameRewriteV0;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// "css-modules-class-hashing": renames the local classes of `ir`, a sheet
/// in `dialect`, by `rewrites` (original to rewritten name) and turns its
/// scope syntax into plain CSS: one IR transaction that puts each
/// outermost wrapper's rules, renamed, in its place, and each rule whose
/// selector nests a selector (":not(.a)"), renamed and lowered again, in
/// its own; one before it for the renames elsewhere. Answers the number
/// of edits applied, 0 without a transaction when there is nothing to
/// edit; or the first refusal, with `ir` as it was before the first commit
/// (the transaction counters keep what was committed, as after any pass
/// the executor rolls back).
IrHelperResult<uint64_t>
rewrite_css_module_class_names_in_ir(TransformIrV0& ir, StyleDialect dialect,
                                     std::span<const TransformClassNameRewriteV0> rewrites);

}  // namespace zavel_transform_passes::registry
