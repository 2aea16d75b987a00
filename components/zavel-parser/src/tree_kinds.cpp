#include "zavel-parser/src/tree_kinds.hpp"

#include <optional>
#include <string_view>
#include <vector>

namespace zavel_parser::tree_kinds {
// Every token kind is below the first node kind, and only tokens are
// measured by their kind (`Eof`, whose fixed text is empty, is never in a
// tree).
constexpr green_tree::RawKind TOKEN_KINDS_END =
    zavel_syntax::into_raw(zavel_syntax::SyntaxKind::Stylesheet);

const green_tree::FixedTexts& fixed_texts() {
  static const green_tree::FixedTexts texts = [] {
    std::vector<green_tree::FixedText> fixed;
    for (green_tree::RawKind raw = 0; raw < TOKEN_KINDS_END; ++raw) {
      // The cheap test first. A number that is no kind reads as `Unknown`,
      // which has no fixed text.
      if (!zavel_syntax::has_static_text(static_cast<zavel_syntax::SyntaxKind>(raw))) continue;
      if (const std::optional<std::string_view> text =
              zavel_syntax::static_text(zavel_syntax::from_raw(raw))) {
        fixed.push_back({.kind = raw, .text = *text});
      }
    }
    return green_tree::FixedTexts(fixed);
  }();
  return texts;
}

namespace detail {

zavel_syntax::SyntaxKind learn_kind(green_tree::RawKind raw) {
  const zavel_syntax::SyntaxKind kind = zavel_syntax::from_raw(raw);
  if (raw < TABLE_SIZE && kind_states[raw].load(std::memory_order_relaxed) == UNSEEN) {
    // A number is a kind when `from_raw` gives it back.
    const bool is_kind = zavel_syntax::into_raw(kind) == raw;
    kind_states[raw].store(is_kind ? IS_KIND : IS_NOT_KIND, std::memory_order_relaxed);
  }
  return kind;
}

}  // namespace detail
}  // namespace zavel_parser::tree_kinds
