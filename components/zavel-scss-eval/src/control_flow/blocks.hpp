// The control-flow blocks of a parsed style sheet, read in one walk of its
// tree: in SCSS and indented Sass the `@if`, `@else`, `@each`, `@for` and
// `@while` rules; in CSS the `@when`, `@else` and `@if` conditional rules and
// the `if()` calls. Less has no control-flow blocks. Also the node keys the
// blocks are named by and the reading of «@else if» headers.
//
// Invariants: blocks come in document order of their nodes (an enclosing
// construct before what it holds); a block's key depends only on its kind and
// its own span, so text edited after a construct leaves its key alone. Pure
// functions, any thread.
#pragma once

#include "green_tree/src/red.hpp"
#include "zavel-scss-eval/src/control_flow/model.hpp"
#include "zavel-syntax/src/lib.hpp"

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zavel_scss_eval::control_flow::blocks {

/// The key families: SCSS, Sass and CSS control rules, and CSS `if()` calls.
inline constexpr std::string_view SCSS_CONTROL_FAMILY = "scss-control";
inline constexpr std::string_view CSS_VALUE_CONTROL_FAMILY = "css-value-control";

/// «<family>:<kind>@<start>..<end>», the offsets in decimal.
model::StableNodeKeyV0 scss_eval_stable_node_key(std::string_view family, std::string_view kind,
                                                 uint64_t start, uint64_t end);

/// The condition of an «@else if» header: `header` trimmed must start with
/// the word "if" (ASCII case ignored), which anything but a name character or
/// an escape ends, as sass reads it; the rest, trimmed, is the condition,
/// never empty. None for "if" alone, «iffy» and «if-x»; «($c)» for
/// «if($c)».
std::optional<std::string> scss_else_if_header_condition(std::string_view header);

/// The blocks of the tree under `root`, whose source is `source`, read as
/// `dialect`, in document order; empty for Less. A control rule without an
/// at-keyword, or a call that does not open with "if" and "(" or never
/// closes, makes no block; a header that does not slice the source between
/// code points reads as empty. One walk of the tree; `root` borrows its
/// tree, which the caller keeps alive.
std::vector<model::ZavelScssEvalControlFlowBlockV0>
collect_scss_control_flow_blocks(const green_tree::SyntaxNode& root, std::string_view source,
                                 zavel_syntax::StyleDialect dialect);

}  // namespace zavel_scss_eval::control_flow::blocks
