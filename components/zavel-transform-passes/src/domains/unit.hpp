// Unit normalisation: numbers with units and a few whole values written
// shorter ("margin:0px" becomes "margin:0", "500ms" ".5s", "opacity:50%"
// ".5"), and a declaration that has become a copy of the one just before it
// dropped. Also the position, shadow, ratio and size value rules it applies.
//
// Invariant: only declaration values are touched, never preludes,
// selectors or custom properties' values; a zero keeps its unit inside any
// function call (a unitless zero is a number to calc() and its kin) and
// wherever its property is not known to take a unitless zero. Pure; tokens
// come from the calling thread's lex cache. Any thread.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"
#include "zavel-transform-passes/src/pass/tokens.hpp"

#include <optional>
#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::unit {

using helpers::source_rewrite::RewriteResult;

/// `text` with its units normalised in three steps, each over the previous
/// step's text: single number tokens of declarations (zero lengths and
/// percentages, times, opacity percentages, unit case), whole values of the
/// transform, filter, shadow, ratio, position and size properties, and the
/// removal of a declaration equal to the one right before it (white space
/// only between them, neither important, a property where a repeat is
/// known to be a no-op). The count adds the tokens changed, the values
/// rewritten and the declarations removed.
RewriteResult normalize_css_units_with_lexer(std::string_view text,
                                             zavel_syntax::StyleDialect dialect);

/// The text the token step of `normalize_css_units_with_lexer` gives a
/// percentage or dimension token of kind `kind` and text `token` in the
/// value of `property` (lower case, no custom property), inside parentheses
/// or not, `following` being the text of the token after it: a zero length
/// or percentage without its unit where the property takes that, a time in
/// its shorter unit, an opacity percentage as a number, a known unit in
/// lower case. None keeps the token as written, as it does where the new
/// text would run into the token after it ("0px.5px").
std::optional<std::string> normalized_unit_token(zavel_syntax::SyntaxKind kind,
                                                 std::string_view token, std::string_view following,
                                                 std::string_view property, bool in_parentheses);

/// The value of `declaration` (a declaration of `tokens`, its property
/// `property` lower-cased) as number compression, the token step of this
/// pass, the hexadecimal colours of colour compression
/// (`color::shortest_hex_color_token`) and white-space stripping will write
/// it, "!important" included: for
/// the passes that compare values and run before those three, so that
/// "0.5em" and ".5em", "0em" and "0" in a margin, or "translate(0, 0)" and
/// "translate(0,0)" are one value in this run and not only in the next.
std::string
respelt_declaration_value(const runtime::lex_cache::LexTokenList& tokens,
                          const helpers::declarations::SimpleDeclarationTokens& declaration,
                          std::string_view property);

/// "0", or a zero with a length unit; "0.0", "00" and "0%" are not.
bool is_zero_shadow_length_component(std::string_view text);

/// "left" is "0", "right" "100%", "center" "50%", "top" and "bottom" stay
/// (lower case); anything else none.
std::optional<std::string> normalize_single_position_keyword(std::string_view keyword);

/// Two position keywords on different axes as the shortest position meaning
/// the same ("center top" is "top", "left center" is "0"); none otherwise.
std::optional<std::string> normalize_position_keyword_pair(std::string_view first,
                                                           std::string_view second);

/// "0", "0%", "50%" and "100%" on the horizontal axis, "50%" on the vertical
/// one, as the percentage they mean; none otherwise. A zero is "0", the
/// spelling the pass gives a zero percentage of a position, so that its
/// result is not shortened again by a second run.
std::optional<std::string> normalize_background_position_numeric_axis(std::string_view component,
                                                                      bool horizontal);

/// The white-space components of `value` joined with one space, or `value`
/// when it does not split.
std::string normalize_ascii_position_value(std::string_view value);

/// A whole number above 0 in its shortest form; none otherwise.
std::optional<std::string> normalize_ratio_number(std::string_view text);

/// A finite number of seconds or milliseconds in its shortest form.
std::string format_css_time_number(double value);

/// The whole-value rules, each given the trimmed value ("!important"
/// included) and giving the new value, or none when it does not apply or
/// saves nothing. `box_shadow` tells "box-shadow" (which has a spread) from
/// "text-shadow".
std::optional<std::string> normalize_shadow_value(std::string_view value, bool box_shadow);
std::optional<std::string> normalize_aspect_ratio_value(std::string_view value);
std::optional<std::string> normalize_background_position_value(std::string_view value);
std::optional<std::string> normalize_origin_value(std::string_view value);
std::optional<std::string> normalize_mask_position_axis_value(std::string_view value);
std::optional<std::string> normalize_background_size_value(std::string_view value);

}  // namespace zavel_transform_passes::domains::unit
