// Named colours: the colour keywords of CSS and the keywords that spell a
// colour more briefly than any hexadecimal form. The tables are generated at
// build time from upstream data (scripts/gen-color-names, checked against
// data/color-names.txt); this header is how the rest of the code reads them.
//
// Invariants: keywords are lower-case ASCII letters; "transparent",
// "currentcolor" and the system colours are not colour keywords here. The
// tables are constant, so every function may be called from any thread.
#pragma once

#include "zavel-value-lattice/src/color.hpp"

#include <optional>
#include <span>
#include <string_view>

namespace zavel_value_lattice::color_names {

/// One colour keyword with its colour.
struct NamedColor {
  std::string_view name;
  color::SrgbColor color;
};

/// Every colour keyword, "gray" and "grey" spellings alike, sorted by length
/// and then byte for byte.
extern const std::span<const NamedColor> NAMED_COLORS;

/// For each colour that has one, the keyword strictly shorter than the
/// shortest hexadecimal spelling of that colour, sorted by colour (red, then
/// green, then blue); "gray" where "grey" would do as well.
extern const std::span<const NamedColor> SHORTEST_NAMED_COLORS;

/// The colour of the keyword `text`, compared as a whole with ASCII letters
/// folded and without trimming (" red" is no colour). Absent for anything
/// else, "transparent" and "currentcolor" included.
std::optional<color::SrgbColor> parse_basic_named_srgb_color(std::string_view text);

/// The keyword strictly shorter than every hexadecimal spelling of `color`;
/// absent when no keyword is ("aqua" is as long as "#0ff").
std::optional<std::string_view> shortest_named_srgb_color(color::SrgbColor color);

}  // namespace zavel_value_lattice::color_names
