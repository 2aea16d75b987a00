// Identifier helpers shared by the whole engine: the identity of a class name
// written with CSS escapes, the class names a selector text defines, and the
// test whether an identifier can be written without escapes.
//
// Invariant: works on plain UTF-8 text and knows nothing of tokens or trees.
// Invariant: never reads outside the text, even when it is not valid UTF-8; a
// byte that starts no complete UTF-8 sequence counts as one code point from
// U+0080 up.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace zavel_syntax::ident {

/// The identity of a class name: its escape-decoded text, or the text as
/// written when it has no escapes. Keys compare and order as plain text, so two
/// spellings that decode alike ("a\3a b" and "a:b") are one key.
using CanonicalClassKeyV0 = std::string;

/// A class name as written in the source, with its escape-decoded form.
struct ClassNameV0 {
  std::string raw;                     // exactly as written, escapes included
  std::optional<std::string> decoded;  // present exactly when `raw` contains a backslash

  /// Takes ownership of `raw` and decodes its escapes. Never fails.
  static ClassNameV0 from_raw(std::string raw);

  /// `decoded` when present, `raw` otherwise.
  CanonicalClassKeyV0 canonical_key() const& { return decoded ? *decoded : raw; }
  CanonicalClassKeyV0 canonical_key() && { return decoded ? std::move(*decoded) : std::move(raw); }

  std::string into_raw() const& { return raw; }
  std::string into_raw() && { return std::move(raw); }

  bool operator==(const ClassNameV0&) const = default;
};

/// One class name found in a selector text.
struct ClassSelectorNameV0 {
  ClassNameV0 name;
  uint32_t start = 0;  // just after the "."
  uint32_t end = 0;    // just after the name (exclusive)
  bool operator==(const ClassSelectorNameV0&) const = default;
};

/// The text with its CSS escapes decoded, or none when it contains no
/// backslash (then nothing is allocated). A hex escape reads up to six hex
/// digits and one following tab, line feed, form feed, carriage return or space
/// (of a CRLF only the CR); the value 0, surrogates and values above U+10FFFF
/// become U+FFFD. A backslash at the end becomes U+FFFD; a backslash before a
/// line break is kept together with the line break; any other escaped code
/// point stands for itself.
std::optional<std::string> decode_css_identifier_escapes(std::string_view text);

/// The end of the escape that starts at byte `at`, or none when there is no
/// backslash at `at`, or it ends the text, or a line break follows it. A hex
/// escape covers up to six hex digits plus one following escape whitespace
/// code point; any other escape covers the backslash and one code point.
std::optional<std::size_t> css_identifier_escape_sequence_end(std::string_view text,
                                                              std::size_t at);

/// The end of the class name that starts at byte `at` (usually just after a
/// "."), or none when `at` is at or past the end or no name starts there (a
/// digit, an invalid escape, punctuation). A name starts with "-", "_", an
/// ASCII letter, a code point from U+0080 up or a valid escape, and goes on
/// over those and ASCII digits; a backslash that starts no valid escape ends it.
std::optional<std::size_t> class_selector_name_end(std::string_view text, std::size_t at);

/// The class names that `selector` defines, in text order. Names inside
/// quotes, attribute selectors ("[class='.x']") and parentheses (":not(.b)")
/// are not reported. Offsets are 32-bit: `selector` must be shorter than 4 GiB,
/// as every source of the front end is.
std::vector<ClassSelectorNameV0> class_selector_names(std::string_view selector);

/// True when `text` can be written as an identifier without escapes: not
/// empty, starting with "_", an ASCII letter, a code point from U+0080 up, or
/// "-" followed by one of those or "-"; going on with those, "-" and ASCII
/// digits. So "--" is safe, while "-", "-1", "1a" and anything with a
/// backslash are not.
bool is_safe_css_identifier(std::string_view text);

}  // namespace zavel_syntax::ident
