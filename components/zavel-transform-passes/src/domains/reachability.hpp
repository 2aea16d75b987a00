// Class reachability under a closed style world: which branches of a
// selector list only elements with unused classes can match, whether a rule
// is kept, and "tree-shake-class", which removes those branches and rules
// from a transform IR with one removal candidate per rule it edits.
//
// Invariants: a branch goes only when it has owner classes and none of them
// is reachable; a branch that cannot be read, a rule inside a ":global"
// wrapper and any rule that is not flat (a nested rule, a comment in or
// right before it) stay. The pass commits its selector replacements and
// rule deletions as one transaction and, when it is refused, leaves the IR,
// the transaction counter and the span batches as it found them; it
// reports only the removals it made.
// Threading: pure functions; the IR belongs to the caller's thread.
#pragma once

#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-passes/src/domains/closed_world_rules.hpp"
#include "zavel-transform-passes/src/helpers/identifiers.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/helpers/rules.hpp"
#include "zavel-transform-passes/src/pass/records.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::reachability {

using closed_world_rules::CssModulesScopeWrapperRule;
using helpers::identifiers::CssClassNameSet;
using helpers::ir_transaction::IrHelperResult;
using helpers::ir_transaction::TransformIrSourceReplacementV0;
using helpers::rules::SimpleRuleSlice;
using model::TransformSemanticRemovalCandidate;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// What tree shaking does to one selector list.
struct ClassTreeShakePlan {
  /// The owner classes of the removed branches, each once, in order.
  std::vector<std::string> removed_owner_class_names{};
  /// The kept branches joined with ", "; none when every branch goes.
  std::optional<std::string> kept_selector{};
  bool operator==(const ClassTreeShakePlan&) const = default;
};

/// The plan for `selector_list`: a branch (split at top-level commas) goes
/// when it has owner classes and none is reachable, which with no reachable
/// name is every such branch. None when the list cannot be split or no
/// branch goes.
std::optional<ClassTreeShakePlan>
selector_list_class_tree_shake_plan(std::string_view selector_list,
                                    const CssClassNameSet& reachable);

/// The same with the names as the closed world gives them (each trimmed and
/// without one leading "."; blank ones name nothing).
std::optional<ClassTreeShakePlan>
selector_list_class_tree_shake_plan(std::string_view selector_list,
                                    std::span<const std::string> reachable_class_names);

/// Whether `rule` is kept, fully or in part: it lies inside a ":global"
/// wrapper of `blocks` (the scope blocks of its IR, sorted by start and
/// end), no name is reachable, or its plan keeps a branch or removes none.
bool rule_slice_matches_reachable_class_context(const SimpleRuleSlice& rule,
                                                std::span<const CssModulesScopeWrapperRule> blocks,
                                                std::span<const std::string> reachable_class_names);

/// The same with the names gathered once, for a caller that asks of many
/// rules.
bool rule_slice_matches_reachable_class_context(const SimpleRuleSlice& rule,
                                                std::span<const CssModulesScopeWrapperRule> blocks,
                                                const CssClassNameSet& reachable);

/// The edits of one class tree shaking, resolved to their nodes.
struct CssClassTreeShakeEditsV0 {
  /// One per rule it edits, in rule order and apart: from the start of a
  /// rule that keeps some branches to its "{", the kept branches and one
  /// space (on its selector nodes); on the span of a style rule none of
  /// whose branches is kept, an empty text (on the rule, which deletes it).
  std::vector<TransformIrSourceReplacementV0> replacements{};
  /// One per edit, in rule order.
  std::vector<TransformSemanticRemovalCandidate> candidates{};
  bool operator==(const CssClassTreeShakeEditsV0&) const = default;
};

/// The edits tree shaking makes in the flat rules of `ir` outside every
/// ":global" wrapper, apart from one another; a rule with a selector nested
/// in its own (":not(.a)") is deleted whole or kept whole.
CssClassTreeShakeEditsV0
collect_css_class_tree_shake_edits_from_ir(const TransformIrV0& ir,
                                           std::span<const std::string> reachable_class_names);

/// Commits `edits` under "tree-shake-class" as one transaction. Answers
/// their candidates, or the refusal with the IR and the transaction
/// telemetry as they were.
IrHelperResult<std::vector<TransformSemanticRemovalCandidate>>
apply_css_class_tree_shake_edits_in_ir(TransformIrV0& ir, CssClassTreeShakeEditsV0 edits);

}  // namespace zavel_transform_passes::domains::reachability
