// ASCII case-insensitive keyword comparison, as CSS compares at-rule names,
// function names and keywords.
//
// Invariant: only the ASCII letters A to Z fold onto a to z; every other byte,
// non-ASCII letters included, must match exactly. Nothing here allocates, but
// `AsciiLowerCased` for a text longer than its buffer.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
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

/// A text with A to Z folded onto a to z, in a buffer on the stack, or on the
/// heap when the text is longer than 64 bytes: names and keywords are looked
/// up by the million, and nearly all of them fit.
class AsciiLowerCased {
public:
  explicit AsciiLowerCased(std::string_view text) {
    char* out = buffer_.data();
    if (text.size() > buffer_.size()) {
      heap_.resize(text.size());
      out = heap_.data();
    }
    for (std::size_t i = 0; i < text.size(); ++i) out[i] = fold_ascii(text[i]);
    view_ = std::string_view(out, text.size());
  }
  AsciiLowerCased(const AsciiLowerCased&) = delete;
  AsciiLowerCased& operator=(const AsciiLowerCased&) = delete;

  std::string_view view() const { return view_; }

private:
  std::array<char, 64> buffer_;
  std::string heap_;
  std::string_view view_;
};

}  // namespace zavel_syntax::keyword
