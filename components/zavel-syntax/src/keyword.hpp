// ASCII case-insensitive keyword comparison, as CSS compares at-rule names,
// function names and keywords.
//
// Invariant: only the ASCII letters A to Z fold onto a to z; every other byte,
// non-ASCII letters included, must match exactly. Nothing here allocates.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

namespace zavel_syntax::keyword {

/// A view of a text on which keyword comparisons are made. Immutable, so any
/// thread may use it. It borrows the text; views it returns point into that
/// same text.
class CssKeywordText {
public:
  constexpr explicit CssKeywordText(std::string_view text) : text_(text) {}

  constexpr std::string_view text() const { return text_; }

  /// True when both texts have the same length and match byte for byte under
  /// ASCII case folding. Two empty texts are equal. Inline: the parser asks
  /// it of most names it reads, and most differ in length.
  bool equals(std::string_view other) const {
    return text_.size() == other.size() && equals_folded(other);
  }

  /// The rest of the text after `prefix` (a view into the viewed text), when
  /// the text begins with `prefix` under ASCII case folding and the prefix ends
  /// on a code-point boundary of the text; none otherwise (also when the prefix
  /// is longer than the text). Nothing after the prefix is checked, so
  /// "@layers" begins with "@layer".
  std::optional<std::string_view> strip_prefix(std::string_view prefix) const;

  /// The first byte offset at which `needle` matches under ASCII case
  /// folding; an empty needle matches at 0.
  std::optional<std::size_t> find(std::string_view needle) const;

  /// True when `find` finds `needle`.
  bool contains(std::string_view needle) const { return find(needle).has_value(); }

private:
  // `equals` for a text of the same length.
  bool equals_folded(std::string_view other) const;

  std::string_view text_;
};

/// Whether `byte` is one of the ASCII letters A to Z and a to z.
constexpr bool is_ascii_letter(char byte) {
  return (byte >= 'a' && byte <= 'z') || (byte >= 'A' && byte <= 'Z');
}

/// `byte` with A to Z folded onto a to z.
constexpr char fold_ascii(char byte) {
  return byte >= 'A' && byte <= 'Z' ? static_cast<char>(byte - 'A' + 'a') : byte;
}

}  // namespace zavel_syntax::keyword
