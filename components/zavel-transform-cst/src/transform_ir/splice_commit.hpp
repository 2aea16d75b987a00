// In-place commit of clean splices. A pass that replaces many rules of a
// large sheet by rules it built (unwrapping nesting) would otherwise copy
// the IR into a transaction, copy each fragment's nodes in with a
// synthesized origin and a replacement text each, delete the rules, check
// and swap the copy, and then rebase every node onto the printed text,
// checking each copy against its fragment. When every fragment is clean
// (`is_clean_fragment`) and goes before a rule or at-rule that owns its
// block, the outcome of all that is known in advance: the printed text is
// the source with each fragment's text in its rule's place, every other
// node moves by what the fragments before it added, the rules' subtrees are
// hidden where their fragments end, and each copy stands where its
// fragment's text puts it. This module writes that outcome directly, in one
// pass over the nodes and one over the fragments.
//
// Invariant: the commit leaves the IR equal to what a transaction splicing
// the same fragments (`insert_ir_roots_before_each`), deleting the anchors,
// committed and then materialised with its splice records and `parsed`,
// leaves, and counts the same telemetry; when it cannot be sure of that it
// changes nothing.
#pragma once

#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/materialize.hpp"
#include "zavel-transform-cst/src/transform_ir/transaction.hpp"

#include <span>

namespace zavel_transform_cst::transform_ir {

/// Splices the roots of each fragment of `splices` before its anchor,
/// deletes the anchors, commits and materialises, in place, leaving `ir` as
/// that transaction and `materialize_transform_ir_printed_source(ir,
/// parsed, spliced)` would, with the same telemetry counted. Only for what
/// that path is known to keep simple: a sheet in CSS, SCSS or Less that
/// parses cleanly, was materialised (each node its own original origin,
/// none dirty or deleted), keys its nodes rising with their ids, lists each
/// node once by its parent in the order printing walks and places every
/// declaration under a rule, at-rule or selector; splices by the start of
/// their anchors, apart, each anchor a live node owning its block on its
/// span, each fragment clean, listed in the order a copy walks it and
/// placed where printing would find it; and `parsed` the blocks of the
/// printed text. Answers false and leaves `ir` untouched otherwise; the
/// caller then takes the full path.
bool commit_clean_splices_in_place(TransformIrV0& ir, std::span<const IrRootSpliceV0> splices,
                                   const IrParsedTextV0* parsed);

}  // namespace zavel_transform_cst::transform_ir
