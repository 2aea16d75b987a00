// The calls of a stylesheet's own `@function`s: every identifier that names
// one of them (names compared canonically, "_" read as "-") followed by a
// parenthesised argument list, nested calls included.
//
// Invariants: a broken call (an opening parenthesis without its closer, an
// argument list that does not split) makes the whole collection none, never
// a partial list. A function's own name and parameter list are no calls.
// Pure function, any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_arguments.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_declarations.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::scss_calls {

/// One call of a stylesheet function.
struct StaticScssFunctionCall {
  /// The identifier as written.
  std::string name;
  std::vector<scss_arguments::StaticScssFunctionArgument> arguments{};
  /// Start of the identifier; the largest `std::size_t` for a call found
  /// inside a value rather than in the stylesheet.
  std::size_t start = 0;
  /// End of the closing parenthesis; likewise.
  std::size_t end = 0;
  bool operator==(const StaticScssFunctionCall&) const = default;
};

/// The calls in `source` (whose tokens are `tokens`) of the `functions`
/// declared there, ordered by start, then end.
std::optional<std::vector<StaticScssFunctionCall>> collect_static_scss_function_calls(
    std::string_view source, std::span<const zavel_parser::lex::Token> tokens,
    std::span<const scss_declarations::StaticScssFunctionDeclaration> functions);

}  // namespace zavel_scss_eval::static_stylesheet::scss_calls
