// CSS Modules class names on the transform IR. The views every CSS Modules
// pass reads a sheet through: its ":local" and ":global" scope wrapper
// rules, and a style rule's selector, body and enclosing context. Built on
// them, "css-modules-class-hashing": the local class names of one module
// renamed to names its caller chose, with the scope syntax turned into
// plain CSS.
//
// Invariants: a view reads a rule by the block the IR gives its node, never
// by searching its text for a brace, so a "{" inside a string cannot move
// it; views are pure and read only live nodes. Nothing inside a ":global"
// wrapper is renamed.
// Threading: pure functions; the IR belongs to the caller's thread.
#pragma once

#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-passes/src/domains/closed_world_rules.hpp"
#include "zavel-transform-passes/src/helpers/rules.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::css_modules_classes {

using closed_world_rules::CssModulesScopeWrapperRule;
using helpers::rules::SimpleRuleSlice;
using zavel_transform_cst::transform_ir::IrNodeIdV0;
using zavel_transform_cst::transform_ir::IrNodeV0;
using zavel_transform_cst::transform_ir::TransformIrV0;

// ---- Views -----------------------------------------------------------------

/// The live style rules of `ir` whose selector is exactly ":local" or
/// ":global" (ASCII case folded) and whose body bounds exist, sorted by
/// (start, end).
std::vector<CssModulesScopeWrapperRule>
collect_css_module_scope_blocks_from_ir(const TransformIrV0& ir);

/// The innermost of `blocks` (sorted as collected) holding [`start`, `end`):
/// the narrowest one that starts at or before `start` and ends at or after
/// `end`, the earlier in the list on equal widths; none when no block holds
/// the span.
std::optional<CssModulesScopeWrapperRule>
innermost_css_module_scope_block(std::span<const CssModulesScopeWrapperRule> blocks, uint64_t start,
                                 uint64_t end);

/// Whether [`start`, `end`) is global: its innermost block exists and is a
/// ":global" one. A ":local" wrapper inside a ":global" one makes its
/// contents local again.
bool css_module_span_is_global(std::span<const CssModulesScopeWrapperRule> blocks, uint64_t start,
                               uint64_t end);

/// The selector of `node` of `ir`, trimmed: the text from the node's start
/// to its block's "{". A view into `ir.source`; none when the node owns no
/// block written with braces inside its span (an indented Sass block has
/// none) or the text is not on character boundaries.
std::optional<std::string_view> style_rule_selector_from_ir(const TransformIrV0& ir,
                                                            const IrNodeV0& node);

/// The body of a block, between its braces: `start` is the byte after the
/// "{", `end` the position of the "}".
struct StyleRuleBodyBounds {
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const StyleRuleBodyBounds&) const = default;
};

/// The body bounds of the block `node` of `ir` owns (a style rule's or an
/// at-rule's); none when it owns no block written with braces inside its
/// span, or the bounds are not on character boundaries.
std::optional<StyleRuleBodyBounds> style_rule_body_bounds_from_ir(const TransformIrV0& ir,
                                                                  const IrNodeV0& node);

/// The range a rule is read in: its parent's block, braces included.
struct StyleRuleContext {
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const StyleRuleContext&) const = default;
};

/// The context of a rule whose parent is `parent`: from the parent's body
/// start minus one (not below 0) to its body end plus one, when the parent
/// is a node of `ir` and has body bounds; otherwise the whole source.
StyleRuleContext style_rule_context_from_ir(const TransformIrV0& ir,
                                            std::optional<IrNodeIdV0> parent);

/// The slice of a live style-rule node of `ir`: its selector (not blank),
/// its trimmed body (a view into `ir.source`), its span, its braces and its
/// context. None for another kind of node, a deleted one, or one without a
/// selector or body bounds. The body may hold anything; a caller that reads
/// declarations checks that it is flat.
std::optional<SimpleRuleSlice> style_rule_slice_from_ir(const TransformIrV0& ir,
                                                        const IrNodeV0& node);

// ---- composes values -------------------------------------------------------

/// The class name of a "global(name)" word of a composes value (the name
/// ASCII case folded, longer than "global"): the text between the
/// parentheses, trimmed and without one leading ".", when the word ends at
/// their ")" and the name is plain (ASCII letters, digits, "-", "_" and
/// bytes beyond ASCII). A view into `word`; none for any other word.
std::optional<std::string_view> parse_global_composes_part(std::string_view word);

/// One word of a local composes value: a class name as written, or a
/// "global(name)" part with its name.
struct ComposesValueWord {
  std::string_view text{};
  std::optional<std::string_view> global_name{};
  bool operator==(const ComposesValueWord&) const = default;
};

/// The words of a composes value that names classes of its own module, in
/// order, split at White_Space: views into `value`. None when the value
/// holds a ",", a word "from" or "global" (any ASCII case: another module's
/// or global classes), or a word that is neither a global(name) part nor a
/// plain name (ASCII letters, digits, "-", "_", bytes beyond ASCII; with a
/// backslash anywhere in it, any word is taken as an escaped name).
std::optional<std::vector<ComposesValueWord>> local_composes_value_words(std::string_view value);

}  // namespace zavel_transform_passes::domains::css_modules_classes
