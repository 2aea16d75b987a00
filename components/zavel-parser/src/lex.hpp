// The tokenizer of style sheets: one forward pass over a source in one of the
// four dialects, giving tokens that cover the source without gaps or overlaps
// and a list of lexer diagnostics.
//
// Invariant: the pass never fails and never backtracks; malformed input becomes
// a `BadString`, `BadUrl` or `Delim` token plus a diagnostic.
// Invariant: a token whose kind has a fixed text has exactly that text.
#pragma once

#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_parser::lex {

/// A half-open byte range of the source.
struct TextRange {
  uint32_t start = 0;
  uint32_t end = 0;
  bool operator==(const TextRange&) const = default;
};

/// One lexer or parser diagnostic. `message` is one of the fixed messages of
/// the front end; `code` is fixed per message.
struct SyntaxDiagnostic {
  std::string_view message;
  TextRange range;
  uint8_t code = 0;
  bool operator==(const SyntaxDiagnostic&) const = default;
};

/// A token as the tokenizer produces it: `text` is a view into the source the
/// tokenizer was given, exactly the bytes of `range`.
struct Token {
  std::string_view text;
  TextRange range;
  zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::Unknown;
  bool operator==(const Token&) const = default;
};

/// The owned form of a `Token`.
struct LexedToken {
  std::string text;
  TextRange range;
  zavel_syntax::SyntaxKind kind = zavel_syntax::SyntaxKind::Unknown;
  bool operator==(const LexedToken&) const = default;
};

/// Tokens with their own texts, the lexer diagnostics and the dialect; valid
/// after the source text is gone.
struct LexResult {
  std::vector<LexedToken> tokens;
  std::vector<SyntaxDiagnostic> diagnostics;
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Css;
};

}  // namespace zavel_parser::lex
