#include "zavel-parser/src/extension.hpp"

namespace zavel_parser::extension {

using zavel_syntax::StyleDialect;
using zavel_syntax::SyntaxKind;

std::optional<SyntaxKind> DialectExtension::classify_variable_token(StyleDialect dialect,
                                                                    std::string_view text) {
  if (text.empty()) return std::nullopt;
  switch (dialect) {
  case StyleDialect::Scss:
  case StyleDialect::Sass:
    if (text.front() == '$') return SyntaxKind::ScssVariable;
    return std::nullopt;
  case StyleDialect::Less:
    if (text.front() == '@') return SyntaxKind::LessVariable;
    return std::nullopt;
  case StyleDialect::Css:
    return std::nullopt;
  }
  return std::nullopt;
}

}  // namespace zavel_parser::extension
