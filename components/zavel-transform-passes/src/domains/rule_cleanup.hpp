// Rule clean-up over a transform IR: "rule-deduplication", which deletes
// declarations a later one of the same property in the same rule overrides
// and then earlier exact copies of ordinary rules, and "empty-rule-removal",
// which deletes style rules with blank blocks and group at-rules left blank.
//
// Invariants: a rule is read only when its block holds no nested block and
// no comment; a declaration another one overrides stays when either is a
// fallback (a vendor fragment in the value, an opacity property, composes,
// another importance) or a preprocessor variable. A block holding a
// comment is never empty; a keyframes step, a style rule of a preprocessor
// sheet and an empty named @layer block that fixes the order of a layer
// not named before stay.
// Each pass changes the IR as one request: refused, it leaves the IR, the
// transaction counter and the span batches as it found them.
// Threading: pure functions; the IR belongs to the caller's thread.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::rule_cleanup {

using helpers::ir_transaction::IrHelperResult;
using helpers::ir_transaction::TransformIrSourceReplacementV0;
using zavel_transform_cst::transform_ir::IrNodeIdV0;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// The span a rule's siblings share: from its parent's first "{" to one past
/// the parent's last "}", or the whole source at the top level.
struct RuleContextV0 {
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const RuleContextV0&) const = default;
};

/// One live style rule whose block can be compared as text: selector (the
/// trimmed text before its first "{"), block (the trimmed text between that
/// "{" and its last "}"), the node's span, the two braces' positions and
/// the rule's context. The texts are views into the IR's source.
struct RuleDedupViewV0 {
  std::string_view selector{};
  std::string_view block{};
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t block_start = 0;
  uint64_t block_end = 0;
  RuleContextV0 context{};
  bool operator==(const RuleDedupViewV0&) const = default;
};

/// One declaration of a rule as the override check reads it: the name
/// (ASCII lower-cased unless it is a custom property), the value, the
/// node's span and whether the value is important.
struct RuleDedupDeclarationV0 {
  std::string name{};
  std::string value{};
  uint64_t start = 0;
  uint64_t end = 0;
  bool important = false;
  bool operator==(const RuleDedupDeclarationV0&) const = default;
};

/// The target kinds of the planned deletions, in the transaction helpers'
/// numbering.
inline constexpr uint8_t STYLE_RULE_TARGET = 0;
inline constexpr uint8_t DECLARATION_TARGET = 3;

/// How a pass makes its last commit: `delete_ir_nodes_in_ir` of `ids` under
/// `pass_id`, leaving the IR as it was when it refuses. A test hands one
/// that refuses, to see the whole pass undone.
using RuleCleanupDeletion = std::function<IrHelperResult<uint64_t>(
    TransformIrV0& ir, std::string_view pass_id, std::span<const IrNodeIdV0> ids)>;

/// The deletion the passes make when nothing else is asked for.
IrHelperResult<uint64_t> delete_rule_cleanup_nodes(TransformIrV0& ir, std::string_view pass_id,
                                                   std::span<const IrNodeIdV0> ids);

/// Whether `block` holds a "{", a "}" or "/*" outside quoted strings.
bool block_contains_nested_or_comment(std::string_view block);

/// The context of node `id` of `ir`.
RuleContextV0 rule_context_from_ir(const TransformIrV0& ir, IrNodeIdV0 id);

/// The rule views of the live style rules of `ir`, sorted by span.
std::vector<RuleDedupViewV0> collect_rule_dedup_views_from_ir(const TransformIrV0& ir);

/// The declaration record of the text [`start`, `end`) of `source`; none
/// when it is blank, holds a brace or a comment outside strings, or has no
/// name or no value around its first top-level ":".
std::optional<RuleDedupDeclarationV0> rule_dedup_declaration(std::string_view source,
                                                             uint64_t start, uint64_t end);

/// Whether the first "!" of `value` is followed, after white space, by
/// "important" in any ASCII case.
bool declaration_value_is_important(std::string_view value);

/// False for the opacity properties, whose repeated forms are fallbacks
/// for engines that read only one number form; true otherwise.
bool same_property_override_can_dedupe(std::string_view property);

/// `block` (a rule's block, holding no nested block or comment) as
/// deduplication leaves it: its top-level declarations trimmed, the
/// overridden ones dropped, joined with ";"; the block itself when none is
/// overridden.
std::string block_as_deduplicated(std::string_view block);

/// The deletions of every view that a later view with the same selector,
/// block and context repeats, as style-rule deletions on its span.
std::vector<TransformIrSourceReplacementV0>
collect_duplicate_ordinary_rule_replacements_from_rules(std::span<const RuleDedupViewV0> rules);

/// The node a planned deletion removes: the first live node of its target's
/// kind (style rule or declaration) whose span is exactly the deletion's;
/// otherwise the target error with the spans of the live nodes of that kind.
IrHelperResult<IrNodeIdV0> rule_dedup_deletion_node_id(const TransformIrV0& ir,
                                                       const TransformIrSourceReplacementV0& edit);

/// "rule-deduplication": the overridden declarations, then the earlier
/// copies of repeated rules; answers how many nodes went.
IrHelperResult<uint64_t> dedupe_exact_css_rules_with_ir_transaction_on_ir(
    TransformIrV0& ir, zavel_syntax::StyleDialect,
    const RuleCleanupDeletion& last_commit = delete_rule_cleanup_nodes);

/// Whether `text` holds only white space (a comment is not).
bool rule_body_is_empty(std::string_view text);

/// The at-keyword `text` starts with after white space and comments
/// ("/*" to "*/", "//" to the line end), up to white space, "(", ";" or
/// "{"; none when something else comes first or a comment is left open.
std::optional<std::string_view> first_significant_at_keyword(std::string_view text);

/// Whether an empty block of the at-rule `keyword` opens can go: "@layer",
/// "@media", "@scope", "@supports" and "@container", ASCII case-insensitively.
bool is_empty_removable_group_at_keyword(std::string_view keyword);

/// The nodes of `ir` that deleting empty rules until none is left deletes,
/// inner ones included, in node order: a style rule of a CSS sheet outside
/// keyframes whose block is blank once its removable children are gone,
/// and likewise a removable group at-rule (an @layer block only when
/// anonymous or its name was mentioned by an earlier @layer rule).
std::vector<IrNodeIdV0> collect_empty_rule_removals_from_ir(const TransformIrV0& ir,
                                                            zavel_syntax::StyleDialect dialect);

/// "empty-rule-removal": the nodes `collect_empty_rule_removals_from_ir`
/// finds, in one commit; answers their number, that is, as many as the
/// repeated deletion of the innermost empty rules counts.
IrHelperResult<uint64_t> remove_empty_css_rules_with_ir_transaction_on_ir(
    TransformIrV0& ir, zavel_syntax::StyleDialect dialect,
    const RuleCleanupDeletion& last_commit = delete_rule_cleanup_nodes);

}  // namespace zavel_transform_passes::domains::rule_cleanup
