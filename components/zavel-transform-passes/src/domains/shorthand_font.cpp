#include "zavel-transform-passes/src/domains/shorthand_font.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-transform-passes/src/helpers/values.hpp"
#include "zavel-value-lattice/src/functions.hpp"

#include <array>
#include <vector>

namespace zavel_transform_passes::domains::shorthand_font {
namespace {

// Generic families and CSS-wide keywords mean something else unquoted;
// "default" is reserved as a family name, so it stays quoted too.
constexpr std::array<std::string_view, 19> RESERVED_FAMILY_NAMES = {
    "serif",     "sans-serif", "monospace",     "cursive",      "fantasy",
    "system-ui", "ui-serif",   "ui-sans-serif", "ui-monospace", "ui-rounded",
    "math",      "emoji",      "fangsong",      "inherit",      "initial",
    "unset",     "revert",     "revert-layer",  "default",
};

bool is_ascii_white_space(char byte) {
  return byte == ' ' || byte == '\t' || byte == '\n' || byte == '\f' || byte == '\r';
}

bool is_identifier_character(char byte) {
  return zavel_syntax::keyword::is_ascii_letter(byte) || (byte >= '0' && byte <= '9') ||
         byte == '-' || byte == '_';
}

bool is_identifier_start(char byte) {
  return zavel_syntax::keyword::is_ascii_letter(byte) || byte == '_';
}

bool is_identifier_rest(std::string_view rest) {
  for (const char byte : rest) {
    if (!is_identifier_character(byte)) return false;
  }
  return true;
}

bool is_plain_identifier(std::string_view word) {
  if (word.starts_with("--")) return word.size() > 2 && is_identifier_rest(word.substr(2));
  if (word.starts_with('-')) {
    return word.size() > 1 && is_identifier_start(word[1]) && is_identifier_rest(word.substr(2));
  }
  return !word.empty() && is_identifier_start(word[0]) && is_identifier_rest(word.substr(1));
}

bool is_reserved_family_name(std::string_view word) {
  const zavel_syntax::keyword::CssKeywordText text(word);
  for (const std::string_view reserved : RESERVED_FAMILY_NAMES) {
    if (text.equals(reserved)) return true;
  }
  return false;
}

}  // namespace

std::optional<std::string> unquote_static_font_family_name(std::string_view content) {
  std::vector<std::string_view> words;
  std::size_t start = 0;
  while (start < content.size()) {
    if (is_ascii_white_space(content[start])) {
      ++start;
      continue;
    }
    std::size_t end = start;
    while (end < content.size() && !is_ascii_white_space(content[end])) ++end;
    words.push_back(content.substr(start, end - start));
    start = end;
  }
  if (words.empty()) return std::nullopt;
  std::string joined;
  for (const std::string_view word : words) {
    if (!is_plain_identifier(word) || is_reserved_family_name(word)) return std::nullopt;
    if (!joined.empty()) joined += ' ';
    joined += word;
  }
  if (joined != content) return std::nullopt;
  return joined;
}

std::string normalize_font_family_value(std::string_view value) {
  const auto families = zavel_value_lattice::functions::split_top_level_value_arguments(value);
  if (!families) return std::string(value);
  std::string out;
  for (const std::string& family : *families) {
    if (!out.empty()) out += ',';
    const auto content = helpers::values::static_css_string_value(family);
    const auto name = content ? unquote_static_font_family_name(*content) : std::nullopt;
    out += name ? *name : family;
  }
  return out;
}

}  // namespace zavel_transform_passes::domains::shorthand_font
