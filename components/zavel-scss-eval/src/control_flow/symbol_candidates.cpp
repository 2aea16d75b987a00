#include "zavel-scss-eval/src/control_flow/symbol_candidates.hpp"

#include "green_tree/src/cursor.hpp"
#include "zavel-syntax/src/lib.hpp"
#include "zavel-syntax/src/utf8.hpp"
#include "zavel-value-lattice/src/lib.hpp"

namespace zavel_scss_eval::control_flow::symbol_candidates {

namespace {

using zavel_syntax::SyntaxKind;

bool ends_declaration_value(SyntaxKind kind) {
  return kind == SyntaxKind::Semicolon || kind == SyntaxKind::RightBrace ||
         kind == SyntaxKind::SassIndentedNewline || kind == SyntaxKind::SassDedent ||
         kind == SyntaxKind::SassOptionalSemicolon;
}

// Reads the tokens of one declaration in preorder, trivia included, up to the
// token that ends its value.
struct DeclarationTokenVisitor {
  std::optional<green_tree::CursorToken> name;
  std::optional<uint32_t> value_start;
  std::optional<uint32_t> value_end;

  bool enter(const green_tree::CursorNode&) { return true; }
  void leave(const green_tree::CursorNode&) {}
  bool token(const green_tree::CursorToken& token) {
    const SyntaxKind kind = zavel_syntax::from_raw(token.green.kind());
    if (!name) {
      if (kind == SyntaxKind::ScssVariable) name = token;
    } else if (!value_start) {
      if (kind == SyntaxKind::Colon) value_start = token.end;
    } else if (ends_declaration_value(kind)) {
      value_end = token.start;
      return false;
    }
    return true;
  }
};

bool is_boundary_of(std::string_view source, uint32_t offset) {
  return offset <= source.size() && zavel_syntax::utf8::is_boundary(source, offset);
}

}  // namespace

std::optional<VariableDeclarationParts>
cst_variable_declaration_parts(std::string_view source, const green_tree::SyntaxNode& node) {
  green_tree::TreeCursor cursor(node.tree().token_texts());
  DeclarationTokenVisitor visitor;
  cursor.walk(node.green(), node.text_range().start, visitor);
  if (!visitor.name || !visitor.value_start) return std::nullopt;
  const uint32_t value_start = *visitor.value_start;
  const uint32_t value_end = visitor.value_end.value_or(node.text_range().end);
  const uint32_t name_start = visitor.name->start;
  const uint32_t name_end = visitor.name->end;
  if (value_end < value_start) return std::nullopt;
  for (const uint32_t offset : {name_start, name_end, value_start, value_end}) {
    if (!is_boundary_of(source, offset)) return std::nullopt;
  }
  return VariableDeclarationParts{
      .name = std::string(source.substr(name_start, name_end - name_start)),
      .name_start = name_start,
      .name_end = name_end,
      .value_text = std::string(zavel_value_lattice::trim_white_space(
          source.substr(value_start, value_end - value_start))),
  };
}

}  // namespace zavel_scss_eval::control_flow::symbol_candidates
