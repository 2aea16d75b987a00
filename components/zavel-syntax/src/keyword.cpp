#include "zavel-syntax/src/keyword.hpp"

#include "zavel-syntax/src/ident.hpp"

namespace zavel_syntax::keyword {
namespace {

bool equal_folded(std::string_view a, std::string_view b) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (fold_ascii(a[i]) != fold_ascii(b[i])) return false;
  }
  return true;
}

bool is_utf8_continuation(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// Whether a code point starts at `at`, reading the text as the identifier
// helpers do: a stray continuation byte is a code point of its own, so only a
// byte that completes a well-formed sequence begun before `at` makes it false.
bool is_code_point_boundary(std::string_view text, std::size_t at) {
  if (at == 0 || at >= text.size() || !is_utf8_continuation(text[at])) return true;
  // A sequence is at most four bytes long, so its lead is at most three back.
  for (std::size_t back = 1; back <= 3 && back <= at; ++back) {
    const std::size_t start = at - back;
    if (!is_utf8_continuation(text[start])) return ident::code_point_end(text, start) <= at;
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
  if (!is_code_point_boundary(text_, prefix.size())) return std::nullopt;
  return text_.substr(prefix.size());
}

std::optional<std::size_t> CssKeywordText::find(std::string_view needle) const {
  if (needle.size() > text_.size()) return std::nullopt;
  for (std::size_t at = 0; at + needle.size() <= text_.size(); ++at) {
    if (equal_folded(text_.substr(at, needle.size()), needle)) return at;
  }
  return std::nullopt;
}

}  // namespace zavel_syntax::keyword
