// Custom properties whose value one style sheet fixes statically: the
// environment of its top-level `:root` rules and `@property` initial values,
// the parser of one value text into a `CascadeValue`, and the token-window
// pass "custom-property-static-resolve" that writes those values in place of
// the var() calls that name them. On a transform IR: the views of its rules,
// declarations, at-rule preludes and keyframe steps, its registrations and
// the facts the semantic check compares, the names a closed style world can
// read, and "tree-shake-custom-property", which deletes the declarations,
// registrations and ICSS export entries nothing can read.
//
// Invariants: a name enters the environment only when nothing else in the
// sheet may give it another value: a declaration of it anywhere but directly
// in a top-level `:root` rule (inside an at-rule, a nested rule, a keyframe
// step, or one the simple-declaration reader cannot read) keeps it out, and
// so do a second declaration, an important one and a second registration.
// The pass replaces a call only by text that renders the same: a call whose
// name the sheet declares but the environment lacks stays as written; at-rule
// preludes and custom-property declarations are never rewritten; past
// `MAX_STATIC_FALLBACK_DEPTH` nested fallbacks a value is not static, so no
// input exhausts the stack. Reachability over-approximates: what a part
// of the sheet its views cannot judge reads is reachable, so tree shaking
// never deletes a name such a part may read; the shaking deletes in one
// transaction and, refused, leaves the IR as it found it. Pure functions
// of their inputs, any thread; lexing goes through the calling thread's
// lex cache; an IR belongs to the caller's thread.
#pragma once

#include "zavel-cascade/src/custom_property_least_fixed_point.hpp"
#include "zavel-cascade/src/model.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-cst/src/transform_ir.hpp"
#include "zavel-transform-passes/src/domains/closed_world_rules.hpp"
#include "zavel-transform-passes/src/domains/keyframes.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/helpers/rules.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"
#include "zavel-transform-passes/src/pass/records.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::custom_property {

using closed_world_rules::CssModulesScopeWrapperRule;
using helpers::ir_transaction::IrHelperResult;
using helpers::ir_transaction::TransformIrSourceReplacementV0;
using helpers::rules::SimpleRuleSlice;
using helpers::source_rewrite::RewriteResult;
using keyframes::KeyframesRuleSlice;
using model::TransformSemanticRemovalCandidate;
using runtime::lex_cache::LexTokenList;
using zavel_cascade::custom_property_least_fixed_point::CustomPropertyEnvironment;
using zavel_cascade::model::CascadeValue;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::transform_ir::IrNodeIdV0;
using zavel_transform_cst::transform_ir::TransformIrV0;

/// How many var() fallbacks may nest inside one another in a static value.
inline constexpr std::size_t MAX_STATIC_FALLBACK_DEPTH = 32;

/// One `@property` rule.
struct CustomPropertyRegistrationRule {
  std::string name{};                   // trimmed, "--" first
  std::optional<std::string> syntax{};  // the first non-important descriptor of each name
  std::optional<std::string> inherits{};
  std::optional<std::string> initial_value{};
  uint64_t start = 0;  // of the at-keyword
  uint64_t end = 0;    // of the closing brace
  bool operator==(const CustomPropertyRegistrationRule&) const = default;
};

// ---- Values -----------------------------------------------------------------

/// The value of one custom-property value text: "initial" for the keyword
/// initial, "inherit" for inherit, unset, revert and revert-layer (trimmed,
/// ASCII case folded); none when it calls env() or attr() outside quoted
/// strings, or holds a var() call that is unclosed or whose arguments do not
/// parse; a var value when it is one whole call; a composite of the calls and
/// the literal text between them when it holds calls; else the text as a
/// literal, untrimmed.
std::optional<CascadeValue> parse_static_custom_property_env_value(std::string_view text);

/// The var value of one call's trimmed arguments: the first names the
/// property ("--" and at least one more byte, as written); the others,
/// joined with ", ", are the fallback, which must parse as a static value.
/// None without arguments, for another first argument, a fallback that is
/// not static, or more than `MAX_STATIC_FALLBACK_DEPTH` nested fallbacks.
std::optional<CascadeValue> parse_static_var_arguments(std::span<const std::string> arguments);

/// Whether a call of `name` (ASCII case folded) begins at byte `position` of
/// `text`: the name is followed by "(", and the byte before it, if any, is no
/// ASCII letter or digit, "-", "_" or non-ASCII byte, so that it is not the
/// tail of a longer name ("myenv(").
bool css_function_name_starts_at(std::string_view text, std::size_t position,
                                 std::string_view name);

/// The text of a static value: a literal's text, or a composite's parts
/// rendered one after the other; none for every other value and for a
/// composite with such a part.
std::optional<std::string> render_static_cascade_value(const CascadeValue& value);

// ---- The environment ----------------------------------------------------------

/// The `@property` rules of `tokens` at any depth, in source order: an
/// at-keyword "@property" (ASCII case folded), white space, a custom-property
/// name, and a block whose braces match before any ";" or "}".
std::vector<CustomPropertyRegistrationRule>
collect_custom_property_registration_rules(const LexTokenList& tokens);

/// Every custom-property name the sheet of `tokens` declares, at any depth
/// and in any form (a name and a ":", or a registration), unique and sorted.
std::vector<std::string> collect_declared_custom_property_names(const LexTokenList& tokens);

/// The static root environment of the sheet of `tokens`, whose top-level
/// ordinary rules are `rules` (`collect_top_level_ordinary_rule_slices` of
/// them): each name declared exactly once, not important, directly in the
/// top-level rules whose whole selector is ":root" (ASCII case folded), with
/// a value that parses, and declared nowhere else in the sheet; then each
/// name registered once with the universal syntax "*", valid inherits and an
/// initial value that parses, when no such rule declares it. A name both
/// declared there and registered stays only when the registration has the
/// universal syntax and inherits: the root's value is then every element's.
CustomPropertyEnvironment
collect_static_root_custom_property_env(const LexTokenList& tokens,
                                        std::span<const SimpleRuleSlice> rules);

// ---- Substitution ---------------------------------------------------------------

/// `text` (a declaration value) with each var() call outside quoted strings
/// whose arguments parse and whose value, substituted against `resolved`,
/// renders, replaced by that text; a call that does not is kept whole, the
/// calls inside it too, and an unclosed one ends the scan. A replacement
/// that would join the text around it into other tokens ("var(--n)px"), or
/// that is not balanced text, is not made. None when nothing was replaced.
std::optional<std::string>
substitute_static_custom_property_references_in_value(std::string_view text,
                                                      const CustomPropertyEnvironment& resolved);

/// True for "@media", "@scope", "@supports", "@container" and
/// "@custom-media", ASCII case folded: the at-rules whose preludes may read
/// custom properties. The pass leaves their preludes as written (a condition
/// that fails by its var() could start to apply); readers of uses ask.
bool at_rule_prelude_can_reference_custom_properties(std::string_view at_keyword);

/// The "custom-property-static-resolve" pass over one whole sheet: every
/// simple declaration of a style rule (at any depth; not of a descriptor
/// at-rule such as @font-face, whose descriptors take no var()) other than a
/// custom property's, whose value has a call replaced, written again as the
/// property, ": ", the value and ";". A declaration whose new value the value
/// grammar refuses keeps its calls: a browser would make it invalid at
/// computed-value time, not drop it. In the preprocessor dialects, which
/// evaluate ordinary values but not custom properties', only values of plain
/// words, numbers and colours are written in. The count is the number of
/// declarations rewritten; with nothing to replace, the source unchanged and
/// 0.
RewriteResult substitute_static_css_custom_properties_with_lexer(std::string_view source,
                                                                 StyleDialect dialect);

// ---- Reading a transform IR --------------------------------------------------

/// One declaration of a block of an IR, read from its node's text.
struct CustomPropertyDeclarationIrViewV0 {
  std::string name{};   // trimmed; ASCII lower-cased unless "--" first
  std::string value{};  // trimmed, not empty
  uint64_t start = 0;   // the node's span
  uint64_t end = 0;
  /// A whitespace-separated piece of the value is "!important" (ASCII case
  /// folded); a marker glued to the word before it is not one.
  bool important = false;
  bool operator==(const CustomPropertyDeclarationIrViewV0&) const = default;
};

/// The live declaration nodes of `ir` whose span lies within [`start`,
/// `end`), sorted by start: each text trimmed, its trailing ";"s dropped and
/// trimmed again; none for a text that is empty, holds "/*" or no ":", or
/// whose name or value is blank.
std::vector<CustomPropertyDeclarationIrViewV0>
collect_simple_declarations_between_from_ir(const TransformIrV0& ir, uint64_t start, uint64_t end);

/// The live declaration nodes of one IR by start, for a reader that asks
/// for the declarations of many ranges: each answer is a search, whether or
/// not a committed transaction has left the node list out of source order.
/// Borrows the IR, which must not change while the index is used.
class CustomPropertyDeclarationIndex {
public:
  explicit CustomPropertyDeclarationIndex(const TransformIrV0& ir);

  /// `collect_simple_declarations_between_from_ir` of the IR.
  std::vector<CustomPropertyDeclarationIrViewV0> between(uint64_t start, uint64_t end) const;

private:
  const TransformIrV0& ir_;
  // The declaration nodes sorted by start, when the node list does not
  // ascend by start itself.
  std::vector<IrNodeIdV0> by_start_;
  bool nodes_ascend_ = false;
};

/// How an at-rule's prelude ends.
enum class CustomPropertyAtRulePreludeForm : uint8_t {
  Block,      // a "{" at depth zero, closed by the node text's last "}"
  Statement,  // a ";" at depth zero
  Open,       // the node ends first, or its block has no "}"
};

/// Where the prelude that follows an at-keyword ends, scanned from `from`
/// to `end` of `source`: block comments skipped, quoted strings (with
/// backslash escapes) and parentheses and brackets kept whole.
struct CustomPropertyAtRulePreludeEnd {
  CustomPropertyAtRulePreludeForm form = CustomPropertyAtRulePreludeForm::Open;
  uint64_t at = 0;  // the "{" or ";"; `end` for the open form
};
CustomPropertyAtRulePreludeEnd at_rule_prelude_terminator_from_source(std::string_view source,
                                                                      uint64_t from, uint64_t end);

/// The prelude of one live at-rule node.
struct CustomPropertyAtRulePreludeView {
  CustomPropertyAtRulePreludeForm form = CustomPropertyAtRulePreludeForm::Open;
  uint64_t block_start = 0;    // the "{" (block form only)
  uint64_t block_end = 0;      // one past the last "}" (block form only)
  std::string_view keyword{};  // views into the IR's source
  std::string_view prelude{};  // from the keyword's end to the "{", else to the node's end
  uint64_t prelude_start = 0;
  bool operator==(const CustomPropertyAtRulePreludeView&) const = default;
};

/// The preludes of the live at-rule nodes of `ir`, sorted by prelude start.
std::vector<CustomPropertyAtRulePreludeView>
collect_custom_property_at_rule_preludes_from_ir(const TransformIrV0& ir);

/// The tokens of one range of an IR's source, lexed on their own: a token's
/// position plus `offset` is its position in the source. The lex cache
/// shares token storage between lists and moves none on request, so the
/// positions are moved where a reader gives them out.
struct IrSourceSliceTokens {
  runtime::lex_cache::SharedLexTokens tokens{};
  std::string_view text{};  // the range, a view into the IR's source
  uint64_t offset = 0;      // the range's start
};

/// The tokens of [`start`, `end`) of `ir.source` in `dialect`, through the
/// calling thread's lex cache; none when the range is not text of it.
std::optional<IrSourceSliceTokens> lex_ir_source_slice_with_offset(const TransformIrV0& ir,
                                                                   StyleDialect dialect,
                                                                   uint64_t start, uint64_t end);

/// One step rule of a keyframes rule and its declarations, read from the
/// rule's tokens; positions are of the IR's source.
struct CustomPropertyKeyframeSlice {
  SimpleRuleSlice rule{};
  std::vector<CustomPropertyDeclarationIrViewV0> declarations{};
  bool operator==(const CustomPropertyKeyframeSlice&) const = default;
};

/// The step rules of each of `rules` (keyframes rules of `ir`), lexed in
/// `dialect`: the declaration rule slices of its range, each with the
/// declaration views of its block (`collect_simple_declarations_from_keyframe_slice`),
/// sorted by (start, end). A declaration's span is its IR node's.
std::vector<CustomPropertyKeyframeSlice>
collect_keyframe_declaration_rule_slices_from_ir(const TransformIrV0& ir, StyleDialect dialect,
                                                 std::span<const KeyframesRuleSlice> rules);

/// The declaration views of one step rule `slice` of `tokens` (the lex of
/// `source`, which holds the slice; positions of `source`), sorted by start.
/// A declaration's span is what the IR's declaration node of it covers.
std::vector<CustomPropertyDeclarationIrViewV0>
collect_simple_declarations_from_keyframe_slice(std::string_view source, const LexTokenList& tokens,
                                                const SimpleRuleSlice& slice);

/// The `@property` rules of `ir` (live at-rule nodes, block form, a
/// custom-property name for prelude), each descriptor the first one of its
/// name that is not important; sorted by (start, end).
std::vector<CustomPropertyRegistrationRule>
collect_custom_property_registration_rules_from_ir(const TransformIrV0& ir);

/// One fact the semantic-preservation check compares before and after a
/// rewrite: a registration or an ICSS export entry.
struct CustomPropertySemanticFactV0 {
  std::string name{};
  /// "syntax=…;inherits=…;initial=…" for a registration (a missing
  /// descriptor empty), the exported value text for an export.
  std::string value{};
  std::string_view kind{};  // "custom-property-registration" or "custom-property-export"
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const CustomPropertySemanticFactV0&) const = default;
};

/// The facts of `ir`: one per registration, one per export entry, ordered by
/// (kind, name, start) and stably.
std::vector<CustomPropertySemanticFactV0>
collect_css_custom_property_semantic_facts_from_ir(const TransformIrV0& ir);

// ---- Reachability --------------------------------------------------------------

/// The custom-property names the var() calls of `value` read outside quoted
/// strings, each once, in order of first appearance: a call whose first
/// argument is a name gives it, then the names of its fallbacks; a call
/// whose first argument is not gives nothing. Linear in the value's length
/// however deep calls nest.
std::vector<std::string> collect_custom_property_references_in_value(std::string_view value);

/// The names that the style() queries of a `@container` prelude mention
/// outside quoted strings: every "--" followed by identifier characters
/// inside one, queried property and var() argument alike, each once.
std::vector<std::string>
collect_custom_property_references_in_container_style_query_prelude(std::string_view prelude);

/// True for "@page", "@font-face", "@color-profile", "@counter-style" and
/// "@font-palette-values", ASCII case folded: at-rules whose descriptors
/// apply whatever classes are kept.
bool descriptor_at_rule_can_reference_custom_properties(std::string_view at_keyword);

/// The keyframes of `ir` as reachability and tree shaking read them: its
/// keyframes rules, and the names referenced by the rules kept for
/// `class_names` with `keyframe_names` added, each once; none when the
/// references cannot be read.
struct CustomPropertyKeyframesContext {
  std::vector<KeyframesRuleSlice> rules{};
  std::optional<std::vector<std::string>> referenced{};
};
CustomPropertyKeyframesContext
custom_property_keyframes_context_from_ir(const TransformIrV0& ir,
                                          std::span<const std::string> keyframe_names,
                                          std::span<const std::string> class_names);

/// Whether some flat style rule of `ir` whose context lies within
/// [`block_start`, `block_end`) is kept for `reachable_class_names` (with
/// `blocks`, the IR's scope blocks).
bool at_rule_block_has_reachable_ordinary_rule_from_ir(
    const TransformIrV0& ir, uint64_t block_start, uint64_t block_end,
    std::span<const std::string> reachable_class_names,
    std::span<const CssModulesScopeWrapperRule> blocks);

/// The names reached from `reachable` (a queue, each name expanded once)
/// through `dependencies` (a name to the names its value reads), sorted by
/// bytes.
std::vector<std::string> close_custom_property_dependency_graph(
    std::span<const std::string> reachable,
    const std::map<std::string, std::vector<std::string>, std::less<>>& dependencies);

/// The custom-property names the closed style world can read in `ir`,
/// sorted by bytes: the caller's names (`custom_property_names`), the names
/// read by the ordinary declarations of kept rules and of the steps of
/// referenced keyframes, by the preludes of conditions over kept rules and
/// of statements, by descriptor at-rules and by the ICSS exports the caller
/// names, and by every part of the sheet these views cannot judge (a rule
/// with a nested rule or a comment in or before it, a declaration outside
/// a rule); closed over the values of custom-property declarations in kept
/// rules and the initial values of registrations. A custom-property
/// declaration never makes its own name reachable.
std::vector<std::string>
collect_reachable_custom_property_names_from_ir(const TransformIrV0& ir, StyleDialect dialect,
                                                std::span<const std::string> custom_property_names,
                                                std::span<const std::string> keyframe_names,
                                                std::span<const std::string> class_names);

// ---- Tree shaking -----------------------------------------------------------------

/// The node kinds that planned deletions aim at, beside the IR-transaction
/// helpers' own (which none of them names).
enum class CustomPropertyEditTarget : uint8_t {
  Declaration = 4,      // a custom-property declaration node
  Registration = 5,     // an `@property` at-rule node
  IcssExportEntry = 6,  // an ":export" declaration node
  IcssExportRule = 7,   // a whole ":export" style-rule node
};

/// The deletions and removal candidates of one tree shaking: only those
/// that apply (a deletion starting inside an earlier one, or at its start,
/// goes with its candidates), deletions sorted by start.
struct CustomPropertyTreeShakePlanV0 {
  std::vector<TransformIrSourceReplacementV0> deletions{};
  std::vector<TransformSemanticRemovalCandidate> candidates{};
  bool operator==(const CustomPropertyTreeShakePlanV0&) const = default;
};

/// The plan of "tree-shake-custom-property" on `ir`: every registration of
/// a name out of reach, every ICSS export entry the caller does not name,
/// and every custom-property declaration of a flat rule or keyframe step
/// that is out of reach or whose name is.
CustomPropertyTreeShakePlanV0 collect_tree_shake_css_custom_property_replacements_from_ir(
    const TransformIrV0& ir, StyleDialect dialect,
    std::span<const std::string> custom_property_names, std::span<const std::string> keyframe_names,
    std::span<const std::string> class_names);

/// Appends to `candidates` one "customProperty" removal per custom-property
/// declaration of `declarations` (one rule's) that goes: every one of an
/// unreachable rule, and in a reachable one those whose name is not in
/// `reachable_names` (sorted); none twice for one span.
void push_custom_property_rule_removals_from_declarations(
    std::vector<TransformSemanticRemovalCandidate>& candidates,
    std::span<const CustomPropertyDeclarationIrViewV0> declarations, bool rule_is_reachable,
    std::span<const std::string> reachable_names);

/// The node `deletion` removes: the first live node in node order of the
/// kind its target names whose span is exactly the deletion's; otherwise
/// the target error with the spans of the live nodes of that kind (none for
/// a target of no kind of this pass).
IrHelperResult<IrNodeIdV0>
custom_property_deletion_node_id(const TransformIrV0& ir,
                                 const TransformIrSourceReplacementV0& deletion);

/// Carries out the plan as one IR transaction under
/// "tree-shake-custom-property", every target resolved first: answers its
/// candidates, or the first refusal with `ir`, the transaction counter and
/// the span batches as they were. Nothing to delete, no transaction.
IrHelperResult<std::vector<TransformSemanticRemovalCandidate>>
tree_shake_css_custom_properties_with_ir_transaction_on_ir(
    TransformIrV0& ir, StyleDialect dialect, std::span<const std::string> custom_property_names,
    std::span<const std::string> keyframe_names, std::span<const std::string> class_names);

}  // namespace zavel_transform_passes::domains::custom_property
