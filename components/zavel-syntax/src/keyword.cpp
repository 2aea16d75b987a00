/*
 * Compares keywords byte by byte under ASCII case folding, with prefix stripping and searching
 * built on one shared loop over two views.
 */
#include "zavel-syntax/src/keyword.hpp"

#include "zavel-syntax/src/utf8.hpp"

namespace zavel_syntax::keyword {
namespace {

// Only the length of `a` bounds the loop, so callers must make sure `b` is at least as long.
bool equal_folded(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  }
  return true;
}

}  // namespace

bool CssKeywordText::equals_folded(std::string_view other) const {
  return equal_folded(text_, other);
}

std::optional<std::string_view> CssKeywordText::strip_prefix(std::string_view prefix) const {
  if (prefix.size() > text_.size()) return std::nullopt;
  if (!equal_folded(text_.substr(0, prefix.size()), prefix)) return std::nullopt;
  // A prefix that ends inside a multi-byte code point of the text would split it.
  if (!utf8::is_boundary(text_, prefix.size())) return std::nullopt;
  // A prefix that covers the whole text gives an empty view, not none.
  return text_.substr(prefix.size());
}

std::optional<std::size_t> CssKeywordText::find(std::string_view needle) const {
  if (needle.size() > text_.size()) return std::nullopt;
  // The bound keeps every window full length: "AB" in "xab" is tried at 0 and found at 1, the last
  // offset.
  for (std::size_t at = 0; at + needle.size() <= text_.size(); ++at) {
    if (equal_folded(text_.substr(at, needle.size()), needle)) return at;
  }
  return std::nullopt;
}

}  // namespace zavel_syntax::keyword
