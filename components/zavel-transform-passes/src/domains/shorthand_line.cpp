/*
 * Turns runs of adjacent line declarations into one shorthand declaration, or gives no result when
 * a condition is not met. A longhand name is first split into its shorthand and slot, its value is
 * reduced to one component, and three filled slots are then written as one line value. The
 * replacement functions add the checks on importance, adjacency and, for `border`, later resets
 * before they build the edit. Whole side declarations take a shorter path, in which their
 * normalised texts are compared instead of being rebuilt. No state is kept between calls.
 */
#include "zavel-transform-passes/src/domains/shorthand_line.hpp"

#include "zavel-syntax/src/keyword.hpp"
#include "zavel-transform-passes/src/domains/shorthand_logical.hpp"
#include "zavel-transform-passes/src/helpers/ascii.hpp"
#include "zavel-transform-passes/src/helpers/collections.hpp"
#include "zavel-value-lattice/src/functions.hpp"

#include <algorithm>
#include <array>
#include <vector>

namespace zavel_transform_passes::domains::shorthand_line {
namespace {

using helpers::collections::is_one_of;

using helpers::declarations::declaration_ranges_are_adjacent;
using shorthand_logical::importance_is_uniform;
using shorthand_logical::merged_declaration;
using zavel_value_lattice::functions::split_top_level_whitespace_value_components;

using Components = std::vector<std::string>;

// Each line shorthand has the longhands "<shorthand>-width", "-style" and
// "-color".
constexpr std::array<std::string_view, 12> LINE_SHORTHANDS{"border",
                                                           "outline",
                                                           "border-top",
                                                           "border-right",
                                                           "border-bottom",
                                                           "border-left",
                                                           "border-block",
                                                           "border-inline",
                                                           "border-block-start",
                                                           "border-block-end",
                                                           "border-inline-start",
                                                           "border-inline-end"};

// The line longhands whose value may list one value per side.
constexpr std::array<std::string_view, 3> PER_SIDE_LINES{"border", "border-block", "border-inline"};

// Indexed by slot: the order must match LineComponentSlot and LINE_DEFAULTS, because an index into
// this array is cast straight to the enum.
constexpr std::array<std::string_view, 3> SLOT_SUFFIXES{"-width", "-style", "-color"};

// Kept in lower case, since a style is looked up here only after `written_component` has lowered
// it.
constexpr std::array<std::string_view, 10> LINE_STYLES{
    "none", "hidden", "dotted", "dashed", "solid", "double", "groove", "ridge", "inset", "outset"};

// Indexed by slot, and in lower case so that `currentColor` matches once it has been lowered.
constexpr std::array<std::string_view, 3> LINE_DEFAULTS{"medium", "none", "currentcolor"};

struct LogicalAxis {
  std::string_view start;
  std::string_view end;
  std::string_view shorthand;
};

// A pair with two physical sides has no row here, so it never forms an axis.
constexpr std::array<LogicalAxis, 2> LOGICAL_AXES{{
    {"border-block-start", "border-block-end", "border-block"},
    {"border-inline-start", "border-inline-end", "border-inline"},
}};

constexpr std::array<std::string_view, 4> BORDER_SIDES{"border-top", "border-right",
                                                       "border-bottom", "border-left"};

// `component` lower-cased, unless it holds a function call: the arguments of
// var() and env() name case-sensitive custom properties.
std::string written_component(std::string_view component) {
  if (component.find('(') != std::string_view::npos) return std::string(component);
  return std::string(zavel_syntax::keyword::AsciiLowerCased(component).view());
}

// The line values of one window of line longhands, by slot, with the
// shorthand they all belong to; none when a name is not a line longhand,
// the shorthands differ, a slot is filled twice or a value does not read.
std::optional<LineSideValue> side_value_of(std::span<const SimpleDeclarationSlice> run,
                                           bool use_run_importance) {
  // Exactly three declarations, together with the rejection of a repeated slot below, mean that
  // all three slots are filled once the loop ends. The dereferences of `slots` after it depend on
  // this.
  if (run.size() != 3) return std::nullopt;
  std::array<std::optional<std::string>, 3> slots;
  std::string_view shorthand;
  for (const SimpleDeclarationSlice& declaration : run) {
    const std::optional<LineShorthandComponent> component =
        line_shorthand_component_for_property(declaration.property);
    // `shorthand` is empty only for the first declaration; from then on each name must agree with
    // it, so `border-top-width` followed by `border-left-style` ends the read.
    if (!component || (!shorthand.empty() && component->shorthand != shorthand)) {
      return std::nullopt;
    }
    shorthand = component->shorthand;
    std::optional<std::string>& slot = slots[static_cast<std::size_t>(component->slot)];
    if (slot) return std::nullopt;
    // The caller that passes true has already required uniform importance, so the first flag
    // stands for the whole run. The others let each declaration use its own flag.
    const bool important = use_run_importance ? run.front().important : declaration.important;
    slot =
        line_component_value_without_important(declaration.property, declaration.value, important);
    if (!slot) return std::nullopt;
  }
  std::optional<std::string> value =
      compressed_line_shorthand_value(*slots[0], *slots[1], *slots[2]);
  if (!value) return std::nullopt;
  return LineSideValue{.shorthand = shorthand, .value = std::move(*value)};
}

}  // namespace

// Splits the name at its suffix: `border-top-color` ends in slot 2's suffix and leaves
// `border-top`, which is in the list. The comparison is case-sensitive.
std::optional<LineShorthandComponent>
line_shorthand_component_for_property(std::string_view property) {
  for (std::size_t slot = 0; slot < SLOT_SUFFIXES.size(); ++slot) {
    if (!property.ends_with(SLOT_SUFFIXES[slot])) continue;
    const std::string_view prefix =
        property.substr(0, property.size() - SLOT_SUFFIXES[slot].size());
    const auto shorthand = std::find(LINE_SHORTHANDS.begin(), LINE_SHORTHANDS.end(), prefix);
    // No name can end in two of the suffixes, so an unknown prefix such as `column-rule` settles
    // the answer without trying the other slots.
    if (shorthand == LINE_SHORTHANDS.end()) return std::nullopt;
    // The view returned points into LINE_SHORTHANDS and not into `property`, so it stays valid
    // after the declaration's text is gone.
    return LineShorthandComponent{.shorthand = *shorthand,
                                  .slot = static_cast<LineComponentSlot>(slot)};
  }
  return std::nullopt;
}

std::optional<std::string> line_component_value_without_important(std::string_view property,
                                                                  std::string_view value,
                                                                  bool important) {
  std::optional<Components> components = split_top_level_whitespace_value_components(value);
  if (!components) return std::nullopt;
  // The marker has to go before the components are counted, or a single important value would be
  // taken for a list.
  shorthand_logical::strip_important_marker(*components, important);
  if (components->empty()) return std::nullopt;
  if (components->size() == 1) return std::move(components->front());
  const std::optional<LineShorthandComponent> line =
      line_shorthand_component_for_property(property);
  // Several components are accepted only where they can mean one value per side: `border-style:
  // solid solid` gives `solid`, while two components on `border-top-style` give none.
  if (!line || !is_one_of(line->shorthand, PER_SIDE_LINES)) return std::nullopt;
  // The comparison is made before any lower-casing, so `Solid solid` counts as two different
  // values.
  const bool all_equal =
      std::all_of(components->begin(), components->end(),
                  [&](const std::string& component) { return component == components->front(); });
  if (!all_equal) return std::nullopt;
  return std::move(components->front());
}

std::optional<std::string> compressed_line_shorthand_value(std::string_view width,
                                                           std::string_view style,
                                                           std::string_view colour) {
  const std::array<std::string, 3> parts{written_component(width), written_component(style),
                                         written_component(colour)};
  // An outline's `auto`, a CSS-wide keyword or a `var()` in the style slot stops the merge here.
  if (!is_one_of(parts[1], LINE_STYLES)) return std::nullopt;
  Components written;
  for (std::size_t slot = 0; slot < parts.size(); ++slot) {
    // A part left out of a line shorthand takes its initial value, so dropping it changes nothing:
    // `medium`, `solid`, `RED` becomes `solid red`, and `1px`, `none`, `currentColor` becomes
    // `1px`.
    if (parts[slot] != LINE_DEFAULTS[slot]) written.push_back(parts[slot]);
  }
  // A declaration needs some value, and `none` sets the style to its initial value while leaving
  // the other two parts initial as well.
  if (written.empty()) return std::string("none");
  return helpers::collections::join_with_spaces(written);
}

std::optional<std::string>
normalized_declaration_value_without_important(const SimpleDeclarationSlice& declaration) {
  return shorthand_logical::joined_components_without_important(declaration.value,
                                                                declaration.important);
}

std::optional<std::string_view> logical_line_axis_shorthand_for_sides(std::string_view first,
                                                                      std::string_view second) {
  for (const LogicalAxis& axis : LOGICAL_AXES) {
    // Either order will do because both sides end up with the same value. One side given twice
    // matches neither test.
    if ((first == axis.start && second == axis.end) ||
        (first == axis.end && second == axis.start)) {
      return axis.shorthand;
    }
  }
  return std::nullopt;
}

// Importance is not checked here, so each value is stripped according to its own declaration's
// flag.
std::optional<LineSideValue>
logical_line_side_shorthand_value_for_declarations(std::span<const SimpleDeclarationSlice> run) {
  return side_value_of(run, false);
}

std::optional<SourceReplacement>
line_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                            const shorthand_resets::ShorthandBlock& block,
                                            std::span<const SimpleDeclarationSlice> run) {
  // The merged declaration carries a single importance flag, so a mixed run cannot be expressed by
  // it.
  if (run.size() != 3 || !importance_is_uniform(run)) return std::nullopt;
  // The names decide nearly every run before any token is looked at.
  std::optional<LineSideValue> side = side_value_of(run, true);
  if (!side || !declaration_ranges_are_adjacent(tokens, run)) return std::nullopt;
  // Only `border` resets border-image; for the outline, a side or an axis `block` is not
  // consulted.
  if (side->shorthand == "border" && !block.resets_are_redeclared_later("border", run)) {
    return std::nullopt;
  }
  return merged_declaration(run, side->shorthand, side->value, run.front().important);
}

std::optional<SourceReplacement>
border_side_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                                   const shorthand_resets::ShorthandBlock& block,
                                                   std::span<const SimpleDeclarationSlice> run) {
  if (!shorthand_logical::window_names_are(run, BORDER_SIDES) || !importance_is_uniform(run) ||
      !declaration_ranges_are_adjacent(tokens, run) ||
      !block.resets_are_redeclared_later("border", run)) {
    return std::nullopt;
  }
  std::optional<std::string> common;
  for (const SimpleDeclarationSlice& declaration : run) {
    std::optional<std::string> value = normalized_declaration_value_without_important(declaration);
    // Each value is compared with the one before it, so four passes mean that all four agree. The
    // comparison keeps case: `1px Solid red` and `1px solid red` differ and give no edit.
    if (!value || (common && *value != *common)) return std::nullopt;
    common = std::move(value);
  }
  // Dereferencing `common` relies on the loop having run at least once, which is why the name
  // check must come first and turn away an empty run.
  return merged_declaration(run, "border", *common, run.front().important);
}

std::optional<SourceReplacement> logical_line_axis_shorthand_replacement_for_declarations(
    const LexTokenList& tokens, std::span<const SimpleDeclarationSlice> run) {
  if (run.size() != 2 || !importance_is_uniform(run)) return std::nullopt;
  const std::optional<std::string_view> axis =
      logical_line_axis_shorthand_for_sides(run[0].property, run[1].property);
  if (!axis || !declaration_ranges_are_adjacent(tokens, run)) return std::nullopt;
  const std::optional<std::string> first = normalized_declaration_value_without_important(run[0]);
  const std::optional<std::string> second = normalized_declaration_value_without_important(run[1]);
  // The texts are compared as written apart from the spacing between components, so `solid 1px`
  // and `1px solid` are not merged although they mean the same line.
  if (!first || !second || *first != *second) return std::nullopt;
  return merged_declaration(run, *axis, *first, run.front().important);
}

std::optional<SourceReplacement> logical_line_axis_shorthand_replacement_for_longhand_declarations(
    const LexTokenList& tokens, std::span<const SimpleDeclarationSlice> run) {
  if (run.size() != 6 || !importance_is_uniform(run)) return std::nullopt;
  // The first three declarations must belong to one side and the last three to the other.
  // Longhands may be in any order within each half, but a run that alternates between start and
  // end is refused.
  const std::optional<LineSideValue> first = side_value_of(run.first(3), false);
  if (!first) return std::nullopt;
  const std::optional<LineSideValue> second = side_value_of(run.subspan(3), false);
  // These are built values, already lowered and without initial parts, so `medium`, `solid`, `RED`
  // on one side equals `medium`, `SOLID`, `red` on the other: both are `solid red`.
  if (!second || first->value != second->value) return std::nullopt;
  // This also rejects two halves that name the same side, or sides of different axes. The result
  // is never `border`, so no check for a later border-image is needed.
  const std::optional<std::string_view> axis =
      logical_line_axis_shorthand_for_sides(first->shorthand, second->shorthand);
  if (!axis || !declaration_ranges_are_adjacent(tokens, run)) return std::nullopt;
  return merged_declaration(run, *axis, first->value, run.front().important);
}

}  // namespace zavel_transform_passes::domains::shorthand_line
