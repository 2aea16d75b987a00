// Variable facts: SCSS variables, Less variables and custom properties, each
// declared or referenced, and the declared value, `!default` flag and
// top-level position of SCSS variable declarations.
//
// Invariant: declarations and references are told apart from the tokens
// around each variable within its statement, never from the tree, so a
// damaged statement still yields its variables. Only SCSS and indented Sass
// declarations carry a value.
#pragma once

#include "zavel-parser/src/facts/records.hpp"
#include "zavel-parser/src/facts/scan.hpp"
#include "zavel-parser/src/lex.hpp"
#include "zavel-parser/src/parse.hpp"

#include <cstddef>
#include <cstdint>
#include <span>
#include <string_view>
#include <vector>

namespace zavel_parser::facts::variables {

/// What a variable fact carries.
enum class VariableDetail : uint8_t {
  /// Everything: the `var()` fallback flag and the SCSS declarations' value,
  /// `!default` and top-level position too.
  All,
  /// The name, span and kind alone; the other fields keep their defaults.
  Names,
};

/// Every variable and custom property of the parse of `source`, in document
/// order, one fact per token. `source` must be the parsed text. Custom
/// property names after a `.` or `&` (class names) and in the prelude of any
/// at-rule but `@property` give no fact. `census` is the census of the parse.
/// Which facts there are does not depend on `detail`.
std::vector<ParsedVariableFact>
collect_variable_facts_from_cst(std::string_view source, const parse::ParseResult& result,
                                const scan::TokenCensus& census,
                                VariableDetail detail = VariableDetail::All);

/// Whether the `ScssVariable` at `index` of `tokens` is declared there: the
/// loop variables of `@each` (before its `in`) and `@for` (before its
/// `from`), a variable followed by a colon, and a parameter of `@mixin` or
/// `@function` followed by a comma or a closing parenthesis. Reads only the
/// statement around the variable.
bool scss_variable_token_is_declaration(std::span<const lex::Token> tokens, std::size_t index);

}  // namespace zavel_parser::facts::variables
