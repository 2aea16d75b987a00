// The call-return candidates of the Sass symbol facts (mixin and function
// declarations, includes and calls) with their parameters, arguments and
// local variables, and the parts of an SCSS variable declaration that the
// lexical bindings and the candidates read: the variable's name with where
// it stands, and the text of its value.
//
// Invariant: parts and argument texts are read from the tokens of the
// syntax node a fact stands in alone, so a construct damaged by a syntax
// error gives what its tokens still show, or nothing. Pure functions.
#pragma once

#include "green_tree/src/red.hpp"
#include "zavel-parser/src/facts/records.hpp"
#include "zavel-scss-eval/src/control_flow/call_return_nodes.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::control_flow::symbol_candidates {

/// One variable declaration, «$size: 1px !default;» say.
struct VariableDeclarationParts {
  std::string name;  // the variable token as written: «$size»
  uint32_t name_start = 0;
  uint32_t name_end = 0;   // exclusive
  std::string value_text;  // trimmed, flags kept: «1px !default»
  bool operator==(const VariableDeclarationParts&) const = default;
};

/// The parts of `node`, a variable declaration of a tree parsed from
/// `source`. The name is the first `ScssVariable` token; the value runs from
/// the end of the first colon after it to the first `;`, `}`, indented
/// newline, dedent or optional semicolon after the colon, or else to the
/// node's end. None without a name or a colon, or when the offsets do not
/// fall on character boundaries of `source`. The value text may be empty.
std::optional<VariableDeclarationParts>
cst_variable_declaration_parts(std::string_view source, const green_tree::SyntaxNode& node);

/// The first node under `root`, in preorder, of `kind` whose range covers
/// [`start`, `end`); none when there is none.
std::optional<green_tree::SyntaxNode> scss_symbol_node(const green_tree::SyntaxNode& root,
                                                       zavel_syntax::SyntaxKind kind,
                                                       uint32_t start, uint32_t end);

/// The argument record of one argument text: named for «$name: value»,
/// positional without a top-level colon; none for a rejected text.
std::optional<call_return_nodes::ZavelScssEvalCallArgumentValueV0>
scss_call_argument_value_from_text(std::string_view text);

/// The argument texts of the parenthesised group of `node` that opens at
/// the first token at or after `offset` that is no trivia, split by
/// `split_scss_call_arguments`; none when that token is no `(` (so the
/// parentheses of a body, «@mixin m { a: f(1) }», are never read as
/// parameters), the group never closes, the split fails, or the group's
/// offsets do not fall between code points of `source`.
std::optional<std::vector<std::string>>
cst_parenthesized_argument_texts_after_symbol(std::string_view source,
                                              const green_tree::SyntaxNode& node, uint32_t offset);

/// The candidate of `fact`, a Sass symbol of the tree under `root` parsed
/// from `source`; none for a variable declaration or reference. A
/// declaration gets its parameters (names, and defaults with their static
/// values) and whether its body holds control flow or loops, a function also
/// its local variables; a call or include gets its arguments (an include
/// without parentheses reads the text up to the end of its statement).
std::optional<call_return_nodes::ScssCallReturnCandidate>
call_return_candidate_from_sass_symbol_cst(std::string_view source,
                                           const zavel_parser::facts::ParsedSassSymbolFact& fact,
                                           const green_tree::SyntaxNode& root);

/// The candidates of `facts`, in their order, variables left out: what
/// `call_return_candidate_from_sass_symbol_cst` gives for each, with the
/// syntax nodes of all of them found in one walk of the tree.
std::vector<call_return_nodes::ScssCallReturnCandidate>
call_return_candidates_from_sass_symbols_cst(
    std::string_view source, std::span<const zavel_parser::facts::ParsedSassSymbolFact> facts,
    const green_tree::SyntaxNode& root);

}  // namespace zavel_scss_eval::control_flow::symbol_candidates
