// Placeholder until the tokenizer lands.
#include "zavel-parser/src/parse.hpp"

namespace zavel_parser::parse {

TokenizeResult tokenize(std::string_view, zavel_syntax::StyleDialect) { return {}; }

lex::LexResult lex(std::string_view, zavel_syntax::StyleDialect dialect) {
  return lex::LexResult{.dialect = dialect};
}

}  // namespace zavel_parser::parse
