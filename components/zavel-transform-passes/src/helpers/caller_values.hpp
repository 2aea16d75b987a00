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
/// and bracket closed, no escape left hanging at its end and, in the
/// indented syntax, no line break. Anything else could end the declaration
/// early, swallow the text after it or open a block, so it is not spliced.
/// Lexes through the calling thread's lex cache.
bool caller_value_is_spliceable(std::string_view value, zavel_syntax::StyleDialect dialect);

}  // namespace zavel_transform_passes::helpers::caller_values
