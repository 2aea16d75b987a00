// The root rules of a sheet read from its tokens: the spans of the style
// rules and at-rules at the top level, as lowering the text to the IR would
// give its root rule and at-rule nodes, found in one walk over the tokens a
// token-window pass lexes anyway, so that cutting a text into windows needs
// no parse.
//
// Invariant: an answer is exactly what lowering gives. The walk reads only
// the shapes it knows the parser reads alike (a prelude and a balanced
// block, or in indented Sass a line and the deeper lines it owns; an
// at-rule ended by `;` or by its block; the rules inside SCSS control rules,
// which stand at the root; variables and stray `;` between them); anything
// else, such as an unclosed or stray brace, an unbalanced group, a bad
// string or url, CSS Modules blocks, Less mixins and guards, gives no
// answer, and the caller lowers the text.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/runtime/lex_cache.hpp"
#include "zavel-transform-passes/src/runtime/text_local.hpp"

#include <optional>
#include <vector>

namespace zavel_transform_passes::runtime::root_windows {

/// The spans of the root style rules and at-rules of the text `tokens` were
/// lexed from in `dialect`, in source order; none when the walk cannot be
/// sure that lowering agrees. Thread-safe.
std::optional<std::vector<text_local::TransformTextLocalWindowV0>>
root_rule_spans_from_tokens(const lex_cache::LexTokenList& tokens,
                            zavel_syntax::StyleDialect dialect);

}  // namespace zavel_transform_passes::runtime::root_windows
