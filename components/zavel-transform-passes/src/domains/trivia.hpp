// The comment and white-space passes of minification: rewrites of a style
// text over its tokens that drop comments, and drop or shrink white space,
// without reading what the rules and declarations mean.
//
// Invariant: pure functions of the text and its dialect; the tokens come from
// the calling thread's lex cache and are never kept. Every token the output
// holds is one of the input's (a comment that must stay shrinks to "/**/"),
// so a string, a url() or an escape is never cut, and no two tokens run
// together into another. Any thread.
#pragma once

#include "zavel-syntax/src/lib.hpp"
#include "zavel-transform-passes/src/helpers/source_rewrite.hpp"

#include <string_view>

namespace zavel_transform_passes::domains::trivia {

using helpers::source_rewrite::RewriteResult;

/// `text` without its comment tokens ("/* */" in every dialect, "//" line
/// comments and silent comments where the dialect has them); the count is
/// the number removed or shortened. Where the tokens on both sides of a run
/// of block comments could read as other tokens side by side ("1px/**/2px",
/// ".a/**/b"; by their kinds: no white space or clean punctuation such as
/// "," ";" or a bracket beside it), the last comment of the run stays as
/// "/**/". Bytes no token
/// covers (a byte-order mark) are copied. A comment inside a string or an
/// unquoted url() is part of that token and stays.
RewriteResult strip_css_comments_with_lexer(std::string_view text,
                                            zavel_syntax::StyleDialect dialect);

/// `text` with each white-space run dropped or shrunk to one space, and each
/// ";" that only closes a block dropped (with the empty statements of a run
/// of ";" before a "}", so that a second run changes nothing); the count is the number of runs
/// whose text changed plus the semicolons dropped. A run is dropped beside punctuation that needs
/// no separator ("," ":" ";" "{" "}", after "(" and
/// "[", before ")" and "]") and around "!important"; elsewhere one space
/// stays. Where white space carries meaning it is kept: before and after a
/// ":" of a selector (a descendant combinator before a pseudo-class), before
/// ":" in any at-rule prelude, as the line break that ends a "//" comment or
/// follows a "\\" (which would escape a space), and as the line structure of
/// the indented syntax. Bytes no token covers are not written.
RewriteResult normalize_css_whitespace_with_lexer(std::string_view text,
                                                  zavel_syntax::StyleDialect dialect);

/// Whether `normalize_css_whitespace_with_lexer` drops the white space
/// between a token of kind `before` and one of kind `after` in a declaration
/// value, the "!important" rules aside: beside punctuation that needs no
/// separator. For passes that compare values as this one will write them.
bool drops_white_space_between(zavel_syntax::SyntaxKind before, zavel_syntax::SyntaxKind after);

}  // namespace zavel_transform_passes::domains::trivia
