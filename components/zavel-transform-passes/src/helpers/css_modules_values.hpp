// The local @value definitions of a CSS Module read from its tokens: a name,
// a colon and a value up to the ";", at the top level of the text.
//
// Invariant: pure; a statement that is not plainly one definition (a brace, a
// comment or an at-keyword before its ";", no ";" at all) gives none, so a
// pass that deletes or substitutes definitions never reads a guess.
#pragma once

#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace zavel_transform_passes::helpers::css_modules_values {

using runtime::lex_cache::LexTokenList;

/// One "@value name: value;" statement. Offsets are bytes of the lexed text.
struct StaticCssModulesValueDefinition {
  std::string name{};
  std::string value{};       // the value tokens' texts joined, trimmed
  uint64_t start = 0;        // of the at-keyword
  uint64_t end = 0;          // past the ";"
  uint64_t value_start = 0;  // the value tokens, untrimmed: after the colon
  uint64_t value_end = 0;    // and up to the ";"
  bool operator==(const StaticCssModulesValueDefinition&) const = default;
};

/// One top-level "@value" statement: the token indexes of its at-keyword and
/// of the ";" that ends it.
struct ValueStatementTokens {
  std::size_t keyword = 0;
  std::size_t semicolon = 0;
  bool operator==(const ValueStatementTokens&) const = default;
};

/// The "@value" at-keywords (ASCII case folded) at brace depth 0 of tokens
/// [`first`, `last`), counted from `first`, that begin a statement (nothing
/// but white space and comments since the start, a ";" or a brace), each
/// with the first ";" after it; one that meets a brace or the end first is
/// left out. In source order.
std::vector<ValueStatementTokens> top_level_value_statements(const LexTokenList& tokens,
                                                             std::size_t first, std::size_t last);

/// Whether `kind` is a block or line comment or an SCSS silent comment.
bool is_comment_kind(zavel_syntax::SyntaxKind kind);

/// The definition that the statement `statement` of `tokens` makes, when it
/// is one: white space, an identifier, white space, a colon and a value that
/// holds no comment and no at-keyword.
std::optional<StaticCssModulesValueDefinition>
read_static_css_modules_value_definition(const LexTokenList& tokens,
                                         ValueStatementTokens statement);

/// The definitions among tokens [`first`, `last`) of `tokens`, in source
/// order: at brace depth 0 (counted from `first`), "@value" (ASCII case
/// folded), white space, an identifier, white space, a colon and the tokens up
/// to the next ";". A brace before that ";" gives none, as does a value that
/// holds a comment or an at-keyword.
std::vector<StaticCssModulesValueDefinition> collect_static_local_css_modules_value_definitions(
    const LexTokenList& tokens, std::size_t first = 0,
    std::size_t last = std::numeric_limits<std::size_t>::max());

}  // namespace zavel_transform_passes::helpers::css_modules_values
