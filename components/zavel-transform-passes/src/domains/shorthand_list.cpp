/*
 * Builds `list-style` values from a type, a position and an image, either read out of one existing
 * value or taken from a run of three longhands. Both paths end in
 * `compressed_list_style_components`, which checks the three parts and drops the initial ones, so
 * they agree on what can be read and how it is spelled. Nothing is kept between calls, and a part
 * that cannot be read gives an empty result, not a partial value.
 */
#include "zavel-transform-passes/src/domains/shorthand_list.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-transform-passes/src/domains/shorthand_logical.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"
#include "zavel-value-lattice/src/functions.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace zavel_transform_passes::domains::shorthand_list {
namespace {

using helpers::ascii::ascii_lowercase;

using zavel_syntax::keyword::CssKeywordText;

constexpr std::array<std::string_view, 10> LIST_STYLE_TYPES{
    "disc",        "circle",      "square",      "decimal",     "decimal-leading-zero",
    "lower-roman", "upper-roman", "lower-alpha", "upper-alpha", "none"};

constexpr std::array<std::string_view, 3> LIST_STYLE_LONGHANDS{
    "list-style-type", "list-style-position", "list-style-image"};

// Whether `text` is one url() call: a list of them, or anything after the
// call, would not read back as one image.
bool is_url_image(std::string_view text) {
  // The prefix and suffix alone would accept "url(a) url(b)", which starts and ends correctly; the
  // split below finds two components there and rejects it.
  if (!CssKeywordText(text).strip_prefix("url(") || !text.ends_with(')')) return false;
  const auto components =
      zavel_value_lattice::functions::split_top_level_whitespace_value_components(text);
  return components && components->size() == 1;
}

}  // namespace

bool is_list_style_type(std::string_view text) {
  return helpers::collections::is_one_of(text, LIST_STYLE_TYPES);
}

std::optional<std::string> compressed_list_style_components(std::string_view type,
                                                            std::string_view position,
                                                            std::string_view image) {
  const std::string t = ascii_lowercase(type);
  const std::string p = ascii_lowercase(position);
  // A type outside the table, "inherit" included, stops here, so the steps below work only with
  // keywords they know.
  if (!is_list_style_type(t) || (p != "outside" && p != "inside")) return std::nullopt;
  std::string i;
  if (CssKeywordText(image).equals("none")) {
    i = "none";
  } else if (is_url_image(image)) {
    // Unlike the type and position, the image keeps its case, because URL paths can be
    // case-sensitive.
    i = std::string(image);
  } else {
    return std::nullopt;
  }
  const bool inside = p == "inside";
  if (t == "none") {
    // Two "none" would set the type and the image; one, read as both.
    if (i == "none") return inside ? std::string("inside none") : std::string("none");
    // Beside an image, a single "none" can only mean the type: "none", "inside" and "url(a.png)"
    // give "inside url(a.png) none".
    return inside ? "inside " + i + " none" : i + " none";
  }
  std::vector<std::string> parts;
  if (inside) parts.push_back(p);
  if (t != "disc") parts.push_back(t);
  if (i != "none") parts.push_back(i);
  if (parts.empty()) return std::string("outside");
  return helpers::collections::join_with_spaces(parts);
}

std::optional<std::string> compress_list_style_value(std::string_view value) {
  const std::optional<std::vector<std::string>> components =
      zavel_value_lattice::functions::split_top_level_whitespace_value_components(value);
  if (!components) return std::nullopt;
  std::optional<std::string> type;
  std::optional<std::string> position;
  std::optional<std::string> image;
  for (const std::string& component : *components) {
    const std::string word = ascii_lowercase(component);
    // "none" is valid for both the type and the image, so it fills the type if that is still
    // unset, otherwise the image; with both set, the value is rejected. In "none url(a.png)" the
    // type takes "none" and the url() fills the image.
    if (word == "none") {
      if (!type) {
        type = word;
      } else if (!image) {
        image = word;
      } else {
        return std::nullopt;
      }
    } else if (word == "inside" || word == "outside") {
      if (position) return std::nullopt;
      position = word;
    } else if (is_url_image(component) && !image) {
      image = component;
    } else if (is_list_style_type(word) && !type) {
      type = word;
    } else {
      return std::nullopt;
    }
  }
  // Parts the value leaves out take their initial values, as in any CSS shorthand: "square
  // outside" is completed with image "none" and comes back as "square".
  std::optional<std::string> compressed = compressed_list_style_components(
      type.value_or("disc"), position.value_or("outside"), image.value_or("none"));
  if (!compressed || *compressed == helpers::ascii::normalize_ascii_whitespace(value)) {
    return std::nullopt;
  }
  return compressed;
}

std::optional<SourceReplacement>
list_style_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                                  std::span<const SimpleDeclarationSlice> run) {
  // The name check also proves that the run has exactly three entries in type, position, image
  // order, which the indexing below relies on.
  if (!shorthand_logical::window_names_are(run, LIST_STYLE_LONGHANDS) ||
      std::any_of(run.begin(), run.end(),
                  [](const SimpleDeclarationSlice& d) { return d.important; }) ||
      !helpers::declarations::declaration_ranges_are_adjacent(tokens, run)) {
    return std::nullopt;
  }
  const std::optional<std::string> value =
      compressed_list_style_components(run[0].value, run[1].value, run[2].value);
  if (!value) return std::nullopt;
  return shorthand_logical::merged_declaration(run, "list-style", *value, false);
}

}  // namespace zavel_transform_passes::domains::shorthand_list
