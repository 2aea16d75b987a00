// Test support: pass operations to bind where the pass domains have none
// yet, for this component's tests, fuzz targets and benchmarks. Text-local
// fakes leave their text as it is or rename one class; structural fakes
// succeed without an edit, delete the first root rule, or commit once and
// then fail.
#pragma once

#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/runtime/executor.hpp"
#include "zavel-transform-passes/src/runtime/planner.hpp"
#include "zavel-transform-passes/src/runtime/structural.hpp"
#include "zavel-transform-passes/src/runtime/text_local.hpp"

#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::fakes {

using runtime::structural::StructuralEntryAnswerV0;
using runtime::structural::StructuralEntryBindingV0;
using runtime::structural::StructuralEntryInputV0;
using runtime::text_local::TextLocalOperationBindingV0;
using zavel_transform_cst::TransformPassKind;
using zavel_transform_cst::transform_ir::TransformIrV0;
using EntryResult = helpers::ir_transaction::IrHelperResult<StructuralEntryAnswerV0>;

inline helpers::source_rewrite::RewriteResult
identity_text(std::string_view text, zavel_syntax::StyleDialect,
              const model::TransformExecutionContextV0&) {
  return {.text = std::string(text)};
}

/// Renames the last ".a" of a text to ".b": a change that touches a name.
inline helpers::source_rewrite::RewriteResult
rename_last_a(std::string_view text, zavel_syntax::StyleDialect,
              const model::TransformExecutionContextV0&) {
  std::string out(text);
  const std::size_t at = out.rfind(".a");
  if (at == std::string::npos) return {.text = out};
  out[at + 1] = 'b';
  return {.text = out, .count = 1};
}

/// The kinds of pass ids the test names; every id must name a pass.
inline std::vector<TransformPassKind> kinds_of(const std::vector<std::string_view>& ids) {
  std::vector<TransformPassKind> kinds;
  for (std::string_view id : ids)
    kinds.push_back(*runtime::planner::transform_pass_kind_from_id(id));
  return kinds;
}

inline EntryResult no_op_entry(TransformIrV0&, const StructuralEntryInputV0&) {
  return StructuralEntryAnswerV0{};
}

/// Deletes the first root node, when there is one, and reports it as
/// removed too, so that a tree-shaking pass counts it as well.
inline EntryResult delete_first_root_entry(TransformIrV0& ir, const StructuralEntryInputV0&) {
  if (ir.roots.empty()) return StructuralEntryAnswerV0{};
  const auto root = ir.nodes[ir.roots[0]];
  const auto deleted =
      helpers::ir_transaction::delete_ir_nodes_in_ir(ir, "fake", {&ir.roots[0], 1});
  if (!deleted) return tl::unexpected(deleted.error());
  StructuralEntryAnswerV0 answer{.mutation_count = *deleted};
  if (*deleted > 0) {
    answer.removals.push_back({.name = "first",
                               .symbol_kind = "rule",
                               .reason = "fake",
                               .start = root.start,
                               .end = root.end});
  }
  return answer;
}

/// Commits once (the first root deleted), then refuses: an edit whose kind
/// names no node finds no target.
inline EntryResult commit_then_fail_entry(TransformIrV0& ir, const StructuralEntryInputV0& input) {
  if (const EntryResult first = delete_first_root_entry(ir, input); !first) return first;
  const helpers::ir_transaction::TransformIrSourceReplacementV0 edit{.target_kind = 9};
  const auto refused = helpers::ir_transaction::replace_ir_node_spans_in_ir(ir, "fake", {&edit, 1});
  if (!refused) return tl::unexpected(refused.error());
  return StructuralEntryAnswerV0{.mutation_count = *refused};
}

/// Every text-local pass bound to `operation`.
inline std::vector<TextLocalOperationBindingV0>
text_local_bindings_of(runtime::text_local::TextLocalOperation operation) {
  std::vector<TextLocalOperationBindingV0> bindings;
  for (const auto& row : runtime::text_local::text_local_dispatch_table()) {
    bindings.push_back({row.kind, operation});
  }
  return bindings;
}

/// Every structural pass bound to `entry`.
inline std::vector<StructuralEntryBindingV0>
structural_bindings_of(runtime::structural::StructuralEntryPoint entry) {
  std::vector<StructuralEntryBindingV0> bindings;
  for (const auto& row : runtime::structural::structural_dispatch_table()) {
    bindings.push_back({row.kind(), entry});
  }
  return bindings;
}

}  // namespace zavel_transform_passes::fakes
