// SCSS colours as the built-ins see them. For now only the test that a text
// is a colour, which type-of asks.
//
// Invariant: colours are read by the value lattice's colour readers; nothing
// here reads colour syntax of its own. Pure functions, any thread.
#pragma once

#include <string_view>

namespace zavel_scss_eval::value_eval::color {

/// True when `text`, as given (not trimmed), is a colour: a hexadecimal
/// colour or colour keyword, or one whole rgb(), rgba(), hsl(), hsla(),
/// hwb(), color(), color-mix(), oklab() or oklch() value the lattice reads.
bool static_scss_value_is_color(std::string_view text);

}  // namespace zavel_scss_eval::value_eval::color
