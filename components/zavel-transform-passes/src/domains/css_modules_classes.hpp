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

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-passes/src/domains/closed_world_rules.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/helpers/rules.hpp"
#include "zavel-transform-passes/src/pass/records.hpp"

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace zavel_transform_passes::domains::css_modules_classes {

using closed_world_rules::CssModulesScopeWrapperRule;
using helpers::ir_transaction::TransformIrSourceReplacementV0;
using helpers::rules::SimpleRuleSlice;
using model::TransformClassNameRewriteV0;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::transform_ir::IrNodeIdV0;
using zavel_transform_cst::transform_ir::IrNodeV0;
using zavel_transform_cst::transform_ir::TransformIrV0;

// ---- Views -----------------------------------------------------------------

/// The live style rules of `ir` whose selector is exactly ":local" or
/// ":global" (ASCII case folded) and whose body bounds exist, sorted by
/// (start, end). The body of one the parser closed at the end of the text
/// (its last "}" is a rule's inside it) runs to the rule's end.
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

/// For each node of `ir`, by id, whether it is a rule with a selector nested
/// in its own (":local(.a)", ":not(.a)"): a live selector node whose parent
/// is a selector of the rule. The printer cannot find such a nested node
/// again once a commit rewrote the text around it.
std::vector<bool> css_module_rules_with_nested_selectors_from_ir(const TransformIrV0& ir);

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

// ---- Renaming --------------------------------------------------------------

/// The usable pairs of a rename list, indexed for look-ups: a name is
/// trimmed and loses one leading "."; a pair with a name left empty is not
/// usable. Immutable after construction; the list must outlive it.
class CssModuleClassRenames {
public:
  explicit CssModuleClassRenames(std::span<const TransformClassNameRewriteV0> rewrites);

  /// The rewritten name of the first usable pair whose original name is
  /// `class_name` byte for byte; failing that, of the first whose original
  /// name is the same identifier once escapes are decoded. A view into the
  /// list; none when no pair names the class.
  std::optional<std::string_view> rewritten_name_for(std::string_view class_name) const;

private:
  // Each original name, and each escape-decoded one, to the first pair's
  // rewritten name.
  std::unordered_map<std::string_view, std::string_view> as_written_;
  std::unordered_map<std::string, std::string_view, helpers::collections::TransparentTextHash,
                     std::equal_to<>>
      decoded_;
};

/// The rewritten name of `class_name` under `renames` (see
/// `CssModuleClassRenames::rewritten_name_for`), owned.
std::optional<std::string> rewritten_class_name_for(std::string_view class_name,
                                                    const CssModuleClassRenames& renames);

/// `selector` with each class selector renamed, ":global(X)" written as X
/// and ":local(X)" as X renamed (followed by the space that closes a hex
/// escape X ends in); strings and unquoted urls are copied as written and
/// nothing inside an attribute selector is read as a class. None when no class was
/// renamed and no wrapper unwrapped. A bare ":global" or ":local" stays.
std::optional<std::string>
rewrite_class_selectors_in_selector(std::string_view selector,
                                    const CssModuleClassRenames& renames);

/// An @supports prelude with the argument of each "selector(" function
/// (ASCII case folded, not preceded by a name character, outside strings)
/// rewritten as a selector. None when no argument changed or a "selector("
/// does not close.
std::optional<std::string>
rewrite_supports_selector_functions(std::string_view prelude, const CssModuleClassRenames& renames);

/// A local composes value (`local_composes_value_words`) with each renamed
/// class name replaced, global(name) parts kept, joined with single spaces.
/// None when the value is not local or no name was renamed.
std::optional<std::string> rewrite_local_composes_value(std::string_view value,
                                                        const CssModuleClassRenames& renames);

/// One declaration read from a rule body.
struct CssModuleDeclarationIrViewV0 {
  std::string property{};  // ASCII lower-cased
  std::string value{};     // trimmed
  uint64_t start = 0;      // source span of the declaration, its ";" included
  uint64_t end = 0;
  bool operator==(const CssModuleDeclarationIrViewV0&) const = default;
};

/// The composes declaration that [`segment_start`, `segment_end`) of `body`
/// (which starts at `body_offset` of the source) holds: its span from the
/// first to past the last non-white byte, and its value without trailing
/// ";". None when the segment is blank, is not "composes" (ASCII case folded)
/// before its first ":", or has a blank value.
std::optional<CssModuleDeclarationIrViewV0>
composes_declaration_from_body_segment(std::string_view body, uint64_t body_offset,
                                       uint64_t segment_start, uint64_t segment_end);

/// Whether a Less rule's `selector` defines a mixin: "#" or "." and a name,
/// a parenthesised parameter list and nothing after it but an optional
/// guard ("when ..."). Such a rule's name is the mixin's, called elsewhere,
/// and is not renamed.
bool less_rule_selector_is_mixin_definition(std::string_view selector);

/// How the edits of one hashing are to be committed.
enum class CssModuleClassNameCommit : uint8_t {
  /// Class names renamed alone, in place, where nothing else in their
  /// selector or prelude changes; the rest through transactions.
  InPlaceNames,
  /// Everything through transactions, for an IR the in-place commit refuses.
  Transactions,
};

/// The edits of one hashing, by how they are committed.
struct CssModuleClassNameEditsV0 {
  /// Under `InPlaceNames`: the class names of the selectors and preludes
  /// renamed alone, outside `outside` and `relowered`, each
  /// `is_in_place_class_name_rename`. By start.
  std::vector<helpers::ir_transaction::IrClassNameRenameV0> names{};
  /// Outside every rule in `relowered`: span replacements, each ending
  /// within its own node (a selector up to its "{", the white space around
  /// it kept, a declaration, a prelude).
  std::vector<TransformIrSourceReplacementV0> outside{};
  /// Rules replaced whole, on their nodes' spans, by their texts with every
  /// edit inside them applied, so that the rules lowered from those texts
  /// take their places: the outermost of the scope wrapper rules (their
  /// selectors and braces dropped, an empty text where only white space
  /// would be left) and of the rules whose selector, rewritten through a
  /// transaction, holds a selector nested in it (":local(.a)", ":not(.a)"),
  /// whose nodes the printer could not find again in the renamed text. By
  /// start.
  std::vector<TransformIrSourceReplacementV0> relowered{};
  bool operator==(const CssModuleClassNameEditsV0&) const = default;
};

/// The edits that rename the local classes of `ir` (a sheet in `dialect`),
/// to be committed as `commit` says: every scope wrapper's selector and
/// braces deleted, its contents kept; outside ":global" wrappers, the
/// preludes of @scope and @supports, the selector of every live style rule
/// (up to its "{", Less mixin definitions excepted) and the composes
/// declarations of flat, comment-free bodies rewritten. A rule to be
/// rewritten whole whose span holds parse errors, or a wrapper, is left as
/// written, with everything inside it, when its new text would hold more
/// parse errors or read as anything but rules held where it was: lowered
/// alone in a clean sheet, in place in a sheet the parser recovers in (where
/// a neighbour may take it in). A wrapper of contents read as anything but
/// rules is left as written too. In a sheet the parser recovers in, edits
/// that together would read with more parse errors are dropped: those that
/// unwrap or add a space first, then all. No two edits overlap.
CssModuleClassNameEditsV0 css_module_class_name_edits_from_ir(const TransformIrV0& ir,
                                                              StyleDialect dialect,
                                                              const CssModuleClassRenames& renames,
                                                              CssModuleClassNameCommit commit);

}  // namespace zavel_transform_passes::domains::css_modules_classes
