// The parts of an SCSS variable declaration that the lexical bindings and the
// call-return candidates read: the variable's name with where it stands, and
// the text of its value.
//
// Invariant: parts are read from the tokens of the declaration node alone, so
// a declaration damaged by a syntax error gives what its tokens still show,
// or nothing. Pure functions.
#pragma once

#include "green_tree/src/red.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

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

}  // namespace zavel_scss_eval::control_flow::symbol_candidates
