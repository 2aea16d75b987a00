// The `@mixin` and `@function` declarations of one SCSS or indented-syntax
// stylesheet, read from its tokens: name, parameters, block; for functions
// also their return clauses and local variables.
//
// Invariants: a declaration without the expected shape (no plain name, no
// block, a function without parameter list or with unsafe return clauses)
// is passed over; a structurally broken one (an unmatched parenthesis or
// block, a parameter list or function body that cannot be read, a keyword
// with nothing after it) makes the whole collection none, never a partial
// list. Declarations nested in another's body are not collected. Pure
// functions, any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/scss/scss_function_locals.hpp"
#include "zavel-scss-eval/src/scss/scss_return_clauses.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_arguments.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_declarations {

/// One `@mixin`.
struct StaticScssMixinDeclaration {
  /// As written, not canonicalised.
  std::string name;
  /// Empty without a parameter list.
  std::vector<scss_arguments::StaticScssFunctionParameter> parameters;
  /// Start of the `@mixin` token.
  std::size_t start = 0;
  /// End of the block's closing token.
  std::size_t end = 0;
  /// End of the block's opening token.
  std::size_t body_start = 0;
  /// Start of the block's closing token.
  std::size_t body_end = 0;
  bool operator==(const StaticScssMixinDeclaration&) const = default;
};

/// One `@function`; offsets as for a mixin, from its `@function` token.
struct StaticScssFunctionDeclaration {
  std::string name;
  std::vector<scss_arguments::StaticScssFunctionParameter> parameters;
  std::vector<scss_function_locals::StaticScssFunctionLocalVariable> local_variables;
  std::vector<scss_return_clauses::StaticScssFunctionReturnClause> return_clauses;
  std::size_t start = 0;
  std::size_t end = 0;
  std::size_t body_start = 0;
  std::size_t body_end = 0;
  bool operator==(const StaticScssFunctionDeclaration&) const = default;
};

/// Whether `position` lies in the body of one of `functions` (or
/// `mixins`): from its `body_start` up to its `body_end`.
bool static_scss_position_is_in_function_body(
    std::span<const StaticScssFunctionDeclaration> functions, std::size_t position);
bool static_scss_position_is_in_mixin_body(std::span<const StaticScssMixinDeclaration> mixins,
                                           std::size_t position);

/// The mixins of `source` (whose tokens are `tokens`, read in `dialect`:
/// braces for SCSS, indentation for the indented syntax) in source order.
std::optional<std::vector<StaticScssMixinDeclaration>>
collect_static_scss_mixin_declarations(std::string_view source, zavel_syntax::StyleDialect dialect,
                                       std::span<const zavel_parser::lex::Token> tokens);

/// The functions of `source`, likewise.
std::optional<std::vector<StaticScssFunctionDeclaration>>
collect_static_scss_function_declarations(std::string_view source,
                                          zavel_syntax::StyleDialect dialect,
                                          std::span<const zavel_parser::lex::Token> tokens);

}  // namespace zavel_scss_eval::static_stylesheet::scss_declarations
