#include "zavel-transform-passes/src/domains/shorthand_logical.hpp"

#include "zavel-abstract-value/src/registered_property.hpp"
#include "zavel-syntax/src/keyword.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"
#include "zavel-value-lattice/src/functions.hpp"

#include <algorithm>
#include <array>

namespace zavel_transform_passes::domains::shorthand_logical {
namespace {

using helpers::declarations::declaration_ranges_are_adjacent;
using zavel_syntax::keyword::CssKeywordText;

// One family of flow-relative longhands: its two axis shorthands, its four
// longhands and, where one exists, the physical shorthand that sets all four
// sides at once.
struct LogicalFamily {
  std::string_view block_shorthand;
  std::string_view inline_shorthand;
  // block-start, block-end, inline-start, inline-end
  std::array<std::string_view, 4> longhands;
  std::string_view combined_shorthand;  // empty when there is none
};

// Tried in this order; the first row whose four longhands a window holds
// wins.
constexpr std::array<LogicalFamily, 8> LOGICAL_FAMILIES{{
    {"margin-block",
     "margin-inline",
     {"margin-block-start", "margin-block-end", "margin-inline-start", "margin-inline-end"},
     ""},
    {"padding-block",
     "padding-inline",
     {"padding-block-start", "padding-block-end", "padding-inline-start", "padding-inline-end"},
     ""},
    {"inset-block",
     "inset-inline",
     {"inset-block-start", "inset-block-end", "inset-inline-start", "inset-inline-end"},
     ""},
    {"scroll-margin-block",
     "scroll-margin-inline",
     {"scroll-margin-block-start", "scroll-margin-block-end", "scroll-margin-inline-start",
      "scroll-margin-inline-end"},
     ""},
    {"scroll-padding-block",
     "scroll-padding-inline",
     {"scroll-padding-block-start", "scroll-padding-block-end", "scroll-padding-inline-start",
      "scroll-padding-inline-end"},
     ""},
    {"border-block-color",
     "border-inline-color",
     {"border-block-start-color", "border-block-end-color", "border-inline-start-color",
      "border-inline-end-color"},
     "border-color"},
    {"border-block-style",
     "border-inline-style",
     {"border-block-start-style", "border-block-end-style", "border-inline-start-style",
      "border-inline-end-style"},
     "border-style"},
    {"border-block-width",
     "border-inline-width",
     {"border-block-start-width", "border-block-end-width", "border-inline-start-width",
      "border-inline-end-width"},
     "border-width"},
}};

// `text` as the replacement of `window`, unless it is longer or a longhand
// of the window holds a value that one longhand may carry and a shorthand
// may not. A CSS-wide keyword ("inherit", "unset", ...) stands only alone in
// a shorthand, so beside other values it would make the whole merged
// declaration invalid. A call of var(), env() or attr() is substituted at
// computed-value time: where that fails, a longhand alone falls back to its
// initial value, but the merged shorthand does as a whole and takes the
// other longhands' values with it. Even longhands that all read one
// reference can differ from a shorthand over it (each may name its own
// fallback), so any such call keeps the window as written.
std::optional<SourceReplacement> window_replacement(std::span<const SimpleDeclarationSlice> window,
                                                    std::string text) {
  if (text.size() > window.back().end - window.front().start) return std::nullopt;
  for (const SimpleDeclarationSlice& declaration : window) {
    if (zavel_value_lattice::functions::calls_substitution_function(declaration.value)) {
      return std::nullopt;
    }
    const std::optional<std::string> value =
        single_component_value_without_important(declaration.value, declaration.important);
    if (value && zavel_abstract_value::registered_property::is_css_wide_keyword_value(*value)) {
      return std::nullopt;
    }
  }
  return SourceReplacement{
      .start = window.front().start, .end = window.back().end, .text = std::move(text)};
}

// Whether each longhand of `family` names exactly one declaration of
// `window`; with four declarations and four distinct names that makes the
// window those longhands in some order.
bool window_holds_each_longhand_once(const LogicalFamily& family,
                                     std::span<const SimpleDeclarationSlice> window) {
  return std::all_of(family.longhands.begin(), family.longhands.end(), [&](std::string_view name) {
    return std::count_if(window.begin(), window.end(),
                         [&](const SimpleDeclarationSlice& d) { return d.property == name; }) == 1;
  });
}

// Whether `property` can be a flow-relative longhand of a family: each of
// them names its axis between dashes ("margin-block-start",
// "border-inline-end-color"). One search instead of the table's names.
bool may_be_flow_relative_longhand(std::string_view property) {
  return property.find("-block-") != std::string_view::npos ||
         property.find("-inline-") != std::string_view::npos;
}

std::optional<SourceReplacement>
four_longhand_replacement(const LexTokenList& tokens,
                          std::span<const SimpleDeclarationSlice> window) {
  // Names first: they rule out nearly every window without a token lookup.
  if (!may_be_flow_relative_longhand(window.front().property)) return std::nullopt;
  const auto family =
      std::find_if(LOGICAL_FAMILIES.begin(), LOGICAL_FAMILIES.end(), [&](const LogicalFamily& row) {
        return window_holds_each_longhand_once(row, window);
      });
  if (family == LOGICAL_FAMILIES.end() || !importance_is_uniform(window) ||
      !declaration_ranges_are_adjacent(tokens, window)) {
    return std::nullopt;
  }
  const bool important = window.front().important;
  std::array<std::string, 4> values;
  for (std::size_t side = 0; side < values.size(); ++side) {
    std::optional<std::string> value =
        logical_family_value(window, family->longhands[side], important);
    if (!value) return std::nullopt;
    values[side] = std::move(*value);
  }
  const bool all_equal = std::all_of(values.begin(), values.end(),
                                     [&](const std::string& v) { return v == values[0]; });
  if (!family->combined_shorthand.empty() && all_equal) {
    return merged_declaration(window, family->combined_shorthand, values[0], important);
  }
  const std::optional<std::string> block = shorthand_declaration_text(
      family->block_shorthand, compressed_two_axis_shorthand_value(values[0], values[1]),
      important);
  const std::optional<std::string> inline_axis = shorthand_declaration_text(
      family->inline_shorthand, compressed_two_axis_shorthand_value(values[2], values[3]),
      important);
  if (!block || !inline_axis) return std::nullopt;
  return window_replacement(window, *block + ' ' + *inline_axis);
}

std::optional<SourceReplacement> pair_replacement(const LexTokenList& tokens,
                                                  std::span<const SimpleDeclarationSlice> window) {
  if (!may_be_flow_relative_longhand(window.front().property)) return std::nullopt;
  for (const LogicalFamily& family : LOGICAL_FAMILIES) {
    for (std::size_t axis = 0; axis < 2; ++axis) {
      const std::string_view start_name = family.longhands[axis * 2];
      const std::string_view end_name = family.longhands[axis * 2 + 1];
      const bool in_order = window[0].property == start_name && window[1].property == end_name;
      const bool reversed = window[0].property == end_name && window[1].property == start_name;
      if (!in_order && !reversed) continue;
      if (!importance_is_uniform(window) || !declaration_ranges_are_adjacent(tokens, window)) {
        return std::nullopt;
      }
      const SimpleDeclarationSlice& start = in_order ? window[0] : window[1];
      const SimpleDeclarationSlice& end = in_order ? window[1] : window[0];
      const bool important = window[0].important;
      const std::optional<std::string> start_value =
          single_component_value_without_important(start.value, important);
      const std::optional<std::string> end_value =
          single_component_value_without_important(end.value, important);
      if (!start_value || !end_value) return std::nullopt;
      return merged_declaration(
          window, axis == 0 ? family.block_shorthand : family.inline_shorthand,
          compressed_two_axis_shorthand_value(*start_value, *end_value), important);
    }
  }
  return std::nullopt;
}

}  // namespace

void strip_important_marker(std::vector<std::string>& components, bool important) {
  if (!important || components.empty()) return;
  std::string& last = components.back();
  const CssKeywordText keyword(last);
  if (keyword.equals(IMPORTANT_SUFFIX) || keyword.equals(IMPORTANT_SUFFIX.substr(1))) {
    components.pop_back();
    return;
  }
  if (last.size() >= IMPORTANT_SUFFIX.size() &&
      CssKeywordText(std::string_view(last).substr(last.size() - IMPORTANT_SUFFIX.size()))
          .equals(IMPORTANT_SUFFIX)) {
    last.resize(last.size() - IMPORTANT_SUFFIX.size());
  }
}

std::optional<std::string> single_component_value_without_important(std::string_view value,
                                                                    bool important) {
  std::optional<std::vector<std::string>> components =
      zavel_value_lattice::functions::split_top_level_whitespace_value_components(value);
  if (!components) return std::nullopt;
  strip_important_marker(*components, important);
  if (components->size() != 1) return std::nullopt;
  return std::move(components->front());
}

std::optional<std::string> joined_components_without_important(std::string_view value,
                                                               bool important) {
  std::optional<std::vector<std::string>> components =
      zavel_value_lattice::functions::split_top_level_whitespace_value_components(value);
  if (!components) return std::nullopt;
  strip_important_marker(*components, important);
  if (components->empty()) return std::nullopt;
  return helpers::collections::join_with_spaces(*components);
}

bool importance_is_uniform(std::span<const SimpleDeclarationSlice> window) {
  return std::all_of(window.begin(), window.end(), [&](const SimpleDeclarationSlice& d) {
    return d.important == window.front().important;
  });
}

bool window_names_are(std::span<const SimpleDeclarationSlice> window,
                      std::span<const std::string_view> names) {
  return window.size() == names.size() &&
         std::equal(window.begin(), window.end(), names.begin(),
                    [](const SimpleDeclarationSlice& d, std::string_view name) {
                      return d.property == name;
                    });
}

std::optional<std::string> shorthand_declaration_text(std::string_view shorthand,
                                                      std::string_view value, bool important) {
  if (value.ends_with('\\')) return std::nullopt;
  std::string text(shorthand);
  text.append(": ").append(value);
  if (important) text.append(IMPORTANT_SUFFIX);
  text += ';';
  return text;
}

std::optional<SourceReplacement> merged_declaration(std::span<const SimpleDeclarationSlice> window,
                                                    std::string_view shorthand,
                                                    std::string_view value, bool important) {
  std::optional<std::string> text = shorthand_declaration_text(shorthand, value, important);
  if (!text) return std::nullopt;
  return window_replacement(window, std::move(*text));
}

std::string compressed_two_axis_shorthand_value(std::string_view first, std::string_view second) {
  if (first == second) return std::string(first);
  std::string value(first);
  value += ' ';
  value.append(second);
  return value;
}

std::optional<std::string>
logical_family_value(std::span<const SimpleDeclarationSlice> declarations,
                     std::string_view longhand, bool important) {
  const auto declaration =
      std::find_if(declarations.begin(), declarations.end(),
                   [&](const SimpleDeclarationSlice& d) { return d.property == longhand; });
  if (declaration == declarations.end()) return std::nullopt;
  return single_component_value_without_important(declaration->value, important);
}

std::vector<SourceReplacement>
collect_logical_two_axis_replacements(const LexTokenList& tokens,
                                      std::span<const SimpleDeclarationSlice> declarations) {
  std::vector<SourceReplacement> replacements;
  for (std::size_t i = 0; i + 4 <= declarations.size(); ++i) {
    if (auto replacement = four_longhand_replacement(tokens, declarations.subspan(i, 4))) {
      replacements.push_back(std::move(*replacement));
    }
  }
  // The four-longhand results come in window order, so both their starts and
  // their ends ascend: the only one a pair can overlap is the first that ends
  // after the pair starts. Of the pairs kept, also in order, only the last
  // can overlap the next.
  const std::size_t four_count = replacements.size();
  for (std::size_t i = 0; i + 2 <= declarations.size(); ++i) {
    std::optional<SourceReplacement> replacement =
        pair_replacement(tokens, declarations.subspan(i, 2));
    if (!replacement) continue;
    const auto fours = std::span(replacements).first(four_count);
    const auto after =
        std::partition_point(fours.begin(), fours.end(), [&](const SourceReplacement& r) {
          return r.end <= replacement->start;
        });
    const bool overlaps_a_four = after != fours.end() && after->start < replacement->end;
    const bool overlaps_last_pair =
        replacements.size() > four_count && replacements.back().end > replacement->start;
    if (overlaps_a_four || overlaps_last_pair) continue;
    replacements.push_back(std::move(*replacement));
  }
  return replacements;
}

}  // namespace zavel_transform_passes::domains::shorthand_logical
