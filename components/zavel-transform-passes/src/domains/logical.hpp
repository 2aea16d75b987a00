// Logical-to-physical lowering: flow-relative sizes, insets, margins,
// paddings, borders, corner radii, scroll margins and scroll paddings
// written as their physical equivalents, in a block that states its own
// writing mode and direction.
//
// Invariants: a block is lowered only when its last "direction" reads
// exactly "ltr" or "rtl" and its last "writing-mode" (if any) exactly
// "horizontal-tb", "vertical-rl" or "vertical-lr", so the physical sides
// follow from the block alone; a lowered declaration keeps its place, so
// the cascade order within the block is unchanged, and an important one
// writes every longhand important. Blocks nested in a lowered walk's block
// are not lowered on their own. Pure apart from the calling thread's lex
// cache.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace zavel_transform_passes::domains::logical {

using helpers::source_rewrite::RewriteResult;

/// The logical-to-physical pass over `text` lexed in `dialect`: each
/// outermost block that states its direction gets its logical declarations
/// replaced in place by physical ones; the count is the number of
/// declarations lowered. Never fails.
RewriteResult lower_css_logical_to_physical_with_lexer(std::string_view text,
                                                       zavel_syntax::StyleDialect dialect);

/// Physical sides, numbered as the box model numbers them.
enum class PhysicalSide : uint8_t { Top = 0, Right = 1, Bottom = 2, Left = 3 };

/// "top", "right", "bottom" or "left".
std::string_view physical_side_name(PhysicalSide side);

/// The border longhands of two sides: "border-{side}-{suffix}" each with a
/// suffix ("color", "style" or "width"), "border-{side}" each without.
std::pair<std::string, std::string>
border_side_property_pair(PhysicalSide first, PhysicalSide second,
                          std::optional<std::string_view> suffix);

}  // namespace zavel_transform_passes::domains::logical
