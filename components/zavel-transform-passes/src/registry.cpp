#include "zavel-transform-passes/src/registry.hpp"

#include "zavel-transform-cst/src/lib.hpp"
#include "zavel-transform-passes/src/domains/css_modules_classes.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::registry {

using helpers::ir_transaction::TransformIrSourceReplacementV0;

// `lowered` moved by the length changes of the edits of `outside` (sorted
// by start, none inside a node of `lowered`) that come before each.
static std::vector<TransformIrSourceReplacementV0>
shifted_past(std::vector<TransformIrSourceReplacementV0> lowered,
             std::span<const TransformIrSourceReplacementV0> outside) {
  int64_t shift = 0;
  auto edit = outside.begin();
  for (TransformIrSourceReplacementV0& node : lowered) {
    for (; edit != outside.end() && edit->end <= node.start; ++edit) {
      shift +=
          static_cast<int64_t>(edit->text.size()) - static_cast<int64_t>(edit->end - edit->start);
    }
    node.start = static_cast<uint64_t>(static_cast<int64_t>(node.start) + shift);
    node.end = static_cast<uint64_t>(static_cast<int64_t>(node.end) + shift);
  }
  return lowered;
}

IrHelperResult<uint64_t>
rewrite_css_module_class_names_in_ir(TransformIrV0& ir, StyleDialect dialect,
                                     std::span<const TransformClassNameRewriteV0> rewrites) {
  namespace classes = domains::css_modules_classes;
  const std::string_view pass_id = zavel_transform_cst::transform_pass_id(
      zavel_transform_cst::TransformPassKind::HashCssModuleClassNames);
  const classes::CssModuleClassNameEditsV0 edits = classes::css_module_class_name_edits_from_ir(
      ir, dialect, classes::CssModuleClassRenames(rewrites));
  // The renames go by span; the wrappers' contents and the rules whose
  // selectors nest selectors take their places, lowered again, in a second
  // commit, after which a failure restores the first.
  std::optional<TransformIrV0> before;
  if (!edits.outside.empty() && !edits.lowered.empty()) before = ir;
  uint64_t count = 0;
  if (!edits.outside.empty()) {
    const IrHelperResult<uint64_t> renamed =
        helpers::ir_transaction::replace_ir_node_spans_in_ir(ir, pass_id, edits.outside);
    if (!renamed) return renamed;
    count += *renamed;
  }
  if (edits.lowered.empty()) return count;
  const IrHelperResult<uint64_t> relowered =
      helpers::ir_transaction::replace_ir_nodes_with_texts_or_inserted_ir_roots_in_ir(
          ir, pass_id, shifted_past(edits.lowered, edits.outside), {}, dialect);
  if (!relowered) {
    if (before) ir = std::move(*before);
    return relowered;
  }
  return count + *relowered;
}

}  // namespace zavel_transform_passes::registry
