#include "zavel-value-lattice/src/color_names.hpp"

#include "zavel-syntax/src/keyword.hpp"

#include <algorithm>

namespace zavel_value_lattice::color_names {
namespace {

// Orders a keyword before a text as the table is sorted: by length, then byte
// for byte with the text's ASCII letters folded, so a text of a length no
// keyword has finds no candidate without a byte being compared.
bool keyword_before(const NamedColor& keyword, std::string_view text) {
  if (keyword.name.size() != text.size()) return keyword.name.size() < text.size();
  for (std::size_t at = 0; at < text.size(); ++at) {
    const char folded = zavel_syntax::keyword::fold_ascii(text[at]);
    if (keyword.name[at] != folded) return keyword.name[at] < folded;
  }
  return false;
}

uint32_t packed(color::SrgbColor color) {
  return uint32_t{color.red} << 16 | uint32_t{color.green} << 8 | color.blue;
}

}  // namespace

std::optional<color::SrgbColor> parse_basic_named_srgb_color(std::string_view text) {
  const auto found =
      std::lower_bound(NAMED_COLORS.begin(), NAMED_COLORS.end(), text, keyword_before);
  if (found == NAMED_COLORS.end() ||
      !zavel_syntax::keyword::CssKeywordText(text).equals(found->name)) {
    return std::nullopt;
  }
  return found->color;
}

std::optional<std::string_view> shortest_named_srgb_color(color::SrgbColor color) {
  const auto found = std::lower_bound(
      SHORTEST_NAMED_COLORS.begin(), SHORTEST_NAMED_COLORS.end(), packed(color),
      [](const NamedColor& row, uint32_t wanted) { return packed(row.color) < wanted; });
  if (found == SHORTEST_NAMED_COLORS.end() || found->color != color) return std::nullopt;
  return found->name;
}

}  // namespace zavel_value_lattice::color_names
