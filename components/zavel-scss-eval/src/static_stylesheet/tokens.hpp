// Scans over a stylesheet's token list that every step of the static
// evaluator shares: skipping trivia, finding where a value ends, and finding
// the token that closes an opening one.
//
// Invariants: token indices index the list given; the lists are the views
// of `zavel_parser::parse::tokenize`, read and never kept. Pure functions,
// any thread.
#pragma once

#include "zavel-parser/src/lex.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <vector>

namespace zavel_scss_eval::static_stylesheet::tokens {

/// White space, the three comment kinds and the indented syntax's line
/// breaks: what "the next significant token" passes over.
bool is_static_stylesheet_trivia(zavel_syntax::SyntaxKind kind);

/// The first index at or after `start` whose token is not trivia; the token
/// count when none is; `start` itself when it is at or past the end.
std::size_t static_stylesheet_skip_trivia_tokens(std::span<const zavel_parser::lex::Token> tokens,
                                                 std::size_t start);

/// The index of the token that ends a value starting at `start`: the first
/// ";", "}", dedent or optional semicolon outside "()" and "[]". None when a
/// ")" or "]" closes a group the value did not open, or `limit` comes first.
/// `limit` is at most the token count.
std::optional<std::size_t>
static_stylesheet_value_end_token_until(std::span<const zavel_parser::lex::Token> tokens,
                                        std::size_t start, std::size_t limit);

/// As `static_stylesheet_value_end_token_until` up to the end of the list,
/// where a value with every group closed ends as well: the token count then.
/// The last statement of an indented sheet has no token that ends it.
std::optional<std::size_t>
static_stylesheet_value_end_token_or_list_end(std::span<const zavel_parser::lex::Token> tokens,
                                              std::size_t start);

/// The index of the `close` token that matches the `open` token at `index`,
/// nested pairs counted; none when no `open` token is there or the list ends
/// first.
std::optional<std::size_t>
static_stylesheet_matching_token_index(std::span<const zavel_parser::lex::Token> tokens,
                                       std::size_t index, zavel_syntax::SyntaxKind open,
                                       zavel_syntax::SyntaxKind close);

/// Whether the token at `index` begins a statement as the parser reads it:
/// nothing but trivia between it and the sheet's start, a block's opener or
/// closer, or the end of the statement before. After any other token, a name
/// above all, it is part of that statement: "x@function f() {…}" is a nested
/// rule's selector. A NUL, a byte that is not UTF-8 and a lone surrogate's
/// encoding read as U+FFFD, a name code point, so they count as names.
bool static_stylesheet_token_begins_statement(std::span<const zavel_parser::lex::Token> tokens,
                                              std::size_t index);

/// Whether the variable token at `index` starts an assignment: its next
/// significant token is ":", "+=" or "-=". Parentheses and brackets are the
/// caller's to count (inside them such a variable labels an argument or
/// keys a map).
bool static_stylesheet_token_starts_assignment(std::span<const zavel_parser::lex::Token> tokens,
                                               std::size_t index);

/// The indices of the variable tokens that start an assignment with no
/// "(" or "[" open, in order.
std::vector<std::size_t>
static_stylesheet_assignment_token_indices(std::span<const zavel_parser::lex::Token> tokens);

/// The tokens of `tokens` (ordered, as a token list is) that lie in the
/// byte range [start, end): ending after `start`, so that a block opener of
/// no width ending there is left out, and starting before `end`.
std::span<const zavel_parser::lex::Token>
static_stylesheet_tokens_between(std::span<const zavel_parser::lex::Token> tokens,
                                 std::size_t start, std::size_t end);

/// Marks a "{" or indent without a partner in `static_stylesheet_block_partners`.
inline constexpr std::size_t NO_BLOCK_PARTNER = static_cast<std::size_t>(-1);

/// For every token from `first` on (entry `index - first`), the index of the
/// "}" or dedent that closes it when it is a "{" or indent, paired as
/// `static_stylesheet_matching_token_index` pairs them (each kind counted
/// apart); `NO_BLOCK_PARTNER` for any other token and for an opener the
/// list does not close. One pass instead of a search per opener keeps deep
/// nesting linear. Reads up to `limit`, and past it only while a block is
/// open, so the table may end before `limit` when the list does.
std::vector<std::size_t>
static_stylesheet_block_partners(std::span<const zavel_parser::lex::Token> tokens,
                                 std::size_t first, std::size_t limit);

}  // namespace zavel_scss_eval::static_stylesheet::tokens
