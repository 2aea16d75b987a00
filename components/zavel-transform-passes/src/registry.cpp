#include "zavel-transform-passes/src/registry.hpp"

#include "zavel-transform-passes/src/domains/css_modules_classes.hpp"
#include "zavel-transform-passes/src/domains/css_modules_composes.hpp"
#include "zavel-transform-passes/src/domains/reachability.hpp"

namespace zavel_transform_passes::registry {

namespace composes = domains::css_modules_composes;

std::vector<TransformCssModuleComposesResolutionV0> css_module_composes_resolutions_for_ir(
    const TransformIrV0& ir, StyleDialect,
    std::span<const TransformCssModuleComposesResolutionV0> given) {
  const auto blocks = domains::css_modules_classes::collect_css_module_scope_blocks_from_ir(ir);
  return composes::merge_css_module_composes_resolutions(
      composes::local_css_module_composes_resolutions_from_edges(
          composes::collect_local_css_module_composes_edges_from_ir(ir, blocks)),
      given);
}

IrHelperResult<uint64_t> resolve_css_module_composes_in_ir(
    TransformIrV0& ir, StyleDialect,
    std::span<const TransformCssModuleComposesResolutionV0> resolutions) {
  const auto blocks = domains::css_modules_classes::collect_css_module_scope_blocks_from_ir(ir);
  const std::vector<zavel_transform_cst::transform_ir::IrNodeIdV0> declarations =
      composes::collect_resolved_css_module_composes_declarations_from_ir(ir, blocks, resolutions);
  return helpers::ir_transaction::delete_ir_nodes_in_ir(ir, "composes-resolution", declarations);
}

IrHelperResult<std::vector<TransformSemanticRemovalCandidate>>
tree_shake_css_class_rules_in_ir(TransformIrV0& ir, StyleDialect,
                                 std::span<const std::string> reachable_class_names) {
  return domains::reachability::apply_css_class_tree_shake_edits_in_ir(
      ir,
      domains::reachability::collect_css_class_tree_shake_edits_from_ir(ir, reachable_class_names));
}

}  // namespace zavel_transform_passes::registry
