/*
 * Collects the kinds that have a static text into one table keyed by raw number, inside a
 * function-local static, so that concurrent first calls still build it a single time.
 */
#include "zavel-parser/src/tree_kinds.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace zavel_parser::tree_kinds {

const green_tree::FixedTexts& fixed_texts() {
  static const green_tree::FixedTexts texts = [] {
    std::vector<green_tree::FixedText> fixed;
    for (const zavel_syntax::SyntaxKind kind : zavel_syntax::ALL_SYNTAX_KINDS) {
      if (!zavel_syntax::has_static_text(kind)) continue;
      const std::optional<std::string_view> text = zavel_syntax::static_text(kind);
      fixed.push_back({.kind = zavel_syntax::into_raw(kind), .text = text.value_or("")});
    }
    return green_tree::FixedTexts(fixed);
  }();
  return texts;
}

}  // namespace zavel_parser::tree_kinds
