// The text decoration and emphasis shorthands: a `text-decoration` or
// `text-emphasis-position` value written shorter, the four text-decoration
// longhands merged into `text-decoration`, and text-emphasis-style with
// text-emphasis-color merged into `text-emphasis`.
//
// Invariant: pure functions of the declarations and their token list; what
// cannot be read gives no result and the text stays as written. A built
// value lists the line keywords in canonical order and leaves out the
// initial style, colour and thickness.
#pragma once

#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_transform_passes::domains::shorthand_text {

using helpers::declarations::LexTokenList;
using helpers::declarations::SimpleDeclarationSlice;
using helpers::source_rewrite::SourceReplacement;

/// "solid", "double", "dotted", "dashed" or "wavy", exactly.
bool is_text_decoration_style_component(std::string_view text);

/// Whether `text` may be read as a decoration colour: "currentcolor", a hash,
/// an rgb()/hsl() call, or a word of ASCII letters, digits and "-" (so a
/// length passes too), not a CSS-wide keyword; ASCII case-insensitive.
bool is_text_decoration_color_component(std::string_view text);

/// Whether lower-cased `text` is a decoration thickness: "auto",
/// "from-font", or a number with a length unit or "%".
bool is_text_decoration_thickness_component(std::string_view text);

/// "dot", "circle", "double-circle", "triangle" or "sesame", exactly.
bool is_text_emphasis_mark(std::string_view text);

/// The line keywords of `components` in canonical order ("underline",
/// "overline", "line-through"), each once, or "none" when "none" is all
/// there is; none for an empty list or another word (compared exactly).
std::optional<std::string>
canonical_text_decoration_line_value(std::span<const std::string> components);

/// The `text-decoration` value of (line, style, colour, thickness), lower
/// cased, without the initial parts; none when a part does not read.
std::optional<std::string> compressed_text_decoration_components(std::string_view line,
                                                                 std::string_view style,
                                                                 std::string_view colour,
                                                                 std::string_view thickness);

/// One `text-decoration` value (its important marker dropped when
/// `important`) written shorter; none when it has no line keyword, does not
/// read, or is already shortest.
std::optional<std::string> compress_text_decoration_value(std::string_view value, bool important);

/// The line keywords of a text-decoration-line value without its important
/// marker, in canonical order; none when they do not read.
std::optional<std::string> text_decoration_line_without_important(std::string_view value,
                                                                  bool important);

/// The style of a text-emphasis-style value without its important marker:
/// one or two components joined by one space; none otherwise.
std::optional<std::string> text_emphasis_style_without_important(std::string_view value,
                                                                 bool important);

/// The `text-emphasis` value of (style, colour): "filled" left out, the
/// colour lower-cased and left out when it is "currentcolor"; none when the
/// style is not a mark, "open" with a mark, "filled" with a mark or "none".
std::optional<std::string> compressed_text_emphasis_components(std::string_view style,
                                                               std::string_view colour);

/// The `text-emphasis-position` value of (vertical, horizontal): the
/// vertical keyword alone for the initial "right".
std::string compressed_text_emphasis_position(std::string_view vertical,
                                              std::string_view horizontal);

/// One `text-emphasis-position` value of two keywords written shorter;
/// none when it does not read or is already shortest.
std::optional<std::string> compress_text_emphasis_position_value(std::string_view value,
                                                                 bool important);

/// text-decoration-line, -style, -color and -thickness in that order,
/// adjacent and uniform in importance, as `text-decoration`.
std::optional<SourceReplacement>
text_decoration_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                                       std::span<const SimpleDeclarationSlice> run);

/// text-emphasis-style followed by text-emphasis-color, adjacent and uniform
/// in importance, as `text-emphasis`.
std::optional<SourceReplacement>
text_emphasis_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                                     std::span<const SimpleDeclarationSlice> run);

}  // namespace zavel_transform_passes::domains::shorthand_text
