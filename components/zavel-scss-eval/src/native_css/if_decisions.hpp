// The decisions for plain CSS's if() calls (fold to the value of the first
// branch that is certain to win, or keep the call as written, with the
// reason) and the folding of "@when" and "@if" rules whose condition the
// control-flow value analysis decides, with the "@else" chain after them.
//
// Tokens are those of the text in the CSS dialect (`functions::lex_css`),
// offsets byte offsets into the text. What cannot be decided is kept as
// written and gives no edit; nothing fails. Pure functions, any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/native_css/native_css.hpp"

#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_parser::parse {
struct ParseResult;
}

namespace zavel_scss_eval::native_css::if_decisions {

using Tokens = std::span<const zavel_parser::lex::Token>;

/// Whether `text` is a value that no run-time or cascade state can change:
/// non-empty once trimmed and free of "var(", "attr(", "env(", "style(",
/// "media(", "supports(", "if(" and "--" in any ASCII case, also inside a
/// longer word ("gif(" counts).
bool native_css_if_value_is_fully_static(std::string_view text);

/// The decision for the if() call whose name is `tokens[at]`: its branches
/// (the ";"-separated segments with a condition before a top-level ":"),
/// the first branch that must win, and whether its value folds. None when
/// no "(" follows the name, it never closes, or no branch is left.
std::optional<ZavelScssEvalNativeCssIfFunctionDecisionV0>
collect_native_css_if_function_decision(std::string_view text, Tokens tokens, std::size_t at);

/// Whether the condition of the construct starting at an offset is truthy,
/// by that start.
using BranchTruthiness = std::map<uint32_t, bool>;

/// The truthiness the control-flow value analysis of a CSS text decides for
/// its "@when" rules, its "@if" rules and its if() calls.
struct NativeCssBranchTruthinessMaps {
  BranchTruthiness when_rules{};
  BranchTruthiness if_rules{};
  BranchTruthiness if_functions{};
};

/// The three maps of `text`, from one parse and the transfers the value
/// analysis gives its control-flow blocks; empty when the text has no
/// control flow.
NativeCssBranchTruthinessMaps native_css_branch_truthiness_maps(std::string_view text);

/// The same from the CSS `parse` of `text`, for a caller that has it; empty
/// for a parse in another dialect.
NativeCssBranchTruthinessMaps
native_css_branch_truthiness_maps(std::string_view text,
                                  const zavel_parser::parse::ParseResult& parse);

/// Which truthiness of its first branch, as the analysis decides it, lets
/// `decision` fold: truthy only when branch 0 is selected, falsey only when an
/// "else" branch is, after branches that are all statically false; neither
/// when nothing is selected.
struct NativeCssIfFoldAgreement {
  bool when_truthy = false;
  bool when_falsey = false;
};
NativeCssIfFoldAgreement
native_css_if_function_fold_agreement(const ZavelScssEvalNativeCssIfFunctionDecisionV0& decision);

/// Whether the analysis agrees with folding `decision`: it must know the
/// call, with a truthiness that the decision's agreement allows.
bool native_css_if_function_edge_ir_allows_fold(
    const ZavelScssEvalNativeCssIfFunctionDecisionV0& decision,
    const BranchTruthiness& if_functions);

/// The edit that folds the rule whose at-keyword is `tokens[at]` (and the
/// "@else" chain right after it), with the index of the last token it
/// covers; none when the rule has no block, the map does not know it, or
/// the kept branch is not certain (a false rule before an "@else" with a
/// condition or a longer chain).
std::optional<std::pair<ZavelScssEvalNativeCssStaticEditV0, std::size_t>>
collect_native_css_conditional_rule_static_edit(std::string_view text, Tokens tokens,
                                                std::size_t at, NativeCssStaticEditKindV0 kind,
                                                const BranchTruthiness& truthiness);

/// The edits of every rule named `rule_name` ("@when" or "@if", any ASCII
/// case) of `tokens`, in order; a folded rule's tokens are not read again.
std::vector<ZavelScssEvalNativeCssStaticEditV0>
native_css_conditional_rule_static_edits(std::string_view text, Tokens tokens,
                                         std::string_view rule_name, NativeCssStaticEditKindV0 kind,
                                         const BranchTruthiness& truthiness);

}  // namespace zavel_scss_eval::native_css::if_decisions
