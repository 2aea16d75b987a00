// Values that callers hand to a pass to be written into the sheet (the
// resolutions of imported @value names, design-token routes): which of them
// can be spliced into a declaration or a prelude and read back as just that
// value.
#pragma once

#include "zavel-syntax/src/lib.hpp"

#include <string_view>

namespace zavel_transform_passes::helpers::caller_values {

/// Whether `value` stands on its own wherever a value may stand in a sheet
/// of `dialect`: not blank, no ";", "{" or "}" anywhere, no comment opener
/// ("/*", or what the dialect's lexer reads as a line comment), every quote
/// and bracket closed, no escape left hanging at its end, no at-keyword and,
/// in the indented syntax, no line break. Anything else could end the
/// declaration early, swallow the text after it, open a block or read as a
/// statement, so it is not spliced.
/// Lexes through the calling thread's lex cache.
bool caller_value_is_spliceable(std::string_view value, zavel_syntax::StyleDialect dialect);

/// Whether `value` reads without a diagnostic as the value of a declaration
/// in `dialect` (".x" does not in SCSS, ":x" nowhere): values made only of
/// names, numbers, hashes, strings, urls, commas and balanced calls (of a
/// function whose arguments the parser checks, only when the check is of
/// their head and that fits, as in "var(--x)") are taken as they are, any
/// other is parsed in a rule of its own. Lexes through the calling thread's
/// lex cache.
bool value_reads_as_declaration_value(std::string_view value, zavel_syntax::StyleDialect dialect);

/// A cheap test that implies both checks above in every dialect: `value` is
/// names, "--" names, "#" names and numbers with an optional unit of letters
/// or "%", apart by spaces, commas and parentheses, where a "(" follows a name
/// other than "url", "if" and those whose arguments the parser checks (any
/// case; "var" is taken with a "--" name right after its "("), nests at most
/// 16 deep and closes in order, and nothing but a space, a comma, a ")" or the
/// end follows a word.
/// Reads no lexer, so the common values a caller hands in are judged in one
/// pass; a false answer says nothing.
bool value_is_plain_words(std::string_view value);

/// Whether `prelude`, an at-keyword and its prelude as a pass would write
/// them, reads without a diagnostic as the start of an at-rule in `dialect`,
/// followed by an empty block (`block`) or a ";". A value that suits a
/// declaration need not suit a condition ("@media #fff").
bool at_rule_prelude_reads_cleanly(std::string_view prelude, bool block,
                                   zavel_syntax::StyleDialect dialect);

}  // namespace zavel_transform_passes::helpers::caller_values
