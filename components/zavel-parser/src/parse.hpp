// Entry points of the style front end.
#pragma once

#include "zavel-parser/src/lex.hpp"

#include <string_view>
#include <vector>

namespace zavel_parser::parse {

/// Tokens of `source` read in `dialect`, with the lexer diagnostics. The
/// tokens are views into `source`, which must outlive them.
struct TokenizeResult {
  std::vector<lex::Token> tokens;
  std::vector<lex::SyntaxDiagnostic> diagnostics;
};

/// Runs the tokenizer over the whole of `source`.
TokenizeResult tokenize(std::string_view source, zavel_syntax::StyleDialect dialect);

/// Like `tokenize`, with every token owning a copy of its text. Counts the
/// call and its tokens when lex instrumentation is on for this thread.
lex::LexResult lex(std::string_view source, zavel_syntax::StyleDialect dialect);

}  // namespace zavel_parser::parse
