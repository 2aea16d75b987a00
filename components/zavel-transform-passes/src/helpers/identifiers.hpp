// Comparisons and checks of CSS identifiers as written in a source.
#pragma once

#include <optional>
#include <string_view>

namespace zavel_transform_passes::helpers::identifiers {

/// Whether `a` and `b` name the same identifier once their CSS escapes are
/// decoded; case-sensitive.
bool css_identifier_names_match(std::string_view a, std::string_view b);

/// Whether every character of `text` is "-", "_", an ASCII letter or digit,
/// or non-ASCII: a name that needs no escape. The empty text is plain.
bool css_identifier_text_is_plain(std::string_view text);

/// Whether `text` begins with `at_keyword` (ASCII case folded) as a whole
/// at-keyword: the byte after it, if any, continues no name ("@media(" and
/// "@media x" do, "@media-x", "@mediax", "@media\\x" and "@media" then a NUL
/// name other at-rules).
bool begins_with_at_keyword(std::string_view text, std::string_view at_keyword);

/// `text` trimmed of white space when it is a custom property name (at least
/// three bytes, "--" first); a view into `text`.
std::optional<std::string_view> normalize_custom_property_name(std::string_view text);

}  // namespace zavel_transform_passes::helpers::identifiers
