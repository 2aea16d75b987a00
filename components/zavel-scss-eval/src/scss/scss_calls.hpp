// The calls of a stylesheet's own callables: every identifier that names one
// of its `@function`s (names compared canonically, "_" read as "-") followed
// by a parenthesised argument list, nested calls included; and every
// `@include` of one of its `@mixin`s, with its arguments, its `using`
// parameters and its content block.
//
// Invariants: a broken call or include (an opening parenthesis or block
// without its closer, an argument or parameter list that does not split, a
// keyword or name that ends the token list) makes the whole collection none,
// never a partial list; one merely of another shape (an undeclared mixin, no
// statement end) is passed over. A function's own name and parameter list
// are no calls. Pure functions, any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/scss/scss_declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/declarations.hpp"
#include "zavel-scss-eval/src/static_stylesheet/scss_arguments.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstddef>
#include <functional>
#include <optional>
#include <set>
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

/// The functions of `functions` whose calls written in the body of `mixin`
/// (in `source`, whose tokens are `tokens`) the rendered body `rendered` no
/// longer makes, by canonical name: the rendering folded them away. Only the
/// tokens of the body are read. None when the calls there cannot be read.
std::optional<std::set<std::string, std::less<>>>
collect_static_scss_resolved_function_names_in_mixin_body(
    std::string_view source, std::span<const zavel_parser::lex::Token> tokens,
    std::span<const scss_declarations::StaticScssFunctionDeclaration> functions,
    const scss_declarations::StaticScssMixinDeclaration& mixin, std::string_view rendered);

/// One `@include` of a mixin the stylesheet declares. Offsets are bytes of
/// the scanned text.
struct StaticScssMixinIncludeCall {
  /// The mixin's name as written, not canonicalised.
  std::string name;
  /// Empty without an argument list.
  std::vector<scss_arguments::StaticScssFunctionArgument> arguments{};
  /// The canonical names of a `using (...)` clause, in order.
  std::vector<std::string> content_parameters{};
  /// The inside of the `using` parentheses.
  std::optional<declarations::StaticStylesheetByteRange> using_span{};
  /// The content block's text, from the end of its opener to the start of
  /// its closer; present exactly when `content` is.
  std::optional<declarations::StaticStylesheetByteRange> content_span{};
  /// A copy of the text in `content_span`, untrimmed.
  std::optional<std::string> content{};
  /// Start of the "@include" token.
  std::size_t start = 0;
  /// End of the content block's closer, or of the token ending the statement.
  std::size_t end = 0;
  bool operator==(const StaticScssMixinIncludeCall&) const = default;
};

/// The includes in `source` (whose tokens are `tokens`, read in `dialect`)
/// of the `mixins` declared there, ordered by start, then end. A braced block
/// after an include is its content block; in the indented syntax an
/// indented block is one only with `indented_content_blocks`, and without it
/// the indent ends the statement. An include inside another's content block
/// is not collected apart: it travels with that content.
std::optional<std::vector<StaticScssMixinIncludeCall>>
collect_static_scss_mixin_include_calls_with_options(
    std::string_view source, zavel_syntax::StyleDialect dialect,
    std::span<const zavel_parser::lex::Token> tokens,
    std::span<const scss_declarations::StaticScssMixinDeclaration> mixins,
    bool indented_content_blocks);

}  // namespace zavel_scss_eval::static_stylesheet::scss_calls
