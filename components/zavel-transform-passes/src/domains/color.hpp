// Colour compression over a style text: hexadecimal colours in declaration
// values take their shortest spelling, the colours of colour-bearing
// declarations (functions, names, "transparent", "currentcolor") take their
// shortest or canonical text, gradients drop arguments that restate a
// default, and an exact repeat of a colour declaration right after it goes.
// Also the list of colour-bearing properties the colour lowerings share.
//
// Invariants: every rewrite keeps what the text denotes; what cannot be read
// statically stays as written. Hash tokens of selectors, nested rules
// included, are never touched. Colours are read and written by the value
// lattice's colour model; nothing here models colours again. Pure apart from
// the calling thread's lex cache.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zavel_value_lattice::functions {
class StaticFunctionTable;
}

namespace zavel_transform_passes::domains::color {

using helpers::source_rewrite::RewriteResult;
using zavel_value_lattice::functions::StaticFunctionTable;

/// The colour compression pass over `text` lexed in `dialect`: the new text
/// and the number of tokens, declarations and duplicates changed (a copy of
/// the text and 0 when nothing changes). Never fails. Lexes through the
/// calling thread's lex cache.
RewriteResult compress_css_colors_with_lexer(std::string_view text,
                                             zavel_syntax::StyleDialect dialect);

/// The spelling colour compression gives the hash token at `index` of
/// `tokens` in a declaration value, whatever the property: its shortest
/// hexadecimal text, or a name where that is shorter and would not run into
/// the token right before it ("solid#f00" stays). None keeps it as written,
/// and for a token that is no hash or no colour.
std::optional<std::string> shortest_hex_color_token(const runtime::lex_cache::LexTokenList& tokens,
                                                    std::size_t index);

/// Whether `property` (as collected: lower-case, custom properties as
/// written) takes colours in its value. Compared byte for byte; every custom
/// property is false.
bool is_static_color_reference_property(std::string_view property);

/// The colour-bearing properties, sorted. A static table.
std::span<const std::string_view> static_color_reference_properties();

/// The shortest text of a whole colour value (hexadecimal, named,
/// "transparent", rgb(), hsl() or hwb()), when it is shorter than the
/// trimmed value or as long but spelled differently (#FFF gives #fff); none
/// otherwise, and for an rgb() whose channel engines round apart
/// (`has_rgb_channel_rounded_apart`), whose text alone keeps each engine's
/// colour.
std::optional<std::string> compress_static_color_value(std::string_view value);

/// rgb(), rgba(), hsl(), hsla() and hwb(), each served by
/// `compress_static_color_value`. Lives as long as the program.
const StaticFunctionTable& static_color_compression_function_table();

/// The six gradient functions, each served by its handler below. Lives as
/// long as the program.
const StaticFunctionTable& static_default_gradient_function_table();

// ---- Gradients -------------------------------------------------------------
// Each takes the whole text of one call (name through the closing ")") and
// returns a strictly shorter call, spelled with the lower-case function name
// and its arguments joined by "," with no space, or none.

/// "to left" and "to right" as angles; a first argument naming the default
/// downward direction dropped when two stops remain; an upward gradient of
/// plain colour stops without positions written downwards with its colours
/// reversed.
std::optional<std::string> compress_static_default_gradient_direction(std::string_view call,
                                                                      std::string_view name);

/// "at center" and its spellings with the default shape and size dropped;
/// "circle at center" written "circle". Needs two stops after the descriptor.
std::optional<std::string>
compress_static_default_radial_gradient_descriptor(std::string_view call, std::string_view name);

/// A starting angle of zero ("from 0", "from 0deg", "from -0deg",
/// "from 0turn") dropped. Needs two stops after the descriptor.
std::optional<std::string> compress_static_default_conic_gradient_descriptor(std::string_view call,
                                                                             std::string_view name);

std::optional<std::string> compress_static_default_linear_gradient_direction(std::string_view call);
std::optional<std::string>
compress_static_default_repeating_linear_gradient_direction(std::string_view call);
std::optional<std::string> compress_static_default_radial_gradient_shape(std::string_view call);
std::optional<std::string>
compress_static_default_repeating_radial_gradient_shape(std::string_view call);
std::optional<std::string> compress_static_default_conic_gradient_angle(std::string_view call);
std::optional<std::string>
compress_static_default_repeating_conic_gradient_angle(std::string_view call);

/// One colour stop of a linear gradient whose colour is a plain hexadecimal
/// ("#rgb", "#rrggbb") or named colour.
struct StaticLinearGradientColorStop {
  std::string color{};     // the first component as written
  std::string position{};  // the rest of the trimmed stop, leading white space kept; may be empty
  bool operator==(const StaticLinearGradientColorStop&) const = default;
};

/// `stop` read as a plain colour and an optional position; none when its
/// first top-level component is no plain colour or its brackets do not
/// balance.
std::optional<StaticLinearGradientColorStop>
parse_static_linear_gradient_color_stop(std::string_view stop);

}  // namespace zavel_transform_passes::domains::color
