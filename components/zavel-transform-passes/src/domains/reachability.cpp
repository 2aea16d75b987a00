#include "zavel-transform-passes/src/domains/reachability.hpp"

#include "zavel-syntax/src/utf8.hpp"
#include "zavel-transform-passes/src/domains/css_modules_classes.hpp"
#include "zavel-transform-passes/src/domains/css_modules_composes.hpp"
#include "zavel-transform-passes/src/helpers/identifiers.hpp"
#include "zavel-transform-passes/src/helpers/selectors.hpp"
#include "zavel-value-lattice/src/segments.hpp"

#include <algorithm>
#include <utility>

namespace zavel_transform_passes::domains::reachability {
namespace {

using helpers::collections::join_with;
using helpers::collections::push_unique_string;
using zavel_syntax::utf8::trim_white_space;
using zavel_transform_cst::transform_ir::IrNodeV0;

constexpr std::string_view PASS_ID = "tree-shake-class";
constexpr std::string_view CLASS_SYMBOL = "class";
constexpr std::string_view REASON =
    "selector owner classes were absent from the closed-style-world reachable class set";

// The helpers' numbers of the node kinds the edits go to: a replacement of
// a rule's selector goes to the selector nodes of its branches and leaves
// its declarations' nodes alone; an empty text on a whole rule deletes it.
constexpr uint8_t RULE_TARGET = 0;
constexpr uint8_t SELECTOR_TARGET = 2;

// The plan with `is_reachable` telling whether an owner class is reachable;
// `any_reachable` false when no name is.
template <class IsReachable>
std::optional<ClassTreeShakePlan> plan_branches(std::string_view selector_list, bool any_reachable,
                                                IsReachable is_reachable) {
  // Asked of every rule of a sheet: the branches are read as views of the
  // list and the kept ones joined as they come, not copied one by one.
  const std::optional<std::vector<zavel_value_lattice::ValueSegmentV0>> branches =
      zavel_value_lattice::split_top_level_value_arguments(selector_list, 0);
  if (!branches || branches->empty()) return std::nullopt;
  ClassTreeShakePlan plan;
  std::string kept;
  std::size_t kept_count = 0;
  for (const zavel_value_lattice::ValueSegmentV0& written : *branches) {
    const std::string_view branch = trim_white_space(written.text);
    const std::optional<std::vector<std::string>> owners =
        helpers::selectors::selector_branch_owner_class_names(branch);
    if (!owners || owners->empty() ||
        (any_reachable && std::ranges::any_of(*owners, is_reachable))) {
      if (kept_count++ > 0) kept += ", ";
      kept += branch;
      continue;
    }
    for (const std::string& owner : *owners)
      push_unique_string(plan.removed_owner_class_names, owner);
  }
  if (plan.removed_owner_class_names.empty()) return std::nullopt;
  if (kept_count > 0) plan.kept_selector = std::move(kept);
  return plan;
}

}  // namespace

std::optional<ClassTreeShakePlan>
selector_list_class_tree_shake_plan(std::string_view selector_list,
                                    const CssClassNameSet& reachable) {
  return plan_branches(selector_list, !reachable.empty(),
                       [&](const std::string& owner) { return reachable.contains(owner); });
}

std::optional<ClassTreeShakePlan>
selector_list_class_tree_shake_plan(std::string_view selector_list,
                                    std::span<const std::string> reachable_class_names) {
  return selector_list_class_tree_shake_plan(selector_list, CssClassNameSet(reachable_class_names));
}

bool rule_slice_matches_reachable_class_context(
    const SimpleRuleSlice& rule, std::span<const CssModulesScopeWrapperRule> blocks,
    std::span<const std::string> reachable_class_names) {
  if (css_modules_classes::css_module_span_is_global(blocks, rule.start, rule.end)) return true;
  // Asked once per rule with the same names: compared in place rather than
  // gathered into a set every time.
  const auto names_any = [&](auto&& test) {
    return std::ranges::any_of(reachable_class_names, [&](const std::string& written) {
      const std::string_view name = helpers::identifiers::class_name_without_leading_dot(written);
      return !name.empty() && test(name);
    });
  };
  if (!names_any([](std::string_view) { return true; })) return true;
  const std::optional<ClassTreeShakePlan> plan =
      plan_branches(rule.selector, true, [&](const std::string& owner) {
        return names_any([&](std::string_view name) {
          return helpers::identifiers::css_identifier_names_match(owner, name);
        });
      });
  return !plan || plan->kept_selector.has_value();
}

bool rule_slice_matches_reachable_class_context(const SimpleRuleSlice& rule,
                                                std::span<const CssModulesScopeWrapperRule> blocks,
                                                const CssClassNameSet& reachable) {
  if (reachable.empty() ||
      css_modules_classes::css_module_span_is_global(blocks, rule.start, rule.end)) {
    return true;
  }
  const std::optional<ClassTreeShakePlan> plan =
      selector_list_class_tree_shake_plan(rule.selector, reachable);
  return !plan || plan->kept_selector.has_value();
}

CssClassTreeShakeEditsV0
collect_css_class_tree_shake_edits_from_ir(const TransformIrV0& ir,
                                           std::span<const std::string> reachable_class_names) {
  const CssClassNameSet reachable(reachable_class_names);
  const std::vector<CssModulesScopeWrapperRule> blocks =
      css_modules_classes::collect_css_module_scope_blocks_from_ir(ir);
  CssClassTreeShakeEditsV0 edits;
  // Flat rules nest in no other flat rule, and the views come by start: an
  // edit starting before the previous one ends cannot come up, and is
  // dropped with its candidate should it ever.
  uint64_t edited_end = 0;
  const std::vector<bool> nested_selectors =
      css_modules_classes::css_module_rules_with_nested_selectors_from_ir(ir);
  for (const auto& view : css_modules_composes::collect_css_module_flat_rule_views_from_ir(ir)) {
    const SimpleRuleSlice& rule = view.rule;
    if (rule.start < edited_end ||
        css_modules_classes::css_module_span_is_global(blocks, rule.start, rule.end)) {
      continue;
    }
    std::optional<ClassTreeShakePlan> plan =
        selector_list_class_tree_shake_plan(rule.selector, reachable);
    // A rule that keeps some branches gets a new selector, in which a
    // selector nested in a removed branch could not be found again: one with
    // nested selectors is kept whole.
    if (!plan || (plan->kept_selector && nested_selectors[view.node])) continue;
    if (plan->kept_selector) {
      edits.replacements.push_back({.text = std::move(*plan->kept_selector) + " ",
                                    .start = rule.start,
                                    .end = rule.block_start,
                                    .target_kind = SELECTOR_TARGET});
      edited_end = rule.block_start;
    } else {
      const IrNodeV0& node = ir.nodes[view.node];
      edits.replacements.push_back(
          {.start = node.start, .end = node.end, .target_kind = RULE_TARGET});
      edited_end = node.end;
    }
    edits.candidates.push_back({.name = join_with(plan->removed_owner_class_names, ","),
                                .symbol_kind = CLASS_SYMBOL,
                                .reason = REASON,
                                .start = rule.start,
                                .end = rule.end});
  }
  return edits;
}

IrHelperResult<std::vector<TransformSemanticRemovalCandidate>>
apply_css_class_tree_shake_edits_in_ir(TransformIrV0& ir, CssClassTreeShakeEditsV0 edits) {
  // One transaction for the replacements and the deletions: the IR is
  // copied, committed and printed once, and a refusal leaves nothing to
  // undo.
  const IrHelperResult<uint64_t> applied = helpers::ir_transaction::replace_ir_node_spans_in_ir(
      ir, PASS_ID, edits.replacements, helpers::ir_transaction::OnPrintingFailure::RestoreIr);
  if (!applied) return tl::make_unexpected(applied.error());
  return std::move(edits.candidates);
}

}  // namespace zavel_transform_passes::domains::reachability
