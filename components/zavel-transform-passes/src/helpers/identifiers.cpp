/*
 * Compares and looks up CSS identifiers by their decoded form, so two spellings of one name count
 * as equal, and tests raw text for name and at-keyword boundaries. The class-name set decodes what
 * it stores, and a lookup decodes a name only when it holds a backslash.
 */
#include "zavel-transform-passes/src/helpers/identifiers.hpp"

#include "zavel-syntax/src/ident.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-syntax/src/utf8.hpp"

#include <string>

namespace zavel_transform_passes::helpers::identifiers {

bool css_identifier_names_match(std::string_view a, std::string_view b) {
  // The decoded strings stay in locals because the views compared below may point into them.
  const std::optional<std::string> decoded_a =
      zavel_syntax::ident::decode_css_identifier_escapes(a);
  const std::optional<std::string> decoded_b =
      zavel_syntax::ident::decode_css_identifier_escapes(b);
  return std::string_view(decoded_a ? *decoded_a : a) ==
         std::string_view(decoded_b ? *decoded_b : b);
}

std::string decoded_css_identifier(std::string_view name) {
  return zavel_syntax::ident::decode_css_identifier_escapes(name).value_or(std::string(name));
}

std::string_view class_name_without_leading_dot(std::string_view name) {
  // Trimming comes first so that a dot behind white space is found: " .btn " gives "btn", while
  // "..a" loses one dot and gives ".a".
  name = zavel_syntax::utf8::trim_white_space(name);
  if (name.starts_with('.')) name.remove_prefix(1);
  return name;
}

CssClassNameSet::CssClassNameSet(std::span<const std::string> names) {
  for (const std::string& entry : names) {
    const std::string_view name = class_name_without_leading_dot(entry);
    // An entry such as "." is empty by now and is dropped here, since `insert` does not check for
    // it.
    if (!name.empty()) insert(name);
  }
}

void CssClassNameSet::insert(std::string_view name) { keys_.insert(decoded_css_identifier(name)); }

bool CssClassNameSet::contains(std::string_view name) const {
  if (name.find('\\') == std::string_view::npos) return keys_.contains(name);
  return keys_.contains(*zavel_syntax::ident::decode_css_identifier_escapes(name));
}

bool css_identifier_text_is_plain(std::string_view text) {
  for (const char c : text) {
    // Where `char` is signed, a non-ASCII byte is negative and would fail the 0x80 test without
    // this cast.
    const auto byte = static_cast<unsigned char>(c);
    const bool plain = byte >= 0x80 || c == '-' || c == '_' || (c >= 'a' && c <= 'z') ||
                       (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    if (!plain) return false;
  }
  return true;
}

bool begins_with_at_keyword(std::string_view text, std::string_view at_keyword) {
  if (!zavel_syntax::keyword::CssKeywordText(text).strip_prefix(at_keyword)) return false;
  // Returning here keeps the index below within `text`.
  if (text.size() == at_keyword.size()) return true;
  const char next = text[at_keyword.size()];
  // The tokenizer reads a NUL as U+FFFD, which continues the name.
  return next != '\\' && next != '\0' && !css_identifier_text_is_plain(std::string_view(&next, 1));
}

std::optional<std::string_view> normalize_custom_property_name(std::string_view text) {
  const std::string_view trimmed = zavel_syntax::utf8::trim_white_space(text);
  if (trimmed.size() < 3 || !trimmed.starts_with("--")) return std::nullopt;
  return trimmed;
}

}  // namespace zavel_transform_passes::helpers::identifiers
