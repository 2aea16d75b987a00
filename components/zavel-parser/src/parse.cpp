#include "zavel-parser/src/parse.hpp"

#include "zavel-parser/src/extension.hpp"
#include "zavel-parser/src/instrumentation.hpp"

#include <string>
#include <utility>

namespace zavel_parser::parse {

TokenizeResult tokenize(std::string_view source, zavel_syntax::StyleDialect dialect) {
  lex::Tokenizer<extension::BuiltinDialectExtension> tokenizer(source, dialect);
  tokenizer.tokenize();
  return TokenizeResult{
      .tokens = tokenizer.take_tokens(),
      .diagnostics = tokenizer.take_diagnostics(),
  };
}

lex::LexResult lex(std::string_view source, zavel_syntax::StyleDialect dialect) {
  TokenizeResult tokenized = tokenize(source, dialect);
  instrumentation::record_call(instrumentation::LEX_INSTRUMENTATION, tokenized.tokens.size());
  lex::LexResult result{
      .tokens = {},
      .diagnostics = std::move(tokenized.diagnostics),
      .dialect = dialect,
  };
  result.tokens.reserve(tokenized.tokens.size());
  for (const lex::Token& token : tokenized.tokens) {
    result.tokens.push_back(lex::LexedToken{
        .text = std::string(token.text),
        .range = token.range,
        .kind = token.kind,
    });
  }
  return result;
}

}  // namespace zavel_parser::parse
