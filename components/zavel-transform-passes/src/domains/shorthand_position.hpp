// The `background-position` shorthand from its two axis longhands: an x and
// a y declaration next to each other merged into one declaration, keywords
// written as their offsets.
//
// Invariant: pure functions of the declarations and their token list; what
// cannot be read gives no edit. Each axis holds one component of one
// layer: a list of layers, an edge offset ("right 10px") or a keyword of
// the other axis is not read.
#pragma once

#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::shorthand_position {

using helpers::declarations::LexTokenList;
using helpers::declarations::SimpleDeclarationSlice;
using helpers::source_rewrite::SourceReplacement;

/// The axis a background position component belongs to.
enum class BackgroundPositionAxis : uint8_t { X = 0, Y = 1 };

/// One axis of a background position: the offset text ("0", "50%", "100%"
/// for a keyword, else the component as written) and the keyword it came
/// from, lower-cased, if any.
struct BackgroundPositionComponent {
  std::string text;
  std::optional<std::string> keyword;
  bool operator==(const BackgroundPositionComponent&) const = default;
};

/// The component for `keyword` (lower-cased) on `axis`, with its offset
/// text; none when it is no keyword of that axis.
std::optional<BackgroundPositionComponent> background_position_keyword(std::string_view keyword,
                                                                       BackgroundPositionAxis axis);

/// The one component of an axis longhand's value without its important
/// marker (when `important`); none for several components, a comma, a
/// CSS-wide keyword or a keyword of the other axis.
std::optional<BackgroundPositionComponent>
background_position_axis_component(std::string_view value, bool important,
                                   BackgroundPositionAxis axis);

/// The `background-position` value of an x and a y component: the x text
/// alone when y is centred, the y keyword alone for "center" with "top" or
/// "bottom", else both.
std::string compressed_background_position_axis_value(const BackgroundPositionComponent& x,
                                                      const BackgroundPositionComponent& y);

/// background-position-x and background-position-y, in either order,
/// adjacent and uniform in importance, as `background-position`.
std::optional<SourceReplacement>
background_position_axis_replacement_for_declarations(const LexTokenList& tokens,
                                                      std::span<const SimpleDeclarationSlice> run);

/// The edits of every pair of consecutive declarations of `block`, in
/// order; edits of overlapping pairs are all listed (x, y, x gives two), and
/// whoever applies them keeps the first.
std::vector<SourceReplacement>
collect_background_position_axis_replacements(const LexTokenList& tokens,
                                              std::span<const SimpleDeclarationSlice> block);

}  // namespace zavel_transform_passes::domains::shorthand_position
