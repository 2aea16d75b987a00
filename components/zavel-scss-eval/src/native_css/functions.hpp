// Plain CSS's own custom functions: the "@function --name(…) returns … { … }"
// rules of a CSS source as declaration records, and the small operations on
// token ranges that every native CSS evaluation step shares (matching
// brackets, splitting at top-level delimiters, the inner text of a block).
//
// Tokens are those of `zavel_parser::lex::Tokenizer` over the text in the
// CSS dialect; every offset is a byte offset into that text. Keywords
// ("@function", "returns", "result") match ASCII case-insensitively. Nothing
// here fails: what is not a declaration is not reported. Pure functions, any
// thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-scss-eval/src/native_css/native_css.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_scss_eval::native_css::functions {

using Tokens = std::span<const zavel_parser::lex::Token>;

/// A half-open range of token indices.
using TokenRange = std::pair<std::size_t, std::size_t>;

/// The tokens of `text` in the CSS dialect, as views into `text`.
std::vector<zavel_parser::lex::Token> lex_css(std::string_view text);

/// The index of the first token at or after `from` that is not trivia;
/// `tokens.size()` when there is none.
std::size_t next_non_trivia(Tokens tokens, std::size_t from);

/// The index of the token that closes the opening bracket `tokens[open]` (a
/// "(" or a "{"), counting only brackets of its own kind; none when it never
/// closes or `open` is no such bracket.
std::optional<std::size_t> matching_close_index(Tokens tokens, std::size_t open);

/// The source from the end of `tokens[open]` to the start of `tokens[close]`,
/// untrimmed; none when an index is out of range or the close token starts
/// before the open one ends.
std::optional<std::string_view> block_inner_source(std::string_view text, Tokens tokens,
                                                   std::size_t open, std::size_t close);

/// The ranges of `[from, to)` between the tokens of kind `delimiter` that
/// stand outside every parenthesis, brace and bracket (a ";" delimiter also
/// splits at the ";" between if() branches): adjacent delimiters
/// give an empty range, a trailing delimiter no empty last one. A stray
/// closing bracket never takes a depth below zero.
std::vector<TokenRange> split_top_level_ranges(Tokens tokens, std::size_t from, std::size_t to,
                                               zavel_syntax::SyntaxKind delimiter);

/// The index of the first `delimiter` in `[from, to)` that splits it as
/// `split_top_level_ranges` does; `to` when there is none.
std::size_t next_top_level_delimiter(Tokens tokens, std::size_t from, std::size_t to,
                                     zavel_syntax::SyntaxKind delimiter);

/// Calls `visit(first, end)` for each range `split_top_level_ranges` gives,
/// in order, without making the list: an if() or a call reads its branches
/// or arguments once.
template <class Visit>
void for_each_top_level_range(Tokens tokens, std::size_t from, std::size_t to,
                              zavel_syntax::SyntaxKind delimiter, Visit&& visit) {
  to = std::min(to, tokens.size());
  while (from < to) {
    const std::size_t at = next_top_level_delimiter(tokens, from, to, delimiter);
    visit(from, at);
    from = at + 1;
  }
}

/// The index of the first ";" or "{" at or after `from`; none without one.
std::optional<std::size_t> next_statement_end_index(Tokens tokens, std::size_t from);

/// The index of the first token of `kind` in `[from, to)` outside every
/// bracket counted from `from`; `to` when there is none.
std::size_t first_top_level_index(Tokens tokens, std::size_t from, std::size_t to,
                                  zavel_syntax::SyntaxKind kind);

/// The declaration whose "@function" at-keyword is `tokens[at]`: its dashed
/// name, its parameters, its "returns" syntax and its results. None when
/// the name is not dashed, the parameter list never closes, or no body
/// follows (a ";" ends it first). A body that never closes ends at its "{".
std::optional<ZavelScssEvalNativeCssFunctionV0>
collect_native_css_function(std::string_view text, Tokens tokens, std::size_t at);

/// The parameters written by the tokens `[first, end)`, split at top-level
/// commas; a range without a dashed name gives none and is not counted.
std::vector<ZavelScssEvalNativeCssFunctionParameterV0>
collect_native_css_function_parameters(std::string_view text, Tokens tokens, std::size_t first,
                                       std::size_t end);

/// The trimmed text after the first top-level "returns" between the
/// parameter list's ")" and the body's "{"; none without one or nothing
/// after it.
std::optional<std::string_view> collect_native_css_function_return_syntax(std::string_view text,
                                                                          Tokens tokens,
                                                                          std::size_t close,
                                                                          std::size_t open);

/// Every "result: value" of the body between `tokens[open]` and
/// `tokens[close]`, nested blocks included; an empty value is no result.
std::vector<ZavelScssEvalNativeCssFunctionResultV0>
collect_native_css_function_results(std::string_view text, Tokens tokens, std::size_t open,
                                    std::size_t close);

/// Every declaration of `tokens`, nested ones and duplicate names included,
/// in token order.
std::vector<ZavelScssEvalNativeCssFunctionV0> collect_native_css_functions(std::string_view text,
                                                                           Tokens tokens);

/// The function surface of `text`; none unless `dialect` is CSS.
std::optional<ZavelScssEvalNativeCssFunctionSurfaceV0>
summarize_native_css_function_surface(std::string_view text, zavel_syntax::StyleDialect dialect);

}  // namespace zavel_scss_eval::native_css::functions
