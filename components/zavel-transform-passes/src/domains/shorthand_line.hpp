// The shorthands whose values are lines (a width, a style and a colour): the
// three longhands of one line written as its shorthand (border, outline, the
// four physical and four logical sides, the two logical axes), the four
// physical sides with one value as `border`, and the two logical sides of
// one axis as `border-block` or `border-inline`, from the sides or from
// their six longhands.
//
// Invariant: pure functions of the declarations and their token list; a run
// that cannot be read gives no edit. A built value is written in lower case
// except inside a function call, which keeps its case (a custom property
// name in `var()` is case-sensitive), and leaves out the initial width,
// style and colour.
#pragma once

#include "zavel-transform-passes/src/domains/shorthand_resets.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::shorthand_line {

using helpers::declarations::LexTokenList;
using helpers::declarations::SimpleDeclarationSlice;
using helpers::source_rewrite::SourceReplacement;

/// Which part of a line a longhand sets.
enum class LineComponentSlot : uint8_t { Width = 0, Style = 1, Color = 2 };

/// The line shorthand a longhand belongs to and the part it sets.
struct LineShorthandComponent {
  std::string_view shorthand;  // static storage
  LineComponentSlot slot = LineComponentSlot::Width;
  bool operator==(const LineShorthandComponent&) const = default;
};

/// The line shorthand and slot of `property` ("border-top-color" gives
/// "border-top" and the colour); none for a name outside the twelve lines.
std::optional<LineShorthandComponent>
line_shorthand_component_for_property(std::string_view property);

/// The one value of a line longhand without its important marker (when
/// `important`); for border-width, -style, -color and their block and inline
/// forms also a list of byte-equal values, as its first. None otherwise.
std::optional<std::string> line_component_value_without_important(std::string_view property,
                                                                  std::string_view value,
                                                                  bool important);

/// The line value of (width, style, colour) without the initial parts
/// ("medium", "none", "currentcolor"), "none" when all are initial; none
/// when the style is not a line style ("auto" included).
std::optional<std::string> compressed_line_shorthand_value(std::string_view width,
                                                           std::string_view style,
                                                           std::string_view colour);

/// The value of a shorthand declaration without its important marker, its
/// top-level components joined by one space (the spacing inside a string or
/// call kept); none when it does not split or nothing is left.
std::optional<std::string>
normalized_declaration_value_without_important(const SimpleDeclarationSlice& declaration);

/// "border-block" for the block-start and block-end sides, "border-inline"
/// for the inline ones, in either order; none for any other pair.
std::optional<std::string_view> logical_line_axis_shorthand_for_sides(std::string_view first,
                                                                      std::string_view second);

/// A side shorthand and its built value.
struct LineSideValue {
  std::string_view shorthand;  // static storage
  std::string value;
  bool operator==(const LineSideValue&) const = default;
};

/// The line shorthand that three declarations set together (each slot once,
/// in any order) and its built value; adjacency and importance are left to
/// the caller.
std::optional<LineSideValue>
logical_line_side_shorthand_value_for_declarations(std::span<const SimpleDeclarationSlice> run);

/// The width, style and colour longhands of one line, in any order, adjacent
/// and uniform in importance, as its shorthand. `border` also resets
/// border-image, so a run merged into it needs border-image declared again
/// later in `block`.
std::optional<SourceReplacement>
line_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                            const shorthand_resets::ShorthandBlock& block,
                                            std::span<const SimpleDeclarationSlice> run);

/// border-top, border-right, border-bottom and border-left in that order with
/// one value, as `border`, under the same border-image rule.
std::optional<SourceReplacement>
border_side_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                                   const shorthand_resets::ShorthandBlock& block,
                                                   std::span<const SimpleDeclarationSlice> run);

/// The start and end sides of one logical axis with one value, as the axis
/// shorthand.
std::optional<SourceReplacement> logical_line_axis_shorthand_replacement_for_declarations(
    const LexTokenList& tokens, std::span<const SimpleDeclarationSlice> run);

/// The six longhands of the two logical sides of one axis, three for each
/// side, with one built value, as the axis shorthand.
std::optional<SourceReplacement> logical_line_axis_shorthand_replacement_for_longhand_declarations(
    const LexTokenList& tokens, std::span<const SimpleDeclarationSlice> run);

}  // namespace zavel_transform_passes::domains::shorthand_line
