/*
 * Turns a neighbouring background-position-x and background-position-y pair into one
 * `background-position` edit. The pair is sorted into x and y first, whichever was written first;
 * each value is then read into an offset text plus the keyword it came from, and the two are
 * joined with redundant parts left out. Keeping the keyword beside the offset matters, because
 * "center" with "top" can be written as one word while the offsets alone can't tell that case. A
 * value that fails at any step ends the merge without an edit.
 */
#include "zavel-transform-passes/src/domains/shorthand_position.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-transform-passes/src/domains/shorthand_logical.hpp"
#include "zavel-value-lattice/src/functions.hpp"

#include <algorithm>
#include <array>

namespace zavel_transform_passes::domains::shorthand_position {
namespace {

// One row of the keyword table; "center" needs a row per axis, since a look-up matches the axis
// and the word together.
struct PositionKeyword {
  BackgroundPositionAxis axis;
  std::string_view keyword;
  std::string_view text;
};

constexpr std::array<PositionKeyword, 6> POSITION_KEYWORDS{{
    {BackgroundPositionAxis::X, "left", "0"},
    {BackgroundPositionAxis::X, "center", "50%"},
    {BackgroundPositionAxis::X, "right", "100%"},
    {BackgroundPositionAxis::Y, "top", "0"},
    {BackgroundPositionAxis::Y, "center", "50%"},
    {BackgroundPositionAxis::Y, "bottom", "100%"},
}};

constexpr std::array<std::string_view, 5> CSS_WIDE_KEYWORDS{"unset", "revert", "inherit", "initial",
                                                            "revert-layer"};

}  // namespace

std::optional<BackgroundPositionComponent>
background_position_keyword(std::string_view keyword, BackgroundPositionAxis axis) {
  // The comparison is exact, so an upper-case keyword finds no row; the caller in this file
  // lower-cases first.
  for (const PositionKeyword& row : POSITION_KEYWORDS) {
    if (row.axis == axis && row.keyword == keyword) {
      return BackgroundPositionComponent{.text = std::string(row.text),
                                         .keyword = std::string(row.keyword)};
    }
  }
  return std::nullopt;
}

std::optional<BackgroundPositionComponent>
background_position_axis_component(std::string_view value, bool important,
                                   BackgroundPositionAxis axis) {
  std::optional<std::vector<std::string>> components =
      zavel_value_lattice::functions::split_top_level_whitespace_value_components(value);
  if (!components) return std::nullopt;
  shorthand_logical::strip_important_marker(*components, important);
  if (components->size() != 1) return std::nullopt;
  const std::string& component = components->front();
  // A layer list written without spaces, such as "0,10px", is still one component and passes the
  // size test, so the comma is looked for separately. A function with a comma in its arguments is
  // refused as well.
  if (component.find(',') != std::string::npos) return std::nullopt;
  const std::string word(zavel_syntax::keyword::AsciiLowerCased(component).view());
  // A CSS-wide keyword has to be the whole value of a property; beside a second offset in the
  // shorthand it would make the declaration invalid.
  if (std::find(CSS_WIDE_KEYWORDS.begin(), CSS_WIDE_KEYWORDS.end(), word) !=
      CSS_WIDE_KEYWORDS.end()) {
    return std::nullopt;
  }
  if (std::optional<BackgroundPositionComponent> keyword =
          background_position_keyword(word, axis)) {
    return keyword;
  }
  const BackgroundPositionAxis other =
      axis == BackgroundPositionAxis::X ? BackgroundPositionAxis::Y : BackgroundPositionAxis::X;
  // "top" as an x value would otherwise fall through and be kept as if it were an offset. "center"
  // never gets this far, because it matched on its own axis above.
  if (background_position_keyword(word, other)) return std::nullopt;
  // The component keeps its written case; the lower-cased word serves for comparing only.
  return BackgroundPositionComponent{.text = component, .keyword = std::nullopt};
}

std::string compressed_background_position_axis_value(const BackgroundPositionComponent& x,
                                                      const BackgroundPositionComponent& y) {
  // A missing second value means centred, so "10px 50%" becomes "10px". Comparing the text covers
  // both the keyword "center" and a literal "50%".
  if (y.text == "50%") return x.text;
  // A lone "top" or "bottom" implies a centred x, so "center" with "top" gives "top" instead of
  // "50% 0". A literal "50%" for x carries no keyword and takes the general form below.
  if (x.keyword == "center" && (y.keyword == "top" || y.keyword == "bottom")) return *y.keyword;
  return x.text + ' ' + y.text;
}

std::optional<SourceReplacement>
background_position_axis_replacement_for_declarations(const LexTokenList& tokens,
                                                      std::span<const SimpleDeclarationSlice> run) {
  if (run.size() != 2 || !shorthand_logical::importance_is_uniform(run)) return std::nullopt;
  const bool x_first =
      run[0].property == "background-position-x" && run[1].property == "background-position-y";
  const bool y_first =
      run[0].property == "background-position-y" && run[1].property == "background-position-x";
  if ((!x_first && !y_first) ||
      !helpers::declarations::declaration_ranges_are_adjacent(tokens, run)) {
    return std::nullopt;
  }
  const bool important = run.front().important;
  // The shorthand lists x before y, so a pair declared y first is swapped here.
  const SimpleDeclarationSlice& x_declaration = x_first ? run[0] : run[1];
  const SimpleDeclarationSlice& y_declaration = x_first ? run[1] : run[0];
  const std::optional<BackgroundPositionComponent> x =
      background_position_axis_component(x_declaration.value, important, BackgroundPositionAxis::X);
  const std::optional<BackgroundPositionComponent> y =
      background_position_axis_component(y_declaration.value, important, BackgroundPositionAxis::Y);
  if (!x || !y) return std::nullopt;
  return shorthand_logical::merged_declaration(
      run, "background-position", compressed_background_position_axis_value(*x, *y), important);
}

std::vector<SourceReplacement>
collect_background_position_axis_replacements(const LexTokenList& tokens,
                                              std::span<const SimpleDeclarationSlice> block) {
  std::vector<SourceReplacement> replacements;
  // Adding to `i` rather than subtracting from the size keeps the unsigned arithmetic from
  // wrapping for a block of fewer than two declarations.
  for (std::size_t i = 0; i + 2 <= block.size(); ++i) {
    if (std::optional<SourceReplacement> replacement =
            background_position_axis_replacement_for_declarations(tokens, block.subspan(i, 2))) {
      replacements.push_back(std::move(*replacement));
    }
  }
  return replacements;
}

}  // namespace zavel_transform_passes::domains::shorthand_position
