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
#include "zavel-transform-passes/src/helpers/css_modules_imports.hpp"
#include "zavel-transform-passes/src/helpers/css_modules_values.hpp"
#include "zavel-transform-passes/src/helpers/ir_transaction.hpp"
#include "zavel-transform-passes/src/helpers/rules.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"
#include "zavel-transform-passes/src/model.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"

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
/// or in a candidate position of an @media, @scope, @supports, @container or
/// @custom-media prelude is replaced. A declaration with a replacement is
/// written again as property, ": ", value and ";". A resolved definition is
/// deleted, and a resolved import binding dropped from its statement, only
/// when no identifier of that name is left unreplaced outside the @value
/// statements that go; the count is the number of edits applied.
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

}  // namespace zavel_transform_passes::domains::css_modules_values
