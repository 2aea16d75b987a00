// Calc reduction: static math calls inside declaration values replaced by
// the number they compute ("calc(1px + 2px)" becomes "3px").
//
// Invariant: only declaration values inside blocks are read; preludes,
// selectors and values holding a comment are never touched. The arithmetic
// is the value lattice's: a call it cannot compute in full stays as written.
// A result the property's grammar rejects where the call was accepted (a
// negative width out of a subtraction) is not written. Pure; tokens come from
// the calling thread's lex cache. Any thread.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include <string_view>

namespace zavel_transform_passes::domains::calc {

using helpers::source_rewrite::RewriteResult;

/// `text` with the math calls of its declarations folded, innermost first,
/// each declaration rewritten in its own spelling (space after the colon,
/// trailing ";", "!important" kept); the count is the number of declarations
/// rewritten.
RewriteResult reduce_css_calc_with_lexer(std::string_view text, zavel_syntax::StyleDialect dialect);

}  // namespace zavel_transform_passes::domains::calc
