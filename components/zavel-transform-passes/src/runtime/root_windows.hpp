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

#include <cstdint>
#include <optional>
#include <vector>

namespace zavel_transform_passes::runtime::root_windows {

/// The roots a run last found and the id of the list they were found in (0
/// for none), which the run keeps from one text-local pass to the next: a
/// pass's commit splices the next text's list out of that list, and the
/// roots its re-lexed ranges leave alone stand as they were, moved. Only
/// `root_rule_spans_from_tokens` and `carry_root_spans` read and write it.
struct RootSpanMemo {
  // A span at half the size: a list's offsets fit 32 bits, and the memo of
  // a sheet's thousands of roots is held through the structural passes in
  // between, when the run holds the most memory.
  struct Root {
    uint32_t start = 0;
    uint32_t end = 0;
  };
  uint64_t list_id = 0;
  zavel_syntax::StyleDialect dialect = zavel_syntax::StyleDialect::Css;
  std::vector<Root> roots;
};

/// The spans of the root style rules and at-rules of the text `tokens` were
/// lexed from in `dialect`, in source order; none when the walk cannot be
/// sure that lowering agrees.
std::optional<std::vector<text_local::TransformTextLocalWindowV0>>
root_rule_spans_from_tokens(const lex_cache::LexTokenList& tokens,
                            zavel_syntax::StyleDialect dialect);

/// The same, carried over from the roots in `memo` when `tokens` is the
/// current text's list spliced from the list they were found in, and kept
/// in `memo` for the next text.
std::optional<std::vector<text_local::TransformTextLocalWindowV0>>
root_rule_spans_from_tokens(const lex_cache::LexTokenList& tokens,
                            zavel_syntax::StyleDialect dialect, RootSpanMemo& memo);

/// Whether the CSS text `tokens` were lexed from is sure to nest no block
/// in a style rule, as the parser reads it: every brace, parenthesis and
/// bracket closes in order, no brace or statement-ending `;` stands inside a
/// parenthesis or bracket (so that the parser ends statements where the walk
/// does), only the block of a statement opened by an at-keyword holds other
/// blocks, and no token is one whose reading the walk does not follow. False
/// when unsure, and for every other dialect.
bool nests_no_block_in_style_rules(const lex_cache::LexTokenList& tokens,
                                   zavel_syntax::StyleDialect dialect);

/// Carries the roots in `memo` over to `tokens` when it is the current
/// text's list spliced from the list they were found in, and leaves `memo`
/// as it is otherwise: a run calls it after each splice, so that a pass that
/// reads windows after passes that read none (a whole-text pass, a
/// structural one) finds the roots carried instead of walking its text.
void carry_root_spans(const lex_cache::LexTokenList& tokens, zavel_syntax::StyleDialect dialect,
                      RootSpanMemo& memo);

}  // namespace zavel_transform_passes::runtime::root_windows
