// The font shorthand: the seven font longhands of a window written as one
// `font` declaration, a `font` value read and written shorter, the font
// vocabulary both use, and which quoted family names can be written
// unquoted.
//
// Invariant: an unquoted name always names the same family as the quoted
// one it replaces, and a written `font` value always reads back as the
// values it was built from; anything doubtful keeps its quotes or gives no
// result. Keywords compare ASCII case-insensitively.
#pragma once

#include "zavel-transform-passes/src/domains/shorthand_resets.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::shorthand_font {

using helpers::declarations::LexTokenList;
using helpers::declarations::SimpleDeclarationSlice;
using helpers::source_rewrite::SourceReplacement;

/// "inherit", "initial", "unset", "revert" or "revert-layer", the whole text.
bool is_css_wide_keyword(std::string_view text);

/// "normal", "italic" or "oblique", the whole text (an angle after
/// "oblique" is not read).
bool is_supported_font_style(std::string_view text);

/// "normal" or "small-caps": the only variants the `font` shorthand takes.
bool is_supported_font_variant_caps(std::string_view text);

/// Whether `text` (trimmed) is a font size: a size keyword ("xx-small" to
/// "xxx-large", "smaller", "larger"), a math function call (calc, clamp, min,
/// max), or a number directly followed by a length unit or "%". A bare
/// number ("0") and a CSS-wide keyword are not.
bool is_supported_font_size_token(std::string_view text);

/// The content of a quoted family name written as identifiers, or none when
/// it cannot be. Each word (split at ASCII white space) must read as a CSS
/// identifier of ASCII letters, digits, "-" and "_" ("--x", "-a", "_b", "a1";
/// not "1a", "-1", an escape or a non-ASCII character) and must not be a
/// generic family, a CSS-wide keyword or "default" (compared ASCII
/// case-insensitively), so `'serif'` keeps its quotes. The words must be
/// separated by single spaces with none around them: unquoted identifiers
/// join with one space, so `'My  Font'` unquoted would name "My Font".
std::optional<std::string> unquote_static_font_family_name(std::string_view content);

/// A `font-family` value with every quoted family that
/// `unquote_static_font_family_name` allows unquoted and the families joined
/// by "," with no space; the value as written when it does not split into
/// top-level arguments.
std::string normalize_font_family_value(std::string_view value);

/// The value of a font longhand without its important marker, its top-level
/// components joined by one space (the spacing inside a string kept); none
/// when it does not split or nothing is left.
std::optional<std::string>
font_longhand_value_without_important(const SimpleDeclarationSlice& declaration);

/// The seven parts a `font` value is built from; views the caller owns.
struct FontShorthandParts {
  std::string_view style = "normal";
  std::string_view variant = "normal";  // font-variant-caps
  std::string_view weight = "normal";
  std::string_view stretch = "normal";
  std::string_view size{};
  std::string_view line_height = "normal";
  std::string_view family{};
};

/// The shortest `font` value of `parts`: initial parts left out, "bold"
/// written "700", a stretch percentage written as its keyword and the
/// families unquoted where they can be. None unless every part is one the
/// shorthand takes: a supported style and variant, a weight of "normal",
/// "bold", "bolder", "lighter" or a number from 1 to 1000, a stretch keyword
/// or a percentage that has one, a font size, a line height of "normal" or a
/// non-negative number, length or percentage, and a family that is neither
/// empty nor a CSS-wide keyword.
std::optional<std::string> compressed_font_shorthand_value(const FontShorthandParts& parts);

/// A whole `font` value (without its important marker) read into its parts
/// and written by `compressed_font_shorthand_value`; none when it does not
/// read or the result is not shorter than the value with its white space
/// normalised. A system font keyword, a `var()` and a stretch percentage
/// (which the shorthand does not take) do not read.
std::optional<std::string> compress_font_shorthand_value(std::string_view value);

/// font-style, font-variant-caps, font-weight, font-stretch, font-size,
/// line-height and font-family, in that order, adjacent and uniform in
/// importance, as `font`. `font` also resets the other font-variant
/// longhands and the reset-only font properties, so `block` must declare
/// each of them again after the window.
std::optional<SourceReplacement>
font_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                            const shorthand_resets::ShorthandBlock& block,
                                            std::span<const SimpleDeclarationSlice> window);

}  // namespace zavel_transform_passes::domains::shorthand_font
