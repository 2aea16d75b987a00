// Selector grammar. For now a rule header is read as one flat selector list:
// every token kept, up to the end of the header outside brackets.
#include "zavel-parser/src/parse/parser.hpp"

namespace zavel_parser::parse {

namespace {

bool ends_selector_list(SyntaxKind kind) {
  switch (kind) {
  case SyntaxKind::Semicolon:
  case SyntaxKind::LeftBrace:
  case SyntaxKind::RightBrace:
  case SyntaxKind::SassIndent:
  case SyntaxKind::SassDedent:
  case SyntaxKind::SassOptionalSemicolon:
    return true;
  default:
    return false;
  }
}

}  // namespace

void Parser::parse_selector_list_until(const StopSet& stops) {
  if (recover_if_too_deep()) return;
  const std::optional<SyntaxKind> stop = stops.first();
  start_node(SyntaxKind::SelectorList);
  std::size_t depth = 0;
  while (!at_end()) {
    const SyntaxKind kind = current();
    if (depth == 0 && (ends_selector_list(kind) || kind == stop)) break;
    if (kind == SyntaxKind::ScssInterpolationStart || kind == SyntaxKind::LessInterpolationStart ||
        kind == SyntaxKind::TemplateInterpolationStart) {
      parse_interpolation(stops);
      continue;
    }
    if (kind == SyntaxKind::LeftParen || kind == SyntaxKind::LeftBracket) ++depth;
    if ((kind == SyntaxKind::RightParen || kind == SyntaxKind::RightBracket) && depth > 0) --depth;
    token_current();
  }
  finish_node();
}

}  // namespace zavel_parser::parse
