// Tokens of a parse as the fact collectors read them: a token view made
// into a token with its text, and the tokens inside a node. Readers name
// these as `zavel_parser::facts::*`, so they stay in that namespace.
#pragma once

#include "green_tree/src/red.hpp"
#include "zavel-parser/src/lex.hpp"
#include "zavel-parser/src/parse.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <cstdint>
#include <string_view>
#include <vector>

namespace zavel_parser::facts {

/// The token of `view`, its text the slice of `source` it covers; empty when
/// that range is outside the source or cuts a character. Inline: collectors
/// make one per token they read, and most read only the kind.
inline lex::Token token_from_view(std::string_view source, const parse::SyntaxTokenView& view) {
  const auto is_char_boundary = [&](uint32_t offset) {
    const bool is_continuation_byte =
        offset < source.size() && zavel_syntax::utf8::is_continuation_byte(source[offset]);
    return offset <= source.size() && !is_continuation_byte;
  };
  lex::Token token{.text_start = nullptr, .range = {view.start, view.end}, .kind = view.kind};
  if (view.start <= view.end && is_char_boundary(view.start) && is_char_boundary(view.end)) {
    token.text_start = source.data() + view.start;
  }
  return token;
}

/// The tokens inside `node`, trivia included, in source order, as views into
/// `source`, which must be the parsed text. A token that starts inside the
/// node but ends beyond it is left out.
std::vector<lex::Token> tokens_from_syntax_node(std::string_view source,
                                                const parse::ParseResult& result,
                                                const green_tree::SyntaxNode& node);

}  // namespace zavel_parser::facts
