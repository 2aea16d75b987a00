// Rule merging: "rule-merging" joins neighbouring rules of one selector into
// one rule, and neighbouring top-level @media or @supports blocks of one
// condition into one block; "selector-merging" joins neighbouring rules of one
// declaration block into one rule with their selectors listed.
//
// Invariants: only rules and blocks that stand next to each other, with
// nothing but white space between them and earlier copies of later rules
// (which apply nowhere, and which deduplication deletes), are joined, and a
// join keeps the order of what it joins, so no declaration moves past
// another rule that applies and the cascade stays as written. A rule whose block holds a nested
// block, a comment, an open string, bracket or parenthesis, or that ends in an escape is never
// joined: its text could read differently once joined; nor is a rule nested in a style rule. A
// selector list is dropped whole by a browser that rejects one of its selectors, so selector
// merging joins only selectors of the same vendor-prefixed pseudo-classes and pseudo-elements, and
// none with a pseudo the specification registry does not list or one placed where a browser rejects
// it. Selectors, preludes and blocks compare as the white-space pass writes them, which runs after
// these passes: a second run over their output joins nothing more. Each pass is one request of the
// IR: when any of its commits refuses, the IR, the transaction counter and the span batches are as
// before the pass. Work is linear in the rules. Threading: pure functions; the IR belongs to the
// caller's thread.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::rule_merge {

using helpers::ir_transaction::IrHelperResult;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// A style rule that may be joined: its selector (the trimmed text before
/// its first "{" outside strings and comments), its block (the trimmed text
/// between that "{" and the node's last "}") and its node's span. Views into
/// the IR's source.
struct SimpleRuleSliceV0 {
  std::string_view selector{};
  std::string_view block{};
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const SimpleRuleSliceV0&) const = default;
};

/// The live style rules of `ir` that may be joined, by (start, end), at any
/// depth but inside a style rule (whose node holds their text): a rule
/// yields none when its braces are missing or its node does not end with
/// its "}" (a block left open), its selector or block is empty,
/// its selector ends in a backslash, or its block is
/// `block_may_read_otherwise_joined`.
std::vector<SimpleRuleSliceV0> collect_simple_rule_slices_from_ir(const TransformIrV0& ir);

/// A top-level conditional block that may be joined: its keyword (ASCII
/// lower-cased), its trimmed prelude, its node's span and the span of its
/// block's inside, from one past its "{" to its last "}".
struct ConditionalAtRuleBlockSlice {
  std::string_view keyword{};
  std::string_view prelude{};
  uint64_t start = 0;
  uint64_t end = 0;
  uint64_t block_start = 0;
  uint64_t block_end = 0;
  bool operator==(const ConditionalAtRuleBlockSlice&) const = default;
};

/// The live parentless at-rules of `ir` whose keyword
/// `conditional_at_rule_can_merge`, by (start, end). A block yields none
/// when it has no "{" or its node does not end with its "}" (a block left
/// open at the end of the sheet), when its prelude holds a comment, a
/// quote or a backslash (the "{" found may not open the block), or when its
/// trimmed inside does not end with "}": text left after the last rule would
/// swallow the first rule of a block joined after it.
std::vector<ConditionalAtRuleBlockSlice>
collect_conditional_at_rule_block_slices_from_ir(const TransformIrV0& ir);

/// True exactly for "@media" and "@supports" (lower-cased keywords).
bool conditional_at_rule_can_merge(std::string_view keyword);

/// Whether `block` holds, outside quoted strings (a backslash escaping the
/// byte after it), a "{", a "}", a "/*", or leaves a string, a "(" or a "["
/// open, or holds a line break inside a string, or ends in a backslash:
/// what a join could make read differently.
bool block_may_read_otherwise_joined(std::string_view block);

/// The blocks trimmed, the empty ones dropped, each ended with ";" unless it
/// ends with one, joined with one space.
std::string join_rule_blocks_for_merge(std::span<const std::string_view> blocks);

/// The form in which two blocks compare equal for selector merging: trimmed,
/// trailing ";" removed, and outside quoted strings the white space around
/// each ":" and ";" dropped. Strings and escapes are kept as written, and no
/// white space of an escape is dropped.
std::string normalized_same_block_merge_value(std::string_view block);

/// What decides whether `selector` may share a list with another: the
/// vendor-prefixed pseudo-classes and pseudo-elements it holds (":" or "::"
/// then "-", ASCII lower-cased, sorted, once each). None, and so no list,
/// when it is not well-formed UTF-8 (a reader that rejects the byte drops
/// the whole list), when it holds another pseudo the specification registry
/// does not list
/// (or one spelled with an escape), anything but a pseudo after a
/// pseudo-element in its complex selector, or an argument of a selector
/// pseudo-class (":not()", ":is()", ...) that cannot start a selector.
/// Strings, escapes and attribute selectors are skipped.
std::optional<std::vector<std::string>> selector_merge_pseudo_key(std::string_view selector);

/// "rule-merging": adjacent rules of the same selector (as written or as
/// the white-space pass writes it) whose blocks are not all the same bytes
/// become one rule of the first selector with the blocks joined
/// (`join_rule_blocks_for_merge`), except in SCSS, indented Sass and Less a
/// block that may hold a variable ("$", "@"), whose scope is its block;
/// then, on the IR so changed, adjacent
/// top-level blocks of one keyword and prelude (compared so too) become one
/// block holding their insides in order. Answers the replacements of both
/// commits, or the refusal, which leaves the IR as before the pass.
IrHelperResult<uint64_t> merge_adjacent_same_selector_css_rules_with_ir_transaction_on_ir(
    TransformIrV0& ir, zavel_syntax::StyleDialect dialect);

/// "selector-merging": adjacent rules whose blocks, as deduplication leaves
/// them (`rule_cleanup::block_as_deduplicated`), are equal in
/// `normalized_same_block_merge_value` or as the white-space pass writes
/// them, and whose selectors have one `selector_merge_pseudo_key`, become one
/// rule listing the branches of their selectors as that pass writes them
/// (repeats removed, at least two left) with the first rule's block, ended
/// with ";". Such a rule beside a rule of the same selectors is joined with
/// it, as rule merging would on a second run. Answers the replacements, or
/// the refusal, which leaves the IR as it was.
IrHelperResult<uint64_t> merge_adjacent_same_block_css_selectors_with_ir_transaction_on_ir(
    TransformIrV0& ir, zavel_syntax::StyleDialect dialect);

}  // namespace zavel_transform_passes::domains::rule_merge
