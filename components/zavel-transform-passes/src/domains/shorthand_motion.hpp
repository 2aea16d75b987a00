// Animation and transition shorthands: the eight animation and the four
// transition longhands of a window merged into one declaration, and the
// layers of an existing `animation` or `transition` value shortened by
// dropping what equals the initial values.
//
// Invariant: pure functions of the declarations and their token list;
// keywords compare ASCII case-insensitively; what cannot be read gives no
// result and the text stays as written.
#pragma once

#include "zavel-transform-passes/src/domains/shorthand_resets.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace zavel_transform_passes::domains::shorthand_motion {

using helpers::declarations::LexTokenList;
using helpers::declarations::SimpleDeclarationSlice;
using helpers::source_rewrite::SourceReplacement;

/// A time read from one component: the number as written and the unit as
/// written ("s" or "ms", any case); views into the component.
struct CssTimeParts {
  std::string_view number;
  std::string_view unit;
  bool operator==(const CssTimeParts&) const = default;
};

/// The time parts of `component`; none unless it is a number directly
/// followed by "s" or "ms".
std::optional<CssTimeParts> css_time_value_parts(std::string_view component);

/// Whether (duration, timing function, delay, iteration count, direction,
/// fill mode, play state) are all initial: zero times, "ease", exactly "1",
/// "normal", "none" and "running". Expects seven components.
bool animation_tail_is_default(std::span<const std::string> components);

/// One animation layer of eight components shortened to its name, when the
/// seven others are initial (before or after it); none otherwise.
std::optional<std::string> compress_single_animation_value(std::string_view layer);

/// One transition layer (property, duration, timing function, delay)
/// without the initial timing function and zero times; none unless both
/// times read. "all" is written in lower case.
std::optional<std::string> compress_single_transition_value(std::string_view layer);

/// A whole `animation` value, layer by layer, joined by ","; none when a
/// layer cannot be shortened or no layer changes.
std::optional<std::string> compress_animation_value(std::string_view value);

/// The same for a `transition` value.
std::optional<std::string> compress_transition_value(std::string_view value);

/// The one value of a motion longhand without its important marker; none
/// when it is not one component or holds a list of layers, which a merged
/// shorthand could not keep apart.
std::optional<std::string>
single_motion_longhand_value_without_important(const SimpleDeclarationSlice& declaration);

/// `animation` from the eight animation longhands in canonical order
/// (`window_length` must be 8): adjacent, uniform in importance, one value
/// each, and a name that the shorthand cannot mistake for another longhand's
/// keyword. `animation` also resets the timeline, range and trigger, so
/// `block` must declare each of them again after the window.
std::optional<SourceReplacement> animation_shorthand_replacement_for_declarations(
    const LexTokenList& tokens, const shorthand_resets::ShorthandBlock& block,
    std::span<const SimpleDeclarationSlice> window, std::size_t window_length);

/// `transition` from the four transition longhands in canonical order
/// (`window_length` must be 4), under the same conditions; `transition`
/// also resets transition-behavior.
std::optional<SourceReplacement> transition_shorthand_replacement_for_declarations(
    const LexTokenList& tokens, const shorthand_resets::ShorthandBlock& block,
    std::span<const SimpleDeclarationSlice> window, std::size_t window_length);

}  // namespace zavel_transform_passes::domains::shorthand_motion
