/*
 * Answers two scope questions about a rule header of lexed tokens by combining the scanning
 * templates: whether it opens with a bare scope marker, and whether it is global with no local
 * name left in it.
 */
#include "zavel-parser/src/selector_scan.hpp"

namespace zavel_parser::selector_scan {

using zavel_syntax::SyntaxKind;

std::optional<std::string_view>
css_module_block_scope_marker_in_header(std::span<const lex::Token> tokens, std::size_t first,
                                        std::size_t end) {
  // An at-rule header opens with its keyword, not a colon, so this already yields none for it.
  return scope_marker(tokens, first, end);
}

bool css_module_header_is_global_only(std::span<const lex::Token> tokens, std::size_t first,
                                      std::size_t end) {
  const token_cursor::TokenCursor cursor(tokens, first, end);
  if (cursor.is_kind(cursor.skip_trivia(first), SyntaxKind::AtKeyword)) return false;
  bool has_global = false;
  for (std::size_t i = first; i < end && !has_global; ++i) {
    has_global = tokens[i].kind == SyntaxKind::Colon &&
                 is_ident_with_text(tokens, cursor.next_significant(i), end, "global");
  }
  if (!has_global) return false;
  if (!class_names(tokens, first, end).empty()) return false;
  // Names in parentheses are missed above: `:local(.a):global(.b)` has no top-level class, yet `a`
  // is local.
  const auto local_names = local_function_names(tokens, first, end);
  return !local_names || local_names->empty();
}

}  // namespace zavel_parser::selector_scan
