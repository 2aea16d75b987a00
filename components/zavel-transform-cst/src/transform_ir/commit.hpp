// The guarded end of a transaction, and the routines with which rendering
// decides where each node lands in a printed text.
//
// A commit checks the working copy in a fixed order, so that no transform can
// put in place a tree with broken links, a declaration outside any rule, two
// nodes at one document position, a node whose text cannot be produced, an
// edit outside the region it announced, or an edit that silently rewrites
// text the parser could not read. The first failed check is the answer.
//
// Invariant: a commit replaces the edited IR whole or not at all.
#pragma once

#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-cst/src/transform_ir/transaction.hpp"

#include <cstdint>
#include <vector>

namespace zavel_transform_cst::transform_ir {

/// Runs the commit's checks on a transaction's working copy, the nodes it
/// mutated and the window they must lie in, in this order, visiting nodes in
/// id order, and returns the first refusal:
/// - `DanglingLink` {node, id}: a `parent` or child id that is no node;
/// - `InconsistentLink` {a, b}: a node that is its own parent, is missing from
///   its parent's children, or lists a child whose `parent` is not it;
/// - `OrphanDeclaration` {node}: a visible declaration with no rule, at-rule
///   or selector above it, unless it is a root inside an ICSS block (":export",
///   ":import(…)") or, in Less, inside a mixin definition with parameters;
/// - `DuplicateOrderKey` {key}: two visible nodes with one key;
/// - `InvalidOrigin` {node}: a visible node whose origin is no index, whose
///   original span is no valid range of the source, or that is synthesized
///   without replacement text;
/// - `OutsideWindow` {node, window start, window end}: a mutated node outside
///   the window; `NodeOutOfRange` {id} for a mutated id that is no node;
/// - `ParseErrorOverlap` {node}: a mutated node that touches a parse error
///   without deleting a whole rule, at-rule or declaration around it or
///   keeping the flagged text, widened to whole words, verbatim.
IrTransactionResultV0<void> check_transform_ir_commit(const TransformIrV0& working,
                                                      const std::vector<IrNodeIdV0>& mutated,
                                                      uint64_t window_start, uint64_t window_end);

}  // namespace zavel_transform_cst::transform_ir
