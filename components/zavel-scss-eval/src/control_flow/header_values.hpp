// The abstract value of a control-flow header (the condition of @if, @else if
// and @while, the source of @each, the bounds of @for) under the variable
// bindings known where it stands: variables are replaced by their bound
// values, finitely many candidates are enumerated, the substituted text is
// reduced, and a condition folds to "true" or "false" where it can.
//
// Invariants: nothing fails; a header that cannot be evaluated falls back to
// a coarser value, never to a guess. At most 64 combinations of candidate
// values are enumerated for one header. A header shaped like a condition
// never takes the value of one of its variables. Pure functions over
// borrowed bindings.
#pragma once

#include "green_tree/src/red.hpp"
#include "zavel-abstract-value/src/types.hpp"
#include "zavel-scss-eval/src/control_flow/lexical.hpp"
#include "zavel-scss-eval/src/static_stylesheet/variables.hpp"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::control_flow::header_values {

/// Combinations of candidate values past this many are not enumerated.
inline constexpr std::size_t MAX_HEADER_COMBINATIONS = 64;

/// One candidate text per variable, keyed by canonical variable name.
using ScssBindingCombination = std::map<std::string, std::string, std::less<>>;

/// The texts `value` may stand for in one evaluation: the text of an exact
/// or raw value, the members of a finite set; none for bottom and top,
/// which cannot be enumerated.
std::vector<std::string> candidate_texts(const zavel_abstract_value::AbstractCssValueV0& value);

/// The one text `value` stands for, when it has exactly one (an exact or raw
/// value, a one-member set); a view into `value`.
std::optional<std::string_view>
single_substitution_text(const zavel_abstract_value::AbstractCssValueV0& value);

/// The value of `header` at `offset` of the source `lexical` describes, under
/// `bindings`: its existence calls answered by the declarations visible at
/// `offset` first; top when it holds one that stays undecided.
zavel_abstract_value::AbstractCssValueV0
scss_header_value_with_bindings(std::string_view header,
                                const lexical::LexicalScssBindings& lexical, uint32_t offset,
                                const static_stylesheet::variables::ScssVariableBindings& bindings);

/// The value of `header` under `bindings`: without variables, its static
/// value; else the join over every combination of its variables' candidate
/// values; else, when each variable has one value, the value with those
/// substituted; else top for a header shaped like a condition, and the join
/// of the variables' values (top for an unbound one) for any other.
zavel_abstract_value::AbstractCssValueV0
scss_header_value_from_bindings(std::string_view header,
                                const static_stylesheet::variables::ScssVariableBindings& bindings);

/// The join of the static values of `header` under every combination of the
/// candidate values of `names` (sorted references of `header`); none when a
/// name has no candidates (unbound, bottom, top, an empty set), when there
/// would be more than `MAX_HEADER_COMBINATIONS`, or when a substitution
/// fails.
std::optional<zavel_abstract_value::AbstractCssValueV0> scss_header_value_from_binding_combinations(
    std::string_view header, const std::vector<std::string>& names,
    const static_stylesheet::variables::ScssVariableBindings& bindings);

/// The value of `text` alone: reduced, and a condition, or a text that
/// reduces to true, false or null (in any case), folded to "true" or
/// "false" where its truthiness is known.
zavel_abstract_value::AbstractCssValueV0 static_scss_header_abstract_value(std::string_view text);

/// `text` with every variable replaced by the one text its bound value
/// stands for (an exact or raw value, a one-member set); none when a
/// reference (or a "$" without a name) has no such value.
std::optional<std::string> substitute_static_scss_header_variables(
    std::string_view text, const static_stylesheet::variables::ScssVariableBindings& bindings);

/// `text` with every variable replaced by its text in `combination`; none
/// when the combination is empty or lacks a reference.
std::optional<std::string>
substitute_static_scss_header_variable_combination(std::string_view text,
                                                   const ScssBindingCombination& combination);

/// Whether `node` of a parsed value is shaped like a condition: a
/// comparison, `and`/`or` (or `&&`, `||`), or `not`, also within groups.
/// Variable references count as no operand.
bool static_scss_header_boolean_expression_node(const green_tree::SyntaxNode& node);

/// The text of `token`: the fixed text of its kind or the text the tree
/// stores; none when it has neither.
std::optional<std::string> static_scss_header_token_text(const green_tree::SyntaxToken& token);

/// The first token below `node`, in preorder, that is no white space,
/// comment or indented-syntax newline; none when there is none.
std::optional<green_tree::SyntaxToken>
static_scss_header_first_non_trivia_token(const green_tree::SyntaxNode& node);

/// Whether `token` is `not`: the keyword, or an identifier that reads "not"
/// in any ASCII case.
bool static_scss_header_token_is_not_operator(const green_tree::SyntaxToken& token);

}  // namespace zavel_scss_eval::control_flow::header_values
