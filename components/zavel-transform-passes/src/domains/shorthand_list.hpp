// The `list-style` shorthand: one value written shorter, and the type,
// position and image longhands merged into it.
//
// Invariant: pure functions of the declarations and their token list; what
// cannot be read gives no result and the text stays as written. A built
// value leaves out the initial type ("disc"), position ("outside") and image
// ("none"), and writes "none" twice where it sets both the type and the
// image.
#pragma once

#include "zavel-transform-passes/src/helpers/declarations.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include <optional>
#include <span>
#include <string>
#include <string_view>

namespace zavel_transform_passes::domains::shorthand_list {

using helpers::declarations::LexTokenList;
using helpers::declarations::SimpleDeclarationSlice;
using helpers::source_rewrite::SourceReplacement;

/// "disc", "circle", "square", "decimal", "decimal-leading-zero",
/// "lower-roman", "upper-roman", "lower-alpha", "upper-alpha" or "none",
/// exactly (other counter styles are not read).
bool is_list_style_type(std::string_view text);

/// The `list-style` value of (type, position, image); none unless the type
/// (lower-cased) is a list-style type, the position "inside" or "outside"
/// and the image "none" or a url() call.
std::optional<std::string> compressed_list_style_components(std::string_view type,
                                                            std::string_view position,
                                                            std::string_view image);

/// One `list-style` value, without its important marker, written shorter;
/// none when it does not read or is already shortest.
std::optional<std::string> compress_list_style_value(std::string_view value);

/// list-style-type, list-style-position and list-style-image in that order,
/// adjacent and none of them important, as `list-style`.
std::optional<SourceReplacement>
list_style_shorthand_replacement_for_declarations(const LexTokenList& tokens,
                                                  std::span<const SimpleDeclarationSlice> run);

}  // namespace zavel_transform_passes::domains::shorthand_list
