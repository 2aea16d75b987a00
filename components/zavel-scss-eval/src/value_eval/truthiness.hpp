// Static truthiness of SCSS conditions: whether the header of an @if, @else
// if or @while, the condition of if(), a guard or a bound call's condition is
// true, false or unknown, from its text alone. Sass's rule: only null and
// false are false (case-sensitive, as sass's keywords and operator words
// are: «NULL» is a string); comparisons reduce their operands with
// `reduce_static_scss_value` and compare them as sass does (`equality`).
//
// Invariants: conservative: what the text does not decide is unknown (none),
// never guessed: a variable, a call, an operand that does not reduce, an
// operator not read here. The expression tree is followed at most
// `MAX_EXPRESSION_DEPTH` nodes deep; deeper input is unknown. Pure
// functions, any thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "zavel-syntax/src/lib.hpp"

namespace green_tree {
class SyntaxNode;
class SyntaxToken;
}  // namespace green_tree

namespace zavel_scss_eval::value_eval::truthiness {

/// How deep the expression tree of one condition is followed, as deep as the
/// numeric expression reader nests parentheses.
inline constexpr std::size_t MAX_EXPRESSION_DEPTH = 256;

/// The comparison operators of SCSS conditions.
enum class ComparisonOperator : uint8_t {
  Equal,
  NotEqual,
  Less,
  LessOrEqual,
  Greater,
  GreaterOrEqual
};

/// The four classes of expression nodes; any other node is no expression.
enum class ExpressionClass : uint8_t { None, Leaf, Group, Binary, Unary };

/// The class of nodes of `kind`: leaves (identifiers, strings, numbers,
/// colours, urls and other single values), groups (values, parentheses,
/// lists, conditions), binary and unary expressions.
ExpressionClass expression_class(zavel_syntax::SyntaxKind kind);

/// Whether tokens of `kind` are trivia to an expression: white space,
/// comments and the indented syntax's line breaks.
bool is_trivia_kind(zavel_syntax::SyntaxKind kind);

/// Whether a token of `kind` spelt `text` is the operator word `word`
/// ("not", "and" or "or"): its keyword token, or an identifier spelt so in
/// lower case.
bool is_operator_word(zavel_syntax::SyntaxKind kind, std::string_view text, std::string_view word);

/// The text of `token`: its kind's fixed text or the text the tree stores;
/// none when it has neither.
std::optional<std::string> syntax_token_text(const green_tree::SyntaxToken& token);

/// The first token below `node` in preorder that is no trivia.
std::optional<green_tree::SyntaxToken>
cst_node_first_non_trivia_token(const green_tree::SyntaxNode& node);

/// Whether `token` is the operator word "not".
bool cst_token_is_not_operator(const green_tree::SyntaxToken& token);

/// The truthiness of the condition `text`: true, false, or none for unknown.
/// The trimmed text is parsed as one SCSS value; empty text and any parse
/// diagnostic give none.
std::optional<bool> static_scss_literal_truthiness(std::string_view text);

/// The truthiness of the expression below `node`, a node of a parse that its
/// caller keeps alive. Literals by `static_scss_leaf_truthiness`; groups by
/// their one expression child, or a `not` and its operand; `and`, `or` by
/// three-valued logic over both sides; comparisons by
/// `static_scss_comparison_operands_truthiness`; any other node by its first
/// child node whose truthiness is known. A variable reference is no operand,
/// so any operation on one is unknown.
std::optional<bool> static_scss_cst_truthiness_for_node(const green_tree::SyntaxNode& node);

/// The truthiness of one literal text: none when it is empty, starts with
/// "$" or holds "(" (a variable, a call); false for null and false (in lower
/// case); true for everything else (numbers, 0 included, strings, the
/// empty string included, colours, keywords, lists).
std::optional<bool> static_scss_leaf_truthiness(std::string_view text);

/// Whether `left operation right` holds, sass's way, for two operand texts;
/// none when either is no comparable operand or `equality` cannot tell.
std::optional<bool> static_scss_comparison_operands_truthiness(std::string_view left,
                                                               ComparisonOperator operation,
                                                               std::string_view right);

/// The label records give a truthiness: "truthy" for true, "falsey" for
/// false, none for unknown. A static text.
std::optional<std::string_view> truthiness_label(std::optional<bool> truthiness);

/// The operand `text` as a value to compare: a whole numeric expression
/// folded here at full precision (shortest round-trip digits, then its
/// unit); any other text reduced by `reduce_static_scss_value`, when the
/// result is not empty and has no "$" and no parentheses left (a variable, a
/// call, var() or env() the reduction could not replace).
std::optional<std::string> static_scss_comparable_operand(std::string_view text);

}  // namespace zavel_scss_eval::value_eval::truthiness
