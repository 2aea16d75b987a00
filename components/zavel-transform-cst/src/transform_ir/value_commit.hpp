// In-place commit of declaration value rewrites. A pass that rewrites the
// values of many declarations of a large sheet (routing design tokens,
// folding constants) would otherwise copy the IR into a transaction, mark
// each declaration synthesized, check and swap the copy, print the whole IR
// with spans and rebase every node and origin. When every edit is a
// declaration's whole text with the same name and a value of plain words,
// the outcome of all that is known in advance: the new source is the old
// one with each declaration's text replaced, every node and block outside
// them moves by what the edits before it gained, and only the edited
// declarations' own subtrees need placing. This module writes that outcome
// directly.
//
// Invariant: the commit leaves the IR equal to what a transaction marking
// the same nodes, committed and then materialised, leaves, and counts the
// same telemetry; when it cannot be sure of that it changes nothing.
#pragma once

#include "zavel-transform-cst/src/transform_ir.hpp"

#include <cstdint>
#include <span>
#include <string_view>

namespace zavel_transform_cst::transform_ir {

/// A declaration's new text: the first `kept_lead` bytes of its old text,
/// then `text`, then the last `kept_tail` bytes of its old text. An edit
/// inside a declaration is handed over so, without a copy of the whole.
struct IrDeclarationRewriteV0 {
  IrNodeIdV0 node = 0;
  IrByteSpanV0 span{};  // the node's span as the caller read it
  std::string_view text{};
  uint64_t kept_lead = 0;
  uint64_t kept_tail = 0;
};

/// Gives each declaration of `rewrites` its text, commits and materialises,
/// in place, leaving `ir` as `IrTransactionV0::mark_node_synthesized` on each
/// (in order), `commit()` and `materialize_transform_ir_printed_source`
/// would, with the same telemetry counted. Only for what that path is known
/// to keep simple: a sheet in CSS, SCSS or Less that parses cleanly, carries
/// no parse error, was materialised (each node its own original origin, none
/// dirty or deleted), lists its nodes in document order with consistent
/// links and every declaration under a rule, at-rule or selector; rewrites
/// sorted by span, apart, each of a live declaration without a block and
/// with no twin, whose text keeps the name and the text after the value and
/// gives a value of plain words for a self-contained one. Answers false and
/// leaves `ir` untouched otherwise; the caller then takes the full path.
bool commit_declaration_rewrites_in_place(TransformIrV0& ir,
                                          std::span<const IrDeclarationRewriteV0> rewrites);

}  // namespace zavel_transform_cst::transform_ir
