// CSS Modules @value names of one style sheet. On tokens: the local
// definitions resolved to static text and substituted where they are used
// ("value-resolution"). On the transform IR: which names a closed style world
// reaches from its kept rules, keyframes, descriptors and exports, and the
// removal of the definitions, import bindings and ICSS exports it does not
// reach ("tree-shake-value"), each reported as a removal candidate.
//
// Invariants: a name is substituted only by static text or by a caller's
// value that stands on its own; a definition or import binding goes only
// when no identifier of its name is left behind unreplaced, and tree shaking
// counts every place the views cannot judge as a use. Tree shaking resolves
// every edit to its node before the first commit and leaves the IR as it
// was when any commit is refused.
// Threading: the caller's thread; lexing goes through its lex cache.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/domains/closed_world_rules.hpp"
#include "zavel-transform-passes/src/helpers/css_modules_imports.hpp"
#include "zavel-transform-passes/src/helpers/css_modules_values.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/helpers/rules.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"
#include "zavel-transform-passes/src/pass/records.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_transform_passes::domains::css_modules_values {

using closed_world_rules::ClosedWorldRuleQueries;
using closed_world_rules::CssModulesScopeWrapperRule;
using helpers::css_modules_imports::StaticCssModulesValueImportStatement;
using helpers::css_modules_values::StaticCssModulesValueDefinition;
using helpers::ir_transaction::IrHelperResult;
using helpers::ir_transaction::TransformIrSourceReplacementV0;
using helpers::rules::SimpleRuleSlice;
using helpers::source_rewrite::RewriteResult;
using model::TransformCssModuleValueResolutionV0;
using model::TransformSemanticRemovalCandidate;
using runtime::lex_cache::LexTokenList;
using zavel_syntax::StyleDialect;
using zavel_transform_cst::transform_ir::IrNodeIdV0;
using zavel_transform_cst::transform_ir::TransformIrV0;

// ---- Resolution on tokens -------------------------------------------------

/// The definitions whose name no other definition repeats, by name (byte
/// order).
using UniqueCssModulesValueDefinitions =
    std::map<std::string, StaticCssModulesValueDefinition, std::less<>>;

/// The definitions of `definitions` whose name occurs in exactly one of them.
UniqueCssModulesValueDefinitions unique_static_css_modules_value_definitions_by_name(
    std::span<const StaticCssModulesValueDefinition> definitions);

/// The static text of `name`: its unique definition's value when that is a
/// static literal (a hex or named colour, a number with one of the usual
/// units, one identifier, ".name", ":name" or one hash token), or that value
/// with every name of `definitions` it uses (as a value, not as a function
/// name) replaced by its own static text. None for a name without a unique
/// definition, one on `stack` or on a cycle, one that uses an unresolved
/// name, and one whose text would grow past 64 KiB. `stack` holds the names
/// being resolved by the caller and is left as it was given.
std::optional<std::string>
resolve_static_css_modules_value_definition(std::string_view name, StyleDialect dialect,
                                            const UniqueCssModulesValueDefinitions& definitions,
                                            std::vector<std::string>& stack);

/// The static texts of the unique local definitions of `source` that
/// resolve, by local name (byte order).
std::vector<TransformCssModuleValueResolutionV0>
resolve_static_css_modules_local_value_resolutions_from_source(std::string_view source,
                                                               StyleDialect dialect);

/// The "value-resolution" pass: every use of a resolved local name or of a
/// name `resolutions` resolves (those win; one whose value could not stand
/// on its own in the sheet is ignored) in a comment-free declaration value
/// (when the text reads as one there) or in a candidate position of an
/// @media, @scope, @supports, @container or @custom-media prelude is
/// replaced; a function name is no use. A declaration with a replacement is
/// written again as property (as written), ": ", value and ";". A resolved definition is
/// deleted, and a resolved import binding dropped from its statement, only
/// when no identifier of that name is left unreplaced outside the @value
/// statements that go; the count is the number of edits applied. A text
/// with lexer diagnostics or brackets that do not pair is left as written.
RewriteResult resolve_static_css_modules_values_with_lexer(
    std::string_view source, StyleDialect dialect,
    std::span<const TransformCssModuleValueResolutionV0> resolutions);

/// True for "@media", "@scope", "@supports", "@container" and
/// "@custom-media", ASCII case folded: the at-rules whose preludes may use
/// @value names.
bool at_rule_prelude_can_reference_css_modules_values(std::string_view at_keyword);

/// Whether the identifier at `index` of `tokens`, in the prelude of
/// `at_keyword` that starts at token `prelude_start`, stands where a @value
/// name may: in @scope anything but "to"; elsewhere not a media feature name,
/// and after a ":", "=", ">" or "<", or before a "=", ">" or "<".
bool query_prelude_ident_is_css_modules_value_reference(const LexTokenList& tokens,
                                                        std::size_t index,
                                                        std::size_t prelude_start,
                                                        std::string_view at_keyword);

// ---- IR views --------------------------------------------------------------

/// A declaration node read as property and value.
struct CssModulesValueDeclarationIrViewV0 {
  std::string property{};          // ASCII lower-cased unless it begins with "--"
  std::string written_property{};  // as written
  std::string value{};
  uint64_t start = 0;  // the node's span
  uint64_t end = 0;
  uint64_t value_start = 0;  // just after the ":"
  bool operator==(const CssModulesValueDeclarationIrViewV0&) const = default;
};

/// The view of one declaration text on [`start`, `end`) of `source`: trimmed,
/// trailing ";" stripped, split at its first ":" into a property and a value
/// that are both not blank; none for a text that holds "/*".
std::optional<CssModulesValueDeclarationIrViewV0>
css_modules_value_declaration_view(std::string_view source, uint64_t start, uint64_t end);

/// The entries of one ICSS ":export" rule, each exported under the property
/// as written, and the rule's span.
struct CssModulesIcssExportRule {
  std::vector<CssModulesValueDeclarationIrViewV0> entries{};
  uint64_t start = 0;
  uint64_t end = 0;
  bool whole_body = false;  // every declaration of the body is an entry
  bool operator==(const CssModulesIcssExportRule&) const = default;
};

/// What the tree shaking reads of a CSS Module's IR: the top-level @value
/// statements, the ":export" rules and the names they make known.
struct CssModulesValueIrModuleV0 {
  std::vector<StaticCssModulesValueDefinition> definitions{};
  std::vector<StaticCssModulesValueImportStatement> imports{};
  std::vector<CssModulesIcssExportRule> export_rules{};
  /// The definition names, then the import local names not yet among them.
  std::vector<std::string> known_names{};
  bool operator==(const CssModulesValueIrModuleV0&) const = default;
};

/// The module of `ir`: the @value statements of its live top-level at-rules
/// read by their tokens in `dialect`, and its live leaf ":export" rules
/// (ASCII case folded) with at least one entry. Empty for an IR with parse
/// errors: where the parser recovered, a statement's extent is a guess.
CssModulesValueIrModuleV0 read_css_modules_value_ir_module(const TransformIrV0& ir,
                                                           StyleDialect dialect);

/// The at-keyword that the node text on [`start`, `end`) of `source` begins
/// with (after white space, up to white space, "(", ";" or "{") and the
/// offset where it ends; none when the text does not begin with "@".
std::optional<std::pair<std::string_view, uint64_t>>
ir_at_rule_keyword_with_end(std::string_view source, uint64_t start, uint64_t end);

/// True for "@page", "@property", "@font-face", "@color-profile",
/// "@counter-style" and "@font-palette-values", ASCII case folded: at-rules
/// whose descriptors apply whatever classes are kept.
bool descriptor_at_rule_can_reference_css_modules_values(std::string_view at_keyword);

// ---- Reachability ----------------------------------------------------------

/// The three name sets of a closed style world.
struct CssModulesValueClosedWorldV0 {
  std::span<const std::string> value_names{};
  std::span<const std::string> keyframe_names{};
  std::span<const std::string> class_names{};
};

/// The @value names that the closed style world `world` reaches in `ir`,
/// unique and sorted: its value names, the known names used by the kept
/// leaf rules, the counted @keyframes rules, descriptor at-rules, condition
/// preludes over kept rules or of statements, and the ":export" entries it
/// exports by name as written, closed over the definitions' uses. Every
/// identifier in a part of the sheet these views do not judge (a rule with
/// nested rules or a comment, a declaration outside a leaf rule, any other
/// at-rule, an unread @value statement) counts as a use.
std::vector<std::string> collect_reachable_css_modules_value_names_from_ir(
    const TransformIrV0& ir, const CssModulesValueIrModuleV0& module,
    const CssModulesValueClosedWorldV0& world, StyleDialect dialect,
    const ClosedWorldRuleQueries& queries);

/// The names reached from `seeds` through `graph` (a name to the names its
/// definition uses), unique and sorted.
std::vector<std::string> close_css_modules_value_dependency_graph(
    std::span<const std::string> seeds,
    const std::map<std::string, std::vector<std::string>, std::less<>>& graph);

// ---- Tree shaking ----------------------------------------------------------

/// The node kinds that planned edits aim at, beside the IR-transaction
/// helpers' own (which none of them names): each says what a deletion
/// removes.
enum class CssModulesValueEditTarget : uint8_t {
  ExportDeclaration = 4,  // a declaration node
  ValueDefinition = 5,    // an at-rule node
  ValueImport = 6,        // an at-rule node
  ExportRule = 7,         // a style-rule node
};

/// The edits and removal candidates of one tree shaking, in the order
/// produced.
struct CssModulesValueTreeShakePlanV0 {
  std::vector<TransformIrSourceReplacementV0> edits{};
  std::vector<TransformSemanticRemovalCandidate> candidates{};
  bool operator==(const CssModulesValueTreeShakePlanV0&) const = default;
};

/// The plan of "tree-shake-value" on `ir`: every unique definition and every
/// import binding the world does not reach, and every ":export" entry whose
/// name (as written) is not among its value names, with one candidate each;
/// an import statement is written again with the bindings that stay, or
/// deleted; an export rule none of whose entries stays is deleted whole.
CssModulesValueTreeShakePlanV0 collect_tree_shake_css_modules_value_replacements_from_ir(
    const TransformIrV0& ir, StyleDialect dialect, std::span<const std::string> value_names,
    std::span<const std::string> keyframe_names, std::span<const std::string> class_names,
    const ClosedWorldRuleQueries& queries =
        closed_world_rules::default_closed_world_rule_queries());

/// Carries out the plan: the statements written again first, then the
/// deletions, each as one IR transaction labelled "tree-shake-value"; every
/// target is resolved before the first commit. Answers the plan's
/// candidates, or the first refusal with `ir` as it was.
IrHelperResult<std::vector<TransformSemanticRemovalCandidate>>
tree_shake_css_modules_values_with_ir_transaction_on_ir(
    TransformIrV0& ir, StyleDialect dialect, std::span<const std::string> value_names,
    std::span<const std::string> keyframe_names, std::span<const std::string> class_names,
    const ClosedWorldRuleQueries& queries =
        closed_world_rules::default_closed_world_rule_queries());

/// The live nodes of `ir` in document order, each before its children; a
/// node is live when neither it nor an ancestor is deleted.
std::vector<IrNodeIdV0> live_nodes_in_document_order(const TransformIrV0& ir);

/// The node a planned deletion removes: the first live node in node order of
/// the kind its target names whose span is exactly the edit's; otherwise the
/// target error with the spans of the live nodes of that kind.
IrHelperResult<IrNodeIdV0>
css_modules_value_deletion_node_id(const TransformIrV0& ir,
                                   const TransformIrSourceReplacementV0& edit);

/// One name a CSS Module defines, imports or exports, for observing what a
/// tree shaking changes.
struct CssModulesValueSemanticFactV0 {
  std::string name{};
  std::string value{};
  std::string_view kind{};  // "css-module-value-definition", "-import" or "-export"
  uint64_t start = 0;
  uint64_t end = 0;
  bool operator==(const CssModulesValueSemanticFactV0&) const = default;
};

/// The facts of `ir`'s module, ordered by kind, name and start.
std::vector<CssModulesValueSemanticFactV0>
collect_css_modules_value_semantic_facts_from_ir(const TransformIrV0& ir, StyleDialect dialect);

}  // namespace zavel_transform_passes::domains::css_modules_values
