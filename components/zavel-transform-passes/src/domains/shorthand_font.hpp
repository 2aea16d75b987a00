// Font family names: which quoted names can be written unquoted.
//
// Invariant: an unquoted name always names the same family as the quoted
// one it replaces; anything doubtful keeps its quotes.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::shorthand_font {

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

}  // namespace zavel_transform_passes::domains::shorthand_font
