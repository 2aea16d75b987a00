// The `@return` statements of one SCSS `@function` body, each with the
// combined condition of the `@if`/`@else` branches around it and the loops
// (`@for`, `@each`, `@while`) that enclose it, read from the body's tokens.
//
// Invariants: everything stays text: conditions are joined as condition
// texts, never evaluated. A body that cannot be read whole (an unterminated
// `@return`, a control rule without its block, a plain `@else` after no
// `@if`, control rules nested deeper than MAX_STATIC_SCSS_CONTROL_NESTING)
// gives none, never part of the list. Pure functions, any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_return_clauses {

/// Control rules nested inside one another in a function body that the
/// collector follows. Each level rescans its block, so the bound keeps
/// hostile nesting linear in the body and off the stack; real functions
/// nest a handful of levels.
inline constexpr std::size_t MAX_STATIC_SCSS_CONTROL_NESTING = 256;

/// One loop around a `@return`.
struct StaticScssLoopHeader {
  /// The keyword as written, one blank, the header: "@each $x in a, b".
  std::string text;
  /// Byte offset of the loop keyword.
  std::size_t start = 0;
  /// End of the loop's block opener.
  std::size_t body_start = 0;
  /// Start of the loop's block closer.
  std::size_t body_end = 0;
  bool operator==(const StaticScssLoopHeader&) const = default;
};

/// One `@return`.
struct StaticScssFunctionReturnClause {
  /// The returned expression, trimmed, never empty.
  std::string expression;
  /// The enclosing loops inside the body, outermost first.
  std::vector<StaticScssLoopHeader> loop_headers;
  /// The combined condition of the enclosing branches; absent outside any.
  std::optional<std::string> condition;
  /// Byte offset of the `@return` keyword.
  std::size_t start = 0;
  bool operator==(const StaticScssFunctionReturnClause&) const = default;
};

/// The clauses of the body between the tokens `first` and `close` (the
/// body's closing token), in source order; none when the body cannot be
/// read or holds no `@return`.
std::optional<std::vector<StaticScssFunctionReturnClause>>
collect_static_scss_function_return_clauses(std::string_view source,
                                            std::span<const zavel_parser::lex::Token> tokens,
                                            std::size_t first, std::size_t close);

/// The clauses of the tokens [`first`, `end`), each inside the `loops`
/// given besides the ones it finds; possibly empty.
std::optional<std::vector<StaticScssFunctionReturnClause>>
collect_static_scss_function_return_clauses_in_range(
    std::string_view source, std::span<const zavel_parser::lex::Token> tokens, std::size_t first,
    std::size_t end, const std::vector<StaticScssLoopHeader>& loops);

/// For the control keyword at `keyword`: the header (source between the
/// keyword and its block opener, trimmed), the opener's index and the
/// closer's index. The opener is the first "{" or indent; its closer must
/// lie before `end`. None otherwise.
std::optional<std::tuple<std::string, std::size_t, std::size_t>>
static_scss_control_block_header_and_body(std::string_view source,
                                          std::span<const zavel_parser::lex::Token> tokens,
                                          std::size_t keyword, std::size_t end);

/// The condition of an `@else` header that reads "if <condition>" (the
/// "if" in any case, then white space); none for a plain `@else`.
std::optional<std::string> static_scss_else_if_condition(std::string_view header);

/// `clause` under `condition` as well: the condition alone, or
/// "(condition) and (existing)".
StaticScssFunctionReturnClause
static_scss_return_clause_with_condition(StaticScssFunctionReturnClause clause,
                                         std::string_view condition);

/// False for an empty list, or when an expression, condition or loop
/// header is blank, holds ";", "{" or "}", or uses "!" other than in "!=".
bool static_scss_function_return_clauses_are_safe(
    std::span<const StaticScssFunctionReturnClause> clauses);

}  // namespace zavel_scss_eval::static_stylesheet::scss_return_clauses
