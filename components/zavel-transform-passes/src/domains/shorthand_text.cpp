/*
 * Rewrites text-decoration and text-emphasis declarations, either by shortening an existing value
 * or by merging a window of longhands into the shorthand. Both routes for text-decoration end in
 * the same builder, which checks the four parts again, drops those equal to their initial values
 * and writes the rest in a fixed order. The colour test is broad and accepts any plain word, so
 * callers must rule out line and style keywords before relying on it. A part that isn't recognised
 * gives no result, which leaves the declaration as written.
 */
#include "zavel-transform-passes/src/domains/shorthand_text.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-transform-passes/src/domains/shorthand_logical.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"
#include "zavel-value-lattice/src/functions.hpp"
#include "zavel-value-lattice/src/number.hpp"

#include <algorithm>
#include <array>

namespace zavel_transform_passes::domains::shorthand_text {
namespace {

using helpers::ascii::ascii_lowercase;
using helpers::collections::is_one_of;

using helpers::ascii::normalize_ascii_whitespace;
using helpers::declarations::declaration_ranges_are_adjacent;
using shorthand_logical::importance_is_uniform;
using shorthand_logical::merged_declaration;
using shorthand_logical::single_component_value_without_important;
using shorthand_logical::strip_important_marker;
using zavel_value_lattice::functions::split_top_level_whitespace_value_components;

using Components = std::vector<std::string>;

// In canonical order.
constexpr std::array<std::string_view, 3> LINE_KEYWORDS{"underline", "overline", "line-through"};

constexpr std::array<std::string_view, 5> DECORATION_STYLES{"solid", "double", "dotted", "dashed",
                                                            "wavy"};

// These are plain words that the general colour test would accept, but they can't stand beside
// other parts in a shorthand.
constexpr std::array<std::string_view, 5> NOT_COLOURS{"unset", "revert", "inherit", "initial",
                                                      "revert-layer"};

constexpr std::array<std::string_view, 4> COLOUR_FUNCTIONS{"rgb(", "hsl(", "rgba(", "hsla("};

// Compared with the text after the number, in lower case; a unit outside this list makes the
// thickness unreadable and stops the rewrite.
constexpr std::array<std::string_view, 12> THICKNESS_UNITS{"px",  "em", "rem", "ch",   "ex",   "lh",
                                                           "rlh", "vw", "vh",  "vmin", "vmax", "%"};

constexpr std::array<std::string_view, 5> EMPHASIS_MARKS{"dot", "circle", "double-circle",
                                                         "triangle", "sesame"};

constexpr std::array<std::string_view, 4> TEXT_DECORATION_LONGHANDS{
    "text-decoration-line", "text-decoration-style", "text-decoration-color",
    "text-decoration-thickness"};

constexpr std::array<std::string_view, 2> TEXT_EMPHASIS_LONGHANDS{"text-emphasis-style",
                                                                  "text-emphasis-color"};

// "none" is tested apart from LINE_KEYWORDS because that array also drives the canonical output,
// where "none" must not be combined with others.
bool is_line_keyword(std::string_view text) {
  return text == "none" || is_one_of(text, LINE_KEYWORDS);
}

// The components of `value` without the important marker (when
// `important`); none when it does not split.
std::optional<Components> components_without_important(std::string_view value, bool important) {
  std::optional<Components> components = split_top_level_whitespace_value_components(value);
  if (components) strip_important_marker(*components, important);
  return components;
}

}  // namespace

bool is_text_decoration_style_component(std::string_view text) {
  return is_one_of(text, DECORATION_STYLES);
}

bool is_text_decoration_color_component(std::string_view text) {
  const std::string colour = ascii_lowercase(text);
  // The empty check is needed because the `all_of` test at the end is true for an empty string.
  if (colour.empty() || is_one_of(colour, NOT_COLOURS)) return false;
  if (colour == "currentcolor" || colour.starts_with('#')) return true;
  if (std::any_of(COLOUR_FUNCTIONS.begin(), COLOUR_FUNCTIONS.end(),
                  [&](std::string_view call) { return colour.starts_with(call); })) {
    return true;
  }
  // Named colours are not looked up: any word of letters, digits and hyphens passes, including
  // "solid". A call outside COLOUR_FUNCTIONS, such as "var(--x)", fails on its parentheses.
  return std::all_of(colour.begin(), colour.end(), [](char byte) {
    return zavel_syntax::keyword::is_ascii_letter(byte) || (byte >= '0' && byte <= '9') ||
           byte == '-';
  });
}

bool is_text_decoration_thickness_component(std::string_view text) {
  // These two keywords are matched exactly, so callers lower-case the text first, while units are
  // lower-cased below.
  if (text == "auto" || text == "from-font") return true;
  const std::optional<std::size_t> end = zavel_value_lattice::number::numeric_prefix_end(text);
  // A number without a unit is refused: "10" ends where its numeric prefix ends, while "10px"
  // leaves "px" to look up.
  if (!end || *end == text.size()) return false;
  return is_one_of(ascii_lowercase(text.substr(*end)), THICKNESS_UNITS);
}

bool is_text_emphasis_mark(std::string_view text) { return is_one_of(text, EMPHASIS_MARKS); }

std::optional<std::string>
canonical_text_decoration_line_value(std::span<const std::string> components) {
  if (components.empty()) return std::nullopt;
  // A keyword given twice, or "none" beside another, makes the value
  // invalid; read as anything else, it would start to apply.
  for (std::size_t i = 0; i < components.size(); ++i) {
    if (!is_line_keyword(components[i])) return std::nullopt;
    // Searches only the components before this one, so the second "underline" in "underline
    // underline" is found at the first position and the value is refused.
    if (std::find(components.begin(), components.begin() + static_cast<std::ptrdiff_t>(i),
                  components[i]) != components.begin() + static_cast<std::ptrdiff_t>(i)) {
      return std::nullopt;
    }
  }
  // A lone "none" returns here, since the loop below collects only LINE_KEYWORDS and would end up
  // empty.
  if (components.size() == 1 && components.front() == "none") return std::string("none");
  Components canonical;
  // Walking the table instead of the input fixes the order: "overline underline" comes out as
  // "underline overline".
  for (const std::string_view keyword : LINE_KEYWORDS) {
    if (std::find(components.begin(), components.end(), keyword) != components.end()) {
      canonical.emplace_back(keyword);
    }
  }
  // "none underline" passes the keyword and duplicate checks, but only one of its two words is
  // collected, so the sizes differ and it is refused.
  if (canonical.size() != components.size()) return std::nullopt;
  return helpers::collections::join_with_spaces(canonical);
}

std::optional<std::string> compressed_text_decoration_components(std::string_view line,
                                                                 std::string_view style,
                                                                 std::string_view colour,
                                                                 std::string_view thickness) {
  // Lower-casing comes before the split because the line check compares with lower-case keywords.
  const std::optional<Components> line_components =
      split_top_level_whitespace_value_components(ascii_lowercase(line));
  if (!line_components) return std::nullopt;
  const std::optional<std::string> canonical_line =
      canonical_text_decoration_line_value(*line_components);
  const std::string s = ascii_lowercase(style);
  const std::string c = ascii_lowercase(colour);
  const std::string t = ascii_lowercase(thickness);
  if (!canonical_line || !is_text_decoration_style_component(s) ||
      !is_text_decoration_color_component(c) || !is_text_decoration_thickness_component(t)) {
    return std::nullopt;
  }
  // The line is written even when it is "none", so the result is never empty. For example
  // "underline", "solid", "currentcolor" and "2px" give "underline 2px": only the thickness
  // differs from its initial value.
  Components parts{*canonical_line};
  if (t != "auto") parts.push_back(t);
  if (s != "solid") parts.push_back(s);
  if (c != "currentcolor") parts.push_back(c);
  return helpers::collections::join_with_spaces(parts);
}

std::optional<std::string> compress_text_decoration_value(std::string_view value, bool important) {
  const std::optional<Components> components = components_without_important(value, important);
  if (!components) return std::nullopt;
  Components line;
  std::optional<std::string> style;
  std::optional<std::string> colour;
  std::optional<std::string> thickness;
  // Sorts each component into a part by trying line, style, colour and thickness in that order.
  // Line and style must come before colour, whose test would accept their keywords too. "solid
  // underline red" is read as line "underline", style "solid" and colour "red", and is rebuilt as
  // "underline red".
  for (const std::string& component : *components) {
    std::string word = ascii_lowercase(component);
    if (is_line_keyword(word)) {
      line.push_back(std::move(word));
    } else if (is_text_decoration_style_component(word)) {
      // A second style makes the value invalid; it must not be read as a
      // colour instead.
      if (style) return std::nullopt;
      style = std::move(word);
    } else if (!colour && is_text_decoration_color_component(word)) {
      colour = std::move(word);
    } else if (!thickness && is_text_decoration_thickness_component(word)) {
      thickness = std::move(word);
    } else {
      // Reached by a component that fits no part still free, such as a second named colour.
      return std::nullopt;
    }
  }
  // A value without a line keyword is left alone, because the builder below needs a line to write.
  if (line.empty()) return std::nullopt;
  // Parts that were not given are passed as their initial values, which the builder then leaves
  // out again.
  std::optional<std::string> compressed = compressed_text_decoration_components(
      helpers::collections::join_with_spaces(line), style.value_or("solid"),
      colour.value_or("currentcolor"), thickness.value_or("auto"));
  // Text that equals the input after whitespace normalisation is no improvement and yields no
  // result.
  if (!compressed || *compressed == normalize_ascii_whitespace(value)) return std::nullopt;
  return compressed;
}

std::optional<std::string> text_decoration_line_without_important(std::string_view value,
                                                                  bool important) {
  const std::optional<Components> components = components_without_important(value, important);
  if (!components) return std::nullopt;
  // The components are passed on in their written case, unlike in compress_text_decoration_value,
  // which lower-cases each word first.
  return canonical_text_decoration_line_value(*components);
}

std::optional<std::string> text_emphasis_style_without_important(std::string_view value,
                                                                 bool important) {
  const std::optional<Components> components = components_without_important(value, important);
  // A style has at most a fill and a mark. Only the count is checked here; the words themselves
  // are checked in compressed_text_emphasis_components.
  if (!components || components->empty() || components->size() > 2) return std::nullopt;
  return helpers::collections::join_with_spaces(*components);
}

std::optional<std::string> compressed_text_emphasis_components(std::string_view style,
                                                               std::string_view colour) {
  const std::optional<Components> components = split_top_level_whitespace_value_components(style);
  if (!components) return std::nullopt;
  std::string shape;
  if (components->size() == 2) {
    const std::string& fill = (*components)[0];
    const std::string& mark = (*components)[1];
    // The fill has to come first: in "dot open" the second word is no mark, so the pair is
    // refused.
    if (!is_text_emphasis_mark(mark)) return std::nullopt;
    if (fill == "open") {
      shape = "open " + mark;
    } else if (fill == "filled") {
      // "filled" is what a mark without a fill means, so "filled dot" becomes "dot", while "open"
      // has to stay.
      shape = mark;
    } else {
      return std::nullopt;
    }
  } else if (components->size() == 1) {
    const std::string& only = components->front();
    // A fill on its own, such as "open", is neither "none" nor a mark and gives no result.
    if (only != "none" && !is_text_emphasis_mark(only)) return std::nullopt;
    shape = only;
  } else {
    return std::nullopt;
  }
  const std::string c = ascii_lowercase(colour);
  if (!is_text_decoration_color_component(c)) return std::nullopt;
  // "currentcolor" is the initial emphasis colour, so leaving it out keeps the meaning: "dot" with
  // "currentcolor" is "dot", with "red" it is "dot red".
  if (c == "currentcolor") return shape;
  return shape + ' ' + c;
}

std::string compressed_text_emphasis_position(std::string_view vertical,
                                              std::string_view horizontal) {
  // "right" is assumed when the horizontal side is missing, so only "left" has to be written.
  if (horizontal == "right") return std::string(vertical);
  return std::string(vertical) + " left";
}

std::optional<std::string> compress_text_emphasis_position_value(std::string_view value,
                                                                 bool important) {
  const std::optional<Components> components = components_without_important(value, important);
  // A single keyword has nothing left to drop, so only pairs are looked at.
  if (!components || components->size() != 2) return std::nullopt;
  const std::string first = ascii_lowercase((*components)[0]);
  const std::string second = ascii_lowercase((*components)[1]);
  const auto is_vertical = [](std::string_view k) { return k == "over" || k == "under"; };
  const auto is_horizontal = [](std::string_view k) { return k == "right" || k == "left"; };
  std::string compressed;
  // Either order is accepted and the vertical side is written first: "right over" becomes "over"
  // and "left under" becomes "under left". Two words for the same direction match neither branch.
  if (is_vertical(first) && is_horizontal(second)) {
    compressed = compressed_text_emphasis_position(first, second);
  } else if (is_horizontal(first) && is_vertical(second)) {
    compressed = compressed_text_emphasis_position(second, first);
  } else {
    return std::nullopt;
  }
  if (compressed == normalize_ascii_whitespace(value)) return std::nullopt;
  return compressed;
}

std::optional<SourceReplacement> text_decoration_shorthand_replacement_for_declarations(
    const LexTokenList& tokens, std::span<const SimpleDeclarationSlice> run) {
  // The names are checked first because the fixed positions read below, from run[0] for the line
  // to run[3] for the thickness, depend on them.
  if (!shorthand_logical::window_names_are(run, TEXT_DECORATION_LONGHANDS) ||
      !importance_is_uniform(run) || !declaration_ranges_are_adjacent(tokens, run)) {
    return std::nullopt;
  }
  // Importance is uniform at this point, so the first declaration speaks for the whole window.
  const bool important = run.front().important;
  const std::optional<std::string> line =
      text_decoration_line_without_important(run[0].value, important);
  const std::optional<std::string> style =
      single_component_value_without_important(run[1].value, important);
  const std::optional<std::string> colour =
      single_component_value_without_important(run[2].value, important);
  const std::optional<std::string> thickness =
      single_component_value_without_important(run[3].value, important);
  // In the shorthand a length is read as the thickness, so a colour
  // longhand holding one cannot move there.
  if (!line || !style || !colour || !thickness ||
      is_text_decoration_thickness_component(ascii_lowercase(*colour))) {
    return std::nullopt;
  }
  const std::optional<std::string> value =
      compressed_text_decoration_components(*line, *style, *colour, *thickness);
  // The builder can still refuse parts that were read as single components, for example a CSS-wide
  // keyword as the colour.
  if (!value) return std::nullopt;
  return merged_declaration(run, "text-decoration", *value, important);
}

std::optional<SourceReplacement>
text_emphasis_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                                     std::span<const SimpleDeclarationSlice> run) {
  // As with text-decoration, run[0] and run[1] are read as style and colour only once the names
  // have matched.
  if (!shorthand_logical::window_names_are(run, TEXT_EMPHASIS_LONGHANDS) ||
      !importance_is_uniform(run) || !declaration_ranges_are_adjacent(tokens, run)) {
    return std::nullopt;
  }
  const bool important = run.front().important;
  const std::optional<std::string> style =
      text_emphasis_style_without_important(run[0].value, important);
  const std::optional<std::string> colour =
      single_component_value_without_important(run[1].value, important);
  if (!style || !colour) return std::nullopt;
  // The style text is split again and checked word by word here, so an unknown fill or mark stops
  // the merge at this step.
  const std::optional<std::string> value = compressed_text_emphasis_components(*style, *colour);
  if (!value) return std::nullopt;
  return merged_declaration(run, "text-emphasis", *value, important);
}

}  // namespace zavel_transform_passes::domains::shorthand_text
