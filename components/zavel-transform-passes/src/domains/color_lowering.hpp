// Lowerings of newer colour syntax into colours every engine reads:
// light-dark() into its light colour plus a rule under a dark
// prefers-color-scheme query, and color-mix(), oklab(), oklch(), color() and
// relative rgb() into plain rgb() colours, wherever the colour is static.
//
// Invariants: only the declarations of colour-bearing properties change;
// what the value lattice cannot settle stays as written and is not counted.
// A light-dark() lowering never changes which declaration wins: keyframe
// blocks and declarations that a later one in the same block overrides are
// left alone. Pure apart from the calling thread's lex cache.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include <optional>
#include <string_view>

namespace zavel_value_lattice::functions {
class StaticFunctionTable;
}

namespace zavel_transform_passes::domains::color_lowering {

using helpers::source_rewrite::RewriteResult;
using zavel_value_lattice::functions::StaticFunctionTable;

/// Every colour declaration of an ordinary rule whose value holds a
/// light-dark() call of two arguments gets the light colours, and a rule
/// "@media (prefers-color-scheme: dark) { <selector> { <property>: <dark>; } }"
/// right after its rule. The count is the number of declarations rewritten.
/// Never fails; a copy of the text and 0 when nothing changes.
RewriteResult lower_css_light_dark_with_lexer(std::string_view text,
                                              zavel_syntax::StyleDialect dialect);

/// The calls of `table` in the values of colour-bearing declarations, each
/// replaced by its handler's text; innermost calls first, one level per run.
/// With `skip_nested_blocks`, only the declarations of outermost blocks.
/// The count is the number of declarations rewritten.
RewriteResult lower_static_color_function_references_with_lexer(std::string_view text,
                                                                zavel_syntax::StyleDialect dialect,
                                                                const StaticFunctionTable& table,
                                                                bool skip_nested_blocks);

/// What a function lowering pass runs with.
struct ColorFunctionLowering {
  const StaticFunctionTable* table = nullptr;  // static, never null
  bool skip_nested_blocks = false;
  bool operator==(const ColorFunctionLowering&) const = default;
};

/// The table and nesting rule of "color-mix-lowering",
/// "oklch-oklab-lowering", "color-function-lowering" or
/// "relative-color-lowering"; none for any other pass id.
std::optional<ColorFunctionLowering> color_function_lowering_for_pass(std::string_view pass_id);

}  // namespace zavel_transform_passes::domains::color_lowering
