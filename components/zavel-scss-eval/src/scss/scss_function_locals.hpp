// The assignments to `$` variables inside one SCSS `@function` body, each
// with the block that scopes it: the innermost `@if`, `@else` or loop body
// around it, or the function body itself.
//
// Invariants: values stay trimmed texts, flags such as "!default" included;
// names are canonical ("$" dropped, "_" read as "-"). A body that cannot be
// read whole gives none, never part of the list. Linear in the tokens read.
// Pure function, any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_function_locals {

/// One assignment in a function body.
struct StaticScssFunctionLocalVariable {
  /// Canonical: no "$", every "_" as "-".
  std::string name;
  /// Trimmed; may be empty.
  std::string value;
  /// Byte offset of the variable token.
  std::size_t start = 0;
  /// The body of the innermost enclosing block (end of its opener, start of
  /// its closer); for the function level, the start of the first body token
  /// and the start of the function's closing token.
  std::size_t scope_start = 0;
  std::size_t scope_end = 0;
  bool operator==(const StaticScssFunctionLocalVariable&) const = default;
};

/// The assignments among the tokens [`first`, `close`) in source order; a
/// `$name:` inside parentheses (a keyword argument, a map key) is none. An
/// empty list when `first` is not before `close`. None when both indices
/// are past the list, a block opener has no closer, an assignment is not
/// terminated inside the range, or its name holds other than ASCII letters,
/// digits, "-" and "_".
std::optional<std::vector<StaticScssFunctionLocalVariable>>
collect_static_scss_function_local_variables(std::string_view source,
                                             std::span<const zavel_parser::lex::Token> tokens,
                                             std::size_t first, std::size_t close);

}  // namespace zavel_scss_eval::static_stylesheet::scss_function_locals
